/*
 * Supplies the parts that the notebook pages share, so that the same control looks and behaves
 * alike on each of them. Small functions hold the colours, the font and the text conversion;
 * PagePictures loads image files, and PageBuilder creates the controls as children of its page or
 * of a parent passed in. Apart from Strip, which also places its panel, the control methods only
 * create and set up, and the caller has to add the result to a sizer. Control names go through
 * ControlId for the numeric id and are also used as window names.
 */
#include "ui/main/pages/PageBlocks.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/Translate.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/widgets/Led.h"
#include "ui/widgets/Pictures.h"
#include "ui/widgets/UiText.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {

// Labels, group titles and tooltips pass through here. The text of a Readout does not: it is shown
// exactly as given.
wxString PageText(const char* english)
{
    return UiText(english);
}

// The colours are returned by value, so a caller that needs a pointer, as for Strip, must keep a
// copy in a variable.
wxColour PageGrey() { return wxColour(170, 170, 170); }
wxColour StripGreen() { return wxColour(0, 128, 0); }
wxColour BrightGreen() { return wxColour(0, 218, 0); }
wxColour ReadoutGreen() { return wxColour(0, 64, 0); }
wxColour AlarmRed() { return wxColour(255, 20, 0); }
wxColour LedGrey() { return wxColour(128, 128, 128); }
wxColour LedBlack() { return wxColour(0, 0, 0); }

wxFont PageFont(int points, wxFontWeight weight, const wxString& face)
{
    return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, weight, false, face, wxFONTENCODING_DEFAULT);
}

// Returns an invalid bitmap if the file cannot be loaded, so callers that process the picture
// further must check IsOk first.
wxBitmap PagePictures::Load(const std::string& relative)
{
    const std::string file = GetResourcesDir() + "/" + relative;
    wxBitmap picture = LoadOwnPicture(file);
    // The path is inserted only after a failure, and insert reports true only the first time. A
    // picture missing on three pages is therefore logged once, not three times.
    if (!picture.IsOk() && reported_.insert(file).second)
        LogMessage(0x12, "Picture %s is missing or unreadable", file.c_str());
    return picture;
}

// Converts a horizontal length. Dialog units depend on the page's font: one is a quarter of the
// average character width, so with characters 8 pixels wide Dlu(2) gives 4. The font must be set
// before anything is measured.
int PageBuilder::Dlu(int x) const
{
    return page_->ConvertDialogToPixels(wxSize(x, 0)).x;
}

wxSize PageBuilder::Dlu(wxSize size) const
{
    const wxSize pixels = page_->ConvertDialogToPixels(size);
    // -1 means "no preference" to wxWidgets and must survive the conversion: (45, -1) becomes a
    // width in pixels with the height still open.
    return wxSize(size.x == -1 ? -1 : pixels.x, size.y == -1 ? -1 : pixels.y);
}

namespace {

// The two tests are independent, so DisabledHidden passes both and Enabled passes neither.
void ApplyInitialState(wxWindow* window, Initially state)
{
    if (state == Initially::Disabled || state == Initially::DisabledHidden)
        window->Disable();
    // Hidden windows keep their sizer item and take their place once shown.
    if (state == Initially::Hidden || state == Initially::DisabledHidden)
        window->Hide();
}

void SetTip(wxWindow* window, const char* tooltip)
{
    if (tooltip)
        window->SetToolTip(PageText(tooltip));
}

} // namespace

// The picture for the normal state is always loaded; those for disabled and pressed are optional.
// If an optional one is not requested or fails to load, it is not set, and the toolkit decides how
// that state looks.
wxBitmapButton* PageBuilder::PictureButton(wxWindow* parent, const PictureButtonSpec& spec)
{
    const wxBitmap normal = Picture(PagePictures::Normal(spec.picture));
    auto* button = new wxBitmapButton(parent, ControlId(spec.id), normal, wxDefaultPosition, wxDefaultSize,
                                      wxTRANSPARENT_WINDOW, wxDefaultValidator, spec.id);
    if (spec.disabledPicture) {
        const wxBitmap disabled = Picture(PagePictures::Disabled(spec.picture));
        if (disabled.IsOk())
            button->SetBitmapDisabled(disabled);
    }
    // This is the name of a picture, not a flag, and it may differ from the normal one: "start" is
    // paired with "run".
    if (spec.pressed) {
        const wxBitmap pressed = Picture(PagePictures::Pressed(spec.pressed));
        if (pressed.IsOk())
            button->SetBitmapPressed(pressed);
    }
    ApplyInitialState(button, spec.state);
    SetTip(button, spec.tooltip);
    if (spec.pageGrey)
        button->SetBackgroundColour(PageGrey());
    return button;
}

// Takes its picture by full relative path instead of the naming scheme for normal, disabled and
// pressed pictures, and so has just the one.
wxBitmapButton* PageBuilder::PowerOffButton(const char* id)
{
    auto* button = new wxBitmapButton(page_, ControlId(id), Picture("images/aus.png"), wxDefaultPosition,
                                      wxDefaultSize, wxTRANSPARENT_WINDOW, wxDefaultValidator, id);
    button->SetBackgroundColour(PageGrey());
    return button;
}

// Shows g49 at first, with g43 as the pressed picture. Showing the mode that is really active is
// left to whoever tracks it.
wxBitmapButton* PageBuilder::LengthCompButton(const char* id)
{
    return PictureButton({id, "g49", false, "g43", Initially::Enabled,
                          "Switch between G49 and G43. G43 is the tool length compensation mode. The actual "
                          "active mode is displayed on the button."});
}

// The bitmap is empty at creation, so the size and look of the arrow depend on the picture set
// later.
wxBitmapButton* PageBuilder::JogArrow(const char* id, Initially state, const char* tooltip)
{
    auto* button = new wxBitmapButton(page_, ControlId(id), wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                      wxBU_AUTODRAW, wxDefaultValidator, id);
    ApplyInitialState(button, state);
    SetTip(button, tooltip);
    return button;
}

// Differs from AlarmLed only in the second colour, green instead of red. Both are switched off
// before they are returned, so no state is shown before one is known.
wxLed* PageBuilder::FunctionLed(const char* id)
{
    auto* led = new wxLed(page_, ControlId(id), LedGrey(), BrightGreen(), LedBlack());
    led->SwitchOff();
    return led;
}

wxLed* PageBuilder::AlarmLed(const char* id)
{
    auto* led = new wxLed(page_, ControlId(id), LedGrey(), AlarmRed(), LedBlack());
    led->SwitchOff();
    return led;
}

wxTextCtrl* PageBuilder::Readout(wxWindow* parent, const char* id, const char* text, long style, int minWidthDlu,
                                 const wxString& face, const char* tooltip)
{
    // The read-only flag is always added, so callers pass only the alignment in style.
    auto* field = new wxTextCtrl(parent, ControlId(id), wxString::FromUTF8(text), wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY | style, wxDefaultValidator, id);
    // Measured in the font of the page, not in the 14 point font set below, so the minimum has to
    // allow for the larger characters.
    field->SetMinSize(wxSize(Dlu(minWidthDlu), -1));
    field->SetForegroundColour(wxColour(255, 255, 255));
    field->SetBackgroundColour(ReadoutGreen());
    field->SetFont(PageFont(14, wxFONTWEIGHT_BOLD, face));
    SetTip(field, tooltip);
    return field;
}

namespace {

// A slider that keeps the background colour it is given (the feed hold's red, the page grey) for
// whoever asks, and leaves the painting to the panel behind it. GTK would paint the colour into
// the track and its filled part as well, and a greyed slider draws the filled part without an
// edge: in the page grey it vanishes, and the thumb seems to stand at the left end of the track.
class PanelColouredSlider : public wxSlider {
public:
    using wxSlider::wxSlider;
    bool SetBackgroundColour(const wxColour& colour) override
    {
        // The qualified call bypasses wxSlider's own version, which would colour the native
        // control. The base class only records the colour, and returns false if it is unchanged.
        return wxWindowBase::SetBackgroundColour(colour);
    }
};

} // namespace

wxSlider* PageBuilder::OverrideSlider(wxWindow* parent, const char* id, int minimum, const char* tooltip)
{
    // The slider starts at 100 and ends at 150, so the minimum passed in must not exceed 100.
    auto* slider = new PanelColouredSlider(parent, ControlId(id), 100, minimum, 150, wxDefaultPosition,
                                           wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator, id);
    slider->SetMinSize(Dlu(wxSize(70, 10)));
    slider->SetFont(PageFont(8, wxFONTWEIGHT_NORMAL));
    SetTip(slider, tooltip);
    // The method is virtual, so this call and later ones through the returned wxSlider pointer
    // reach the override above.
    slider->SetBackgroundColour(PageGrey());
    return slider;
}

wxPanel* PageBuilder::Strip(wxSizer* top, const char* id, const wxColour* foreground, int boxProportion,
                            int boxFlags, int boxBorder, int stripFlags)
{
    auto* strip = new wxPanel(page_, ControlId(id), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, id);
    strip->SetMinSize(wxSize(2, -1));
    strip->SetMaxSize(wxSize(3, -1));
    strip->SetBackgroundColour(StripGreen());
    if (foreground)
        strip->SetForegroundColour(*foreground);
    auto* box = new wxBoxSizer(wxVERTICAL);
    // In a vertical box, proportion 1 stretches the strip over the full height.
    box->Add(strip, 1, stripFlags, 0);
    top->Add(box, boxProportion, boxFlags, boxBorder);
    return strip;
}

wxChoice* PageBuilder::OffsetChoice(const char* id)
{
    auto* choice = new wxChoice(page_, ControlId(id), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, id);
    const int first = choice->Append(PageText("G53 (machine coordinates)"));
    // The entries are not sorted, so the index follows the G code: G53 is 0, G54 is 1 and G59 is
    // 6.
    for (const char* entry : {"G54 (workpiece offset)", "G55 (workpiece offset)", "G56 (workpiece offset)",
                              "G57 (workpiece offset)", "G58 (workpiece offset)", "G59 (workpiece offset)"})
        choice->Append(PageText(entry));
    choice->SetSelection(first);
    choice->SetToolTip(PageText("Changes the actual offset. G53 are the real machine coordinates."));
    return choice;
}

wxStaticBitmap* PageBuilder::EstopPicture(const char* id)
{
    wxBitmap picture = Picture("images/OK_Status.png");
    // Scaling needs a valid bitmap, so it is skipped if loading failed. The control is fixed at 64
    // by 64 either way, and the layout does not shift.
    if (picture.IsOk())
        picture = wxBitmap(picture.ConvertToImage().Scale(64, 64, wxIMAGE_QUALITY_NORMAL));
    auto* bitmap =
        new wxStaticBitmap(page_, ControlId(id), picture, wxDefaultPosition, wxSize(64, 64), 0, id);
    bitmap->SetMinSize(wxSize(64, 64));
    bitmap->SetToolTip(PageText("Emergency Stop active\nplease release button at the machine"));
    bitmap->SetBackgroundColour(PageGrey());
    return bitmap;
}

wxStaticBitmap* PageBuilder::AttentionPicture(const char* id)
{
    auto* bitmap = new wxStaticBitmap(page_, ControlId(id), Picture("images/attention.png"), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_SIMPLE, id);
    bitmap->SetBackgroundColour(PageGrey());
    return bitmap;
}

wxCheckBox* PageBuilder::SoftLimitCheck(const char* id)
{
    auto* box = new wxCheckBox(page_, ControlId(id), PageText("Soft limits"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, id);
    // SetValue sends no event, so setting the start value does not trigger a handler.
    box->SetValue(false);
    box->SetToolTip(PageText("Deactivating the softlimits allows to move the machine outside the given limits. "
                             "This means, you can drive over the limit switches. This can produce serious "
                             "damage on the machine."));
    return box;
}

wxStaticText* PageBuilder::Label(const char* id, const char* text, const wxFont* font)
{
    auto* label = new wxStaticText(page_, ControlId(id), PageText(text), wxDefaultPosition, wxDefaultSize, 0, id);
    // Without a font the label keeps the one it was created with.
    if (font) {
        label->SetFont(*font);
        // The size taken at creation was measured with the default font.
        label->SetInitialSize();
    }
    return label;
}

wxStaticBoxSizer* PageBuilder::Group(int orient, const char* title)
{
    // The frame is a sibling of the controls it surrounds, and wxWidgets wants it created before
    // them. The pages therefore call Group first.
    return new wxStaticBoxSizer(orient, page_, PageText(title));
}

PageBuilder::Coordinates PageBuilder::CoordinatesGroup(int orient, int columns)
{
    // Box and grid are returned unconnected: the caller fills the first row and must then add the
    // grid to the box.
    return {Group(orient, "Coordinates"), new wxFlexGridSizer(0, columns, 0, 0)};
}

void PageBuilder::CoordinatesSpacer(wxSizer* grid, int flags, int border)
{
    // Reserves 27 dialog units of width for the second column and leaves the height open.
    grid->Add(Dlu(27), -1, 1, flags, border);
}

} // namespace talvex
