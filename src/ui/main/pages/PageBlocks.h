#pragma once
// The repeated pieces of the main window's pages: picture buttons, jog arrows, lamps, read-out
// fields, separator strips, offset choices, the length-compensation button, the pictures and
// check box of the Status group, and the group boxes. Labels, titles, tooltips and choice
// entries are translated when built; window names and file names never are.
#include <set>
#include <string>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/sizer.h>

class wxBitmapButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxSlider;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace talvex {

class wxLed;

wxString PageText(const char* english);

// Short sizer flags, so that the pages read like their layout tables.
namespace flags {
inline constexpr int ALL = wxALL;
inline constexpr int L = wxLEFT;
inline constexpr int R = wxRIGHT;
inline constexpr int T = wxTOP;
inline constexpr int B = wxBOTTOM;
inline constexpr int EXP = wxEXPAND;
inline constexpr int FIX = wxFIXED_MINSIZE;
inline constexpr int CH = wxALIGN_CENTER_HORIZONTAL;
inline constexpr int CV = wxALIGN_CENTER_VERTICAL;
inline constexpr int AR = wxALIGN_RIGHT;
inline constexpr int AB = wxALIGN_BOTTOM;
} // namespace flags

// Colours of the pages.
wxColour PageGrey();        // frame, panels, picture buttons, pictures
wxColour StripGreen();      // separator strips
wxColour BrightGreen();     // first strip's foreground, "on" of the function lamps
wxColour ReadoutGreen();    // read-out background
wxColour AlarmRed();        // "on" of the alarm lamps
wxColour LedGrey();         // disabled lamps
wxColour LedBlack();        // lamps that are off

// Swiss family, normal style, no underline, default encoding.
wxFont PageFont(int points, wxFontWeight weight, const wxString& face = wxString());

// Picture files below the resources folder. A file that is missing or unreadable gives an
// invalid bitmap and one log line naming it, however often it is asked for.
class PagePictures {
public:
    wxBitmap Load(const std::string& relative);
    // The folders of the picture buttons.
    static std::string Normal(const std::string& name) { return "images_tw/normal/" + name + ".png"; }
    static std::string Disabled(const std::string& name) { return "images_tw/disabled/" + name + ".png"; }
    static std::string Pressed(const std::string& name) { return "images_tw/pressed/" + name + ".png"; }

private:
    std::set<std::string> reported_;
};

enum class Initially { Enabled, Disabled, Hidden, DisabledHidden };

struct PictureButtonSpec {
    const char* id;
    const char* picture;   // NAME: images_tw/normal/NAME.png
    bool disabledPicture;  // images_tw/disabled/NAME.png as well
    const char* pressed;   // PNAME: images_tw/pressed/PNAME.png; null: none
    Initially state;
    const char* tooltip;   // null: none
    bool pageGrey = true;  // false: keeps the default background
};

// Builds the recipes for one page panel; dialog units are those of that panel.
class PageBuilder {
public:
    PageBuilder(wxWindow* page, PagePictures& pictures) : page_(page), pictures_(pictures) {}

    wxWindow* Page() const { return page_; }
    int Dlu(int x) const;
    wxSize Dlu(wxSize size) const; // -1 stays -1

    wxBitmapButton* PictureButton(wxWindow* parent, const PictureButtonSpec& spec);
    wxBitmapButton* PictureButton(const PictureButtonSpec& spec) { return PictureButton(page_, spec); }
    // The power-off button: images/aus.png, no pressed picture.
    wxBitmapButton* PowerOffButton(const char* id);
    // g49 with g43 when pressed.
    wxBitmapButton* LengthCompButton(const char* id);
    // No picture yet, auto-drawn; pictures come with the machine's orientation.
    wxBitmapButton* JogArrow(const char* id, Initially state, const char* tooltip);

    wxLed* FunctionLed(const char* id);
    wxLed* AlarmLed(const char* id);

    // Read-only, white bold 14 point on read-out green; `style` adds e.g. wxTE_CENTRE.
    wxTextCtrl* Readout(wxWindow* parent, const char* id, const char* text, long style, int minWidthDlu,
                        const wxString& face, const char* tooltip);
    // Horizontal 8-point slider at 100, page grey, at least 70 x 10 dialog units.
    wxSlider* OverrideSlider(wxWindow* parent, const char* id, int minimum, const char* tooltip);

    // A strip in its own V box, which is added to the page's top-level sizer.
    wxPanel* Strip(wxSizer* top, const char* id, const wxColour* foreground, int boxProportion, int boxFlags,
                   int boxBorder, int stripFlags);

    wxChoice* OffsetChoice(const char* id);
    wxStaticBitmap* EstopPicture(const char* id);
    wxStaticBitmap* AttentionPicture(const char* id);
    wxCheckBox* SoftLimitCheck(const char* id);
    wxStaticText* Label(const char* id, const char* text, const wxFont* font = nullptr);

    // A static-box sizer on the page with a translated title.
    wxStaticBoxSizer* Group(int orient, const char* title);
    // "Coordinates": the box and its first grid, which the page's coordinate display continues.
    struct Coordinates {
        wxStaticBoxSizer* box;
        wxFlexGridSizer* grid;
    };
    Coordinates CoordinatesGroup(int orient, int columns);
    // The 27 dialog units wide spacer of the Coordinates grid.
    void CoordinatesSpacer(wxSizer* grid, int flags, int border);

private:
    wxBitmap Picture(const std::string& relative) { return pictures_.Load(relative); }

    wxWindow* page_;
    PagePictures& pictures_;
};

} // namespace talvex
