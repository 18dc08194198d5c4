// The main window's built-in pictures, drawn rather than loaded: the 27 pictures of the jog
// arrows (arrows, turns, axis crosses, with and without a sign) and the 20 numbered gears the
// user macros show until they have pictures of their own.
#include "ui/main/frame/Talvex2Frame.h"

#include <cmath>
#include <vector>
#include <wx/dcmemory.h>

namespace talvex {

namespace {

// Each picture is painted by an Icon, which owns a bitmap and the memory DC that draws into it. A
// helper function makes one Icon, adds shapes and text, and takes the masked bitmap from Finish as
// its last step. The two Build methods append these bitmaps to the frame's image lists. The order
// of appending matters, because the pictures have no names and the axis layout fetches the jog
// pictures by index.
constexpr double kPi = 3.14159265358979323846;
// Close to the buttons' face, so that smoothed edges blend with it.
const wxColour kMaskColour(236, 236, 236);

// Rotates clockwise on the screen (y down) about the centre.
wxPoint Turn(double x, double y, double degrees, double centre)
{
    // With y growing downwards the ordinary rotation formula turns clockwise. For centre 16, the
    // point (16, 3) turned by 90 degrees has dx 0 and dy -13 and lands on (29, 16), so a tip that
    // pointed up now points right.
    const double a = degrees * kPi / 180.0;
    const double dx = x - centre, dy = y - centre;
    return wxPoint(static_cast<int>(std::lround(centre + dx * std::cos(a) - dy * std::sin(a))),
                   static_cast<int>(std::lround(centre + dx * std::sin(a) + dy * std::cos(a))));
}

// A square drawing surface that is used once: draw first, then call Finish, which takes the bitmap
// out of the DC. dc_ is declared after bitmap_ so that it is destroyed first and never outlives
// the bitmap selected into it.
class Icon {
public:
    explicit Icon(int size) : bitmap_(size, size), size_(size)
    {
        // The bitmap has to be selected before anything is drawn. Clearing to the mask colour
        // makes every pixel that stays unpainted transparent once Finish has set the mask.
        dc_.SelectObject(bitmap_);
        dc_.SetBackground(wxBrush(kMaskColour));
        dc_.Clear();
        dc_.SetPen(wxPen(*wxBLACK, 1));
        dc_.SetBrush(*wxBLACK_BRUSH);
    }
    wxMemoryDC& Dc() { return dc_; }
    wxBitmap Finish()
    {
        // The bitmap must leave the DC before a mask is made from it. The bitmap takes ownership
        // of the new mask, so nothing deletes it here.
        dc_.SelectObject(wxNullBitmap);
        bitmap_.SetMask(new wxMask(bitmap_, kMaskColour));
        return bitmap_;
    }
    // A straight arrow pointing up, turned by degrees, scaled to the icon.
    void Arrow(double degrees, double scale = 1.0)
    {
        const double c = size_ / 2.0;
        // Offsets in pixels from the centre, starting at the tip. In a 32 pixel icon at scale 1
        // the arrow runs from y 3 to y 29.
        const double pts[7][2] = {{0, -13}, {11, -1}, {4, -1}, {4, 13}, {-4, 13}, {-4, -1}, {-11, -1}};
        std::vector<wxPoint> polygon;
        for (const auto& p : pts)
            polygon.push_back(Turn(c + p[0] * scale, c + p[1] * scale, degrees, c));
        dc_.DrawPolygon(static_cast<int>(polygon.size()), polygon.data());
    }
    // Three quarters of a circle with a head at its end; counter-clockwise unless mirrored.
    void Turning(bool clockwise)
    {
        const double c = size_ / 2.0, r = size_ * 0.3;
        // Angles count counter-clockwise from the right, hence the minus for y. The clockwise form
        // mirrors x only: with size 32 and radius 9.6, angle 0 gives x 25.6, mirrored 6.4.
        auto at = [&](double degrees, double radius) {
            const double a = degrees * kPi / 180.0;
            double x = c + radius * std::cos(a);
            const double y = c - radius * std::sin(a);
            if (clockwise)
                x = size_ - x;
            return wxPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        };
        std::vector<wxPoint> line;
        // From 60 to 330 degrees in steps of 10 gives 28 points, which are 270 degrees of arc.
        for (int d = 60; d <= 330; d += 10)
            line.push_back(at(d, r));
        dc_.SetPen(wxPen(*wxBLACK, std::max(2, size_ / 10)));
        dc_.DrawLines(static_cast<int>(line.size()), line.data());
        // Back to the thin pen, or the head's outline would be as thick as the arc.
        dc_.SetPen(wxPen(*wxBLACK, 1));
        // The tip lies 15 degrees beyond the arc's end and the base 12 degrees before it, so the
        // head overlaps the line and leaves no gap.
        const wxPoint head[3] = {at(345, r), at(318, r - size_ * 0.16), at(318, r + size_ * 0.16)};
        dc_.DrawPolygon(3, head);
    }
    void Text(const wxString& text, int x, int y, int points)
    {
        dc_.SetFont(wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
        dc_.SetTextForeground(*wxBLACK);
        dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const wxSize extent = dc_.GetTextExtent(text);
        // x and y name the middle of the text, so half its measured size is taken off.
        dc_.DrawText(text, x - extent.x / 2, y - extent.y / 2);
    }

private:
    wxBitmap bitmap_;
    int size_;
    wxMemoryDC dc_;
};

wxBitmap ArrowIcon(double degrees, const char* sign = nullptr)
{
    Icon icon(32);
    // A signed arrow is drawn smaller to leave the top left corner to the sign.
    icon.Arrow(degrees, sign ? 0.85 : 1.0);
    if (sign)
        icon.Text(sign, 5, 5, 11);
    return icon.Finish();
}

wxBitmap TurnIcon(bool clockwise, const char* sign = nullptr)
{
    Icon icon(32);
    icon.Turning(clockwise);
    if (sign)
        icon.Text(sign, 16, 16, 10);
    return icon.Finish();
}

wxBitmap WarningIcon()
{
    Icon icon(32);
    wxMemoryDC& dc = icon.Dc();
    dc.SetBrush(wxBrush(wxColour(255, 210, 0)));
    const wxPoint triangle[3] = {{16, 2}, {30, 29}, {2, 29}};
    dc.DrawPolygon(3, triangle);
    icon.Text("!", 16, 19, 13);
    return icon.Finish();
}

// The axis cross: Y up and X right, turned counter-clockwise by quarter turns.
wxBitmap AxisCrossIcon(int quarterTurns)
{
    Icon icon(32);
    wxMemoryDC& dc = icon.Dc();
    // Negative because Turn goes clockwise. One quarter turn moves the origin from (8, 24) to (24,
    // 24) and the Y tip from (8, 4) to (4, 24), so Y then points left.
    const double turn = -90.0 * quarterTurns;
    dc.SetPen(wxPen(*wxBLACK, 2));
    const wxPoint origin = Turn(8, 24, turn, 16);
    const wxPoint yTip = Turn(8, 4, turn, 16), xTip = Turn(28, 24, turn, 16);
    dc.DrawLine(origin, yTip);
    dc.DrawLine(origin, xTip);
    // Only the place of a letter is turned; the letter itself stays upright.
    icon.Text("Y", Turn(15, 6, turn, 16).x, Turn(15, 6, turn, 16).y, 8);
    icon.Text("X", Turn(26, 17, turn, 16).x, Turn(26, 17, turn, 16).y, 8);
    return icon.Finish();
}

wxBitmap GearIcon(int number)
{
    Icon icon(64);
    wxMemoryDC& dc = icon.Dc();
    std::vector<wxPoint> outline;
    for (int tooth = 0; tooth < 10; ++tooth) {
        // Ten teeth, 36 degrees apart, add four points each. Tooth 0 ends at 12 degrees and tooth
        // 1 begins at 24, which leaves a gap of 12 degrees between them.
        const double base = tooth * 36.0;
        for (auto [offset, radius] : {std::pair{-12.0, 22.0}, {-6.0, 29.0}, {6.0, 29.0}, {12.0, 22.0}}) {
            const double a = (base + offset) * kPi / 180.0;
            outline.emplace_back(static_cast<int>(std::lround(32 + radius * std::cos(a))),
                                 static_cast<int>(std::lround(32 + radius * std::sin(a))));
        }
    }
    dc.SetBrush(wxBrush(wxColour(120, 120, 120)));
    dc.DrawPolygon(static_cast<int>(outline.size()), outline.data());
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawCircle(32, 32, 15);
    icon.Text(wxString::Format("%d", number), 32, 32, 14);
    return icon.Finish();
}

} // namespace

void Talvex2Frame::BuildJogImages()
{
    const double up = 0, right = 90, down = 180, left = 270;
    jogImages.Add(ArrowIcon(up));
    jogImages.Add(ArrowIcon(down));
    jogImages.Add(ArrowIcon(left));
    jogImages.Add(ArrowIcon(right));
    jogImages.Add(TurnIcon(false));
    jogImages.Add(TurnIcon(true));
    jogImages.Add(WarningIcon());
    jogImages.Add(ArrowIcon(315)); // up-left
    jogImages.Add(ArrowIcon(45));  // up-right
    jogImages.Add(ArrowIcon(135)); // down-right
    jogImages.Add(ArrowIcon(225)); // down-left
    for (int turns = 0; turns < 4; ++turns)
        jogImages.Add(AxisCrossIcon(turns));
    // After 11 plain pictures and 4 crosses, these take indexes 15 to 18 for plus and 19 to 22 for
    // minus.
    for (const char* sign : {"+", "-"})
        for (double direction : {up, down, left, right})
            jogImages.Add(ArrowIcon(direction, sign));
    for (const char* sign : {"+", "-"}) {
        jogImages.Add(TurnIcon(false, sign));
        jogImages.Add(TurnIcon(true, sign));
    }
}

void Talvex2Frame::BuildMacroImages()
{
    // Gear n is added at position n - 1.
    for (int number = 1; number <= 20; ++number)
        macroImages.Add(GearIcon(number));
}

} // namespace talvex
