// Writes the program's own pictures (button, toolbar, status and splash pictures) as PNG files
// below a resources folder, from one table of names and shapes. The output is committed; run
// it again after changing the table:  cmake --build build/test --target pictures
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// A new shape needs a case in DrawGlyph. Empty and Banner are the exceptions: Render finishes both
// before it gets to the glyph.
enum class Shape {
    Play, Stop, Rewind, RunFrom, Folder, Pencil, Minus, Plus, Reset, Wrench, Curve, SpinCw, SpinCcw,
    Mist, Flood, Text, House, Camera, Zero, Tools, Power, Check, Broken, Warning, Shield, Door, Wheel,
    Cross, Gear, Pulse, Cube, Import, Keyboard, Menu, Empty, Banner,
};

// Where a picture goes: the three button folders, the normal and pressed ones, or one folder.
enum Set : unsigned { kNormal = 1, kDisabled = 2, kPressed = 4, kImages = 8, kStl = 16 };

// One row of the table, giving one PNG file for every bit in sets.
struct Picture {
    // File name without ".png". It must be unique within each folder the row goes to, or the later
    // row overwrites the earlier file; "reset" and "Reset" can coexist because their sets share no
    // folder.
    const char* name;
    unsigned sets;
    int width, height;
    Shape shape;
    // Minus, Plus and Wrench accept null as no caption. Text, SpinCw, SpinCcw, Mist, Flood and
    // Banner pass it on without a check, so their rows must give a text.
    const char* text; // for Text, and a small caption for some shapes
    wxColour colour;  // face colour of the button
};

const wxColour kGreen(40, 140, 60), kRed(190, 40, 30), kBlue(40, 90, 170), kAmber(210, 140, 20),
    kSlate(70, 80, 95), kTeal(30, 130, 140), kPurple(110, 70, 150);

// For buttons without a disabled picture: a kButton row gives two files, a kButtonAll row three.
constexpr unsigned kButton = kNormal | kPressed;
constexpr unsigned kButtonAll = kNormal | kDisabled | kPressed;

const std::vector<Picture>& Table()
{
    static const std::vector<Picture> table = {
        // Program buttons
        {"start", kButtonAll, 40, 40, Shape::Play, nullptr, kGreen},
        {"run", kPressed, 40, 40, Shape::Play, nullptr, wxColour(20, 190, 60)},
        {"runfrom", kButtonAll, 40, 40, Shape::RunFrom, nullptr, kGreen},
        {"rewind", kButtonAll, 40, 40, Shape::Rewind, nullptr, kBlue},
        {"stop", kButtonAll, 40, 40, Shape::Stop, nullptr, kRed},
        {"load", kButtonAll, 40, 40, Shape::Folder, nullptr, kAmber},
        {"edit", kButtonAll, 40, 40, Shape::Pencil, nullptr, kSlate},
        // Overrides and jog speed
        {"fm", kButton, 28, 28, Shape::Minus, "F", kBlue},
        {"fp", kButton, 28, 28, Shape::Plus, "F", kBlue},
        {"sm", kButton, 28, 28, Shape::Minus, "S", kTeal},
        {"sp", kButton, 28, 28, Shape::Plus, "S", kTeal},
        {"vm", kButton, 28, 28, Shape::Minus, "V", kPurple},
        {"vp", kButton, 28, 28, Shape::Plus, "V", kPurple},
        {"jm", kButton, 28, 28, Shape::Minus, "J", kSlate},
        {"jp", kButton, 28, 28, Shape::Plus, "J", kSlate},
        {"reset", kButton, 28, 28, Shape::Reset, nullptr, kSlate},
        // Tools and machine functions
        {"tool", kButtonAll, 40, 40, Shape::Wrench, "T", kAmber},
        {"traject", kButton, 40, 40, Shape::Curve, nullptr, kTeal},
        {"scw", kButton, 40, 40, Shape::SpinCw, "M3", kGreen},
        {"sccw", kButton, 40, 40, Shape::SpinCcw, "M4", kGreen},
        {"mist", kButton, 40, 40, Shape::Mist, "M7", kBlue},
        {"flood", kButton, 40, 40, Shape::Flood, "M8", kBlue},
        {"f1", kButton, 40, 40, Shape::Text, "F1", kSlate},
        {"f2", kButton, 40, 40, Shape::Text, "F2", kSlate},
        {"f3", kButton, 40, 40, Shape::Text, "F3", kSlate},
        {"park", kButton, 40, 40, Shape::Text, "P", kTeal},
        {"tools", kButton, 40, 40, Shape::Tools, nullptr, kAmber},
        {"mdi", kButton, 40, 40, Shape::Text, "MDI", kSlate},
        {"homeall", kButton, 40, 40, Shape::House, nullptr, kBlue},
        {"cam", kButtonAll, 40, 40, Shape::Camera, nullptr, kSlate},
        {"maint", kButtonAll, 40, 40, Shape::Door, nullptr, kAmber},
        {"zeroall", kButton, 40, 40, Shape::Zero, nullptr, kTeal},
        // Coordinates
        {"zero", kButton, 24, 24, Shape::Text, "0", kTeal},
        {"home", kButton, 24, 24, Shape::House, nullptr, kBlue},
        {"g49", kButton, 32, 24, Shape::Text, "G49", kSlate},
        {"g43", kButton, 32, 24, Shape::Text, "G43", kGreen},
        {"g53", kButton, 32, 24, Shape::Text, "G53", kSlate},
        {"g54", kButton, 32, 24, Shape::Text, "G54", kBlue},
        {"g55", kButton, 32, 24, Shape::Text, "G55", kBlue},
        {"g56", kButton, 32, 24, Shape::Text, "G56", kBlue},
        {"g57", kButton, 32, 24, Shape::Text, "G57", kBlue},
        {"g58", kButton, 32, 24, Shape::Text, "G58", kBlue},
        {"g59", kButton, 32, 24, Shape::Text, "G59", kBlue},
        // Toolbar
        {"tb_Home", kButton, 32, 32, Shape::House, nullptr, kBlue},
        {"tb_jog", kButton, 32, 32, Shape::Cross, nullptr, kTeal},
        {"tb_custom", kButton, 32, 32, Shape::Gear, nullptr, kPurple},
        {"tb_diag", kButton, 32, 32, Shape::Pulse, nullptr, kGreen},
        {"tb_gcode", kButton, 32, 32, Shape::Text, "G", kSlate},
        {"tb_cam", kButton, 32, 32, Shape::Camera, nullptr, kSlate},
        {"tb_3d", kButton, 32, 32, Shape::Cube, nullptr, kBlue},
        {"tb_import", kButton, 32, 32, Shape::Import, nullptr, kAmber},
        {"tb_keyb", kButton, 32, 32, Shape::Keyboard, nullptr, kSlate},
        {"tb_menu", kButton, 32, 32, Shape::Menu, nullptr, kSlate},
        // Status pictures
        {"aus", kImages, 48, 48, Shape::Power, nullptr, kRed},
        {"OK_Status", kImages, 64, 64, Shape::Check, nullptr, kGreen},
        {"Reset", kImages, 64, 64, Shape::Stop, nullptr, kRed},
        {"disconn", kImages, 32, 32, Shape::Broken, nullptr, kRed},
        {"Alarm_Sign", kImages, 32, 32, Shape::Warning, nullptr, kRed},
        {"SafetyCircuit", kImages, 32, 32, Shape::Shield, nullptr, kAmber},
        {"Door_Sign", kImages, 32, 32, Shape::Door, nullptr, kAmber},
        {"Maint_Sign", kImages, 32, 32, Shape::Wrench, nullptr, kAmber},
        {"Demo_Sign", kImages, 32, 32, Shape::Text, "DEMO", kPurple},
        {"Handwheel", kImages, 32, 32, Shape::Wheel, nullptr, kSlate},
        {"empty32", kImages, 32, 32, Shape::Empty, nullptr, kSlate},
        // The rotation dialog's preview, turned with the workpiece
        {"ABC", kImages, 64, 64, Shape::Text, "ABC", kSlate},
        // Splash
        {"banner", kStl, 480, 240, Shape::Banner, "Talvex", kSlate},
    };
    return table;
}

enum class Look { Normal, Disabled, Pressed };

// 100 percent leaves the colour as it is, less darkens it and more lightens it.
wxColour Scaled(const wxColour& c, int percent)
{
    return c.ChangeLightness(percent);
}

// Weighted brightness, squeezed into 100 to 227 so that neither black nor white comes out. kRed
// (190, 40, 30) has brightness 83, and 83 / 2 + 100 gives a grey of 141.
wxColour Grey(const wxColour& c)
{
    const int g = (c.Red() * 30 + c.Green() * 59 + c.Blue() * 11) / 100;
    return wxColour(g / 2 + 100, g / 2 + 100, g / 2 + 100);
}

// Draws shapes in a unit box mapped onto the glyph area.
class Painter {
public:
    // Keeps a reference to the context, which must outlive the painter. The ink is fixed here, so
    // a second colour needs a second painter on the same context, as Render does for the banner
    // and the warning sign.
    Painter(wxGraphicsContext& gc, double x, double y, double w, double h, wxColour ink)
        : gc_(gc), x_(x), y_(y), w_(w), h_(h), ink_(ink)
    {
    }
    double X(double u) const { return x_ + u * w_; }
    double Y(double v) const { return y_ + v * h_; }
    // Lengths follow the shorter side, while X and Y stretch with their own sides. Discs and rings
    // thus stay round on a 32 by 24 button, although polygons widen with it.
    double S(double d) const { return d * std::min(w_, h_); }

    // Needs at least one point, as the first is read unchecked. The outline closes itself, so the
    // first point is not repeated at the end. Like the other drawing methods it sets its own pen
    // and brush, so calls can come in any order.
    void Fill(const std::vector<std::pair<double, double>>& points)
    {
        wxGraphicsPath path = gc_.CreatePath();
        path.MoveToPoint(X(points[0].first), Y(points[0].second));
        for (std::size_t i = 1; i < points.size(); ++i)
            path.AddLineToPoint(X(points[i].first), Y(points[i].second));
        path.CloseSubpath();
        gc_.SetPen(*wxTRANSPARENT_PEN);
        gc_.SetBrush(wxBrush(ink_));
        gc_.FillPath(path);
    }
    void Rect(double u, double v, double w, double h) { Fill({{u, v}, {u + w, v}, {u + w, v + h}, {u, v + h}}); }
    void Disc(double u, double v, double r)
    {
        gc_.SetPen(*wxTRANSPARENT_PEN);
        gc_.SetBrush(wxBrush(ink_));
        gc_.DrawEllipse(X(u) - S(r), Y(v) - S(r), 2 * S(r), 2 * S(r));
    }
    // The radius runs to the middle of the stroke, so half the width lies outside it.
    void Ring(double u, double v, double r, double width)
    {
        // Stroke widths are cut to whole pixels but never below one: 0.1 of a 29.44 pixel box is
        // 2.9 and is drawn 2 wide.
        gc_.SetPen(wxPen(ink_, std::max(1, static_cast<int>(S(width)))));
        gc_.SetBrush(*wxTRANSPARENT_BRUSH);
        gc_.DrawEllipse(X(u) - S(r), Y(v) - S(r), 2 * S(r), 2 * S(r));
    }
    void Line(double u0, double v0, double u1, double v1, double width)
    {
        gc_.SetPen(wxPen(ink_, std::max(1, static_cast<int>(S(width))), wxPENSTYLE_SOLID));
        gc_.StrokeLine(X(u0), Y(v0), X(u1), Y(v1));
    }
    // An arc from a0 to a1 (degrees, clockwise on screen) with an arrow head at its end.
    void ArcArrow(double u, double v, double r, double a0, double a1, double width)
    {
        const double k = M_PI / 180.0;
        wxGraphicsPath path = gc_.CreatePath();
        // With y pointing down, growing angles run clockwise on screen, so the order of a0 and a1
        // alone sets the direction. An end beyond 360 is allowed: 200 to 430 sweeps 230 degrees
        // clockwise and stops at 70.
        path.AddArc(X(u), Y(v), S(r), a0 * k, a1 * k, a1 > a0);
        gc_.SetPen(wxPen(ink_, std::max(1, static_cast<int>(S(width)))));
        gc_.SetBrush(*wxTRANSPARENT_BRUSH);
        gc_.StrokePath(path);
        const double ex = u + r * std::cos(a1 * k), ey = v + r * std::sin(a1 * k);
        const double dir = a1 > a0 ? 1 : -1;
        // The tangent of a circle at angle a is (-sin a, cos a) for growing angles; dir turns it
        // round when the arc runs backwards, so the head points onward in both cases.
        const double tx = -std::sin(a1 * k) * dir, ty = std::cos(a1 * k) * dir; // travel direction
        // The normal points outward from the centre. The base of the head reaches hw to either
        // side of the arc's end, and its tip lies hl further along the tangent.
        const double nx = std::cos(a1 * k), ny = std::sin(a1 * k);
        const double hl = 0.16, hw = 0.11;
        Fill({{ex + tx * hl, ey + ty * hl}, {ex + nx * hw, ey + ny * hw}, {ex - nx * hw, ey - ny * hw}});
    }
    // Draws the text centred on (u, v), with height as a share of the shorter side.
    void Text(const wxString& text, double u, double v, double height, bool bold = true)
    {
        // The point size is three quarters of the wanted pixel height, at least 5. On a 40 pixel
        // button the box is 32 pixels, so a height of 0.55 gives 17.6 pixels and 13 points.
        const int points = std::max(5, static_cast<int>(S(height) * 0.75));
        wxFont font(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).Bold(bold));
        gc_.SetFont(font, ink_);
        double tw = 0, th = 0;
        gc_.GetTextExtent(text, &tw, &th);
        // Shrink long texts to the box.
        if (tw > w_ * 0.92) {
            // Scales the size by allowed width over measured width: 7 points measuring 30 pixels
            // in a 27.2 pixel box become 5. The text is measured again because centring needs the
            // new extent. Below 4 points it shrinks no further, so a very long text can still
            // stick out.
            font.SetPointSize(std::max(4, static_cast<int>(points * w_ * 0.92 / tw)));
            gc_.SetFont(font, ink_);
            gc_.GetTextExtent(text, &tw, &th);
        }
        // DrawText takes the top left corner, hence half the extent is taken off both ways.
        gc_.DrawText(text, X(u) - tw / 2, Y(v) - th / 2);
    }

private:
    wxGraphicsContext& gc_;
    double x_, y_, w_, h_;
    wxColour ink_;
};

// Coordinates are shares of the painter's box, with v growing downwards. Everything is drawn in
// the painter's single ink, so overlapping parts merge into one figure.
void DrawGlyph(Painter& p, const Picture& pic)
{
    switch (pic.shape) {
    case Shape::Play: p.Fill({{0.3, 0.2}, {0.8, 0.5}, {0.3, 0.8}}); break;
    case Shape::Stop: p.Rect(0.27, 0.27, 0.46, 0.46); break;
    case Shape::Rewind:
        // The tip of the right triangle touches the base of the left one at u = 0.5.
        p.Fill({{0.5, 0.25}, {0.5, 0.75}, {0.15, 0.5}});
        p.Fill({{0.85, 0.25}, {0.85, 0.75}, {0.5, 0.5}});
        break;
    case Shape::RunFrom:
        p.Rect(0.2, 0.22, 0.1, 0.56);
        p.Fill({{0.4, 0.22}, {0.82, 0.5}, {0.4, 0.78}});
        break;
    case Shape::Folder:
        p.Fill({{0.15, 0.3}, {0.4, 0.3}, {0.47, 0.38}, {0.85, 0.38}, {0.85, 0.75}, {0.15, 0.75}});
        break;
    case Shape::Pencil:
        p.Fill({{0.25, 0.65}, {0.62, 0.28}, {0.72, 0.38}, {0.35, 0.75}});
        // The point shares the edge from (0.25, 0.65) to (0.35, 0.75) with the shaft; moving one
        // means moving the other.
        p.Fill({{0.25, 0.65}, {0.35, 0.75}, {0.2, 0.8}});
        break;
    case Shape::Minus:
        p.Rect(0.25, 0.46, 0.5, 0.1);
        if (pic.text)
            p.Text(pic.text, 0.5, 0.25, 0.3);
        break;
    case Shape::Plus:
        p.Rect(0.25, 0.46, 0.5, 0.1);
        p.Rect(0.45, 0.28, 0.1, 0.46);
        // The upright takes the middle of the box, so the caption goes to the upper left corner
        // instead of above the bar as for Minus.
        if (pic.text)
            p.Text(pic.text, 0.2, 0.2, 0.28);
        break;
    // Sweeps 290 degrees clockwise from the upper right and leaves a gap of 70 degrees at the top,
    // into which the arrow head points.
    case Shape::Reset: p.ArcArrow(0.5, 0.5, 0.28, -60, 230, 0.09); break;
    case Shape::Wrench:
        p.Line(0.3, 0.7, 0.62, 0.38, 0.12);
        p.Ring(0.66, 0.34, 0.13, 0.09);
        if (pic.text)
            p.Text(pic.text, 0.27, 0.3, 0.3);
        break;
    case Shape::Curve: {
        p.Line(0.18, 0.75, 0.4, 0.35, 0.07);
        p.Line(0.4, 0.35, 0.6, 0.62, 0.07);
        p.Line(0.6, 0.62, 0.82, 0.25, 0.07);
        p.Disc(0.18, 0.75, 0.06);
        p.Disc(0.82, 0.25, 0.06);
        break;
    }
    case Shape::SpinCw:
        p.ArcArrow(0.5, 0.45, 0.26, 200, 430, 0.08);
        p.Text(pic.text, 0.5, 0.84, 0.26);
        break;
    case Shape::SpinCcw:
        // The end angle is smaller than the start, which makes this arc run anticlockwise: 230
        // degrees, the same sweep as SpinCw.
        p.ArcArrow(0.5, 0.45, 0.26, 340, 110, 0.08);
        p.Text(pic.text, 0.5, 0.84, 0.26);
        break;
    case Shape::Mist:
        // Naming the type of the first pair fixes the element type of the list; the bare braces
        // after it could not be deduced on their own.
        for (auto [u, v] : {std::pair{0.3, 0.3}, {0.5, 0.22}, {0.7, 0.3}, {0.4, 0.48}, {0.6, 0.48}})
            p.Disc(u, v, 0.06);
        p.Text(pic.text, 0.5, 0.8, 0.26);
        break;
    case Shape::Flood:
        // The triangle's base is 0.36 wide, the diameter of the disc, and lies inside the disc's
        // upper half, so the two join into one drop.
        p.Fill({{0.5, 0.12}, {0.68, 0.42}, {0.32, 0.42}});
        p.Disc(0.5, 0.46, 0.18);
        p.Text(pic.text, 0.5, 0.84, 0.26);
        break;
    case Shape::Text: p.Text(pic.text, 0.5, 0.5, 0.55); break;
    case Shape::House:
        p.Fill({{0.5, 0.15}, {0.85, 0.48}, {0.15, 0.48}});
        p.Rect(0.25, 0.48, 0.5, 0.35);
        break;
    case Shape::Camera:
        p.Rect(0.15, 0.35, 0.7, 0.42);
        p.Rect(0.38, 0.26, 0.24, 0.1);
        break;
    case Shape::Zero:
        p.Line(0.2, 0.8, 0.2, 0.2, 0.06);
        p.Line(0.2, 0.8, 0.8, 0.8, 0.06);
        p.Text("0", 0.56, 0.45, 0.5);
        break;
    case Shape::Tools:
        p.Line(0.25, 0.75, 0.55, 0.45, 0.1);
        p.Ring(0.62, 0.38, 0.12, 0.08);
        p.Line(0.3, 0.3, 0.75, 0.75, 0.07);
        break;
    case Shape::Power:
        p.Ring(0.5, 0.54, 0.27, 0.09);
        p.Rect(0.45, 0.12, 0.1, 0.4);
        break;
    case Shape::Check:
        p.Fill({{0.2, 0.5}, {0.3, 0.4}, {0.43, 0.55}, {0.72, 0.22}, {0.82, 0.32}, {0.43, 0.75}});
        break;
    case Shape::Broken:
        p.Line(0.1, 0.5, 0.4, 0.5, 0.1);
        p.Line(0.6, 0.5, 0.9, 0.5, 0.1);
        p.Line(0.45, 0.3, 0.55, 0.7, 0.06);
        break;
    case Shape::Warning:
        // Only the triangle; Render adds the exclamation mark, because it needs another ink.
        p.Fill({{0.5, 0.12}, {0.9, 0.85}, {0.1, 0.85}});
        break;
    case Shape::Shield:
        p.Fill({{0.2, 0.2}, {0.5, 0.1}, {0.8, 0.2}, {0.75, 0.6}, {0.5, 0.9}, {0.25, 0.6}});
        break;
    case Shape::Door:
        p.Rect(0.3, 0.15, 0.4, 0.7);
        break;
    case Shape::Wheel:
        p.Ring(0.5, 0.5, 0.32, 0.1);
        p.Disc(0.5, 0.5, 0.08);
        p.Disc(0.72, 0.3, 0.06);
        break;
    case Shape::Cross:
        p.Fill({{0.5, 0.1}, {0.62, 0.28}, {0.38, 0.28}});
        p.Fill({{0.5, 0.9}, {0.62, 0.72}, {0.38, 0.72}});
        p.Fill({{0.1, 0.5}, {0.28, 0.38}, {0.28, 0.62}});
        p.Fill({{0.9, 0.5}, {0.72, 0.38}, {0.72, 0.62}});
        // The bars run from 0.28 to 0.72, exactly between the bases of the four arrow heads.
        p.Rect(0.44, 0.28, 0.12, 0.44);
        p.Rect(0.28, 0.44, 0.44, 0.12);
        break;
    case Shape::Gear:
        // Eight teeth 45 degrees apart, from radius 0.2 to 0.36. The ring drawn afterwards covers
        // their inner ends and leaves a hole of radius about 0.14.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.Line(0.5 + 0.2 * std::cos(a), 0.5 + 0.2 * std::sin(a), 0.5 + 0.36 * std::cos(a),
                   0.5 + 0.36 * std::sin(a), 0.12);
        }
        p.Ring(0.5, 0.5, 0.2, 0.12);
        break;
    case Shape::Pulse:
        p.Line(0.1, 0.55, 0.35, 0.55, 0.07);
        p.Line(0.35, 0.55, 0.45, 0.2, 0.07);
        p.Line(0.45, 0.2, 0.55, 0.8, 0.07);
        p.Line(0.55, 0.8, 0.65, 0.55, 0.07);
        p.Line(0.65, 0.55, 0.9, 0.55, 0.07);
        break;
    case Shape::Cube:
        // The front face comes first, then three edges going back by (0.15, -0.15), then the two
        // visible edges of the back. Hidden edges are left out.
        p.Line(0.25, 0.35, 0.6, 0.35, 0.06);
        p.Line(0.25, 0.35, 0.25, 0.8, 0.06);
        p.Line(0.25, 0.8, 0.6, 0.8, 0.06);
        p.Line(0.6, 0.35, 0.6, 0.8, 0.06);
        p.Line(0.25, 0.35, 0.4, 0.2, 0.06);
        p.Line(0.6, 0.35, 0.75, 0.2, 0.06);
        p.Line(0.6, 0.8, 0.75, 0.65, 0.06);
        p.Line(0.4, 0.2, 0.75, 0.2, 0.06);
        p.Line(0.75, 0.2, 0.75, 0.65, 0.06);
        break;
    case Shape::Import:
        p.Rect(0.2, 0.6, 0.6, 0.2);
        p.Rect(0.44, 0.15, 0.12, 0.3);
        // The arrow head overlaps both the shaft and the tray, so no seam shows between the three
        // parts.
        p.Fill({{0.3, 0.42}, {0.7, 0.42}, {0.5, 0.62}});
        break;
    case Shape::Keyboard:
        // Keys are 0.13 wide at a pitch of 0.18, which leaves gaps of 0.05 and ends the last
        // column at 0.82.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.Rect(0.15 + c * 0.18, 0.3 + r * 0.14, 0.13, 0.1);
        break;
    case Shape::Menu:
        for (int r = 0; r < 3; ++r)
            p.Rect(0.2, 0.27 + r * 0.2, 0.6, 0.08);
        break;
    case Shape::Empty:
    case Shape::Banner: break;
    }
}

// Draws one picture in one look: the ground first, then the glyph in a box inside it. Empty and
// Banner return early and ignore the look.
wxImage Render(const Picture& pic, Look look)
{
    wxImage image(pic.width, pic.height);
    image.InitAlpha();
    // InitAlpha makes a new image opaque. Clearing the alpha leaves everything that is not painted
    // transparent, such as the corners of the buttons, and makes Empty a fully transparent
    // picture.
    std::fill_n(image.GetAlpha(), pic.width * pic.height, 0);
    if (pic.shape == Shape::Empty)
        return image;
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    const double w = pic.width, h = pic.height;

    if (pic.shape == Shape::Banner) {
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, h, wxColour(30, 40, 55), wxColour(70, 85, 105)));
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->DrawRectangle(0, 0, w, h);
        // The banner uses the whole image as its box, without a margin. Widths follow the 240
        // pixel height, so 0.012 is 2.88 and is drawn 2 pixels wide.
        Painter path(*gc, 0, 0, w, h, wxColour(0, 218, 0));
        path.Line(0.08, 0.8, 0.3, 0.8, 0.012);
        path.Line(0.3, 0.8, 0.42, 0.62, 0.012);
        path.Line(0.42, 0.62, 0.7, 0.62, 0.012);
        path.Line(0.7, 0.62, 0.92, 0.85, 0.012);
        Painter title(*gc, 0, 0, w, h, *wxWHITE);
        title.Text(pic.text, 0.5, 0.33, 0.3);
        Painter caption(*gc, 0, 0, w, h, wxColour(200, 210, 220));
        caption.Text("CNC control", 0.5, 0.5, 0.09, false);
        return image;
    }

    wxColour face = pic.colour, ink = *wxWHITE;
    double inset = 0;
    if (look == Look::Disabled) {
        face = Grey(face);
        ink = wxColour(225, 225, 225);
    } else if (look == Look::Pressed) {
        face = Scaled(face, 70);
        inset = 1;
    }
    // Decided by the row's sets, not by the folder being written. A row that mixed kImages with a
    // button set would lose its button face in every folder.
    const bool isButton = (pic.sets & kImages) == 0 && (pic.sets & kStl) == 0;
    const double radius = std::min(w, h) * 0.18;
    // Check, Power and Stop outside the button sets get a round face in the row's colour and keep
    // the white ink. The "stop" button also has Shape::Stop but gets the rounded rectangle, as
    // isButton is tested first below.
    if (isButton || pic.shape == Shape::Check || pic.shape == Shape::Power || pic.shape == Shape::Stop) {
        const wxColour top = look == Look::Pressed ? Scaled(face, 90) : Scaled(face, 130);
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, h, top, face));
        gc->SetPen(wxPen(Scaled(face, 60), 1));
        // The half pixel puts the one pixel outline on pixel centres. When pressed, only the left
        // and top edges move in: at 40 pixels the face spans 1.5 to 39.5 instead of 0.5 to 39.5.
        if (isButton)
            gc->DrawRoundedRectangle(0.5 + inset, 0.5 + inset, w - 1 - inset, h - 1 - inset, radius);
        else
            gc->DrawEllipse(0.5, 0.5, w - 1, h - 1);
    } else {
        // Status signs: the glyph itself in the sign's colour on a transparent ground.
        ink = face;
    }
    // A 40 pixel button keeps 4 pixels free on each side for its face, leaving a 32 pixel box; a
    // 32 pixel sign keeps only 1.28.
    const double margin = std::min(w, h) * (isButton ? 0.1 : 0.04);
    // The inset moves the box without shrinking it, so a pressed glyph shifts one pixel right and
    // down, as if pushed in.
    Painter glyph(*gc, margin + inset, margin + inset, w - 2 * margin, h - 2 * margin, ink);
    DrawGlyph(glyph, pic);
    if (pic.shape == Shape::Warning) {
        Painter mark(*gc, margin, margin, w - 2 * margin, h - 2 * margin, *wxWHITE);
        mark.Text("!", 0.5, 0.6, 0.5);
    }
    return image;
}

// Makes the missing folders of the path first. The result of that step is not looked at; a folder
// that could not be made shows up as a failed save.
bool Write(const wxImage& image, const wxString& file)
{
    wxFileName::Mkdir(wxFileName(file).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (!image.SaveFile(file, wxBITMAP_TYPE_PNG)) {
        std::fprintf(stderr, "picturegen: cannot write %s\n", static_cast<const char*>(file.utf8_str()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_FOLDER\n", argv[0]);
        return 2;
    }
    // The application object has to exist before wxEntryStart; the toolkit takes it over and
    // deletes it in wxEntryCleanup.
    wxApp::SetInstance(new wxApp);
    // The toolkit sees only the program name, so it does not try to interpret the resources folder
    // as an option of its own. It takes the count by reference, hence the variable.
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "picturegen: cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    // Registers the PNG handler among others; without it every SaveFile in Write would fail.
    wxInitAllImageHandlers();
    const wxString root = wxString::FromUTF8(argv[1]);
    bool ok = true;
    int count = 0;
    for (const Picture& pic : Table()) {
        const wxString name = wxString::FromUTF8(pic.name) + ".png";
        // Renders and saves the picture for one folder if the row asks for it. Each look is
        // rendered from scratch.
        auto put = [&](unsigned set, const char* folder, Look look) {
            if (pic.sets & set) {
                // Write stands before ok so that it runs even after an earlier failure: one bad
                // file does not stop the rest, but the exit status still becomes 1.
                ok = Write(Render(pic, look), root + "/" + folder + "/" + name) && ok;
                ++count;
            }
        };
        put(kNormal, "images_tw/normal", Look::Normal);
        put(kDisabled, "images_tw/disabled", Look::Disabled);
        put(kPressed, "images_tw/pressed", Look::Pressed);
        put(kImages, "images", Look::Normal);
        put(kStl, "stl", Look::Normal);
    }
    std::printf("picturegen: %d pictures written below %s\n", count, argv[1]);
    wxEntryCleanup();
    return ok ? 0 : 1;
}
