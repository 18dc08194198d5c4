// Which menu items and unregistered controls each user may use, over the fake port.
#include "ui/main/registry/GuiHandlerFixture.h"
#include "ui/main/registry/UserRights.h"

namespace talvex::test {
namespace {

// The menu items and unregistered controls of the rights table, by name.
class UserRightsTest : public GuiHandlerTest {
protected:
    UserRightsTest()
    {
        // Holds the addresses of the members, so that the loop can give each of them its own fake
        // item.
        wxMenuItem** items[] = {&menu_.openNc,    &menu_.recentFiles,    &menu_.createNc,       &menu_.importDrawing,
                                &menu_.importSettings, &menu_.exportSettings, &menu_.quit,     &menu_.tools,
                                &menu_.macros,    &menu_.user,           &menu_.hardware,       &menu_.hotkeys,
                                &menu_.machine,   &menu_.offsets,        &menu_.pwm,            &menu_.axisScale,
                                &menu_.language,  &menu_.guiSettings,    &menu_.spindleMapping, &menu_.login,
                                &menu_.logout,    &menu_.update,         &menu_.sendRequest,    &menu_.logfileOptions,
                                &menu_.userManual, &menu_.referenceManual, &menu_.about};
        for (wxMenuItem** item : items)
            *item = port_.AddMenuItem("item");
        GuiFrameParts parts;
        parts.camerasItem = port_.AddMenuItem("cameras");
        // Starts disabled, so that finding it enabled after Apply proves the rights table did it.
        FakeGuiPort::Of(parts.camerasItem).enabled = false;
        gui_->SetFrameParts(parts);
        // These controls go straight to ApplyRightsTable through the struct and are never
        // registered.
        controls_.feedSlider = port_.Add("feed slider", "slider");
        controls_.spindleSlider = port_.Add("spindle slider", "slider");
        controls_.voltageSlider = port_.Add("voltage slider", "slider");
        for (wxWindow*& choice : controls_.offsetChoices)
            choice = port_.Add("offset choice", "window");
        controls_.macroStart = port_.Add("macro start", "button");
        controls_.timerReset = port_.Add("timer reset", "button");
        controls_.partCounterReset = port_.Add("part counter reset", "button");
        for (wxWindow*& mdi : controls_.mdiButtons)
            mdi = port_.Add("mdi", "button");
        // These keys do go through the registry, one from each of several groups, so both ways to
        // a control are covered.
        for (int key : {G::KeyG54, G::KeyFeedPlus, G::KeyJogSpeedMinus, G::KeyLengthComp, G::KeyHomeAll,
                        G::KeyCamera})
            keys_[key] = Control(key, "key " + std::to_string(key), false, G::kBitmapButton);
    }

    // The File menu's items in order, then Quit.
    std::string FileMenu()
    {
        // One digit per item, 1 for enabled, so a failure shows the whole menu at once. In
        // "0000100" the fifth digit is the settings import and the last is Quit.
        std::string s;
        for (wxMenuItem* m : {menu_.openNc, menu_.recentFiles, menu_.createNc, menu_.importDrawing,
                              menu_.importSettings, menu_.exportSettings, menu_.quit})
            s += FakeGuiPort::Of(m).enabled ? '1' : '0';
        return s;
    }
    void Apply(bool powerButton = false)
    {
        // Works on whoever is logged in at the moment, so SwitchUser has to come first. Calling it
        // again with another user or flag must overwrite the earlier result.
        ApplyRightsTable(*gui_, menu_, controls_, powerButton);
    }

    MainMenuItems menu_;
    RightsControls controls_;
    // The registered controls by key, so a test can look one up or go through them all.
    std::map<int, wxWindow*> keys_;
};

// Uses two users with a single special right each. The import right opens exactly one item of the
// File menu, and the mist right opens none.
TEST_F(UserRightsTest, EachFileItemAsksItsOwnRight)
{
    SwitchUser(kImportOnly);
    Apply();
    EXPECT_EQ(FileMenu(), "0000100") << "only the settings import";
    // The item was disabled in the constructor and this user has no right for cameras, so the
    // table must enable it without asking.
    EXPECT_TRUE(FakeGuiPort::Of(gui_->FrameParts().camerasItem).enabled) << "for everybody";
    EXPECT_FALSE(FakeGuiPort::Of(menu_.tools).enabled);
    EXPECT_FALSE(FakeGuiPort::Of(controls_.feedSlider).enabled);

    // The settings import was enabled a moment ago for the other user and has to go off again.
    SwitchUser(kMistOnly);
    Apply();
    EXPECT_EQ(FileMenu(), "0000000");
    for (wxWindow* w : {controls_.feedSlider, controls_.spindleSlider, controls_.voltageSlider, controls_.macroStart,
                        controls_.mdiButtons[1]})
        EXPECT_FALSE(FakeGuiPort::Of(w).enabled) << FakeGuiPort::Of(w).name;
    // The expected value differs by key: true for the camera button alone, false for the other
    // five.
    for (const auto& [key, w] : keys_)
        EXPECT_EQ(Of(w).enabled, key == G::KeyCamera) << key << ": the camera button asks no right";
    // A refused right must only grey out the control. A message box for each refusal would flood
    // the user whenever the rights are applied.
    EXPECT_TRUE(boxes_.empty()) << "every check is silent";
}

// With nobody logged in the whole File menu is open, Quit included, while the configuration menu
// is open only in part and the override controls stay off.
TEST_F(UserRightsTest, LoggedOutTheFileMenuRightCoversQuit)
{
    // Position 3 makes SwitchUser log out instead of logging in.
    SwitchUser(3);
    Apply();
    EXPECT_EQ(FileMenu(), "1111111");
    // The logged-out defaults: offsets, tools, hardware, language and GUI settings of the
    // configuration menu, no override or special right.
    const std::pair<wxMenuItem*, bool> config[] = {
        {menu_.machine, false}, {menu_.offsets, true}, {menu_.tools, true},       {menu_.hardware, true},
        {menu_.macros, false},  {menu_.user, false},   {menu_.language, true},    {menu_.guiSettings, true},
        {menu_.pwm, false},     {menu_.login, true},   {menu_.about, true},       {menu_.spindleMapping, false}};
    // The list mixes enabled and disabled items, so a table that gives every item the same state
    // fails.
    for (const auto& [item, enabled] : config)
        EXPECT_EQ(FakeGuiPort::Of(item).enabled, enabled);
    EXPECT_FALSE(FakeGuiPort::Of(controls_.feedSlider).enabled);
    EXPECT_FALSE(Of(keys_[G::KeyG54]).enabled);

    // The user is still logged out and only the flag changes, so the last digit, Quit, is the one
    // that goes from 1 to 0.
    Apply(true);
    EXPECT_EQ(FileMenu(), "1111110") << "the power-off button ends the program";
}

// The counterpart of the tests above: the same kinds of control that were off for the limited
// users are on here, which shows that they were off for lack of a right.
TEST_F(UserRightsTest, TheDefaultUserMayUseTheControls)
{
    SwitchUser(kDefault);
    Apply();
    EXPECT_EQ(FileMenu(), "1111111");
    for (wxWindow* w : {controls_.feedSlider, controls_.voltageSlider, controls_.offsetChoices[2],
                        controls_.macroStart, controls_.timerReset, controls_.partCounterReset,
                        controls_.mdiButtons[0]})
        EXPECT_TRUE(FakeGuiPort::Of(w).enabled) << FakeGuiPort::Of(w).name;
    for (const auto& [key, w] : keys_)
        EXPECT_TRUE(Of(w).enabled) << key;
    // Even this user does not get everything: the machine item stays closed.
    EXPECT_FALSE(FakeGuiPort::Of(menu_.machine).enabled);
}

} // namespace
} // namespace talvex::test
