// The main window put together: menus and toolbar, the switch between them, the event table and
// registry entries against the pages, events reaching their handlers, what the construction
// sequence leaves behind, and time fields wide enough for their longest texts.
#include "ui/main/frame/FrameBindings.h"
#include "ui/main/frame/FrameFixture.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/pages/PageTables.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/main/control/roads/ProgramRoad.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ParameterFiles.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "machine/MachineTimer.h"
#include "motion/RealMachine.h"
#include "motion/Simulation.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/ScreenInk.h"
#include "support/TempConfigDir.h"
#include "views/CoordDisplay.h"
#include "views/MessageList.h"
#include "views/TextDisplay.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

using FrameAssemblyTest = FrameFixture;

// Separators come back as "-", so one comparison of the whole vector checks names, order and
// grouping. GetItemLabel() keeps the mnemonic and the accelerator text, which is why Quit is
// expected as "Quit\tAlt-F4".
std::vector<std::string> Labels(const wxMenu* menu)
{
    std::vector<std::string> labels;
    // This stays on one level: a submenu appears as the label of its parent item, and its own
    // items need a call of their own, as for the Calibration menu below.
    for (const wxMenuItem* item : menu->GetMenuItems())
        labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
    return labels;
}

TEST_F(FrameAssemblyTest, MenusStandInOrderWithTheirInitialStates)
{
    Talvex2Frame& frame = Build();
    // The bar is taken from the member, not from GetMenuBar(): the window starts in toolbar mode,
    // where no bar is attached and GetMenuBar() gives null.
    wxMenuBar* bar = frame.menuBar;
    ASSERT_NE(bar, nullptr);
    // An ASSERT, because the checks below fetch the menus by the indexes 0 to 5.
    ASSERT_EQ(bar->GetMenuCount(), 6u);
    const char* const titles[] = {"&File", "Configuration", "User", "Support", "Help", "Toolbar"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);

    using Items = std::vector<std::string>;
    EXPECT_EQ(Labels(bar->GetMenu(0)), (Items{"Open NC-File...", "Recent files", "Create NC-File", "Import Drawing",
                                              "Close NC-File", "-", "Import settings", "Export settings",
                                              "Quit\tAlt-F4"}));
    // Labels() shows "Recent files" like a plain item, so that it opens a submenu is checked here.
    EXPECT_NE(frame.menuRecentFiles->GetSubMenu(), nullptr);
    EXPECT_EQ(Labels(bar->GetMenu(1)),
              (Items{"Machine...", "Offsets...", "Tools...", "Hardware...", "MODBUS...", "Cameras...", "Hotkeys...",
                     "Macros...", "User...", "Language...", "Calibration", "GUI-Settings"}));
    EXPECT_EQ(Labels(frame.calibrationMenu), (Items{"PWM output", "Axis Scale", "Spindle mapping"}));
    EXPECT_EQ(Labels(bar->GetMenu(2)), (Items{"Login...", "Logout..."}));
    EXPECT_EQ(Labels(bar->GetMenu(3)), (Items{"Update", "Send Request", "Logfile options..."}));
    EXPECT_EQ(Labels(bar->GetMenu(4)), (Items{"User Manual", "Reference Manual", "About\tF1"}));
    EXPECT_EQ(Labels(bar->GetMenu(5)), (Items{"Show Toolbar"}));
    // The popup of the message lists is no part of the menu bar and is a member object, hence the
    // address.
    EXPECT_EQ(Labels(&frame.messagePopup), (Items{"Clear"}));

    // Rights decide the disabled items later; "Cameras..." is enabled by the construction.
    EXPECT_TRUE(frame.menuCameras->IsEnabled());
    // These five are expected disabled straight after the construction, before any login. The
    // Machine item checked after the loop shows that the configuration items are not disabled as a
    // whole.
    for (wxMenuItem* item :
         {frame.menuUser, frame.menuSpindleMapping, frame.menuLogin, frame.menuLogout, frame.menuUpdate}) {
        EXPECT_FALSE(item->IsEnabled()) << item->GetItemLabel();
    }
    EXPECT_TRUE(frame.menuMachine->IsEnabled());
    EXPECT_EQ(frame.menuQuit->GetAccel()->GetKeyCode(), WXK_F4);

    wxToolBar* tools = frame.toolBar1;
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetToolsCount(), 16u); // ten tools and three pairs of separators
    const std::vector<std::pair<const char*, wxItemKind>> expected = {
        {"ID_TOOL_HOME", wxITEM_RADIO},   {"ID_TOOL_JOG", wxITEM_RADIO},    {"ID_TOOL_CUSTOM", wxITEM_RADIO},
        {"ID_TOOL_DIAG", wxITEM_RADIO},   {"ID_TOOL_GCODE", wxITEM_CHECK},  {"ID_TOOL_CAM", wxITEM_CHECK},
        {"ID_TOOL_GRAFIC", wxITEM_CHECK}, {"ID_TOOL_IMPORT", wxITEM_NORMAL}, {"ID_TOOL_KEYB", wxITEM_NORMAL},
        {"ID_TOOL_SHOWMENU", wxITEM_NORMAL}};
    // The tools must stand in the order of the table. GetToolPos() counts separators as well, so
    // positions may jump. With 0 as the start, the first tool has to be above -1: position 0
    // passes, while the wxNOT_FOUND (-1) of a missing tool fails.
    int position = 0;
    for (const auto& [id, kind] : expected) {
        SCOPED_TRACE(id);
        const int at = tools->GetToolPos(ControlId(id));
        EXPECT_GT(at, position - 1);
        position = at;
        const wxToolBarToolBase* tool = tools->FindById(ControlId(id));
        // Ends the test for a missing tool, as the next checks read its kind and picture through
        // the pointer.
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetKind(), kind);
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
    }
    EXPECT_EQ(frame.toolCam->GetLongHelp(), "Shows/Hides the camera window");
    EXPECT_EQ(frame.statusBar1->GetFieldsCount(), 5);
}

TEST_F(FrameAssemblyTest, StartsInToolbarModeAndSwitchesKeepingItsSize)
{
    Build();
    Talvex2Frame& frame = Show();
    EXPECT_EQ(frame.GetTitle(), "Talvex2T Main Screen");
    // The version and date are compared literally, so a change of either in the program has to be
    // made here too.
    EXPECT_EQ(LogLines("Startup Version: V3.42 03-Jan-2026"), 1);
    // Detached does not mean destroyed: frame.menuBar still owns the same object, which the switch
    // below has to attach again.
    EXPECT_EQ(frame.GetMenuBar(), nullptr);
    EXPECT_TRUE(frame.toolBar1->IsShown());
    // The Program page needs more than the smallest width: the window opens wide enough.
    EXPECT_GE(frame.GetSize().x, frame.panel2->GetBestSize().x);

    // The outer size is the reference for both switches. Menu bar and toolbar take different room
    // inside the window, and that difference must go to the contents, not to the frame.
    const wxSize size = frame.GetSize();
    frame.ShowToolbarMode(false);
    ASSERT_TRUE(WaitForDrawing(frame));
    EXPECT_EQ(frame.GetMenuBar(), frame.menuBar);
    EXPECT_FALSE(frame.toolBar1->IsShown());
    EXPECT_EQ(frame.GetSize(), size);

    // The way back is checked too, since a size error might show in one direction and not in the
    // other.
    frame.ShowToolbarMode(true);
    ASSERT_TRUE(WaitForDrawing(frame));
    EXPECT_EQ(frame.GetMenuBar(), nullptr);
    EXPECT_TRUE(frame.toolBar1->IsShown());
    EXPECT_EQ(frame.GetSize(), size);
}

TEST_F(FrameAssemblyTest, SequenceLeavesTimersBackEndsAndMessageListRunning)
{
    Talvex2Frame& frame = Build();
    EXPECT_TRUE(frame.timer1.IsRunning());
    // A tick every 40 ms makes 25 ticks a second; the check for one-shot below makes sure that
    // they go on after the first.
    EXPECT_EQ(frame.timer1.GetInterval(), 40);
    EXPECT_FALSE(frame.timer1.IsOneShot());
    // The event table connects timer events by the names ID_TIMER1 and ID_TIMER2. A timer started
    // with another id would run, but its ticks would not find their handler.
    EXPECT_EQ(frame.timer1.GetId(), ControlId("ID_TIMER1"));
    EXPECT_TRUE(frame.timer2.IsRunning());
    EXPECT_EQ(frame.timer2.GetInterval(), 1000);
    EXPECT_EQ(frame.timer2.GetId(), ControlId("ID_TIMER2"));

    ASSERT_NE(frame.simulation, nullptr);
    // After the construction the simulation is the process-wide back end. Each of the two back
    // ends works on a machine state of its own, so simulated values do not mix with those of the
    // real machine.
    EXPECT_EQ(ActiveBackEnd(), frame.simulation.get());
    EXPECT_EQ(frame.simulation->GetMachineState(), &SimState());
    EXPECT_EQ(frame.realMachine->GetMachineState(), &RealState());
    // The real back end waits, not connected, until the hardware connection sets it up.
    EXPECT_EQ(frame.realMachine->GetState(), 2);
    // Not the same as ActiveBackEnd(): the member of the frame is still null while the
    // process-wide function already gives the simulation.
    EXPECT_EQ(frame.activeBackEnd, nullptr);
    EXPECT_EQ(MainGrafic(), frame.glCanvas1);
    // Camera support is off here, so neither the object nor its log line may exist. The settings
    // test further down builds the window with it switched on.
    EXPECT_EQ(frame.camera, nullptr);
    EXPECT_EQ(LogLines("CAMSUPPORT"), 0);
    EXPECT_EQ(frame.statusLightShown, -1);
    // Without jog-speed table entries the initial speed stays.
    EXPECT_EQ(frame.JogSide().jog.JogSpeedCount(), 0);
    // The decimal points matter: 100 / 60 in integers would be 1, not 1.666...
    EXPECT_DOUBLE_EQ(frame.JogSide().jog.ActJogSpeed(), 100.0 / 60.0);

    Print("one message");
    EXPECT_EQ(frame.listCtrl2->GetItemCount(), 1);
    // The mirrors must follow listCtrl2 without a message being sent to them: one Print() gives
    // one row in all four lists.
    for (MessageMirror* mirror : {frame.listCtrl3, frame.listCtrl1, frame.listCtrl6}) {
        EXPECT_EQ(mirror->GetItemCount(), 1) << mirror->GetName();
    }
    // "Clear" of the popup empties the one list, whichever list was clicked.
    wxCommandEvent clear(wxEVT_MENU, ControlId("ID_MENU_CLEAR_MESSAGES"));
    // ProcessWindowEvent() runs the handler before it returns, so the lists can be checked at once
    // without an event loop.
    frame.ProcessWindowEvent(clear);
    EXPECT_EQ(frame.listCtrl2->GetItemCount(), 0);
    EXPECT_EQ(frame.listCtrl6->GetItemCount(), 0);

    // The jog arrows carry their pictures, the free step entry its validator.
    for (const JogArrowPicture& arrow : JogArrowPictures()) {
        auto* button = frame.FindControl<wxBitmapButton>(arrow.button);
        ASSERT_NE(button, nullptr) << arrow.button;
        EXPECT_TRUE(button->GetBitmapLabel().IsOk()) << arrow.button;
    }
    EXPECT_EQ(frame.jogImages.GetImageCount(), 27);
    EXPECT_EQ(frame.macroImages.GetImageCount(), 20);
    EXPECT_NE(frame.textCtrl5->GetValidator(), nullptr);

    // Destroying the window withdraws the process-wide back end and view.
    DestroyFrame();
    // The reference "frame" is dangling from here on; just the process-wide functions may be
    // asked. A pointer left in them would lead the next user to a destroyed object.
    EXPECT_EQ(ActiveBackEnd(), nullptr);
    EXPECT_EQ(MainGrafic(), nullptr);
}

TEST_F(FrameAssemblyTest, TimeFieldsShowTheirLongestTextWhole)
{
    Talvex2Frame& frame = Build();
    frame.timer2.Stop(); // the statistics would write their own times
    // 9999 days and 86399 seconds, that is 863999999 seconds or one second short of 10000 days:
    // the widest day count with 23:59:59 behind it.
    const std::string longestTime = MachineTimer::FormatDuration(9999.0 * 86400 + 86399);
    // ChangeValue() sends no text event, unlike SetValue(), so filling the field starts no
    // handler.
    frame.textCtrl2->ChangeValue(wxString::FromUTF8(longestTime));
    frame.textCtrl3->ChangeValue(wxString::FromUTF8(longestTime));
    // The fields have to be on the visible page because their ink is read from the screen.
    // ChangeSelection() turns the page without a page-changed event.
    frame.notebook1->ChangeSelection(2);
    // Shown after the texts and the page are set, so the first drawing already has what is
    // measured.
    Show();

    // The statistics times with days of four digits: all of the text on the screen.
    const std::string ink = longestTime.substr(0, longestTime.find_last_not_of(' ') + 1);
    // Trailing spaces leave no ink, so the text is cut after its last visible character before its
    // width is compared with the screen: "12 s  " has that character at index 3 and keeps 4
    // characters.
    for (wxTextCtrl* field : {frame.textCtrl2, frame.textCtrl3}) {
        // Needed but not enough: GetSize() includes the borders of the field, so a text may pass
        // here and still be cut. The ink measured next decides that.
        EXPECT_GE(field->GetSize().x, field->GetTextExtent(wxString::FromUTF8(longestTime)).x)
            << field->GetName();
        // A cut-off character takes its ink with it; antialiasing may fade a column at either end.
        EXPECT_GE(InkWidth(field->GetScreenRect()), field->GetTextExtent(wxString::FromUTF8(ink)).x - 2)
            << field->GetName();
    }

    // The status bar's time field, both texts, with hours of three digits: the status bar draws
    // its texts two pixels inside the field and clips them at its edge.
    wxRect rect;
    // Fields count from 0, so 3 is the fourth of the five. The rectangle is filled in just when
    // the call succeeds, hence the ASSERT.
    ASSERT_TRUE(frame.statusBar1->GetFieldRect(3, rect));
    // 999:59:59 is 3596400 + 3540 + 59 = 3599999 seconds, one second before the hours would need a
    // fourth digit.
    for (const std::string& text : ProgramRoad::TimeStatusTexts(999 * 3600 + 59 * 60 + 59)) {
        // The 4 is the two-pixel margin on both sides: a text 100 pixels wide needs a field of at
        // least 104.
        EXPECT_GE(rect.width, frame.statusBar1->GetTextExtent(wxString::FromUTF8(text)).x + 4) << text;
    }
}

TEST_F(FrameAssemblyTest, EventsReachTheirHandlersByTheSendersId)
{
    Talvex2Frame& frame = Build();

    // A slider goes the way of a picture button: the registry finds its key by its own id and
    // routes it to the command of that key.
    const Overrides& overrides = frame.JogSide().overrides;
    // Sends what a user's action would send: the event type follows the class of the control, and
    // id and event object are its own, because the handler is found by the id of the sender. The
    // handler has run when send() returns.
    auto send = [](wxWindow* control) {
        wxCommandEvent event(dynamic_cast<wxSlider*>(control) ? wxEVT_SLIDER : wxEVT_BUTTON, control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    };
    // SetValue() moves the slider without an event, so the override changes only through the event
    // sent next.
    frame.slider2->SetValue(60);
    send(frame.slider2);
    EXPECT_EQ(overrides.Feed(), 60);
    frame.slider1->SetValue(70);
    send(frame.slider1);
    EXPECT_EQ(overrides.Spindle(), 70);
    frame.slider3->SetValue(120);
    send(frame.slider3);
    EXPECT_EQ(overrides.Voltage(), 120);
    // The button lowers the feed from the 60 set above to 58, and the slider has to follow the
    // override. This is the opposite direction to the slider events before.
    send(frame.bitmapButton13);
    EXPECT_EQ(overrides.Feed(), 58);
    EXPECT_EQ(frame.slider2->GetValue(), 58);
    send(frame.bitmapButton52);
    // The override keeps half steps but a slider holds integers: 120 - 0.5 = 119.5 is shown as
    // 119, cut off and not rounded up to 120.
    EXPECT_EQ(overrides.Voltage(), 119.5);
    EXPECT_EQ(frame.slider3->GetValue(), 119);

    // A focused line always reaches the handler; a selected one only while bound. Each event
    // picks another line, which the handler logs as the operator's choice.
    SetLogMask(kLogUserActions);
    // The log lines are the proof that a handler ran, so mask and level have to let them through
    // before the first lineEvent().
    SetLogLevel(7);
    int nextRow = 0;
    // Sends one list event and returns how many matching log lines it caused: 1 if the handler
    // ran, 0 if not. A fresh row for each call keeps the choice a new one, as choosing the same
    // line again would not prove anything.
    auto lineEvent = [&](wxEventType type) {
        wxListEvent event(type, frame.listCtrl4->GetId());
        event.SetEventObject(frame.listCtrl4);
        // Row indexes count from 0, the logged lines from 1: the first call takes index 1 and
        // expects CodeListLine=2.
        event.m_itemIndex = ++nextRow;
        return LinesWhile("UserAction: CodeListLine=" + std::to_string(nextRow + 1),
                          [&] { frame.listCtrl4->GetEventHandler()->ProcessEvent(event); });
    };
    EXPECT_EQ(lineEvent(wxEVT_LIST_ITEM_FOCUSED), 1);
    EXPECT_EQ(lineEvent(wxEVT_LIST_ITEM_SELECTED), 1);
    frame.BindCodeListSelection(false);
    EXPECT_EQ(lineEvent(wxEVT_LIST_ITEM_SELECTED), 0);
    // Unbinding the selection must leave the focus event connected, so the same state is tested
    // with both.
    EXPECT_EQ(lineEvent(wxEVT_LIST_ITEM_FOCUSED), 1);
    frame.BindCodeListSelection(true);
    frame.BindCodeListSelection(true); // bound once, not twice
    EXPECT_EQ(lineEvent(wxEVT_LIST_ITEM_SELECTED), 1);

    // Menu items and tools reach theirs through the frame.
    wxCommandEvent showMenu(wxEVT_MENU, ControlId("ID_TOOL_SHOWMENU"));
    frame.ProcessWindowEvent(showMenu);
    EXPECT_EQ(frame.GetMenuBar(), frame.menuBar);
    wxCommandEvent showToolbar(wxEVT_MENU, ControlId("ID_MENU_SHOW_TOOLBAR"));
    frame.ProcessWindowEvent(showToolbar);
    EXPECT_EQ(frame.GetMenuBar(), nullptr);
    wxCommandEvent hardware(wxEVT_MENU, ControlId("ID_MENU_HARDWARE"));
    ModalAnswerer answers;
    // The answer is set before the event, because the modal dialog opens inside
    // ProcessWindowEvent(), which does not return until it is closed.
    answers.Answer(wxID_CANCEL);
    EXPECT_EQ(LinesWhile("UserAction: MenuHardware", [&] { frame.ProcessWindowEvent(hardware); }), 1);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].title, "Select Controller Hardware");
}

// The class a control needs for the events connected to it.
std::set<Kind> KindsFor(wxEventType type)
{
    // Picture buttons and text buttons raise the same event, so either class is accepted.
    if (type == wxEVT_BUTTON)
        return {Kind::BitmapButton, Kind::Button};
    if (type == wxEVT_SLIDER)
        return {Kind::Slider};
    if (type == wxEVT_CHECKBOX)
        return {Kind::CheckBox};
    if (type == wxEVT_TEXT)
        return {Kind::TextCtrl};
    if (type == wxEVT_LISTBOX)
        return {Kind::ListBox};
    if (type == wxEVT_SPIN_UP || type == wxEVT_SPIN_DOWN)
        return {Kind::SpinButton};
    if (type == wxEVT_TOGGLEBUTTON)
        return {Kind::ToggleButton};
    if (type == wxEVT_CHOICE)
        return {Kind::Choice};
    if (type == wxEVT_CHECKLISTBOX || type == wxEVT_LISTBOX_DCLICK)
        return {Kind::CheckListBox};
    // A TextDisplay is accepted beside the plain list control for the list events.
    if (type == wxEVT_LIST_ITEM_FOCUSED || type == wxEVT_LIST_ITEM_SELECTED || type == wxEVT_LIST_ITEM_DESELECTED ||
        type == wxEVT_LIST_ITEM_ACTIVATED)
        return {Kind::ListCtrl, Kind::TextDisplay};
    if (type == wxEVT_NOTEBOOK_PAGE_CHANGED)
        return {Kind::Notebook};
    // A type not listed above gets the empty set, so its connection fails the test. A new event
    // type in the event table needs its line here.
    return {};
}

// Three tables are tied together by control names: the pages say which class a name has, the event
// table and the registry entries say what they expect of it. A misspelt name or a wrong class
// shows up here.
TEST_F(FrameAssemblyTest, ConnectionsAndRegistryEntriesMatchThePages)
{
    std::map<std::string, Kind> kinds;
    // A name found twice would keep the kind of its last row.
    for (const PageTable& table : MainWindowTables())
        for (const ControlRow& row : table.rows)
            kinds[row.name] = row.kind;

    Talvex2Frame& frame = Build();
    std::set<wxWindowID> menuIds;
    for (std::size_t i = 0; i < frame.menuBar->GetMenuCount(); ++i)
        for (const wxMenuItem* item : frame.menuBar->GetMenu(i)->GetMenuItems()) {
            menuIds.insert(item->GetId());
            // One level of submenus is followed, which reaches the Calibration items.
            if (item->GetSubMenu())
                for (const wxMenuItem* sub : item->GetSubMenu()->GetMenuItems())
                    menuIds.insert(sub->GetId());
        }
    // The popup hangs on no menu of the bar, so the loop above cannot find its id.
    menuIds.insert(ControlId("ID_MENU_CLEAR_MESSAGES"));

    // The menu count expected below: 8 items in File without the separator, 12 in Configuration, 3
    // in Calibration, 2 in User, 3 in Support, 3 in Help and 1 in Toolbar make 32. Without
    // "Calibration" and "Recent files", which open submenus, 30 remain, and "Clear" of the popup
    // makes 31.
    int menuConnections = 0, toolConnections = 0;
    for (const FrameConnection& connection : FrameConnections()) {
        SCOPED_TRACE(std::string(connection.source ? connection.source : "any") + " " + connection.handler);
        if (connection.type == wxEVT_CLOSE_WINDOW) {
            EXPECT_EQ(connection.source, nullptr);
            // Compared by address with the last entry, so a second close connection anywhere in
            // the table would fail.
            EXPECT_EQ(&connection, &FrameConnections().back());
        } else if (connection.type == wxEVT_TIMER) {
            EXPECT_TRUE(std::string(connection.source) == "ID_TIMER1" || std::string(connection.source) == "ID_TIMER2");
        } else if (connection.type == wxEVT_MENU) {
            const wxWindowID id = ControlId(connection.source);
            // Tools and menu items share wxEVT_MENU, so the id decides: first the toolbar is
            // asked, and what it does not know must be a menu item.
            if (frame.toolBar1->FindById(id)) {
                ++toolConnections;
            } else {
                EXPECT_TRUE(menuIds.count(id));
                ++menuConnections;
            }
        } else {
            // Asked with count() first, because kinds[] would silently add an unknown name with a
            // default kind.
            ASSERT_TRUE(kinds.count(connection.source));
            EXPECT_TRUE(KindsFor(connection.type).count(kinds[connection.source]));
        }
    }
    // Every item but the Calibration submenu's own, "Recent files" and the popup's "Clear".
    EXPECT_EQ(menuConnections, 31);
    EXPECT_EQ(toolConnections, 10);

    // Several controls may share a key, so the entries are gathered per key and compared with the
    // registry's own counts at the end.
    std::map<int, std::vector<const RegistryEntry*>> byKey;
    for (const RegistryEntry& entry : FrameRegistryEntries()) {
        SCOPED_TRACE(entry.control);
        ASSERT_TRUE(kinds.count(entry.control));
        const Kind kind = kinds[entry.control];
        // The number in entry.kind depends on the call: 2 is a picture button for a control but a
        // slider for a widget. The key ranges are apart as well, 1 to 51 for controls and from
        // 10001 for widgets.
        if (entry.call == RegistryCall::Control) {
            EXPECT_EQ(kind, entry.kind == 2 ? Kind::BitmapButton : Kind::CheckBox);
            EXPECT_GE(entry.key, 1);
            EXPECT_LE(entry.key, 51);
        } else {
            // Indexed by entry.kind, so the order is fixed: 0 text field, 1 LED, 2 slider, 3
            // picture.
            const Kind widgetKinds[] = {Kind::TextCtrl, Kind::Led, Kind::Slider, Kind::StaticBitmap};
            EXPECT_EQ(kind, widgetKinds[entry.kind]);
            EXPECT_GE(entry.key, 10001);
        }
        if (entry.companion) {
            ASSERT_TRUE(kinds.count(entry.companion));
            EXPECT_EQ(kinds[entry.companion], Kind::Led);
        }
        byKey[entry.key].push_back(&entry);
    }
    EXPECT_EQ(byKey[11].size(), 4u);
    ASSERT_EQ(byKey[7].size(), 2u);
    for (const RegistryEntry* entry : byKey[7])
        EXPECT_NE(entry->companion, nullptr);
    ASSERT_EQ(byKey[10001].size(), 4u);
    for (const RegistryEntry* entry : byKey[10001])
        EXPECT_EQ(entry->kind, 3);
    // These keys have no control. count() is used because byKey[] would add them as empty entries,
    // which the loop over byKey below would then visit.
    for (int key : {3, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 41})
        EXPECT_EQ(byKey.count(key), 0u) << key;

    // The registry took every entry.
    const GUI_Handler& registry = *frame.guiHandler;
    EXPECT_EQ(GetGuiHandler(), frame.guiHandler.get());
    // Shows that the registry found the control of each entry when the window was built: key 11,
    // with four entries, must count four controls there. The limit of 10000 separates the two key
    // ranges.
    for (const auto& [key, entries] : byKey) {
        const int count = key > 10000 ? registry.WidgetCount(key) : registry.ControlCount(key);
        EXPECT_EQ(count, static_cast<int>(entries.size())) << key;
    }
    // The LED named in the table must have arrived in the record as a pointer; the comparison adds
    // 1 for each of the two records of key 7 that has one.
    int withLed = 0;
    for (const GUI_Handler::ControlRecord& record : registry.Controls())
        if (record.key == 7)
            withLed += record.led != nullptr;
    EXPECT_EQ(withLed, 2);
    for (int key : {3, 30, 39, 41})
        EXPECT_EQ(registry.ControlCount(key), 0) << key;
    // The edit button stays off until a program is loaded.
    EXPECT_FALSE(registry.IsControlEnabled(GUI_Handler::KeyEdit));
}

struct GuiModeCase {
    const char* specialMode; // null: no entry
    bool powerButton;
    bool camSupport;
    int guiMode;
};

TEST_F(FrameAssemblyTest, SettingsDecideGuiModePowerButtonAndCamera)
{
    ASSERT_FALSE(OpenParameterFiles()); // a first start: the files are made
    // The mode name is matched with its capitals: "HorseShoe" gives mode 2, "horseshoe" gives 0
    // like a missing entry. Power button and camera are on together, off together, and once
    // differ, so one cannot stand in for the other.
    const GuiModeCase cases[] = {
        {"HorseShoe", true, true, 2},
        {"horseshoe", false, false, 0},
        {nullptr, true, false, 0},
    };
    GuiParameters& gui = GetGuiParameters();
    for (const GuiModeCase& c : cases) {
        SCOPED_TRACE(c.specialMode ? c.specialMode : "(none)");
        ParaFile& users = GetParameterFile(ParamFile::Users);
        // Cleared for each case, so the case without an entry does not find the name written by
        // the one before.
        users.Clear();
        if (c.specialMode)
            users.SetString("SpecialGUIMode", c.specialMode);
        // Set before Build(), since the construction reads these settings.
        gui.powerButtonShow = c.powerButton;
        gui.camSupport = c.camSupport;
        ClearLog();
        Talvex2Frame& frame = Build();
        EXPECT_EQ(frame.guiHandler->GetGuiMode(), c.guiMode);
        EXPECT_EQ(frame.bitmapButton62->IsShown(), c.powerButton);
        EXPECT_EQ(frame.camera != nullptr, c.camSupport);
        DestroyFrame();
    }
    // The parameters are process-wide and outlive the window: left on, they would give a camera to
    // windows built by later tests.
    gui.powerButtonShow = false;
    gui.camSupport = false;
    CloseParameterFiles(false);
}

TEST_F(FrameAssemblyTest, CoordinateDisplaysContinueTheirPagesGridsAndReachTheFrame)
{
    Talvex2Frame& frame = Build();
    // In the order of the coordinate displays, not of the panel numbers: the home page, index 2,
    // is panel5.
    const std::array<wxWindow*, 4> pages = {frame.panel2, frame.panel3, frame.panel5, frame.panel4};
    // The home page's buttons home their axis, after the per-axis question.
    const char* const buttonHandlers[] = {"UserAction: ResetAxis=0", "UserAction: ResetAxis=0", nullptr,
                                          "UserAction: ResetAxis=0"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CoordDisplay& display = *frame.coordDisplays[i];
        EXPECT_EQ(display.Index(), i);
        // Makes rows for the axes 0, 1 and 2. The button and the value field used below belong to
        // these rows, so this has to come first.
        display.CreateAxisRows([](int axis) { return axis < 3; });
        // The home page's grid starts with its eight caption cells.
        wxBitmapButton* button = display.AxisButton(0);
        EXPECT_EQ(button->GetParent(), pages[i]);
        EXPECT_EQ(frame.coordinateGrids[i]->GetItem(i == 2 ? 8 : 0)->GetWindow(), button);

        // Sent to the button itself: a command event climbs from there through its parents, which
        // is how it can reach the frame.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        if (buttonHandlers[i]) {
            EXPECT_EQ(LinesWhile(buttonHandlers[i], [&] { button->GetEventHandler()->ProcessEvent(click); }), 1);
        } else {
            ModalAnswerer answerer;
            // Cancel answers the question, so the click is proved by the dialog's title without
            // homing the axis.
            answerer.Answer(wxID_CANCEL);
            button->GetEventHandler()->ProcessEvent(click);
            ASSERT_EQ(answerer.Seen().size(), 1u);
            EXPECT_EQ(answerer.Seen()[0].title, "Homing");
        }
        // Mouse events do not climb to the parents as command events do, so this one is sent to
        // the value field itself and must be handled from there.
        wxMouseEvent doubleClick(wxEVT_LEFT_DCLICK);
        doubleClick.SetId(display.ValueField(1)->GetId());
        doubleClick.SetEventObject(display.ValueField(1));
        EXPECT_EQ(LinesWhile("UserAction: CoordDoubleClick",
                             [&] { display.ValueField(1)->GetEventHandler()->ProcessEvent(doubleClick); }),
                  1);
    }
}

} // namespace
} // namespace talvex::test
