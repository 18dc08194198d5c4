// The main window's USB device without the toolkit: detection over a table of fake drivers, the
// handwheel jog parameters from the four parameter sets, and the device's events.
#include "ui/main/control/UsbHandwheels.h"

#include "input/RcEventData.h"
#include "input/USB_HandWheel.h"
#include "machine/MachineStateFixture.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/ControlFakes.h"
#include "ui/main/control/Jogging.h"
#include "ui/main/control/MainWindowState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace talvex::test {
namespace {

// A driver that writes its life into the journal.
class FakeUsbDevice : public USB_HandWheel {
public:
    FakeUsbDevice(Journal& journal, std::string name, bool connected, int type = 3)
        : journal_(journal), name_(std::move(name)), connected_(connected), type_(type)
    {
        journal_.Add("create " + name_);
    }
    ~FakeUsbDevice() override { journal_.Add("destroy " + name_); }
    int AddReceiver(wxEvtHandler*) override { return 1; }
    bool RemoveReceiver(int) override { return true; }
    bool RemoveReceiver(wxEvtHandler*) override { return true; }
    void EnableReceiver(bool on, wxEvtHandler* handler) override
    {
        journal_.Add(name_ + " receiver" + OnOff(on) + (handler ? "" : " (null)"));
    }
    bool UpdateDisplay() override { return true; }
    bool ResetDisplay() override { return true; }
    bool IsSwitchOn() override { return false; }
    bool IsConnected() override { return connected_ && initialised_; }
    bool Init() override
    {
        initialised_ = true;
        return connected_;
    }
    int GetType() override { return type_; }
    void SetValue(double value) override { journal_.Add(name_ + " shows " + std::to_string(value)); }

private:
    Journal& journal_;
    std::string name_;
    bool connected_;
    bool initialised_ = false;
    int type_;
};

class FakeDevicePort : public UsbDevicePort {
public:
    explicit FakeDevicePort(Journal& journal) : journal_(journal) {}
    void BindDeviceEvents() override { journal_.Add("bind events"); }
    void ShowHandwheelNotConnected() override { journal_.Add("box: handwheel not connected"); }
    void ShowNoDeviceWarning() override { journal_.Add("box: warning"); }

private:
    Journal& journal_;
};

class DetectionTest : public MachineStateFixture {
protected:
    // The five drivers in the window's order; the one at `connected` answers (-1: none).
    std::vector<UsbDeviceCandidate> Table(int connected)
    {
        static const char* const kNames[] = {"rc", "analogue", "fb", "xhc", "xhc04b"};
        std::vector<UsbDeviceCandidate> table;
        for (int i = 0; i < 5; ++i) {
            const std::string name = kNames[i];
            const bool answers = i == connected;
            table.push_back({"Checking for ", "found ", kNames[i], i >= 2,
                             [this, name, answers](wxEvtHandler*) -> std::unique_ptr<USB_HandWheel> {
                                 return std::make_unique<FakeUsbDevice>(journal, name, answers);
                             }});
        }
        return table;
    }

    Journal journal;
    FakeDevicePort port{journal};
    // Any handler: detection only hands it on.
    wxEvtHandler* const receiver = reinterpret_cast<wxEvtHandler*>(0x1000);
};

TEST_F(DetectionTest, TheFirstDeviceThatAnswersIsKeptAndTheLaterOnesAreNotTried)
{
    struct Case {
        int connected;
        const char* journal;
        int source;
        const char* printed;
    };
    const Case cases[] = {
        // A remote control found first: the handwheels are not probed, the source stays.
        {0, "create rc\nbind events\nrc receiver on\n", 0, "rc connected via USB"},
        {1, "create rc\ndestroy rc\ncreate analogue\nbind events\nanalogue receiver on\n", 0,
         "analogue connected via USB"},
        // A handwheel makes the USB handwheel the source of wheel counts.
        {3, "create rc\ndestroy rc\ncreate analogue\ndestroy analogue\ncreate fb\ndestroy fb\ncreate xhc\n"
            "bind events\nxhc receiver on\n",
         3, "xhc connected via USB"},
        // None: each candidate is gone before the next one starts; both boxes, in this order.
        {-1, "create rc\ndestroy rc\ncreate analogue\ndestroy analogue\ncreate fb\ndestroy fb\ncreate xhc\n"
             "destroy xhc\ncreate xhc04b\ndestroy xhc04b\nbox: handwheel not connected\nbox: warning\n",
         0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connected);
        journal.lines.clear();
        GetMachineSettings().HandwheelSource = 0;
        LogLines log;
        std::unique_ptr<USB_HandWheel> device = DetectUsbDevice(Table(c.connected), receiver, port);
        EXPECT_EQ(journal.Text(), c.journal);
        EXPECT_EQ(GetMachineSettings().HandwheelSource, c.source);
        EXPECT_EQ(device != nullptr, c.printed != nullptr);
        if (c.printed) {
            EXPECT_TRUE(log.Has(c.printed));
            EXPECT_TRUE(log.Has("*RemoteControl IsOk == true"));
        } else {
            EXPECT_TRUE(log.Has("no handwheel found"));
        }
    }
}

// ---- jog parameters ----------------------------------------------------------------------

class SilentJogPort : public JogPort {
public:
    void SetSpeedList(const std::vector<std::string>&) override {}
    void SelectSpeedItem(int) override {}
    void SetStepList(const std::vector<std::string>&) override {}
    void SelectStepItem(int) override {}
    void SetCustomStepBox(bool) override {}
    void ClearCustomStepText() override {}
    std::string CustomStepText() override { return {}; }
    void ShowJogSpeed(double, bool) override {}
    bool RoundPosition() override { return false; }
    void SetRoundPosition(bool) override {}
    int OnlyXYChoice() override { return 0; }
    void SetOnlyXYChoice(int) override {}
    bool CheckRight(RightId, bool) override { return true; }
    bool CheckMotionAllowed(bool, bool) override { return true; }
    bool CheckHoming(bool) override { return true; }
    void PrintMessage(const std::string&) override {}
    void ResetHandWheel() override {}
    void StartTimer1() override {}
    void MarkMoved() override {}
    void EnableJogging() override {}
};

class JogParamsTest : public MachineStateFixture {
protected:
    static constexpr int kA = 4;

    void SetUp() override
    {
        MachineStateFixture::SetUp();
        AxisParameters& p = GetAxisParameters();
        // Speeds per minute with a gap; the rapid entry follows them (code 2).
        p.JogSpeed = {120, 0, 600, 0, 0};
        p.JogRapid = true;
        p.JogStep = {0.01, 0.1, 1, 0, 0};
        p.Axes[0].MaxVelocity = 80;
        p.Axes[3].MaxVelocity = 90;
        p.WheelLinSpeed1 = {1, 0};
        p.WheelLinStep1 = {0, 0};
        p.WheelLinSpeed2 = {-1, 300};
        p.WheelLinStep2 = {-1, 0.5};
        p.WheelRotSpeed1 = {0, 0};
        p.WheelRotStep1 = {2, 0};
        p.WheelRotSpeed2 = {-1, 0};
        p.WheelRotStep2 = {1, 0};
        GetAxisMap().Build({kX, kY, kZ, kA}, kMillingMachine, p);
        jog.FillJogSpeedLists();
    }

    SilentJogPort port;
    int actionState = kActionNone;
    Jogging jog{port, actionState};
};

TEST_F(JogParamsTest, PresetsPickTheLinearOrRotarySetAndItsTableEntryOrValue)
{
    struct Case {
        int axis, preset;
        double step, speed; // speed per second
    };
    const Case cases[] = {
        {0, 0, 0.01, 10},  // table entries: 600 mm/min
        {0, 1, 0.5, 5},    // typed values, the speed per minute
        {2, 1, 0.5, 5},    // any linear axis
        {3, 0, 1, 2},      // A: rotary set 2
        {3, 1, 0.1, 90},   // rotary set 3: a typed 0 is the axis's own highest speed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " preset " << c.preset);
        double step = -1, speed = -1;
        EXPECT_TRUE(HandwheelJogParams(jog, step, speed, c.axis, c.preset));
        EXPECT_DOUBLE_EQ(step, c.step);
        EXPECT_DOUBLE_EQ(speed, c.speed);
    }
}

TEST_F(JogParamsTest, OtherPresetsAndAxesLeaveTheOutputsAlone)
{
    for (auto [axis, preset] : {std::pair{0, -1}, {0, 2}, {-1, 0}, {9, 1}}) {
        double step = 7, speed = 8;
        EXPECT_FALSE(HandwheelJogParams(jog, step, speed, axis, preset));
        EXPECT_EQ(step, 7);
        EXPECT_EQ(speed, 8);
    }
}

TEST_F(JogParamsTest, RapidCodesPastTheTablesAndDamagedValuesStaySafe)
{
    AxisParameters& p = GetAxisParameters();
    double step = 0, speed = 0;

    // The rapid entry is the axis's highest speed.
    p.WheelLinSpeed1 = {2, 0};
    ASSERT_TRUE(HandwheelJogParams(jog, step, speed, 0, 0));
    EXPECT_EQ(speed, 80);

    // Code 9 names no entry: the highest one, never memory behind the table.
    p.WheelLinSpeed1 = {9, 0};
    p.WheelLinStep1 = {9, 0};
    LogLines log;
    ASSERT_TRUE(HandwheelJogParams(jog, step, speed, 0, 0));
    EXPECT_DOUBLE_EQ(speed, 10);
    EXPECT_DOUBLE_EQ(step, 1);
    EXPECT_TRUE(log.Has("jog speed index 9 names no entry: the highest one is used"));

    // Damaged typed values: the highest speed and no step.
    p.WheelLinSpeed2 = {-1, std::numeric_limits<double>::quiet_NaN()};
    p.WheelLinStep2 = {-1, -2};
    ASSERT_TRUE(HandwheelJogParams(jog, step, speed, 0, 1));
    EXPECT_EQ(speed, 80);
    EXPECT_EQ(step, 0);

    // "WheelPitch4Steps" divides every step by four.
    p.WheelPitch4Steps = true;
    ASSERT_TRUE(HandwheelJogParams(jog, step, speed, 3, 0));
    EXPECT_DOUBLE_EQ(step, 0.25);
}

// ---- events ------------------------------------------------------------------------------

class FakeRemotePort : public RemoteControlPort {
public:
    FakeRemotePort(Journal& journal, int& actionState) : journal_(journal), actionState_(actionState) {}
    bool HandwheelMode(bool on) override
    {
        journal_.Add(std::string("handwheel mode") + OnOff(on));
        if (nested)
            std::exchange(nested, nullptr)();
        // As the window's: only a change answers true; a refused homing question leaves it off.
        if (on && actionState_ == kActionNone && homingAnswer) {
            actionState_ = kActionHandwheel;
            return true;
        }
        if (!on && actionState_ == kActionHandwheel) {
            actionState_ = kActionNone;
            return true;
        }
        return false;
    }
    bool IsHandwheelModeOn() override { return actionState_ == kActionHandwheel; }
    bool PresetJogParams(double& step, double& speed, int axis, int preset) override
    {
        journal_.Add("params " + std::to_string(axis) + " " + std::to_string(preset));
        if (preset != 0 && preset != 1)
            return false;
        step = 0.1 * (preset + 1);
        speed = 10.0 * (preset + 1);
        return true;
    }
    void SetJogSpeed(double speed) override { journal_.Add("jog speed " + std::to_string(speed)); }
    void SetJogStep(double step) override { journal_.Add("jog step " + std::to_string(step)); }
    void DispatchRemoteButton(int code, bool pressed) override
    {
        journal_.Add("button " + std::to_string(code) + OnOff(pressed));
    }
    void SetFeedOverride(double percent) override { journal_.Add("feed " + std::to_string(percent)); }
    void SetSpindleOverride(double percent) override { journal_.Add("spindle " + std::to_string(percent)); }

    bool homingAnswer = true;
    std::function<void()> nested; // runs inside the next HandwheelMode, as a nested event loop would

private:
    Journal& journal_;
    int& actionState_;
};

class RemoteEventsTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        // The fixture's map: X Y Z and W; axis 7 is not used.
        SetActiveBackEnd(&backEnd);
    }
    static RcEventData Event(int flags)
    {
        return {.id = RC_DATA_EVENT, .axis = 1, .presetIndex = 0, .flags = flags, .button = 107, .pressed = true,
                .feedOverride = 80, .spindleOverride = 120, .jogSpeed = 2.5, .jogStep = 0.05};
    }
    std::string Run(const RcEventData& event, USB_HandWheel* with)
    {
        journal.lines.clear();
        backEnd.SetRunState(backEnd.RunState() & ~kRunHandwheelJog);
        const std::size_t calls = backEnd.Calls().size();
        events.Handle(event, with);
        std::string text = journal.Text();
        const std::vector<std::string> after = backEnd.Calls();
        for (std::size_t i = calls; i < after.size(); ++i)
            text += "backend " + after[i] + "\n";
        return text;
    }

    FakeBackEnd backEnd;
    Journal journal;
    int actionState = kActionNone;
    FakeRemotePort port{journal, actionState};
    RemoteControlEvents events{port};
    FakeUsbDevice handwheel{journal, "wheel", true, 3};
    FakeUsbDevice remote{journal, "remote", true, 2};
};

TEST_F(RemoteEventsTest, EachFlagActsAndARunningProgramHoldsBackTheJogFlags)
{
    struct Case {
        int flags;
        const char* idle;
        const char* running;
    };
    const Case cases[] = {
        {kRcButton, "button 107 on\n", "button 107 on\n"},
        {kRcDerivedButton, "button 107 on\n", "button 107 on\n"},
        {kRcFeedOverride, "feed 80.000000\n", "feed 80.000000\n"},
        {kRcSpindleOverride, "spindle 120.000000\n", "spindle 120.000000\n"},
        {kRcJogSpeed, "jog speed 2.500000\n", ""},
        {kRcJogStep, "jog step 0.050000\n", ""},
        {kRcWheelDelta, "", ""},
        {kRcAxis,
         "handwheel mode on\nparams 1 0\nwheel shows 0.100000\n"
         "backend HandwheelJog 1 1 step=0.1 speed=10.0 mode=1\n",
         ""},
        // Axis, speed and feed in one event: the axis change first, the overrides last.
        {kRcAxis | kRcJogSpeed | kRcFeedOverride,
         "handwheel mode on\nparams 1 0\nwheel shows 0.100000\n"
         "jog speed 2.500000\nfeed 80.000000\nbackend HandwheelJog 1 1 step=0.1 speed=10.0 mode=1\n",
         "feed 80.000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        actionState = kActionNone;
        backEnd.SetRunState(0);
        EXPECT_EQ(Run(Event(c.flags), &handwheel), c.idle);
        actionState = kActionNone;
        backEnd.SetRunState(kRunExecuting);
        EXPECT_EQ(Run(Event(c.flags), &handwheel), c.running);
    }
}

TEST_F(RemoteEventsTest, AxisChangesSwitchTheWheelJog)
{
    struct Case {
        const char* what;
        int axis, preset, type;
        bool homingAnswer;
        int actionBefore;
        const char* expected;
    };
    const Case cases[] = {
        {"switch off", -1, 0, 3, true, kActionHandwheel,
         "handwheel mode off\nbackend HandwheelJog 0 0 step=0.0 speed=0.0 mode=1\n"},
        // Switching off is sent also when the mode was not on.
        {"switch off twice", -1, 0, 3, true, kActionNone,
         "handwheel mode off\nbackend HandwheelJog 0 0 step=0.0 speed=0.0 mode=1\n"},
        {"preset 1", 0, 1, 3, true, kActionNone,
         "handwheel mode on\nparams 0 1\nwheel shows 0.200000\nbackend HandwheelJog 1 0 step=0.2 speed=20.0 mode=1\n"},
        // The handwheel chose speed and step itself: the event's are kept.
        {"own values", 2, -1, 3, true, kActionNone,
         "handwheel mode on\nbackend HandwheelJog 1 2 step=0.05 speed=2.5 mode=1\n"},
        // A remote control's claim has no preset: the lookup refuses and the event's values jog.
        {"remote control", 2, -1, 2, true, kActionNone,
         "handwheel mode on\nparams 2 -1\nremote shows 0.050000\nbackend HandwheelJog 1 2 step=0.05 speed=2.5 mode=1\n"},
        // Axis 7 is not in the map: the mode is entered, the wheel stays off.
        {"unused axis", 7, 0, 3, true, kActionNone, "handwheel mode on\nparams 7 0\nwheel shows 0.100000\n"},
        // A cancelled homing question: no wheel jog.
        {"homing cancelled", 0, 0, 3, false, kActionNone, "handwheel mode on\nparams 0 0\nwheel shows 0.100000\n"},
        // The mode was on already (another axis): the new axis jogs.
        {"already on", 2, 0, 3, true, kActionHandwheel,
         "handwheel mode on\nparams 2 0\nwheel shows 0.100000\nbackend HandwheelJog 1 2 step=0.1 speed=10.0 mode=1\n"},
        // A direct move runs: the mode is refused and the wheel stays off.
        {"jog running", 0, 0, 3, true, kActionJog, "handwheel mode on\nparams 0 0\nwheel shows 0.100000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port.homingAnswer = c.homingAnswer;
        actionState = c.actionBefore;
        RcEventData event = Event(kRcAxis);
        event.axis = c.axis;
        event.presetIndex = c.preset;
        EXPECT_EQ(Run(event, c.type == 3 ? &handwheel : &remote), c.expected);
    }
}

TEST_F(RemoteEventsTest, AnAxisChangeArrivingInsideTheHomingQuestionIsDroppedWhole)
{
    RcEventData nested = Event(kRcAxis | kRcFeedOverride);
    nested.axis = 2;
    port.nested = [&] { events.Handle(nested, &handwheel); };
    EXPECT_EQ(Run(Event(kRcAxis), &handwheel),
              "handwheel mode on\nparams 1 0\nwheel shows 0.100000\n"
              "backend HandwheelJog 1 1 step=0.1 speed=10.0 mode=1\n");
    // Afterwards axis changes work again.
    actionState = kActionNone;
    EXPECT_EQ(Run(Event(kRcAxis | kRcFeedOverride), &handwheel),
              "handwheel mode on\nparams 1 0\nwheel shows 0.100000\nfeed 80.000000\n"
              "backend HandwheelJog 1 1 step=0.1 speed=10.0 mode=1\n");
}

TEST_F(RemoteEventsTest, ConnectionEventsAndDamagedEventsChangeNothing)
{
    const RcEventData status{.id = RC_STATUS_EVENT, .flags = 0xFF, .connected = false};
    EXPECT_EQ(Run(status, &handwheel), "");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RcEventData bad[6] = {Event(kRcAxis), Event(kRcAxis), Event(kRcFeedOverride | kRcButton),
                      Event(kRcSpindleOverride), Event(kRcJogSpeed), Event(kRcAxis)};
    bad[0].axis = 9;
    bad[1].axis = -2;
    bad[2].feedOverride = nan;
    bad[3].spindleOverride = inf;
    bad[4].jogSpeed = nan;
    bad[5].presetIndex = -1; // the event's own step would jog
    bad[5].jogStep = inf;
    for (const RcEventData& event : bad) {
        LogLines log;
        EXPECT_EQ(Run(event, &handwheel), "");
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                                [](const std::string& line) { return line.find("USB device event ignored") == 0; }),
                  1);
    }
    // A value the flags do not name is not looked at.
    RcEventData button = Event(kRcButton);
    button.feedOverride = nan;
    EXPECT_EQ(Run(button, &handwheel), "button 107 on\n");
}

} // namespace
} // namespace talvex::test
