#pragma once
// The digital read-out block of one page of the main window: a row per configured axis with its
// Zero (or, on the home display, Home) button, letter, position and unit, on the home display
// four lamps per axis (limit minus, home, limit plus, ready), and on displays 0 and 1 the feed,
// spindle, voltage and load rows. It is no window: it creates its controls in the page it is
// given, inserts them into the page's grid, which the page has built with its own cells, and
// hands the button clicks and value double clicks to the owner's handlers. The controls belong
// to the page. The rules of what is shown are in CoordRules.h. GUI thread only.
#include "core/AxisVector.h"
#include "views/CoordRules.h"

#include <array>
#include <functional>
#include <wx/font.h>
#include <wx/string.h>

class wxBitmapButton;
class wxCommandEvent;
class wxFlexGridSizer;
class wxGauge;
class wxMouseEvent;
class wxSizerItem;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace talvex {

class wxLed;

class CoordDisplay {
public:
    // Display indices.
    static constexpr int kProgramDisplay = 0, kJogDisplay = 1, kHomeDisplay = 2, kCustomDisplay = 3;
    // Home-display lamps of a row, in order.
    enum Lamp { kLimitMinus = 0, kHomeSwitch = 1, kLimitPlus = 2, kReady = 3 };

    using ButtonHandler = std::function<void(wxCommandEvent&)>;
    using DoubleClickHandler = std::function<void(wxMouseEvent&)>;

    // Creates no control. The button handler gets the axis buttons' clicks (the event's id is the
    // axis button id), the double-click handler the value fields' left double clicks (the id is
    // the value field id, the event object the field).
    CoordDisplay(wxWindow* parent, wxFlexGridSizer* grid, ButtonHandler onButton, DoubleClickHandler onDoubleClick,
                 int index);
    // The same with two member handlers of the owner.
    template <class Owner>
    CoordDisplay(wxWindow* parent, wxFlexGridSizer* grid, void (Owner::*onButton)(wxCommandEvent&),
                 void (Owner::*onDoubleClick)(wxMouseEvent&), Owner* owner, int index)
        : CoordDisplay(
              parent, grid, [owner, onButton](wxCommandEvent& event) { (owner->*onButton)(event); },
              [owner, onDoubleClick](wxMouseEvent& event) { (owner->*onDoubleClick)(event); }, index)
    {
    }
    virtual ~CoordDisplay();
    CoordDisplay(const CoordDisplay&) = delete;
    CoordDisplay& operator=(const CoordDisplay&) = delete;

    // The logical axis whose button or value field carries the id (the same ids on every
    // display); -1 for any other id.
    static int AxisFromId(int id);
    static int AxisButtonId(int axis);
    static int ValueFieldId(int axis);
    // The translated unit of a logical axis: "^0" for a rotary letter, else "inch" or "mm".
    static wxString GetUnitText(int axis);

    // The first call creates the nine rows (and the status rows of displays 0 and 1); every call
    // shows the rows of the axes the filter accepts with their letters and units and sizes the
    // fonts by how many it accepts. Later calls create nothing and leave the fonts of the
    // existing controls as they are.
    void CreateAxisRows(const AxisFilter& filter);
    // Shows or hides the status rows; displays 2 and 3 have none and ignore it.
    void ShowStatusRows(bool feed, bool spindle, bool voltage, bool load);

    // Writes the positions (mm and degrees, by logical axis) of shown rows that changed; false,
    // touching nothing, when all nine equal the values last shown.
    bool SetPositions(const AxisVector& positions);
    // Feed, spindle speed (water pressure) and torch voltage with one decimal.
    void SetLabel1(double value);
    void SetLabel2(double value);
    void SetLabel3(double value);
    // The load percentage: bar and label (LoadToShow); a value that is not finite changes nothing.
    void SetLoad(double percent);
    // 0 machine coordinates, 1 work coordinates, 2 transformed: the value fields' background. Any
    // other value is kept and changes no colour.
    void SetState(int state);
    // Highlight of the feed (SetHighlight) or spindle (SetHighlight2) field.
    void SetHighlight(bool on);
    void SetHighlight2(bool on);
    void EnableAxisButtons(bool enable);
    // The home display's lamps of the shown rows follow the active back end's inputs; nothing on
    // the other displays.
    void UpdateHomeState();

    int Index() const { return index_; }
    bool IsHomeDisplay() const { return index_ == kHomeDisplay; }
    bool IsCreated() const { return created_; }
    int State() const { return state_; }
    int FontSize() const { return fontSize_; }
    const wxFont& LargeFont() const { return largeFont_; }
    const wxFont& SmallFont() const { return smallFont_; }

    // The controls; null before the first CreateAxisRows or where the display has none.
    wxBitmapButton* AxisButton(int axis) const { return rows_[axis].button; }
    wxStaticText* LetterLabel(int axis) const { return rows_[axis].letter; }
    wxTextCtrl* ValueField(int axis) const { return rows_[axis].value; }
    wxStaticText* UnitLabel(int axis) const { return rows_[axis].unit; }
    wxLed* AxisLamp(int axis, Lamp lamp) const { return rows_[axis].lamps[lamp]; }
    wxTextCtrl* FeedField() const { return feed_.value; }
    wxTextCtrl* SpindleField() const { return spindle_.value; }
    wxTextCtrl* VoltageField() const { return voltage_.value; }
    wxStaticText* SpindleLetter() const { return spindle_.letter; }
    wxStaticText* VoltageLetter() const { return voltage_.letter; }
    wxStaticText* SpindleUnit() const { return spindle_.unit; }
    wxGauge* LoadGauge() const { return loadGauge_; }
    wxStaticText* LoadPercent() const { return loadPercent_; }

private:
    struct AxisRow {
        wxBitmapButton* button = nullptr;
        wxStaticText* letter = nullptr;
        wxTextCtrl* value = nullptr;
        wxStaticText* unit = nullptr;
        std::array<wxLed*, 4> lamps{};
    };
    struct StatusRow {
        wxSizerItem* spacer = nullptr;
        wxStaticText* letter = nullptr;
        wxTextCtrl* value = nullptr;
        wxStaticText* unit = nullptr;
    };

    void RebuildFonts(int size);
    void CreateRow(int axis, int& position);
    void CreateStatusRows(int position);
    void ShowRow(int axis, bool show);
    wxStaticText* InsertLetterLabel(int position, const wxString& text);
    wxTextCtrl* InsertValueField(int position, int id);
    wxStaticText* InsertUnitLabel(int position, const wxString& text);
    wxLed* InsertLed(int position, const wxColour& on);
    wxSizerItem* AddSpacer();
    void InsertStatusRow(StatusRow& row, int position, const wxString& letter, const wxString& unit);
    void SetValueBackground(const wxColour& colour);
    static void SetLed(wxLed* lamp, bool on);
    static void ShowStatusRow(StatusRow& row, bool show);
    static void SetStatusValue(wxTextCtrl* field, double value);
    static void SetFieldBackground(wxTextCtrl* field, const wxColour& colour);

    const int index_;
    wxWindow* parent_;
    wxFlexGridSizer* grid_;
    ButtonHandler onButton_;
    DoubleClickHandler onDoubleClick_;

    std::array<AxisRow, 9> rows_{};
    StatusRow feed_, spindle_, voltage_;
    wxSizerItem* loadSpacer_ = nullptr;
    wxStaticText* loadLabel_ = nullptr;
    wxGauge* loadGauge_ = nullptr;
    wxStaticText* loadPercent_ = nullptr;

    AxisVector shown_;
    wxFont largeFont_, smallFont_;
    int fontSize_ = 20;
    bool created_ = false;
    int state_ = 1;
};

} // namespace talvex
