// Keys reach the hotkey table of the real main window through the application's key filter.
#include "ui/app/Talvex2App.h"
#include "ui/main/frame/Talvex2Frame.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "input/Hotkeys.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::ModalAnswerer;
using test::TempConfigDir;

const bool kAppForHotkeyTests = test::UseAppForTests(&CreateTalvex2App);

// Lets the keyboard reach the window: shown by the X server, the pointer over it (no window
// manager: focus follows the pointer), the focus in it.
bool FocusOn(wxWindow* window)
{
    if (!test::WaitUntilDrawn(*window))
        return false;
    wxUIActionSimulator().MouseMove(window->GetScreenRect().GetLeftTop() + wxPoint(3, 3));
    window->SetFocus();
    return test::PumpUntil([window] { return wxWindow::FindFocus() == window; });
}

TEST(Talvex2AppHotkeys, KeysRunTheirActionsAndTextFieldsKeepTheirLetters)
{
    ASSERT_TRUE(kAppForHotkeyTests);
    // A first start: the three-axis mill.
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the language chooser
    answerer.Answer(wxID_CANCEL); // the hardware selection: nothing is chosen yet
    answerer.Answer(wxID_OK);     // the two start-up notices
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());
    // The first idle moment finds no USB handwheel: its notices are silenced and answered.
    GetGuiParameters().SetDontAnoyFlag(6, true);
    answerer.AnswerWhenever("A third party USB Handwheel is not connected", wxID_OK);
    Talvex2Frame* frame = wxGetApp().MainFrame;
    ASSERT_NE(frame, nullptr);
    Hotkeys* table = Hotkeys::Instance();
    ASSERT_EQ(table, frame->hotkeys.get());
    constexpr int kJogXPlus = 0, kToggleM8 = 53, kIncFeed = 56;
    ASSERT_TRUE(table->ReassignKey(kJogXPlus, HotkeyAssignment::MakeKey('J', 0, "J")));
    ASSERT_TRUE(table->ReassignKey(kToggleM8, HotkeyAssignment::MakeKey('A', 0, "A")));
    ASSERT_TRUE(table->ReassignKey(kIncFeed, HotkeyAssignment::MakeKey(WXK_F5, 0, "F5")));

    std::mutex mutex;
    std::vector<std::string> lines;
    // The program's own log comes back before the application ends.
    auto sink = std::make_unique<ScopedLogSink>([&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    auto count = [&](const std::string& text) {
        std::lock_guard lock(mutex);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };

    frame->Raise();
    ASSERT_TRUE(FocusOn(frame->notebook1));
    wxUIActionSimulator keys;
    keys.KeyDown('J');
    EXPECT_TRUE(test::PumpUntil([&] { return count("Hotkey_JogStart a=0") > 0; }));
    keys.KeyUp('J');
    EXPECT_TRUE(test::PumpUntil([&] { return count("Hotkey_JogStop a=") > 0; }));
    EXPECT_EQ(count("Hotkey_JogStart a=0"), 1);
    EXPECT_EQ(count("Hotkey_JogStop a="), 1);

    // A letter goes into the field, a function key still runs its action.
    auto* field = new wxTextCtrl(frame->panel2, wxID_ANY, "", wxPoint(0, 0), wxSize(200, 30));
    field->Raise();
    ASSERT_TRUE(FocusOn(field));
    keys.Char('a');
    keys.Char(WXK_F5);
    // The feed steps up with the last key: the letter came before it.
    EXPECT_TRUE(test::PumpUntil([&] { return frame->GetFeedOverride() != 100; }));
    EXPECT_EQ(field->GetValue(), "a");
    EXPECT_EQ(count("Talvex2Frame::ToggleMFunction"), 0);
    EXPECT_EQ(frame->GetFeedOverride(), 103); // one step up from 100
    sink.reset();
    test::StopApp();
}

} // namespace
} // namespace talvex
