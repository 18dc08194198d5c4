#pragma once
// Every named control of the main window's frame and pages: window name, kind, parent, initial
// state and, where it has one, initial value. Tests of the bindings and registrations can walk
// the same list.
#include <string>
#include <vector>

class wxWindow;

namespace talvex::test {

enum class Kind {
    BitmapButton,
    Led,
    Slider,
    CheckBox,
    TextCtrl,
    StaticText,
    StaticBitmap,
    Panel,
    Notebook,
    Choice,
    ListBox,
    CheckListBox,
    SpinButton,
    Button,
    ToggleButton,
    Gauge,
    ListCtrl,
    MessageList,
    MessageMirror,
    TextDisplay,
    GlCanvas,
    ImagePanel,
};

enum class State { Enabled, Disabled, Hidden, DisabledHidden };

struct ControlRow {
    const char* name;
    Kind kind;
    const char* parent; // window name of the parent; null: the frame itself
    State state = State::Enabled;
    // The initial value as ValueOf writes it; null: not checked.
    const char* value = nullptr;
};

struct PageTable {
    const char* page; // the page panel, or "frame"
    std::vector<ControlRow> rows;
};

const std::vector<PageTable>& MainWindowTables();

bool IsOfKind(const wxWindow* window, Kind kind);
// Check boxes and toggle buttons "ticked"/"unticked"; sliders "min..max=value"; text fields
// their text; static texts and buttons their label; choices their selected entry; list boxes
// "N entries"; gauges "value/range".
std::string ValueOf(const wxWindow* window);

} // namespace talvex::test
