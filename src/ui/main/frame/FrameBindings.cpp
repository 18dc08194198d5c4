/*
 * Builds the main window's tables and walks the event table to bind the frame's handlers. A
 * connection row holds a name and a stored function; ConnectEvents turns the name into a window id
 * and hands it to that function, which makes the typed Bind call. The tables are built on first
 * use and then shared as constant references, so callers see the same rows in the same order.
 * Setting the jog arrow pictures is tied to one particular row of the walk, so moving or renaming
 * that row matters.
 */
#include "ui/main/frame/FrameBindings.h"

#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/ControlIds.h"

#include <wx/bookctrl.h>
#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>

namespace talvex {

namespace {

// Packs a typed event tag and handler into a row that has no event type of its own. The lambda
// copies both, so rows for list, spin, timer and command events fit the same std::function. The
// row's type field keeps only the plain event number; Bind needs the original tag, because it
// checks at compile time that the handler can take that tag's event class.
template <class Tag, class Event>
FrameConnection Connect(const char* source, const Tag& type, void (Talvex2Frame::*handler)(Event&),
                        const char* name)
{
    // Source and name are stored as bare pointers, so they must outlive the table. The string
    // literals used below do.
    return {source, type, name, [type, handler](Talvex2Frame& frame, wxWindowID id) {
                frame.Bind(type, handler, &frame, id);
            }};
}

// The handler and its name.
#define FRAME_HANDLER(name) &Talvex2Frame::name, #name

// The order of the push_back calls is the order of binding. No name appears twice with the same
// event type, so no row here competes with another for one event; a new row should keep to that.
std::vector<FrameConnection> BuildConnections()
{
    std::vector<FrameConnection> c;
    // Adds one row for each id, in list order: the call with ID_BITMAPBUTTON4 and ID_BITMAPBUTTON5
    // makes two rows with the same handler. FRAME_HANDLER expands to two arguments, the member
    // pointer and its text, which is why a call shows one argument fewer than the parameters here.
    auto buttons = [&c](std::initializer_list<const char*> ids, void (Talvex2Frame::*handler)(wxCommandEvent&),
                        const char* name) {
        for (const char* id : ids)
            c.push_back(Connect(id, wxEVT_BUTTON, handler, name));
    };
    // Program page.
    buttons({"ID_BITMAPBUTTON4", "ID_BITMAPBUTTON5"}, FRAME_HANDLER(OnProgramButton));
    // Button 6 stands between buttons 5 and 7 in the order, so button 7 gets a call of its own
    // below although it shares OnProgramButton with buttons 4 and 5.
    buttons({"ID_BITMAPBUTTON6"}, FRAME_HANDLER(OnRewind));
    buttons({"ID_BITMAPBUTTON7"}, FRAME_HANDLER(OnProgramButton));
    // The same handler also serves ID_MENU_OPEN_NC_FILE. Button and menu events are both
    // wxCommandEvent, so one method can take either.
    buttons({"ID_BITMAPBUTTON8"}, FRAME_HANDLER(OnMenuFileOpen));
    buttons({"ID_BITMAPBUTTON9"}, FRAME_HANDLER(OnEditProgram));
    // Sent when the focused line changes, by keyboard as well as by mouse, and it carries a
    // wxListEvent rather than a command event.
    c.push_back(Connect("ID_LISTCTRL4", wxEVT_LIST_ITEM_FOCUSED, FRAME_HANDLER(OnCodeListLine)));
    // Many buttons share OnGenericButton. The row gives the handler nothing about the button, so
    // the handler has only the event to tell which one was pressed.
    buttons({"ID_BITMAPBUTTON13"}, FRAME_HANDLER(OnGenericButton));
    // wxEVT_SLIDER comes for each change of position, so a drag calls the handler repeatedly and
    // not just once at its end.
    c.push_back(Connect("ID_SLIDER2", wxEVT_SLIDER, FRAME_HANDLER(OnFeedSlider)));
    buttons({"ID_BITMAPBUTTON11", "ID_BITMAPBUTTON12", "ID_BITMAPBUTTON16"}, FRAME_HANDLER(OnGenericButton));
    c.push_back(Connect("ID_SLIDER1", wxEVT_SLIDER, FRAME_HANDLER(OnSpindleSlider)));
    buttons({"ID_BITMAPBUTTON14", "ID_BITMAPBUTTON15", "ID_BITMAPBUTTON52"}, FRAME_HANDLER(OnGenericButton));
    c.push_back(Connect("ID_SLIDER3", wxEVT_SLIDER, FRAME_HANDLER(OnPlasmaSlider)));
    buttons({"ID_BITMAPBUTTON53", "ID_BITMAPBUTTON54"}, FRAME_HANDLER(OnGenericButton));
    c.push_back(Connect("ID_CHECKBOX5", wxEVT_CHECKBOX, FRAME_HANDLER(OnAutoVolt)));
    buttons({"ID_BITMAPBUTTON21", "ID_BITMAPBUTTON22"}, FRAME_HANDLER(OnGenericButton));
    buttons({"ID_BITMAPBUTTON10"}, FRAME_HANDLER(OnToolChange));
    buttons({"ID_BITMAPBUTTON17"}, FRAME_HANDLER(OnTrajectoryButton));
    // Handlers go by button name, not by registry key. Button 23 has key 43 in the registry table
    // and goes to OnM4Button, while button 51 has the same key and goes to OnM3Button further
    // down.
    buttons({"ID_BITMAPBUTTON23", "ID_BITMAPBUTTON18"}, FRAME_HANDLER(OnM4Button));
    buttons({"ID_BITMAPBUTTON20"}, FRAME_HANDLER(OnM7Button));
    buttons({"ID_BITMAPBUTTON1"}, FRAME_HANDLER(OnM3Button));
    buttons({"ID_BITMAPBUTTON19"}, FRAME_HANDLER(OnM8Button));
    buttons({"ID_BITMAPBUTTON58", "ID_BITMAPBUTTON57", "ID_BITMAPBUTTON56"}, FRAME_HANDLER(OnGenericButton));
    buttons({"ID_BITMAPBUTTON64"}, FRAME_HANDLER(OnParkButton));
    buttons({"ID_BITMAPBUTTON63"}, FRAME_HANDLER(OnToolsButton));
    buttons({"ID_BITMAPBUTTON25"}, FRAME_HANDLER(OnMdi));
    buttons({"ID_BITMAPBUTTON24"}, FRAME_HANDLER(OnHomeAll));
    buttons({"ID_BITMAPBUTTON33"}, FRAME_HANDLER(OnCameraButton));
    buttons({"ID_BITMAPBUTTON2"}, FRAME_HANDLER(OnZeroButton));
    buttons({"ID_BITMAPBUTTON3"}, FRAME_HANDLER(OnLengthCompButton));
    buttons({"ID_BITMAPBUTTON26", "ID_BITMAPBUTTON27", "ID_BITMAPBUTTON28", "ID_BITMAPBUTTON29", "ID_BITMAPBUTTON30",
             "ID_BITMAPBUTTON31", "ID_BITMAPBUTTON32"},
            FRAME_HANDLER(OnGenericButton));
    // ConnectEvents looks for this row by name and sets the jog arrow pictures right after binding
    // it. Without the row, or with another name, that step would not run.
    buttons({"ID_BITMAPBUTTON62"}, FRAME_HANDLER(OnShutdownButton));

    // Jog/Setup page.
    c.push_back(Connect("ID_LISTBOX1", wxEVT_LISTBOX, FRAME_HANDLER(OnJogSpeedList)));
    c.push_back(Connect("ID_CHECKBOX4", wxEVT_CHECKBOX, FRAME_HANDLER(OnJogStepCheck)));
    // wxEVT_TEXT is also sent when code calls SetValue on the field, so the handler runs for typed
    // text and for text set that way. ChangeValue sets text without the event.
    c.push_back(Connect("ID_TEXTCTRL5", wxEVT_TEXT, FRAME_HANDLER(OnJogStepText)));
    c.push_back(Connect("ID_LISTBOX2", wxEVT_LISTBOX, FRAME_HANDLER(OnJogStepList)));
    // The spin button's line events carry a spin event.
    c.push_back(Connect("ID_SPINBUTTON1", wxEVT_SPIN_UP, FRAME_HANDLER(OnJogSpeedSpinUp)));
    c.push_back(Connect("ID_SPINBUTTON1", wxEVT_SPIN_DOWN, FRAME_HANDLER(OnJogSpeedSpinDown)));
    buttons({"ID_BUTTON1"}, FRAME_HANDLER(OnRotate));
    buttons({"ID_BITMAPBUTTON51", "ID_BITMAPBUTTON47"}, FRAME_HANDLER(OnM3Button));
    buttons({"ID_BITMAPBUTTON45"}, FRAME_HANDLER(OnToolChange));
    buttons({"ID_BITMAPBUTTON48"}, FRAME_HANDLER(OnM4Button));
    buttons({"ID_BITMAPBUTTON44"}, FRAME_HANDLER(OnHomeAll));
    buttons({"ID_BITMAPBUTTON49"}, FRAME_HANDLER(OnM8Button));
    buttons({"ID_BITMAPBUTTON46"}, FRAME_HANDLER(OnMdi));
    buttons({"ID_BITMAPBUTTON50"}, FRAME_HANDLER(OnM7Button));
    buttons({"ID_BITMAPBUTTON55", "ID_BITMAPBUTTON59", "ID_BITMAPBUTTON60", "ID_BITMAPBUTTON61"},
            FRAME_HANDLER(OnGenericButton));
    // Toggle buttons send wxEVT_TOGGLEBUTTON and not wxEVT_BUTTON, so these two rows can't go
    // through the buttons helper.
    c.push_back(Connect("ID_TOGGLEBUTTON4", wxEVT_TOGGLEBUTTON, FRAME_HANDLER(OnParkToggle)));
    c.push_back(Connect("ID_TOGGLEBUTTON5", wxEVT_TOGGLEBUTTON, FRAME_HANDLER(OnZeroToggle)));
    buttons({"ID_BITMAPBUTTON37"}, FRAME_HANDLER(OnZeroButton));
    // This choice, ID_CHOICE3 and ID_CHOICE4 share one handler, so a change on any of the three
    // pages takes the same path.
    c.push_back(Connect("ID_CHOICE2", wxEVT_CHOICE, FRAME_HANDLER(OnCoordChoice)));
    buttons({"ID_BITMAPBUTTON34"}, FRAME_HANDLER(OnLengthCompButton));
    // OnSoftLimits reads the tick from the event and not from a fixed box, so this row and the
    // ID_CHECKBOX2 row can share it.
    c.push_back(Connect("ID_CHECKBOX1", wxEVT_CHECKBOX, FRAME_HANDLER(OnSoftLimits)));

    // Diagnostics page.
    c.push_back(Connect("ID_CHECKLISTBOX1", wxEVT_CHECKLISTBOX, FRAME_HANDLER(OnOutputToggled)));
    // The double click is an event of its own beside the tick event of the same list, so a row can
    // be ticked without reaching OnOutputDoubleClick.
    c.push_back(Connect("ID_CHECKLISTBOX1", wxEVT_LISTBOX_DCLICK, FRAME_HANDLER(OnOutputDoubleClick)));
    buttons({"ID_BITMAPBUTTON40"}, FRAME_HANDLER(OnResetUserTimer));
    buttons({"ID_BITMAPBUTTON41"}, FRAME_HANDLER(OnResetPartCounter));
    buttons({"ID_BITMAPBUTTON39"}, FRAME_HANDLER(OnHomeAll));
    c.push_back(Connect("ID_CHOICE3", wxEVT_CHOICE, FRAME_HANDLER(OnCoordChoice)));
    buttons({"ID_BITMAPBUTTON36"}, FRAME_HANDLER(OnLengthCompButton));
    c.push_back(Connect("ID_CHECKBOX2", wxEVT_CHECKBOX, FRAME_HANDLER(OnSoftLimits)));

    // Custom page.
    c.push_back(Connect("ID_LISTCTRL5", wxEVT_LIST_ITEM_SELECTED, FRAME_HANDLER(OnMacroListSelected)));
    c.push_back(Connect("ID_LISTCTRL5", wxEVT_LIST_ITEM_DESELECTED, FRAME_HANDLER(OnMacroListDeselected)));
    // Activation is a double click or the Enter key. Selecting and deselecting have their own rows
    // above, so the handlers can follow the selection without starting anything.
    c.push_back(Connect("ID_LISTCTRL5", wxEVT_LIST_ITEM_ACTIVATED, FRAME_HANDLER(OnMacroListActivated)));
    buttons({"ID_BITMAPBUTTON42"}, FRAME_HANDLER(OnRunSelectedMacro));
    buttons({"ID_BITMAPBUTTON43"}, FRAME_HANDLER(OnStopMacro));
    buttons({"ID_BITMAPBUTTON38"}, FRAME_HANDLER(OnZeroButton));
    c.push_back(Connect("ID_CHOICE4", wxEVT_CHOICE, FRAME_HANDLER(OnCoordChoice)));
    buttons({"ID_BITMAPBUTTON35"}, FRAME_HANDLER(OnLengthCompButton));

    c.push_back(Connect("ID_NOTEBOOK1", wxEVT_NOTEBOOK_PAGE_CHANGED, FRAME_HANDLER(OnNotebookPageChanged)));

    // Menu items in menu order; the Calibration submenu item opens its submenu only.
    auto menu = [&c](const char* id, void (Talvex2Frame::*handler)(wxCommandEvent&), const char* name) {
        // Serves the toolbar rows as well: in wxWidgets a tool click has the same event type as a
        // menu choice, so wxEVT_MENU with the tool's id catches it.
        c.push_back(Connect(id, wxEVT_MENU, handler, name));
    };
    menu("ID_MENU_OPEN_NC_FILE", FRAME_HANDLER(OnMenuFileOpen));
    menu("ID_MENU_CREATE_NC_FILE", FRAME_HANDLER(OnCreateNcFile));
    menu("ID_MENU_IMPORT_DRAWING", FRAME_HANDLER(OnMenuImportDrawing));
    menu("ID_MENU_CLOSE_NC_FILE", FRAME_HANDLER(OnCloseNcFile));
    menu("ID_MENU_IMPORT_SETTINGS", FRAME_HANDLER(OnImportSettings));
    menu("ID_MENU_EXPORT_SETTINGS", FRAME_HANDLER(OnExportSettings));
    menu("ID_MENU_QUIT", FRAME_HANDLER(OnQuit));
    menu("ID_MENU_MACHINE", FRAME_HANDLER(OnMenuMachine));
    menu("ID_MENU_OFFSETS", FRAME_HANDLER(OnMenuOffsets));
    menu("ID_MENU_TOOLS", FRAME_HANDLER(OnMenuTools));
    menu("ID_MENU_HARDWARE", FRAME_HANDLER(OnMenuHardware));
    menu("ID_MENU_MODBUS", FRAME_HANDLER(OnMenuModbus));
    menu("ID_MENU_CAMERAS", FRAME_HANDLER(OnCameraSetup));
    menu("ID_MENU_HOTKEYS", FRAME_HANDLER(OnMenuHotkeys));
    menu("ID_MENU_MACROS", FRAME_HANDLER(OnMenuMacros));
    menu("ID_MENU_USER", FRAME_HANDLER(OnMenuUsers));
    menu("ID_MENU_LANGUAGE", FRAME_HANDLER(OnLanguage));
    menu("ID_MENU_CALIB_PWM", FRAME_HANDLER(OnMenuCalibPwm));
    menu("ID_MENU_CALIB_AXIS_SCALE", FRAME_HANDLER(OnMenuAxisScale));
    menu("ID_MENU_CALIB_SPINDLE_MAPPING", FRAME_HANDLER(OnSpindleMapping));
    menu("ID_MENU_GUI_SETTINGS", FRAME_HANDLER(OnMenuGuiSettings));
    menu("ID_MENU_LOGIN", FRAME_HANDLER(OnMenuLogin));
    menu("ID_MENU_LOGOUT", FRAME_HANDLER(OnMenuLogout));
    menu("ID_MENU_UPDATE", FRAME_HANDLER(OnDownloadUpdate));
    menu("ID_MENU_SEND_REQUEST", FRAME_HANDLER(OnSupportRequest));
    menu("ID_MENU_LOGFILE_OPTIONS", FRAME_HANDLER(OnLogfileOptions));
    menu("ID_MENU_USER_MANUAL", FRAME_HANDLER(OpenUserManual));
    menu("ID_MENU_REFERENCE_MANUAL", FRAME_HANDLER(OpenReferenceManual));
    menu("ID_MENU_ABOUT", FRAME_HANDLER(OnAbout));
    menu("ID_MENU_SHOW_TOOLBAR", FRAME_HANDLER(OnShowToolbar));

    // A wxTimer sends its event with the timer's own id, so the name must resolve to the id the
    // timer was given. The id also keeps this timer apart from ID_TIMER2.
    c.push_back(Connect("ID_TIMER1", wxEVT_TIMER, FRAME_HANDLER(OnTimer1)));
    menu("ID_MENU_CLEAR_MESSAGES", FRAME_HANDLER(OnClearMessages));
    c.push_back(Connect("ID_TIMER2", wxEVT_TIMER, FRAME_HANDLER(OnStatisticsTimer)));

    // Toolbar tools in toolbar order.
    menu("ID_TOOL_HOME", FRAME_HANDLER(SelectMainScreen));
    menu("ID_TOOL_JOG", FRAME_HANDLER(SelectJogScreen));
    menu("ID_TOOL_CUSTOM", FRAME_HANDLER(SelectCustomScreen));
    menu("ID_TOOL_DIAG", FRAME_HANDLER(SelectDiagnosticsScreen));
    menu("ID_TOOL_GCODE", FRAME_HANDLER(OnToggleProgramList));
    menu("ID_TOOL_CAM", FRAME_HANDLER(OnToggleCamera));
    menu("ID_TOOL_GRAFIC", FRAME_HANDLER(OnToggleGraphics));
    menu("ID_TOOL_IMPORT", FRAME_HANDLER(OnToolbarImport));
    menu("ID_TOOL_KEYB", FRAME_HANDLER(OnVirtualKeyboard));
    menu("ID_TOOL_SHOWMENU", FRAME_HANDLER(OnShowMenu));

    // With no name, ConnectEvents binds this row to wxID_ANY. Close events don't travel up from
    // child windows, so the frame gets its own close event here and not that of a child.
    c.push_back(Connect(nullptr, wxEVT_CLOSE_WINDOW, FRAME_HANDLER(OnClose)));
    return c;
}

#undef FRAME_HANDLER

// Lists the controls under their registry keys. One key may stand for several controls, mostly the
// same function repeated on other pages: key 11 has buttons 3, 34, 36 and 35, which all go to
// OnLengthCompButton in the event table. A new copy of a button therefore needs a row here and a
// row there.
std::vector<RegistryEntry> BuildRegistryEntries()
{
    using R = RegistryCall;
    // The columns are call, key, kind, control and lamp. Kind is read together with the call: 2 is
    // a picture button in a Control row but a slider in a Widget row. Control keys run from 1 to
    // 51 and widget keys from 10001 to 10009, so the two ranges don't meet. The alarm lamps come
    // in two groups of four, 10007 and 10008, with the same label numbers that ShowAlarmTexts uses
    // for its two texts.
    std::vector<RegistryEntry> r = {
        {R::Control, 1, 2, "ID_BITMAPBUTTON4", nullptr},
        {R::Control, 4, 2, "ID_BITMAPBUTTON5", nullptr},
        {R::Control, 2, 2, "ID_BITMAPBUTTON7", nullptr},
        {R::Control, 6, 2, "ID_BITMAPBUTTON6", nullptr},
        {R::Control, 12, 2, "ID_BITMAPBUTTON8", nullptr},
        {R::Control, 5, 2, "ID_BITMAPBUTTON9", nullptr},
        {R::Control, 7, 2, "ID_BITMAPBUTTON1", "ID_LED_BITMAPBUTTON1"},
        {R::Control, 8, 2, "ID_BITMAPBUTTON18", "ID_LED_BITMAPBUTTON18"},
        {R::Control, 10, 2, "ID_BITMAPBUTTON19", "ID_LED_BITMAPBUTTON19"},
        {R::Control, 9, 2, "ID_BITMAPBUTTON20", "ID_LED_BITMAPBUTTON20"},
        {R::Control, 7, 2, "ID_BITMAPBUTTON47", "ID_LED_BITMAPBUTTON47"},
        {R::Control, 8, 2, "ID_BITMAPBUTTON48", "ID_LED_BITMAPBUTTON48"},
        {R::Control, 10, 2, "ID_BITMAPBUTTON49", "ID_LED_BITMAPBUTTON49"},
        {R::Control, 9, 2, "ID_BITMAPBUTTON50", "ID_LED_BITMAPBUTTON50"},
        // Key 43: counter-clockwise on the Program page, clockwise on the Jog/Setup page.
        {R::Control, 43, 2, "ID_BITMAPBUTTON23", "ID_LED_BITMAPBUTTON23"},
        {R::Control, 43, 2, "ID_BITMAPBUTTON51", "ID_LED_BITMAPBUTTON51"},
        {R::Control, 42, 1, "ID_CHECKBOX5", nullptr},
        {R::Control, 11, 2, "ID_BITMAPBUTTON3", nullptr},
        {R::Control, 11, 2, "ID_BITMAPBUTTON34", nullptr},
        {R::Control, 11, 2, "ID_BITMAPBUTTON36", nullptr},
        {R::Control, 11, 2, "ID_BITMAPBUTTON35", nullptr},
        {R::Control, 13, 2, "ID_BITMAPBUTTON10", nullptr},
        {R::Control, 13, 2, "ID_BITMAPBUTTON45", nullptr},
        {R::Control, 15, 2, "ID_BITMAPBUTTON13", nullptr},
        {R::Control, 14, 2, "ID_BITMAPBUTTON11", nullptr},
        {R::Control, 18, 2, "ID_BITMAPBUTTON12", nullptr},
        {R::Control, 17, 2, "ID_BITMAPBUTTON16", nullptr},
        {R::Control, 16, 2, "ID_BITMAPBUTTON14", nullptr},
        {R::Control, 19, 2, "ID_BITMAPBUTTON15", nullptr},
        {R::Control, 21, 2, "ID_BITMAPBUTTON21", nullptr},
        {R::Control, 20, 2, "ID_BITMAPBUTTON22", nullptr},
        {R::Control, 45, 2, "ID_BITMAPBUTTON52", nullptr},
        {R::Control, 46, 2, "ID_BITMAPBUTTON53", nullptr},
        {R::Control, 44, 2, "ID_BITMAPBUTTON54", nullptr},
        {R::Control, 22, 2, "ID_BITMAPBUTTON2", nullptr},
        {R::Control, 22, 2, "ID_BITMAPBUTTON37", nullptr},
        {R::Control, 22, 2, "ID_BITMAPBUTTON38", nullptr},
        {R::Control, 40, 2, "ID_BITMAPBUTTON24", nullptr},
        {R::Control, 40, 2, "ID_BITMAPBUTTON39", nullptr},
        {R::Control, 40, 2, "ID_BITMAPBUTTON44", nullptr},
        {R::Control, 47, 2, "ID_BITMAPBUTTON55", nullptr},
        {R::Control, 23, 2, "ID_BITMAPBUTTON26", nullptr},
        {R::Control, 24, 2, "ID_BITMAPBUTTON27", nullptr},
        {R::Control, 25, 2, "ID_BITMAPBUTTON28", nullptr},
        {R::Control, 26, 2, "ID_BITMAPBUTTON29", nullptr},
        {R::Control, 27, 2, "ID_BITMAPBUTTON30", nullptr},
        {R::Control, 28, 2, "ID_BITMAPBUTTON31", nullptr},
        {R::Control, 29, 2, "ID_BITMAPBUTTON32", nullptr},
        {R::Control, 48, 2, "ID_BITMAPBUTTON58", nullptr},
        {R::Control, 49, 2, "ID_BITMAPBUTTON57", nullptr},
        {R::Control, 50, 2, "ID_BITMAPBUTTON56", nullptr},
        {R::Control, 48, 2, "ID_BITMAPBUTTON59", nullptr},
        {R::Control, 49, 2, "ID_BITMAPBUTTON60", nullptr},
        {R::Control, 50, 2, "ID_BITMAPBUTTON61", nullptr},
        {R::Control, 51, 2, "ID_BITMAPBUTTON33", nullptr},

        {R::Widget, 10002, 2, "ID_SLIDER2", nullptr},
        {R::Widget, 10003, 2, "ID_SLIDER1", nullptr},
        {R::Widget, 10006, 2, "ID_SLIDER3", nullptr},
        {R::Widget, 10004, 0, "ID_TEXTCTRL6", nullptr},
        {R::Widget, 10009, 0, "ID_TEXTCTRL1", nullptr},
        {R::Widget, 10009, 0, "ID_TEXTCTRL8", nullptr},
        {R::Widget, 10001, 3, "ID_STATICBITMAP2", nullptr},
        {R::Widget, 10001, 3, "ID_STATICBITMAP5", nullptr},
        {R::Widget, 10001, 3, "ID_STATICBITMAP3", nullptr},
        {R::Widget, 10001, 3, "ID_STATICBITMAP8", nullptr},
        {R::Widget, 10005, 3, "ID_STATICBITMAP1", nullptr},
        {R::Widget, 10005, 3, "ID_STATICBITMAP4", nullptr},
        {R::Widget, 10007, 1, "ID_LED_STATICTEXT20", nullptr},
        {R::Widget, 10007, 1, "ID_LED_STATICTEXT18", nullptr},
        {R::Widget, 10007, 1, "ID_LED_STATICTEXT7", nullptr},
        {R::Widget, 10007, 1, "ID_LED_STATICTEXT23", nullptr},
        {R::Widget, 10008, 1, "ID_LED_STATICTEXT21", nullptr},
        {R::Widget, 10008, 1, "ID_LED_STATICTEXT19", nullptr},
        {R::Widget, 10008, 1, "ID_LED_STATICTEXT8", nullptr},
        {R::Widget, 10008, 1, "ID_LED_STATICTEXT22", nullptr},
    };
    return r;
}

} // namespace

const std::vector<FrameConnection>& FrameConnections()
{
    // A function-local static is built on the first call, once even if threads race for it. Later
    // calls return the same vector, so references to its rows stay valid while the program runs.
    static const std::vector<FrameConnection> table = BuildConnections();
    return table;
}

const std::vector<RegistryEntry>& FrameRegistryEntries()
{
    // Built on the first call like the event table. It needs no window, as the rows hold only
    // names and numbers.
    static const std::vector<RegistryEntry> table = BuildRegistryEntries();
    return table;
}

const std::vector<JogArrowPicture>& JogArrowPictures()
{
    // Arrows may share a picture: ID_JOGYUP and ID_JOGZUP both take 15. Mind the near-equal names
    // at the end: ID_JOGCCCW goes with ID_JOGACCW and ID_JOGBCCW and takes 23, while ID_JOGCCW
    // goes with ID_JOGACW and ID_JOGBCW and takes 26. Pictures 15 and 20 are also named as
    // constants in FrameCameraWindow.cpp, so a reordered picture list touches both places.
    static const std::vector<JogArrowPicture> table = {
        {"ID_JOGYUP", 15},     {"ID_JOGZUP", 15},     {"ID_JOGVUP", 15},     {"ID_JOGWUP", 15},
        {"ID_JOGYDOWN", 20},   {"ID_JOGZDOWN", 20},   {"ID_JOGVDOWN", 20},   {"ID_JOGWDOWN", 20},
        {"ID_JOGXUP", 18},     {"ID_JOGUUP", 18},     {"ID_JOGXDOWN", 21},   {"ID_JOGUDOWN", 21},
        {"ID_XDOWNYUP", 7},    {"ID_XUPYUP", 8},      {"ID_XUPYDOWN", 9},    {"ID_XDOWNYDOWN", 10},
        {"ID_JOGACCW", 23},    {"ID_JOGBCCW", 23},    {"ID_JOGCCCW", 23},    {"ID_JOGACW", 26},
        {"ID_JOGBCW", 26},     {"ID_JOGCCW", 26},
    };
    return table;
}

const std::vector<const char*>& JogArrowBindOrder()
{
    // Holds the same 22 names as JogArrowPictures in another order, so a new arrow has to be added
    // to both tables.
    static const std::vector<const char*> order = {
        "ID_JOGXUP",   "ID_XUPYUP",   "ID_JOGYUP",   "ID_XDOWNYUP", "ID_JOGXDOWN", "ID_XDOWNYDOWN",
        "ID_JOGYDOWN", "ID_XUPYDOWN", "ID_JOGZUP",   "ID_JOGZDOWN", "ID_JOGACW",   "ID_JOGACCW",
        "ID_JOGBCW",   "ID_JOGBCCW",  "ID_JOGCCW",   "ID_JOGCCCW",  "ID_JOGUUP",   "ID_JOGUDOWN",
        "ID_JOGVUP",   "ID_JOGVDOWN", "ID_JOGWUP",   "ID_JOGWDOWN"};
    return order;
}

// Meant to run once for a frame: Bind adds to the earlier bindings and does not replace them, so a
// second call would connect each row again.
void Talvex2Frame::ConnectEvents()
{
    bool picturesSet = false;
    for (const FrameConnection& connection : FrameConnections()) {
        // The name is turned into an id only now, not when the table is built, so the table itself
        // doesn't depend on any ids.
        connection.connect(*this, connection.source ? ControlId(connection.source) : wxID_ANY);
        // The jog arrows get their pictures right after the power-off button is connected.
        if (!picturesSet && connection.source && std::string_view(connection.source) == "ID_BITMAPBUTTON62") {
            // The null test has to come first, since a string_view can't be made from a null
            // pointer. The string_view compares the text; comparing the pointers would fail for
            // equal literals at different addresses.
            SetJogArrowPictures();
            picturesSet = true;
        }
    }
}

} // namespace talvex
