// The control registry's rules over a fake widget port, with real user accounts and a fake
// back end.
#include "ui/main/registry/GuiHandlerFixture.h"

namespace talvex {
namespace {

using test::FakeGuiPort;
using test::FakeWidget;
using test::GuiHandlerTest;
using G = GUI_Handler;
using enum test::Who;

// Enabling succeeds only if the current account may use the key, and a refusal has to stay quiet,
// without a message box. The registry's answer and the widget itself are both checked, since the
// two could disagree.
TEST_F(GuiHandlerTest, EnablingAKeyAsksItsRightSilently)
{
    wxWindow* start = Control(G::KeyStart, "start");
    wxWindow* stop = Control(G::KeyStop, "stop");
    struct Case {
        int who;
        int key;
        bool request;
        bool enabled;
    };
    const Case cases[] = {
        {kRunner, G::KeyStart, true, true},   // holds 11030000
        {kPlain, G::KeyStart, true, false},   // does not
        {kRoot, G::KeyStart, true, true},     // superuser level
        {kRoot, G::KeyStart, false, false},   // no request, no right asked
        {kPlain, G::KeyStop, true, true},     // no right on the stop button
        {kDefault, G::KeyStop, true, true},
        {3, G::KeyStop, true, true},          // logged out
        {3, G::KeyStart, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "user " << c.who << " key " << c.key << " request " << c.request);
        SwitchUser(c.who);
        // A request that did nothing would otherwise go unnoticed: for an allowed request the
        // control is disabled here and must come back enabled, for a refused one it must stay
        // disabled.
        gui_->EnableControl(c.key, !c.request); // from the opposite state
        gui_->EnableControl(c.key, c.request);
        wxWindow* w = c.key == G::KeyStart ? start : stop;
        EXPECT_EQ(gui_->IsControlEnabled(c.key), c.enabled);
        EXPECT_EQ(Of(w).enabled, c.enabled);
    }
    // The streamed front() is evaluated only when the expectation fails, that is when there is an
    // element to show.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();

    // A key without records changes nothing and answers false.
    gui_->EnableControl(G::KeyCamera, true);
    EXPECT_FALSE(gui_->IsControlEnabled(G::KeyCamera));
    EXPECT_FALSE(gui_->IsControlEnabled(3));
}

// The same request is granted for mist and refused for flood, which one right shared by both keys
// could not produce.
TEST_F(GuiHandlerTest, MistAndFloodAskTheirOwnRights)
{
    wxWindow* mist = Control(G::KeyMist, "mist", true);
    wxWindow* flood = Control(G::KeyFlood, "flood", true);
    SwitchUser(kMistOnly);
    gui_->EnableControl(G::KeyMist, true);
    gui_->EnableControl(G::KeyFlood, true);
    EXPECT_TRUE(Of(mist).enabled);
    EXPECT_FALSE(Of(flood).enabled);
    EXPECT_TRUE(Of(LedOf(flood)).enabled) << "the LED is not touched";
}

// Two windows share one key, each with an LED, and a single call has to reach both pairs. The
// toggle control shows its state in another field of the fake, toggled instead of pressed.
TEST_F(GuiHandlerTest, StatesReachEveryCopyAndTheirLeds)
{
    wxWindow* cw1 = Control(G::KeySpindleCW, "scw program", true);
    wxWindow* cw2 = Control(G::KeySpindleCW, "scw jog", true);
    wxWindow* autoVolt = Control(G::KeyAutoVolt, "AutoVolt", false, G::kToggleControl);
    gui_->SetControlState(G::KeySpindleCW, true);
    for (wxWindow* w : {cw1, cw2}) {
        EXPECT_TRUE(Of(w).pressed) << Of(w).name;
        EXPECT_TRUE(Of(LedOf(w)).ledOn) << Of(w).name;
    }
    EXPECT_TRUE(gui_->GetControlState(G::KeySpindleCW));
    gui_->SetControlState(G::KeySpindleCW, false);
    EXPECT_FALSE(Of(cw2).pressed);
    EXPECT_FALSE(Of(LedOf(cw2)).ledOn);

    gui_->SetControlState(G::KeyAutoVolt, true);
    EXPECT_TRUE(Of(autoVolt).toggled);

    // No record under key 41: nothing changes, the state stays off.
    gui_->SetControlState(G::KeyThc, true);
    EXPECT_FALSE(gui_->GetControlState(G::KeyThc));
    EXPECT_FALSE(gui_->ToggleControl(G::KeyThc));
}

// The seven offset keys form a group addressed by a zero-based index. Selecting one button
// releases the one selected before.
TEST_F(GuiHandlerTest, OneOffsetButtonOfTheGroupIsPressed)
{
    std::vector<wxWindow*> offsets;
    // Relies on the key values running without gaps. The name adds 3 to the distance from the
    // first key, so the buttons are called "g53" to "g59".
    for (int key = G::KeyG53; key <= G::KeyG59; ++key)
        offsets.push_back(Control(key, "g5" + std::to_string(key - G::KeyG53 + 3)));
    // One digit per button in key order, so a single comparison shows which button is pressed and
    // that the others are not.
    auto pressed = [&] {
        std::string s;
        for (wxWindow* w : offsets)
            s += Of(w).pressed ? '1' : '0';
        return s;
    };
    gui_->SelectOneOfGroup(0);
    EXPECT_EQ(pressed(), "1000000");
    gui_->SelectOneOfGroup(3);
    EXPECT_EQ(pressed(), "0001000");
    // Index 7 is one past the last button. Button 3 is still pressed at this point, so the zeros
    // show that an index outside the group clears it and is not just ignored.
    gui_->SelectOneOfGroup(7);
    EXPECT_EQ(pressed(), "0000000");
    gui_->SelectOneOfGroup(-1);
    EXPECT_EQ(pressed(), "0000000");
}

// ShowControl sets visibility and text for the copies under a key. The text becomes the tooltip of
// a picture button, but both label and tooltip of a plain control; a hidden button takes its LED
// with it.
TEST_F(GuiHandlerTest, ShowControlLabelsAndTooltipsByKind)
{
    wxWindow* f1 = Control(G::KeyF1, "f1 program");
    wxWindow* f1b = Control(G::KeyF1, "f1 jog", true);
    wxWindow* plain = Control(G::KeyF2, "plain", false, G::kPlainControl);
    gui_->ShowControl(G::KeyF1, true, "Park");
    gui_->ShowControl(G::KeyF2, false, "Home");
    EXPECT_TRUE(Of(f1).shown);
    EXPECT_EQ(Of(f1b).tooltip, "Park");
    EXPECT_EQ(Of(f1b).label, "") << "a picture button keeps its picture";
    EXPECT_EQ(Of(plain).label, "Home");
    EXPECT_EQ(Of(plain).tooltip, "Home");
    EXPECT_FALSE(Of(plain).shown);

    gui_->ShowControl(G::KeyF1, false, "");
    EXPECT_FALSE(Of(f1b).shown);
    EXPECT_FALSE(Of(LedOf(f1b)).shown);
    EXPECT_EQ(Of(f1b).tooltip, "Park") << "an empty text keeps the tooltip";
}

// Follows an event from its window id to the registered key and on to the recorded command.
// Controls and widgets are looked up separately, and a key or id without a routed command has to
// leave the record empty.
TEST_F(GuiHandlerTest, EventsFindTheirKeyAndReachTheCommands)
{
    Control(G::KeyStart, "start");
    wxWindow* g54 = nullptr;
    for (int key = G::KeyG53; key <= G::KeyG59; ++key) {
        wxWindow* w = Control(key, "offset");
        if (key == G::KeyG54)
            g54 = w;
    }
    struct Routed {
        int key;
        const char* call;
    };
    const Routed routed[] = {
        {G::KeyFeedPlus, "IncFeedOverride"},        {G::KeyFeedMinus, "DecFeedOverride"},
        {G::KeySpindlePlus, "IncSpindleOverride"},  {G::KeySpindleMinus, "DecSpindleOverride"},
        {G::KeyFeedReset, "SetFeedOverride 100"},   {G::KeySpindleReset, "SetSpindleOverride 100"},
        {G::KeyJogSpeedPlus, "IncJogSpeed"},        {G::KeyJogSpeedMinus, "DecJogSpeed"},
        {G::KeyVoltageReset, "SetPlasmaOverride 100"}, {G::KeyVoltageMinus, "DecPlasmaOverride"},
        {G::KeyVoltagePlus, "IncPlasmaOverride"},   {G::KeyF2, "DispatchFunctionButton 2 1"},
    };
    for (const Routed& r : routed) {
        wxWindow* w = Control(r.key, "routed");
        wxCommandEvent click(wxEVT_BUTTON, Of(w).id);
        EXPECT_EQ(gui_->ControlKeyOfEvent(click), r.key);
        // Each comparison sees the calls of one click, and comparing the whole vector also catches
        // an extra command.
        commands_.calls.clear();
        gui_->OnControlEvent(click);
        EXPECT_EQ(commands_.calls, std::vector<std::string>{r.call}) << r.key;
    }

    wxCommandEvent click(wxEVT_BUTTON, Of(g54).id);
    commands_.calls.clear();
    gui_->OnControlEvent(click);
    // The command receives the position in the offset group, where G53 is 0, so G54 arrives as 1.
    EXPECT_EQ(commands_.calls, std::vector<std::string>{"OnCoordChoice 1"});

    // Sliders are widgets: their own id routes them with their position.
    wxWindow* feed = Widget(G::kSliderWidget, G::KeyFeedSlider, "feed slider");
    wxWindow* spindle = Widget(G::kSliderWidget, G::KeySpindleSlider, "spindle slider");
    // The events below carry no position, so the handler has to read it from the widget.
    Of(feed).slider = 37;
    Of(spindle).slider = 120;
    commands_.calls.clear();
    wxCommandEvent feedEvent(wxEVT_SLIDER, Of(feed).id), spindleEvent(wxEVT_SLIDER, Of(spindle).id);
    // ControlKeyOfEvent searches the controls and answers 0 for a slider, while KeyOfEvent finds
    // widgets as well.
    EXPECT_EQ(gui_->ControlKeyOfEvent(feedEvent), 0);
    EXPECT_EQ(gui_->KeyOfEvent(feedEvent), G::KeyFeedSlider);
    gui_->OnControlEvent(feedEvent);
    gui_->OnControlEvent(spindleEvent);
    EXPECT_EQ(commands_.calls, (std::vector<std::string>{"SetFeedOverride 37", "SetSpindleOverride 120"}));

    // The start button has a handler of its own; an unknown id does nothing.
    commands_.calls.clear();
    wxCommandEvent other(wxEVT_BUTTON, 1);
    // Replaces the id 1 with that of the registered start button, so the event then counts as
    // coming from it.
    gui_->SetEventIdOfControl(other, G::KeyStart);
    EXPECT_EQ(gui_->ControlKeyOfEvent(other), G::KeyStart);
    gui_->OnControlEvent(other);
    wxCommandEvent unknown(wxEVT_BUTTON, 4242);
    // The camera key has no control in this test, so there is no id to copy and the event keeps
    // 4242.
    gui_->SetEventIdOfControl(unknown, G::KeyCamera);
    EXPECT_EQ(unknown.GetId(), 4242);
    gui_->OnControlEvent(unknown);
    EXPECT_TRUE(commands_.calls.empty());
}

// The command gets the state after the toggle: the first click turns the button on and passes 1,
// the second turns it off and passes 0.
TEST_F(GuiHandlerTest, MaintenanceButtonTogglesAndPassesItsNewState)
{
    wxWindow* maintenance = Control(G::KeyMaintenance, "maint");
    wxCommandEvent click(wxEVT_BUTTON, Of(maintenance).id);
    gui_->OnControlEvent(click);
    gui_->OnControlEvent(click);
    EXPECT_EQ(commands_.calls, (std::vector<std::string>{"EnterMaintenanceMode 1", "EnterMaintenanceMode 0"}));
    EXPECT_FALSE(Of(maintenance).pressed);
}

// Indicators 1 and 4 enable start, 2 enables stop, 3 enables run-from and 5 enables none of them.
// Back-end state 1 or 2 keeps the three disabled even when enabling is asked for.
TEST_F(GuiHandlerTest, OperatingModeEnablesOneRunControlUnlessTheMachineRefuses)
{
    wxWindow* start = Control(G::KeyStart, "start");
    wxWindow* runFrom = Control(G::KeyRunFrom, "runfrom");
    wxWindow* stop = Control(G::KeyStop, "stop");
    // This account holds the start right; without it the S would be missing for a reason unrelated
    // to the operating mode.
    SwitchUser(kRunner);
    auto shown = [&] {
        return std::string() + (Of(start).enabled ? 'S' : '-') + (Of(runFrom).enabled ? 'R' : '-') +
               (Of(stop).enabled ? 'T' : '-');
    };
    struct Case {
        int indicator;
        bool enable;
        int state;
        const char* expected;
    };
    const Case cases[] = {
        {1, true, 0, "S--"}, {4, true, 0, "S--"}, {2, true, 0, "--T"}, {3, true, 0, "-R-"},
        {1, false, 0, "---"}, {5, true, 0, "---"},
        {2, true, 1, "---"}, // e-stop
        {1, true, 2, "---"}, // no connection
    };
    // The registry is not reset between cases, so they also show that the previously enabled
    // button is disabled again: indicator 2 after indicator 4 turns "S--" into "--T".
    for (const Case& c : cases) {
        backEnd_.state = c.state;
        gui_->UpdateOperatingMode(c.indicator, c.enable);
        EXPECT_EQ(shown(), c.expected) << c.indicator << " state " << c.state;
    }

    // The execution state drives it.
    backEnd_.state = 0;
    // The last case left the three buttons disabled, so the "--T" below has to come from
    // SetRunning.
    PrgExecState exec(gui_.get());
    exec.SetRunning();
    EXPECT_EQ(shown(), "--T");
}

// The stored mode stays 2 while the users change; it becomes 1 on reading, depending on the
// current account. Mode 0 is not translated, even for the superuser.
TEST_F(GuiHandlerTest, SpecialGuiModeReadsAsOneForSuperusersAndAdministrators)
{
    EXPECT_EQ(gui_->GetGuiMode(), 0);
    gui_->SetGuiMode(2);
    const std::pair<int, int> cases[] = {{kRoot, 1}, {kAdmin, 1}, {kPlain, 2}, {3, 2}};
    for (const auto& [who, mode] : cases) {
        SwitchUser(who);
        EXPECT_EQ(gui_->GetGuiMode(), mode) << who;
    }
    SwitchUser(kRoot);
    gui_->SetGuiMode(0);
    EXPECT_EQ(gui_->GetGuiMode(), 0);
}

// A refused registration must leave no record, because lookups go by count and position. Refused
// here are null windows, a widget of the wrong type and an unknown widget kind.
TEST_F(GuiHandlerTest, RegistrationRecordsIdsAndRefusesWrongWidgets)
{
    wxWindow* disabledButton = port_.Add("edit", "button", false);
    EXPECT_TRUE(gui_->RegisterControl(G::kBitmapButton, G::KeyEdit, disabledButton));
    EXPECT_FALSE(gui_->IsControlEnabled(G::KeyEdit)) << "copies the widget's enabled state";
    EXPECT_FALSE(gui_->RegisterControl(G::kBitmapButton, G::KeyEdit, nullptr));
    EXPECT_EQ(gui_->ControlCount(G::KeyEdit), 1);

    EXPECT_FALSE(gui_->RegisterWidget(G::kSliderWidget, G::KeyFeedSlider, port_.Add("text", "text")));
    EXPECT_FALSE(gui_->RegisterWidget(G::kTextWidget, G::KeyToolText, nullptr));
    EXPECT_FALSE(gui_->RegisterWidget(7, G::KeyToolText, port_.Add("text", "text")));
    // NextWidget looks past the given position, so -1 starts at the front. The answer -1 means
    // nothing was found, here because the text field was refused as a slider.
    EXPECT_EQ(gui_->NextWidget(G::KeyFeedSlider, -1), -1);

    // Registration order fixes the positions: 0 for the first tool text, 1 for the feed slider and
    // 2 for the second tool text. The search for the tool key therefore goes from 0 to 2, past the
    // slider.
    wxWindow* tool1 = Widget(G::kTextWidget, G::KeyToolText, "tool 1");
    Widget(G::kSliderWidget, G::KeyFeedSlider, "feed");
    wxWindow* tool2 = Widget(G::kTextWidget, G::KeyToolText, "tool 2");
    EXPECT_EQ(gui_->NextWidget(G::KeyToolText, -1), 0);
    EXPECT_EQ(gui_->NextWidget(G::KeyToolText, 0), 2);
    EXPECT_EQ(gui_->NextWidget(G::KeyToolText, 2), -1);
    EXPECT_EQ(gui_->WidgetCount(G::KeyToolText), 2);
    gui_->SetWidgetText(G::KeyToolText, "T3");
    EXPECT_EQ(Of(tool1).text, "T3");
    EXPECT_EQ(Of(tool2).text, "T3");
}

// Picture numbers are positions in the list that LoadStatusIcons loads and differ from the machine
// states: state 5 shows picture 4, Door_Sign.png, and state 3 shows picture 5, Alarm_Sign.png.
// Reordering the list would change the meaning of the numbers.
TEST_F(GuiHandlerTest, StatusPicturesAndTooltipsFollowTheMachineState)
{
    wxWindow* pages[] = {Widget(G::kBitmapWidget, G::KeyStatusIcon, "program"),
                         Widget(G::kBitmapWidget, G::KeyStatusIcon, "custom")};
    gui_->LoadStatusIcons();
    EXPECT_EQ(port_.loaded, (std::vector<std::string>{"OK_Status.png", "Reset.png", "disconn.png", "Demo_Sign.png",
                                                      "Door_Sign.png", "Alarm_Sign.png", "SafetyCircuit.png",
                                                      "Maint_Sign.png", "Handwheel.png", "empty32.png",
                                                      "attention.png"}));
    struct Case {
        int state;
        int handwheel;
        int icon;
        const char* tooltip;
    };
    const Case cases[] = {
        {-1, 0, 3, "Software runs in demo mode\n(no hardware connected)"},
        {0, 0, 0, ""},
        {1, 0, 1, "Emergency Stop active\nplease release button at the machine"},
        {2, 0, 2, "Hardware disconnected\nuse Configuration -> Hardware or double click to reconnect"},
        {3, 0, 5, "Alarm input triggered\nsee diagnosis page for details"},
        {4, 0, 6, "Safety circuit problem\nplease check hardware and wiring"},
        {5, 0, 4, "Door is open\nplease close before continuing"},
        {6, 0, 7, "Attention! Maintenance mode\nLimited operation while door is open"},
        {7, 3, 8, "Handwheel jogging mode is enabled. Set the rotary\nswitch to 'off' to return to normal mode."},
        {7, 1, 8, "Handwheel jogging mode is enabled. Release the\npushbutton to return to normal mode."},
        // The machine refuses to move: never "OK".
        {8, 0, 5, "Machine not ready (status 8)"},
        {9, 0, 5, "Machine not ready (status 9)"},
    };
    for (const Case& c : cases) {
        // Among these cases the setting matters for state 7, where 3 leads to the rotary switch
        // text and 1 to the pushbutton text.
        GetMachineSettings().HandwheelSource = c.handwheel;
        // Hides one copy so that the check below shows the update making it visible again.
        Of(pages[1]).shown = false;
        gui_->UpdateStatusText(c.state);
        for (wxWindow* w : pages) {
            EXPECT_EQ(Of(w).picture, c.icon) << c.state;
            EXPECT_EQ(Of(w).tooltip, c.tooltip) << c.state;
            EXPECT_TRUE(Of(w).shown);
        }
    }
}

// A feed of zero paints the feed controls red, and the next feed above zero restores their former
// colour. The caption and the slider follow at each step, with or without a repaint.
TEST_F(GuiHandlerTest, FeedHoldPaintsTheFeedGroupRed)
{
    GuiFrameParts parts;
    parts.feedGroup = port_.Add("feed box", "window");
    parts.feedPanel = port_.Add("feed panel", "window");
    gui_->SetFrameParts(parts);
    wxWindow* minus = Control(G::KeyFeedMinus, "fm");
    wxWindow* slider = Widget(G::kSliderWidget, G::KeyFeedSlider, "feed");
    const wxColour normal = Of(slider).background, red(255, 0, 0);
    // The colours are painted over so that each step shows whether it repainted them.
    const wxColour untouched(1, 2, 3);
    struct Step {
        double value;
        wxColour colour;
        const char* caption;
    };
    // Zero repaints on both of its steps and 50 brings the normal colour back. At 60 the feed was
    // already above zero, so the painted-over colour stays. The opening 100 does repaint, although
    // no zero came before it.
    const Step steps[] = {{100, normal, "Feed 100%"}, {0, red, "Feed 0%"}, {0, red, "Feed 0%"},
                          {50, normal, "Feed 50%"},   {60, untouched, "Feed 60%"}};
    for (const Step& s : steps) {
        for (wxWindow* w : {parts.feedPanel, minus, slider})
            Of(w).background = untouched;
        gui_->SetWidgetValue(G::KeyFeedSlider, s.value);
        EXPECT_EQ(Of(parts.feedGroup).label, s.caption);
        for (wxWindow* w : {parts.feedPanel, minus, slider})
            EXPECT_EQ(Of(w).background, s.colour) << s.value << " " << Of(w).name;
        EXPECT_EQ(Of(slider).slider, static_cast<int>(s.value));
    }
}

// Without a registered feed widget not even the group caption changes. With one, a zero as the
// first shown value must paint red and not pass for an unchanged state.
TEST_F(GuiHandlerTest, AFirstFeedOfZeroTurnsRedAndNoFeedWidgetMeansNothing)
{
    GuiFrameParts parts;
    parts.feedGroup = port_.Add("feed box", "window");
    gui_->SetFrameParts(parts);
    gui_->SetWidgetValue(G::KeyFeedSlider, 0);
    EXPECT_EQ(Of(parts.feedGroup).label, "") << "no feed widget registered";
    EXPECT_EQ(port_.repaints, 0);
    wxWindow* slider = Widget(G::kSliderWidget, G::KeyFeedSlider, "feed");
    gui_->SetWidgetValue(G::KeyFeedSlider, 0);
    EXPECT_EQ(Of(slider).background, wxColour(255, 0, 0));
    EXPECT_EQ(port_.repaints, 1);
}

TEST_F(GuiHandlerTest, ValueDisplaysOfTheOtherKeys)
{
    GuiFrameParts parts;
    parts.spindleGroup = port_.Add("spindle box", "window");
    gui_->SetFrameParts(parts);
    wxWindow* spindle = Widget(G::kSliderWidget, G::KeySpindleSlider, "spindle");
    // The slider position drops the fraction and becomes 120, while the caption rounds 120.9 to
    // 121.
    gui_->SetWidgetValue(G::KeySpindleSlider, 120.9);
    EXPECT_EQ(Of(spindle).slider, 120);
    EXPECT_EQ(Of(parts.spindleGroup).label, "Spindle 121%");
    EXPECT_EQ(Of(spindle).background, wxColour(200, 200, 200));

    wxWindow* limits = Widget(G::kBitmapWidget, G::KeySoftLimitIcon, "limits");
    gui_->SetWidgetValue(G::KeySoftLimitIcon, 1);
    EXPECT_EQ(Of(limits).picture, 9);
    gui_->SetWidgetValue(G::KeySoftLimitIcon, 0);
    EXPECT_EQ(Of(limits).picture, 11);

    wxWindow* alarms[] = {Widget(G::kWindowWidget, G::KeyAlarm1Led, "alarm 1 program"),
                          Widget(G::kWindowWidget, G::KeyAlarm1Led, "alarm 1 jog")};
    // The second call must not switch the LEDs again, so both copies count one switch; turning
    // them off later makes it two.
    gui_->SetWidgetValue(G::KeyAlarm1Led, 1);
    gui_->SetWidgetValue(G::KeyAlarm1Led, 1);
    for (wxWindow* w : alarms) {
        EXPECT_TRUE(Of(w).ledOn);
        EXPECT_EQ(Of(w).ledSwitches, 1);
    }
    gui_->SetWidgetValue(G::KeyAlarm1Led, 0);
    EXPECT_FALSE(Of(alarms[1]).ledOn);
    EXPECT_EQ(Of(alarms[1]).ledSwitches, 2);
}

// The speed is multiplied by 60 for a value per minute and divided by 25.4 for inches: 1 gives 60
// mm/min, or 60 / 25.4 = 2.362 inch/min. A rapid move replaces the number in either unit.
TEST_F(GuiHandlerTest, JogSpeedTextInTheDisplayUnit)
{
    GuiFrameParts parts;
    parts.jogPageSpeedField = port_.Add("jog page speed", "text");
    gui_->SetFrameParts(parts);
    wxWindow* program = Widget(G::kTextWidget, G::KeyJogSpeedText, "program speed");
    struct Case {
        double speed;
        bool inch, rapid;
        const char* text;
    };
    // Smaller results get more decimals. 0.166666 times 60 is 9.99996, shown with one decimal as
    // 10.0, while 60 has none; in inches 2.362 has three and 0.4724 has four.
    const Case cases[] = {
        {0.1, false, false, "6.0 mm/min"},     {1, false, false, "60 mm/min"},
        {0.166666, false, false, "10.0 mm/min"}, {1, true, false, "2.362 inch/min"},
        {0.2, true, false, "0.4724 inch/min"}, {1, false, true, "Rapid move"},
        {0.01, true, true, "Rapid move"},
    };
    for (const Case& c : cases) {
        GetMachineSettings().DisplayInch = c.inch;
        gui_->ShowJogSpeed(c.speed, c.rapid);
        EXPECT_EQ(Of(program).text, c.text) << c.speed;
        EXPECT_EQ(Of(parts.jogPageSpeedField).text, c.text) << c.speed;
    }
}

TEST_F(GuiHandlerTest, PlasmaMachinesShowTheVoltageControlsInsteadOfTheSpindle)
{
    GuiFrameParts parts;
    parts.spindleGroup = port_.Add("spindle box", "window");
    gui_->SetFrameParts(parts);
    const int keys[] = {G::KeyPlasmaSpindle, G::KeyLengthComp, G::KeySpindleCW,    G::KeySpindleCCW,
                        G::KeyMist,          G::KeyFlood,      G::KeySpindleReset, G::KeySpindleMinus,
                        G::KeySpindlePlus,   G::KeyVoltageReset, G::KeyVoltageMinus, G::KeyVoltagePlus};
    std::vector<wxWindow*> windows;
    for (int key : keys)
        windows.push_back(Control(key, "key " + std::to_string(key), key >= 7 && key <= 10));
    windows.push_back(Widget(G::kSliderWidget, G::KeySpindleSlider, "spindle"));
    windows.push_back(Widget(G::kSliderWidget, G::KeyVoltageSlider, "voltage"));

    struct Case {
        int type;
        bool m4, m7;
        const char* caption;
        const char* shown; // the keys above in order, then the spindle and voltage sliders
    };
    // One digit per window, with the two literals joined into one string. In the first case the
    // plasma key, flood, the voltage buttons and the voltage slider are shown. Between the last
    // two cases only DisplayM4 changes, and with it the fourth digit, KeySpindleCCW.
    const Case cases[] = {
        {5, false, false, "Voltage %:", "100001000111" "01"},
        {0, true, true, "Spindle %:", "011111111000" "10"},
        {0, false, true, "Spindle %:", "011011111000" "10"},
    };
    // The cases share one registry, so the second has to show again what the first has hidden.
    for (const Case& c : cases) {
        MachineSettings& m = GetMachineSettings();
        m.MachineType = c.type;
        m.DisplayM4 = c.m4;
        m.DisplayM7 = c.m7;
        gui_->ApplyMachineType();
        std::string shown;
        for (wxWindow* w : windows)
            shown += Of(w).shown ? '1' : '0';
        EXPECT_EQ(shown, c.shown) << c.type;
        EXPECT_EQ(Of(LedOf(windows[3])).shown, c.m4) << "the LED goes with its button";
        EXPECT_EQ(Of(parts.spindleGroup).label, c.caption);
    }
}

} // namespace
} // namespace talvex
