/*
 * Describes the main window's controls as data and reads the same facts back from live wxWidgets
 * objects. MainWindowTables gathers one table for the frame and one for each of four notebook
 * pages, whose rows come from the file-local builders. IsOfKind tells whether a real window has
 * the class that a row's kind asks for, and ValueOf turns its current value into the text form
 * used in the rows. The tick constants serve both sides, while the slider, list and gauge formats
 * are spelled in the rows and again in ValueOf and have to change together.
 */
#include "ui/main/pages/PageTables.h"

#include "ui/widgets/ImagePanel.h"
#include "ui/widgets/Led.h"
#include "views/MessageList.h"
#include "views/TextDisplay.h"
#include "views/view3d/GCodeGrafic.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace talvex::test {

namespace {

using K = Kind;
using S = State;

constexpr const char* kUnticked = "unticked";
constexpr const char* kTicked = "ticked";
constexpr const char* kG53 = "G53 (machine coordinates)";
// Has to match what ValueOf builds for a list without items: a count of 0 followed by " entries".
// The plural is fixed, so one item would read "1 entries".
constexpr const char* kEmpty = "0 entries";

// Rows of the program page. The controls inside ID_PANEL6, ID_PANEL11 and ID_PANEL12 name that
// inner panel as their parent, and the panel has a row of its own. A control moved to another
// container needs a new parent name here even if its window name stays the same.
std::vector<ControlRow> ProgramRows()
{
    // Points at a string literal, which lives as long as the program, so the rows may keep the
    // pointer after the function returns.
    const char* p = "ID_PANEL2";
    // Fields are filled by position, so a row with a value has to spell out the state before it,
    // even the default S::Enabled. ID_SLIDER2 may go down to 0, while ID_SLIDER1 and ID_SLIDER3
    // stop at 10; the three start at 100. An LED is named after its neighbour, as
    // ID_LED_BITMAPBUTTON23 is after ID_BITMAPBUTTON23.
    return {
        {"ID_GLCANVAS1", K::GlCanvas, p},
        {"ID_IMAGEPANEL1", K::ImagePanel, p, S::Hidden},
        {"ID_BITMAPBUTTON4", K::BitmapButton, p, S::Disabled},
        {"ID_BITMAPBUTTON5", K::BitmapButton, p, S::Disabled},
        {"ID_BITMAPBUTTON6", K::BitmapButton, p, S::Disabled},
        {"ID_BITMAPBUTTON7", K::BitmapButton, p, S::Disabled},
        {"ID_BITMAPBUTTON8", K::BitmapButton, p},
        {"ID_BITMAPBUTTON9", K::BitmapButton, p, S::Disabled},
        {"ID_LISTCTRL4", K::TextDisplay, p},
        {"ID_PANEL7", K::Panel, p},
        {"ID_PANEL8", K::Panel, p},
        {"ID_PANEL6", K::Panel, p},
        {"ID_PANEL11", K::Panel, p},
        {"ID_PANEL12", K::Panel, p},
        {"ID_BITMAPBUTTON13", K::BitmapButton, "ID_PANEL6"},
        {"ID_SLIDER2", K::Slider, "ID_PANEL6", S::Enabled, "0..150=100"},
        {"ID_BITMAPBUTTON11", K::BitmapButton, "ID_PANEL6"},
        {"ID_BITMAPBUTTON12", K::BitmapButton, "ID_PANEL6"},
        {"ID_BITMAPBUTTON16", K::BitmapButton, "ID_PANEL11"},
        {"ID_SLIDER1", K::Slider, "ID_PANEL11", S::Enabled, "10..150=100"},
        {"ID_BITMAPBUTTON14", K::BitmapButton, "ID_PANEL11"},
        {"ID_BITMAPBUTTON15", K::BitmapButton, "ID_PANEL11"},
        {"ID_BITMAPBUTTON52", K::BitmapButton, p},
        {"ID_SLIDER3", K::Slider, p, S::Enabled, "10..150=100"},
        {"ID_BITMAPBUTTON53", K::BitmapButton, p},
        {"ID_BITMAPBUTTON54", K::BitmapButton, p},
        {"ID_CHECKBOX5", K::CheckBox, p, S::Enabled, kUnticked},
        {"ID_TEXTCTRL6", K::TextCtrl, "ID_PANEL12", S::Enabled, "1000 mm"},
        {"ID_BITMAPBUTTON21", K::BitmapButton, "ID_PANEL12"},
        {"ID_BITMAPBUTTON22", K::BitmapButton, "ID_PANEL12"},
        {"ID_TEXTCTRL1", K::TextCtrl, p, S::Enabled, "-"},
        {"ID_BITMAPBUTTON10", K::BitmapButton, p},
        {"ID_BITMAPBUTTON17", K::BitmapButton, p},
        {"ID_LED_BITMAPBUTTON23", K::Led, p},
        {"ID_LED_BITMAPBUTTON18", K::Led, p},
        {"ID_LED_BITMAPBUTTON20", K::Led, p},
        {"ID_LED_BITMAPBUTTON1", K::Led, p},
        {"ID_LED_BITMAPBUTTON19", K::Led, p},
        {"ID_BITMAPBUTTON23", K::BitmapButton, p},
        {"ID_BITMAPBUTTON18", K::BitmapButton, p},
        {"ID_BITMAPBUTTON20", K::BitmapButton, p},
        {"ID_BITMAPBUTTON1", K::BitmapButton, p},
        {"ID_BITMAPBUTTON19", K::BitmapButton, p},
        {"ID_BITMAPBUTTON58", K::BitmapButton, p, S::Hidden},
        {"ID_BITMAPBUTTON57", K::BitmapButton, p, S::Hidden},
        {"ID_BITMAPBUTTON56", K::BitmapButton, p, S::Hidden},
        {"ID_BITMAPBUTTON64", K::BitmapButton, p},
        {"ID_BITMAPBUTTON63", K::BitmapButton, p},
        {"ID_BITMAPBUTTON25", K::BitmapButton, p},
        {"ID_BITMAPBUTTON24", K::BitmapButton, p},
        {"ID_BITMAPBUTTON33", K::BitmapButton, p, S::Disabled},
        {"ID_BITMAPBUTTON2", K::BitmapButton, p},
        {"ID_BITMAPBUTTON3", K::BitmapButton, p},
        {"ID_BITMAPBUTTON26", K::BitmapButton, p},
        {"ID_BITMAPBUTTON27", K::BitmapButton, p},
        {"ID_BITMAPBUTTON28", K::BitmapButton, p},
        {"ID_BITMAPBUTTON29", K::BitmapButton, p},
        {"ID_BITMAPBUTTON30", K::BitmapButton, p},
        {"ID_BITMAPBUTTON31", K::BitmapButton, p},
        {"ID_BITMAPBUTTON32", K::BitmapButton, p},
        {"ID_LED_STATICTEXT20", K::Led, p},
        {"ID_LED_STATICTEXT21", K::Led, p},
        {"ID_STATICTEXT20", K::StaticText, p, S::Enabled, "Alarm 1"},
        {"ID_STATICTEXT21", K::StaticText, p, S::Enabled, "Alarm 2"},
        {"ID_BITMAPBUTTON62", K::BitmapButton, p},
        {"ID_STATICBITMAP2", K::StaticBitmap, p},
        {"ID_LISTCTRL2", K::MessageList, p},
    };
}

// Rows of the jog page, where the initial state differs by axis. The B and C buttons are disabled
// and hidden, and so their letter labels are hidden too; the A, U and V buttons are disabled but
// visible. A label has its own row, so changing an axis means changing its buttons and its letter.
std::vector<ControlRow> JogRows()
{
    const char* p = "ID_PANEL3";
    return {
        {"ID_XDOWNYUP", K::BitmapButton, p},
        {"ID_JOGYUP", K::BitmapButton, p},
        {"ID_XUPYUP", K::BitmapButton, p},
        {"ID_JOGXDOWN", K::BitmapButton, p},
        {"ID_JOGXUP", K::BitmapButton, p},
        {"ID_XDOWNYDOWN", K::BitmapButton, p},
        {"ID_JOGYDOWN", K::BitmapButton, p},
        {"ID_XUPYDOWN", K::BitmapButton, p},
        {"ID_JOGZUP", K::BitmapButton, p},
        {"ID_JOGACCW", K::BitmapButton, p, S::Disabled},
        {"ID_JOGBCCW", K::BitmapButton, p, S::DisabledHidden},
        {"ID_JOGCCCW", K::BitmapButton, p, S::DisabledHidden},
        {"ID_JOGWUP", K::BitmapButton, p},
        {"ID_JOGZDOWN", K::BitmapButton, p},
        {"ID_JOGACW", K::BitmapButton, p, S::Disabled},
        {"ID_JOGBCW", K::BitmapButton, p, S::DisabledHidden},
        {"ID_JOGCCW", K::BitmapButton, p, S::DisabledHidden},
        {"ID_JOGWDOWN", K::BitmapButton, p},
        {"ID_JOGVUP", K::BitmapButton, p, S::Disabled},
        {"ID_JOGUDOWN", K::BitmapButton, p, S::Disabled},
        {"ID_JOGUUP", K::BitmapButton, p, S::Disabled},
        {"ID_JOGVDOWN", K::BitmapButton, p, S::Disabled},
        {"ID_STATICBITMAP6", K::StaticBitmap, p},
        {"ID_STATICTEXT2", K::StaticText, p, S::Enabled, "Z"},
        {"ID_STATICTEXT13", K::StaticText, p, S::Enabled, "A"},
        {"ID_STATICTEXT12", K::StaticText, p, S::Hidden, "B"},
        {"ID_STATICTEXT3", K::StaticText, p, S::Hidden, "C"},
        {"ID_STATICTEXT24", K::StaticText, p, S::Enabled, "W"},
        {"ID_STATICTEXT25", K::StaticText, p, S::Enabled, "U/V"},
        {"ID_STATICTEXT5", K::StaticText, p, S::Enabled, "Speed"},
        {"ID_STATICTEXT4", K::StaticText, p, S::Enabled, "Step size"},
        {"ID_LISTBOX1", K::ListBox, p, S::Enabled, kEmpty},
        {"ID_CHECKBOX4", K::CheckBox, p, S::Enabled, kUnticked},
        {"ID_TEXTCTRL5", K::TextCtrl, p, S::Enabled, ""},
        {"ID_CHECKBOX3", K::CheckBox, p, S::Enabled, kTicked},
        {"ID_LISTBOX2", K::ListBox, p, S::Enabled, kEmpty},
        {"ID_STATICTEXT15", K::StaticText, p, S::Enabled, "selected JogSpeed:"},
        {"ID_TEXTCTRL7", K::TextCtrl, p, S::Enabled, ""},
        {"ID_SPINBUTTON1", K::SpinButton, p},
        {"ID_BUTTON1", K::Button, p, S::Enabled, "Rotation"},
        {"ID_BITMAPBUTTON51", K::BitmapButton, p},
        {"ID_BITMAPBUTTON47", K::BitmapButton, p},
        {"ID_BITMAPBUTTON45", K::BitmapButton, p},
        {"ID_BITMAPBUTTON48", K::BitmapButton, p},
        {"ID_BITMAPBUTTON44", K::BitmapButton, p},
        {"ID_BITMAPBUTTON49", K::BitmapButton, p},
        {"ID_BITMAPBUTTON46", K::BitmapButton, p},
        {"ID_BITMAPBUTTON50", K::BitmapButton, p},
        {"ID_BITMAPBUTTON55", K::BitmapButton, p},
        {"ID_BITMAPBUTTON59", K::BitmapButton, p, S::Hidden},
        {"ID_BITMAPBUTTON60", K::BitmapButton, p, S::Hidden},
        {"ID_BITMAPBUTTON61", K::BitmapButton, p, S::Hidden},
        {"ID_BITMAPBUTTON37", K::BitmapButton, p},
        {"ID_BITMAPBUTTON34", K::BitmapButton, p},
        {"ID_LED_BITMAPBUTTON51", K::Led, p},
        {"ID_LED_BITMAPBUTTON47", K::Led, p},
        {"ID_LED_BITMAPBUTTON48", K::Led, p},
        {"ID_LED_BITMAPBUTTON49", K::Led, p},
        {"ID_LED_BITMAPBUTTON50", K::Led, p},
        {"ID_TEXTCTRL8", K::TextCtrl, p, S::Enabled, "-"},
        {"ID_TOGGLEBUTTON4", K::ToggleButton, p, S::Enabled, kUnticked},
        {"ID_TOGGLEBUTTON5", K::ToggleButton, p, S::Enabled, kUnticked},
        {"ID_CHOICE5", K::Choice, p, S::Enabled, "all Axes"},
        {"ID_CHOICE2", K::Choice, p, S::Enabled, kG53},
        {"ID_PANEL9", K::Panel, p},
        {"ID_PANEL10", K::Panel, p},
        {"ID_LED_STATICTEXT18", K::Led, p},
        {"ID_LED_STATICTEXT19", K::Led, p},
        {"ID_STATICTEXT18", K::StaticText, p, S::Enabled, "Alarm 1"},
        {"ID_STATICTEXT19", K::StaticText, p, S::Enabled, "Alarm 2"},
        // The construction switches soft limits on.
        {"ID_CHECKBOX1", K::CheckBox, p, S::Enabled, kTicked},
        {"ID_STATICBITMAP1", K::StaticBitmap, p},
        {"ID_STATICBITMAP5", K::StaticBitmap, p},
        {"ID_LISTCTRL3", K::MessageMirror, p},
    };
}

// Rows of the diagnostics page. The two check list boxes are described by their item count, since
// ValueOf reads them as list boxes and reports no ticks. ValueOf returns labels unchanged, so the
// two spaces in "Total  Time" are part of the expected text.
std::vector<ControlRow> DiagnosticsRows()
{
    const char* p = "ID_PANEL5";
    return {
        {"ID_CHECKLISTBOX2", K::CheckListBox, p, S::Enabled, kEmpty},
        {"ID_CHECKLISTBOX1", K::CheckListBox, p, S::Enabled, kEmpty},
        {"ID_STATICTEXT1", K::StaticText, p, S::Enabled, "User Time"},
        {"ID_TEXTCTRL2", K::TextCtrl, p, S::Enabled, ""},
        {"ID_BITMAPBUTTON40", K::BitmapButton, p},
        {"ID_STATICTEXT10", K::StaticText, p, S::Enabled, "Total  Time"},
        {"ID_TEXTCTRL3", K::TextCtrl, p, S::Enabled, ""},
        {"ID_STATICTEXT11", K::StaticText, p, S::Enabled, "Part Count"},
        {"ID_TEXTCTRL4", K::TextCtrl, p, S::Enabled, ""},
        {"ID_BITMAPBUTTON41", K::BitmapButton, p},
        {"ID_PANEL14", K::Panel, p},
        {"ID_STATICTEXT6", K::StaticText, p, S::Enabled, "Limit-"},
        {"ID_STATICTEXT14", K::StaticText, p, S::Enabled, "Home"},
        {"ID_STATICTEXT16", K::StaticText, p, S::Enabled, "Limit+"},
        {"ID_STATICTEXT17", K::StaticText, p, S::Enabled, "Ready"},
        {"ID_BITMAPBUTTON39", K::BitmapButton, p},
        {"ID_CHOICE3", K::Choice, p, S::Enabled, kG53},
        {"ID_BITMAPBUTTON36", K::BitmapButton, p},
        {"ID_STATICTEXT9", K::StaticText, p, S::Enabled, "Lookahead Buffer"},
        {"ID_GAUGE1", K::Gauge, p, S::Enabled, "0/500"},
        {"ID_LED_STATICTEXT7", K::Led, p},
        {"ID_LED_STATICTEXT8", K::Led, p},
        {"ID_STATICTEXT7", K::StaticText, p, S::Enabled, "Alarm 1"},
        {"ID_STATICTEXT8", K::StaticText, p, S::Enabled, "Alarm 2"},
        // The construction switches soft limits on.
        {"ID_CHECKBOX2", K::CheckBox, p, S::Enabled, kTicked},
        {"ID_STATICBITMAP4", K::StaticBitmap, p},
        {"ID_STATICBITMAP3", K::StaticBitmap, p},
        {"ID_LISTCTRL1", K::MessageMirror, p},
    };
}

// Rows of the custom page. ID_LISTCTRL5 has to be a plain list, while ID_LISTCTRL6 has to be a
// MessageMirror, so the similar names do not imply the same kind.
std::vector<ControlRow> CustomRows()
{
    const char* p = "ID_PANEL4";
    return {
        {"ID_LISTCTRL5", K::ListCtrl, p},
        {"ID_BITMAPBUTTON42", K::BitmapButton, p, S::Disabled},
        {"ID_BITMAPBUTTON43", K::BitmapButton, p, S::Disabled},
        {"ID_PANEL13", K::Panel, p},
        {"ID_BITMAPBUTTON38", K::BitmapButton, p},
        {"ID_CHOICE4", K::Choice, p, S::Enabled, kG53},
        {"ID_BITMAPBUTTON35", K::BitmapButton, p},
        {"ID_LED_STATICTEXT23", K::Led, p},
        {"ID_LED_STATICTEXT22", K::Led, p},
        {"ID_STATICTEXT23", K::StaticText, p, S::Enabled, "Alarm 1"},
        {"ID_STATICTEXT22", K::StaticText, p, S::Enabled, "Alarm 2"},
        {"ID_STATICBITMAP8", K::StaticBitmap, p},
        {"ID_LISTCTRL6", K::MessageMirror, p},
    };
}

// Objects of classes derived from T pass too, so IsOfKind has to rule those out where the
// difference matters. A null window gives false, because dynamic_cast of a null pointer yields
// null.
template <class T>
bool Is(const wxWindow* window)
{
    return dynamic_cast<const T*>(window) != nullptr;
}

} // namespace

// The page tables follow the order of the page panels in the frame table. Those panels are rows of
// the frame table and not of their own. ID_PANEL1 is the one row with a null parent.
const std::vector<PageTable>& MainWindowTables()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls build nothing.
    static const std::vector<PageTable> tables = {
        {"frame",
         {{"ID_PANEL1", K::Panel, nullptr},
          {"ID_NOTEBOOK1", K::Notebook, "ID_PANEL1"},
          {"ID_PANEL2", K::Panel, "ID_NOTEBOOK1"},
          {"ID_PANEL3", K::Panel, "ID_NOTEBOOK1"},
          {"ID_PANEL5", K::Panel, "ID_NOTEBOOK1"},
          {"ID_PANEL4", K::Panel, "ID_NOTEBOOK1"}}},
        {"ID_PANEL2", ProgramRows()},
        {"ID_PANEL3", JogRows()},
        {"ID_PANEL5", DiagnosticsRows()},
        {"ID_PANEL4", CustomRows()},
    };
    return tables;
}

// Stricter than a plain cast: where the class of one kind derives from that of another, the base
// kind excludes the derived one. A new kind whose class extends a listed one needs the same
// exclusion in the base case. A null window matches no kind.
bool IsOfKind(const wxWindow* window, Kind kind)
{
    // Without a default label, compilers that warn about unhandled enumerators can point out a
    // kind added without a case.
    switch (kind) {
    case K::BitmapButton: return Is<wxBitmapButton>(window);
    case K::Led: return Is<wxLed>(window);
    case K::Slider: return Is<wxSlider>(window);
    case K::CheckBox: return Is<wxCheckBox>(window);
    case K::TextCtrl: return Is<wxTextCtrl>(window);
    case K::StaticText: return Is<wxStaticText>(window);
    case K::StaticBitmap: return Is<wxStaticBitmap>(window);
    case K::Panel: return Is<wxPanel>(window) && !Is<wxImagePanel>(window);
    case K::Notebook: return Is<wxNotebook>(window);
    case K::Choice: return Is<wxChoice>(window);
    // wxCheckListBox derives from wxListBox, so without the second test a check list box would
    // satisfy both kinds.
    case K::ListBox: return Is<wxListBox>(window) && !Is<wxCheckListBox>(window);
    case K::CheckListBox: return Is<wxCheckListBox>(window);
    case K::SpinButton: return Is<wxSpinButton>(window);
    // wxBitmapButton derives from wxButton; a picture button must not pass where a row expects a
    // text button such as ID_BUTTON1.
    case K::Button: return Is<wxButton>(window) && !Is<wxBitmapButton>(window);
    case K::ToggleButton: return Is<wxToggleButton>(window);
    case K::Gauge: return Is<wxGauge>(window);
    case K::ListCtrl:
        // The special list classes are named one by one, so a further class derived from
        // wxListCtrl would pass as a plain list until it is added here.
        return Is<wxListCtrl>(window) && !Is<MessageList>(window) && !Is<MessageMirror>(window) &&
               !Is<TextDisplay>(window);
    case K::MessageList: return Is<MessageList>(window);
    case K::MessageMirror: return Is<MessageMirror>(window);
    case K::TextDisplay: return Is<TextDisplay>(window);
    case K::GlCanvas: return Is<GCodeGrafic>(window);
    case K::ImagePanel: return Is<wxImagePanel>(window);
    }
    // Reached only by a Kind value outside the enumerators, such as one made by a cast.
    return false;
}

// Tries one class after another and formats the first match, so no Kind is needed. A null window
// and a class without a branch, such as a panel, both give the empty string; an empty result alone
// does not tell them from an empty text field.
std::string ValueOf(const wxWindow* window)
{
    // Copies the bytes before the temporary buffer of utf8_str goes away, and gives UTF-8 whatever
    // the current locale is.
    auto utf8 = [](const wxString& text) { return std::string(text.utf8_str()); };
    if (auto* box = dynamic_cast<const wxCheckBox*>(window))
        return box->GetValue() ? kTicked : kUnticked;
    if (auto* toggle = dynamic_cast<const wxToggleButton*>(window))
        return toggle->GetValue() ? kTicked : kUnticked;
    // Minimum 10, maximum 150 and position 100 become "10..150=100", so one comparison covers the
    // range and the position.
    if (auto* slider = dynamic_cast<const wxSlider*>(window))
        return std::to_string(slider->GetMin()) + ".." + std::to_string(slider->GetMax()) + "=" +
               std::to_string(slider->GetValue());
    if (auto* text = dynamic_cast<const wxTextCtrl*>(window))
        return utf8(text->GetValue());
    // Empty when nothing is selected, so a choice that has entries but no selection does not match
    // a row that names one.
    if (auto* choice = dynamic_cast<const wxChoice*>(window))
        return utf8(choice->GetStringSelection());
    // Check list boxes arrive here through their base class.
    if (auto* list = dynamic_cast<const wxListBox*>(window))
        return std::to_string(list->GetCount()) + " entries";
    if (auto* gauge = dynamic_cast<const wxGauge*>(window))
        return std::to_string(gauge->GetValue()) + "/" + std::to_string(gauge->GetRange());
    if (auto* label = dynamic_cast<const wxStaticText*>(window))
        return utf8(label->GetLabel());
    // Picture buttons arrive here too, but their rows leave the value null, so the tables do not
    // depend on their label.
    if (auto* button = dynamic_cast<const wxButton*>(window))
        return utf8(button->GetLabel());
    return {};
}

} // namespace talvex::test
