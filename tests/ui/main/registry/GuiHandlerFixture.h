/*
 * Sets up the control registry for tests without opening a window. The constructor loads a user
 * list, builds the registry over a fake port and a command recorder, and makes a fake back end the
 * active one. A test then picks the user with SwitchUser, registers fake controls or widgets
 * through the helpers, and reads the results back from the fakes. The active back end and the
 * machine settings are shared by the whole process, so they are set afresh for each test.
 */
#pragma once
// The registry over a fake widget port, with users of each level (positions of Who), a fake
// back end as the active one and default machine settings.
#include "core/users/UsersFixture.h"
#include "machine/MachineSettings.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/FakeGuiPort.h"

#include <map>

namespace talvex::test {

using G = GUI_Handler;

// User positions in the list below.
enum Who { kAdmin = 1, kDefault = 2, kRoot = 5, kRunner = 6, kPlain = 7, kMistOnly = 8, kImportOnly = 9 };

class GuiHandlerTest : public UsersFixture {
protected:
    GuiHandlerTest()
    {
        // The Secure entries name a user by the first number of its list entry, one more than its
        // position: 7 is Runner, at kRunner = 6.
        UserManagement& u =
            Load(Users({"1,1,Superuser,!,0", "2,2,Administrator,--,0", "3,3,Default User,--,0",
                        "4,4,User logged out,--,0", "5,2,Client-Admin,!,0", "6,1,Root,--,0", "7,3,Runner,--,0",
                        "8,3,Plain,--,0", "9,3,MistOnly,--,0", "10,3,ImportOnly,--,0"}) +
                 Entry("Secure", 0, "7," + std::to_string(Rights::ActionExecuteProg)) +
                 Entry("Secure", 1, "9," + std::to_string(Rights::ActionOutputsMist)) +
                 Entry("Secure", 2, "10," + std::to_string(Rights::MenuFileImportSettings)));
        u.SetLoginPort(&login_);
        gui_ = std::make_unique<GUI_Handler>(port_, &commands_, u);
        SetActiveBackEnd(&backEnd_);
        GetMachineSettings() = MachineSettings();
    }
    // The active back end is a plain pointer to a member, so it is cleared before that member is
    // destroyed.
    ~GuiHandlerTest() override { SetActiveBackEnd(nullptr); }

    void SwitchUser(int position)
    {
        // Position 3 is the "User logged out" entry, reached by logging out and not by a login.
        if (position == 3) {
            users_->Logout();
            return;
        }
        login_.position = position;
        ASSERT_TRUE(users_->Login(-1));
    }
    // A control registered under the key, as the frame does it.
    wxWindow* Control(int key, const std::string& name, bool withLed = false, int kind = G::kBitmapButton)
    {
        wxWindow* w = port_.Add(name, kind == G::kBitmapButton ? "button" : "toggle");
        wxWindow* led = withLed ? port_.Add(name + " led", "led") : nullptr;
        EXPECT_TRUE(gui_->RegisterControl(kind, key, w, led));
        leds_[w] = led;
        return w;
    }
    wxWindow* Widget(int kind, int key, const std::string& name)
    {
        // Indexed by kind, so the order must match the registry's widget kinds, counted from 0.
        static const char* const classes[] = {"text", "led", "slider", "bitmap"};
        wxWindow* w = port_.Add(name, classes[kind]);
        EXPECT_TRUE(gui_->RegisterWidget(kind, key, w));
        return w;
    }
    static FakeWidget& Of(wxWindow* w) { return FakeGuiPort::Of(w); }
    wxWindow* LedOf(wxWindow* w) { return leds_.at(w); }

    LoginAs login_;
    FakeGuiPort port_;
    RecordingCommands commands_;
    FakeBackEnd backEnd_;
    // Declared after the port and the commands it uses, so it is destroyed before them.
    std::unique_ptr<GUI_Handler> gui_;
    std::map<wxWindow*, wxWindow*> leds_;
};

} // namespace talvex::test
