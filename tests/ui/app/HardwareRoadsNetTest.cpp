// The main window's other roads to an emulated module over a real link: MDI lines, macros and
// user macros, direct moves, probing, the tool change, the overrides of a run, the torch height
// control of a plasma cutter and a handwheel module.
#include "HardwareRunFixture.h"

#include "input/HandWheel.h"
#include "input/Hotkeys.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/ports/DialogPorts.h"
#include "views/CoordDisplay.h"

#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <cmath>
#include <cstdlib>

namespace talvex::test {
namespace {

class HardwareRoadsNetTest : public HardwareRunNetTest {
protected:
    // Machine parameters added to those Start writes.
    void AddParameters(const std::string& lines)
    {
        const auto file = dir_.Config() / "ParameterTable.txt";
        dir_.Write("config/ParameterTable.txt", TempConfigDir::Read(file).value_or("") + lines);
    }
    void WriteMacro(const std::string& name, const std::string& text)
    {
        dir_.Write("config/macros/" + name, text);
    }
    int ActionState() { return frame_->MachineSide().state.ActionState; }
    // Pins of the safety door's and the alarm's inputs, and of the probe.
    static constexpr int kDoorPin = 12, kAlarmPin = 13;
    // The mapping Start writes gets the door on kDoorPin, alarm 1 on kAlarmPin and, with probe,
    // the tool length probe on pin 35.
    void MapDoorAndAlarm(bool probe)
    {
        mappingTable_ = MappingTable();
        const auto inputs = mappingTable_.find("NumInputs=2");
        ASSERT_NE(inputs, std::string::npos);
        mappingTable_.replace(inputs, 11, probe ? "NumInputs=5" : "NumInputs=4");
        mappingTable_ += "inSignal_02=58\r\ninPin_02=12\r\ninName_02=safety door open 1\r\ninSigType_02=1\r\n"
                         "inInvert_02=0\r\ninSignal_03=2\r\ninPin_03=13\r\ninName_03=alarm 1\r\n"
                         "inSigType_03=1\r\ninInvert_03=0\r\n";
        if (probe)
            mappingTable_ += "inSignal_04=4\r\ninPin_04=35\r\ninName_04=tool length probe\r\ninSigType_04=1\r\n"
                             "inInvert_04=0\r\n";
    }
    // The direct action has ended and the module stands with nothing left to do.
    bool RoadsSettle()
    {
        return PumpUntil([&] { return ActionState() == 0 && !Real().IsRunning() && module_->Gauge() == 0; });
    }
    double ModuleMm(int axis) { return module_->AxisCount(axis) / kCountsPerMm; }
    // The value the window's coordinate display shows for the axis.
    double ShownMm(int axis)
    {
        CoordDisplay* display = frame_->shownCoordDisplay;
        if (!display || !display->ValueField(axis))
            return std::nan("");
        return std::strtod(display->ValueField(axis)->GetValue().utf8_string().c_str(), nullptr);
    }
    // Once the display's refresh has caught up with the axis.
    bool Shows(int axis, double mm) { return std::abs(ShownMm(axis) - mm) < 0.001; }
    // The output as the module last switched it, in the stream (24, or the whole word in 9) or
    // at once (17).
    bool OutputOn(int bit)
    {
        bool on = false;
        for (const std::vector<std::uint8_t>& record : emulator_->Records()) {
            if (record.size() == 6 && record[0] == 24 && record[4] == bit)
                on = record[5] != 0;
            else if (record.size() == 6 && record[0] == 9)
                on = ((record[4] | record[5] << 8) >> bit & 1) != 0;
            else if (record.size() == 4 && record[0] == 17 && record[2] == bit)
                on = record[3] != 0;
        }
        return on;
    }
    bool JoggingEnabled() { return frame_->IsJoggingEnabled(); }
    std::string ToolShown()
    {
        for (const GUI_Handler::WidgetRecord& widget : frame_->guiHandler->Widgets())
            if (widget.key == GUI_Handler::KeyToolText && widget.window) {
                if (auto* field = dynamic_cast<wxTextCtrl*>(widget.window))
                    return field->GetValue().utf8_string();
                return widget.window->GetLabel().utf8_string();
            }
        return {};
    }
};

TEST_F(HardwareRoadsNetTest, MdiLinesQueueAndMacrosRunOnTheModule)
{
    // The start-up macro runs once the machine is ready.
    WriteMacro("Startup.txt", "%\n#O8=1\n");
    WriteMacro("User01.txt", "%\n(#LABEL go home)\nG0 X1 Y2\nM9\n");
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    EXPECT_TRUE(PumpUntil([&] { return OutputOn(kFloodBit); })) << "Startup.txt did not run\n"
                                                                    << Messages();
    ASSERT_TRUE(RoadsSettle());

    // Three lines in quick succession: the first starts, the others wait for it. The feed of
    // the first stays in force for the third, across the coolant macro between them.
    answerer_.Answer(wxID_NO); // "Homing recommended"
    ASSERT_TRUE(frame_->StartMacro("G1 X3 F600"));
    ASSERT_TRUE(frame_->StartMacro("M7"));
    ASSERT_TRUE(frame_->StartMacro("G1 Y3"));
    EXPECT_EQ(ActionState(), kActionMdi);
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_EQ(Messages().find("feed rate is zero"), std::string::npos) << Messages();
    EXPECT_NEAR(ModuleMm(0), 3, 0.001);
    EXPECT_NEAR(ModuleMm(1), 3, 0.001);
    EXPECT_NEAR(ModuleMm(2), 0, 0.001);
    EXPECT_TRUE(OutputOn(kMistBit));
    EXPECT_TRUE(ActiveState().TestModalBit(kModalCoolantMist));
    EXPECT_TRUE(frame_->MacroSide().actions.Queue().empty());
    EXPECT_TRUE(PumpUntil([&] { return Shows(0, 3) && Shows(1, 3); }));
    EXPECT_NEAR(ShownMm(0), 3, 0.001);
    EXPECT_NEAR(ShownMm(1), 3, 0.001);
    EXPECT_TRUE(JoggingEnabled());

    // A user macro: its moves and outputs, and the window free again after it.
    frame_->InvokeUserMacro(1);
    EXPECT_EQ(ActionState(), kActionMdi);
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_NEAR(ModuleMm(0), 1, 0.001);
    EXPECT_NEAR(ModuleMm(1), 2, 0.001);
    EXPECT_FALSE(OutputOn(kMistBit));
    EXPECT_TRUE(PumpUntil([&] { return Shows(0, 1) && Shows(1, 2); }));
    EXPECT_NEAR(ShownMm(0), 1, 0.001);
    EXPECT_NEAR(ShownMm(1), 2, 0.001);
    EXPECT_TRUE(JoggingEnabled());

    // A line that fails drops the lines waiting behind it.
    ASSERT_TRUE(frame_->StartMacro("G1 X700 F600"));
    ASSERT_TRUE(frame_->StartMacro("G1 Y5"));
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_EQ(Said("1 waiting MDI lines dropped"), 1) << Messages();
    EXPECT_NEAR(ModuleMm(0), 1, 0.001);
    EXPECT_NEAR(ModuleMm(1), 2, 0.001);
    EXPECT_TRUE(frame_->MacroSide().actions.Queue().empty());

    // The stop button ends a running macro where it is; the next line runs as usual.
    // Slow, so that a busy machine's window still finds it running: 25 s to the end.
    WriteMacro("User02.txt", "%\nG1 X50 F120\n");
    frame_->InvokeUserMacro(2);
    ASSERT_TRUE(PumpUntil([&] { return ModuleMm(0) > 3; })) << Messages();
    wxCommandEvent stop(wxEVT_BUTTON);
    frame_->OnStopMacro(stop);
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_LT(ModuleMm(0), 49);
    const std::size_t positions = PositionsIn(Stream());
    PumpEvents(300);
    EXPECT_EQ(PositionsIn(Stream()), positions);
    ASSERT_TRUE(frame_->StartMacro("G1 X3 Y3 F600"));
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_NEAR(ModuleMm(0), 3, 0.001);
    EXPECT_NEAR(ModuleMm(1), 3, 0.001);
    EXPECT_TRUE(JoggingEnabled());
    EXPECT_EQ(answerer_.Pending(), 0u);
}

// The safety door opened (it stops motion) or an alarm input during an MDI line: the line stops,
// and the message list says why with the cause's own text, not as the operator's break.
TEST_F(HardwareRoadsNetTest, AnMdiLineStoppedByTheDoorOrAnAlarmSaysWhy)
{
    MapDoorAndAlarm(false);
    AddParameters("SafetyDoorMode=2\r\n");
    // A twentieth of the speed: the line still runs when the case opens the door.
    emulator_->SetTimeScale(0.05);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    answerer_.Answer(wxID_NO); // "Homing recommended", asked once
    struct Case {
        const char* line;
        int pin;
        int cause;
    };
    // The homing searches X towards its minimum, for a switch that never comes.
    for (const Case& c : {Case{"G21 G91 G1 X12 F300", kDoorPin, kErrSafetyDoorOpen},
                          Case{"G21 G91 G1 X12 F300", kAlarmPin, kErrAlarmInput1},
                          Case{"G74 X0", kDoorPin, kErrSafetyDoorOpen}}) {
        SCOPED_TRACE(std::string(c.line) + (c.pin == kDoorPin ? ", door" : ", alarm"));
        const int pin = c.pin;
        const std::string text = ErrorText(Error_t(c.cause));
        const std::size_t told = Told(text);
        const std::int32_t from = module_->AxisCount(0);
        ASSERT_TRUE(frame_->StartMacro(c.line));
        ASSERT_TRUE(PumpUntil([&] { return std::abs(module_->AxisCount(0) - from) > 400; })) << Messages();
        module_->SetInputPin(pin, true);
        ASSERT_TRUE(RoadsSettle()) << Messages();
        EXPECT_LT(std::abs(module_->AxisCount(0) - from), 12 * kCountsPerMm) << "the line ran to its end";
        EXPECT_EQ(Told(text), told + 1) << Messages();
        EXPECT_EQ(Told(ErrorText(Error_t(kErrUserBreak))), 0u) << Messages();
        module_->SetInputPin(pin, false);
        ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
        ASSERT_TRUE(RoadsSettle());
    }
    EXPECT_EQ(answerer_.Pending(), 0u);
}

// A stop that switched the outputs off leaves the spindle and the flood off under a program that
// holds them on. The next Start resumes at the stopped line: the module switches both on again
// before it gets the first position of the resumed run, and the lamps show what the module has.
TEST_F(HardwareRoadsNetTest, AResumeAfterAStopThatSwitchedTheOutputsOffSwitchesThemOnBeforeTheToolMoves)
{
    MapDoorAndAlarm(false);
    AddParameters("SafetyDoorMode=2\r\n");
    emulator_->SetTimeScale(0.05);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    answerer_.AnswerWhenever("No homing procedure has been performed yet", wxID_NO);
    enum class Road { kDoor, kAlarm, kStopThenDoor, kStopThenAlarm };
    for (Road road : {Road::kDoor, Road::kAlarm, Road::kStopThenDoor, Road::kStopThenAlarm}) {
        const int pin = road == Road::kDoor || road == Road::kStopThenDoor ? kDoorPin : kAlarmPin;
        SCOPED_TRACE(std::string(road == Road::kStopThenDoor || road == Road::kStopThenAlarm ? "Stop, then " : "") +
                     (pin == kDoorPin ? "the door" : "an alarm"));
        // 4 and 5 switch spindle and flood on, 6 is the feed move the stop breaks off.
        ASSERT_TRUE(RoadsSettle());
        ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning(); })) << Messages();
        Open("cut.nc", "%\nG21 G90\nG0 X0\nS8000 M3\nM8\nG1 X100 F300\nG1 X101\nM5\nM9\nM30\n");
        const std::int32_t from = module_->AxisCount(0);
        Press(frame_->bitmapButton4);
        ASSERT_TRUE(Exec().IsRunning()) << Messages();
        ASSERT_TRUE(PumpUntil([&] { return module_->AxisCount(0) - from > 400; })) << Messages();
        ASSERT_TRUE(OutputOn(kSpindleBit) && OutputOn(kFloodBit));
        if (road == Road::kStopThenDoor || road == Road::kStopThenAlarm) {
            Press(frame_->bitmapButton7);
            ASSERT_TRUE(RoadsSettle()) << Messages();
            ASSERT_TRUE(OutputOn(kSpindleBit)) << "a plain Stop leaves the spindle on";
        }
        module_->SetInputPin(pin, true);
        ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning() && !Real().IsRunning() && !OutputOn(kSpindleBit); }))
            << Messages();
        ASSERT_TRUE(RoadsSettle()) << Messages();
        EXPECT_FALSE(OutputOn(kFloodBit));
        module_->SetInputPin(pin, false);
        ASSERT_TRUE(PumpUntil([&] { return Status() == 0 && StartEnabled(); })) << Status() << Messages();
        const MachineState& view = RealState();
        EXPECT_FALSE(view.TestModalBit(kModalSpindleCw) || view.TestModalBit(kModalCoolantFlood))
            << "a lamp shows an output the module has off";

        const std::size_t records = emulator_->Records().size();
        const std::int32_t stopped = module_->AxisCount(0);
        Press(frame_->bitmapButton4);
        ASSERT_TRUE(Exec().IsRunning()) << Messages();
        ASSERT_TRUE(PumpUntil([&] { return module_->AxisCount(0) - stopped > 400; })) << Messages();
        // Both went on before the first position of the resumed run reached the module.
        bool spindle = false, flood = false, moved = false;
        for (const StreamEvent& e : Stream(records)) {
            if (e.position) {
                moved = true;
                break;
            }
            spindle = spindle || (e.outputBit == kSpindleBit && e.on);
            flood = flood || (e.outputBit == kFloodBit && e.on);
        }
        EXPECT_TRUE(moved);
        EXPECT_TRUE(spindle) << "the resumed run cut with the spindle off";
        EXPECT_TRUE(flood) << "the resumed run cut with the flood off";
        EXPECT_TRUE(PumpUntil([&] { return view.TestModalBit(kModalSpindleCw) && view.TestModalBit(kModalCoolantFlood); }))
            << "the lamps stay dark";
        EXPECT_GE(Told("switched on again"), 2u) << Messages();
        // The rest of the program is not the case's: it ends here.
        Press(frame_->bitmapButton7);
        ASSERT_TRUE(RoadsSettle()) << Messages();
    }
}

TEST_F(HardwareRoadsNetTest, ParkAndZeroMovesGoOverTheSafeHeightAndStopOnASecondPress)
{
    AddParameters("ParkPos_00=6\r\nParkPos_01=4\r\nParkPos_02=-2\r\n");
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();

    // A second press stops the move where it is.
    answerer_.Answer(wxID_NO); // "Homing recommended"
    frame_->OnParkPos();
    EXPECT_EQ(ActionState(), kActionJog);
    ASSERT_TRUE(PumpUntil([&] { return ModuleMm(0) > 1; })) << Messages();
    frame_->OnParkPos();
    EXPECT_EQ(ActionState(), 0);
    ASSERT_TRUE(RoadsSettle());
    const double stoppedAt = ModuleMm(0);
    EXPECT_LT(stoppedAt, 6 - 0.01);
    const std::size_t positions = PositionsIn(Stream());
    PumpEvents(300);
    EXPECT_EQ(PositionsIn(Stream()), positions);

    // Down to the park position below: over at the height it stands, then down.
    frame_->OnParkPos();
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_NEAR(ModuleMm(0), 6, 0.001);
    EXPECT_NEAR(ModuleMm(1), 4, 0.001);
    EXPECT_NEAR(ModuleMm(2), -2, 0.001);
    EXPECT_FALSE(frame_->toggleButton4->GetValue());
    std::size_t seen = 0;
    for (const StreamEvent& e : Stream()) {
        if (!e.position || seen++ < positions)
            continue;
        if (e.counts[2] < -1) {
            EXPECT_EQ(e.counts[0], 6 * kCountsPerMm) << "X moves below the start height";
        }
    }
    EXPECT_TRUE(PumpUntil([&] { return Shows(0, 6) && Shows(2, -2); }));
    EXPECT_NEAR(ShownMm(0), 6, 0.001);
    EXPECT_NEAR(ShownMm(2), -2, 0.001);

    // To the zero of G55 above: up first, then over.
    ASSERT_TRUE(frame_->StartMacro("G10 L2 P2 X1 Y2 Z0"));
    ASSERT_TRUE(frame_->StartMacro("G55"));
    ASSERT_TRUE(RoadsSettle()) << Messages();
    const std::size_t parked = PositionsIn(Stream());
    frame_->OnZeroPos();
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_NEAR(ModuleMm(0), 1, 0.001);
    EXPECT_NEAR(ModuleMm(1), 2, 0.001);
    EXPECT_NEAR(ModuleMm(2), 0, 0.001);
    EXPECT_TRUE(PumpUntil([&] { return Shows(0, 0) && Shows(1, 0) && Shows(2, 0); }));
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(ShownMm(a), 0, 0.001) << "axis " << a;
    EXPECT_FALSE(frame_->toggleButton5->GetValue());
    seen = 0;
    for (const StreamEvent& e : Stream()) {
        if (!e.position || seen++ < parked)
            continue;
        if (e.counts[0] != 6 * kCountsPerMm) {
            EXPECT_EQ(e.counts[2], 0) << "X moves below the park height";
        }
    }
    EXPECT_TRUE(JoggingEnabled());
    EXPECT_EQ(answerer_.Pending(), 0u);
}

TEST_F(HardwareRoadsNetTest, AProbeMoveStopsOnTheProbeAndTheMachineMovesOn)
{
    // The tool length probe on the module's probe pin.
    mappingTable_ = MappingTable();
    const auto inputs = mappingTable_.find("NumInputs=2");
    ASSERT_NE(inputs, std::string::npos);
    mappingTable_.replace(inputs, 11, "NumInputs=3");
    mappingTable_ += "inSignal_02=4\r\ninPin_02=35\r\ninName_02=tool length probe\r\ninSigType_02=1\r\n"
                     "inInvert_02=0\r\n";
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    // It touches 1.5 mm below where Z stands.
    module_->SetSwitch(2, emu::SwitchRole::kProbe, {35, -6000, -1, false});

    answerer_.Answer(wxID_NO); // "Homing recommended"
    ASSERT_TRUE(frame_->StartMacro("G1 Z-5 F120 UNTIL #I4=1"));
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_TRUE(frame_->parser.IsOk()) << Messages();
    EXPECT_LE(ModuleMm(2), -1.5);
    EXPECT_GT(ModuleMm(2), -1.6) << "the move went on past the probe";
    EXPECT_TRUE(Real().GetInput(4));
    AxisVector position;
    Real().GetActPos(position);
    EXPECT_NEAR(position[2], ModuleMm(2), 0.001);
    EXPECT_TRUE(PumpUntil([&] { return Shows(2, ModuleMm(2)); }));
    EXPECT_NEAR(ShownMm(2), ModuleMm(2), 0.001);

    // The probe's stop is over: the next lines move off it and on.
    ASSERT_TRUE(frame_->StartMacro("G0 Z0"));
    ASSERT_TRUE(frame_->StartMacro("G1 X2 F600"));
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_NEAR(ModuleMm(2), 0, 0.001);
    EXPECT_NEAR(ModuleMm(0), 2, 0.001);
    EXPECT_FALSE(Real().GetInput(4));
    EXPECT_TRUE(JoggingEnabled());

    // In a program the lines after the probe go on from where it touched.
    Open("probe.nc", "%\nG1 Z-5 F120 UNTIL #I4=1\nG1 X4 F600\nG0 Z0\nM30\n");
    const std::size_t before = PositionsIn(Stream());
    const int completed = Said("Completed at: "); // the MDI lines say it too
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(PumpUntil([&] { return Said("Completed at: ") == completed + 1; })) << Messages();
    ASSERT_TRUE(RoadsSettle());
    // What was sent: the probe move whole (the module stopped on the way), then X at one height.
    std::size_t seen = 0;
    std::vector<std::int32_t> heights;
    for (const StreamEvent& e : Stream())
        if (e.position && seen++ >= before && e.counts[0] > 2 * kCountsPerMm &&
            e.counts[0] < 4 * kCountsPerMm)
            heights.push_back(e.counts[2]);
    ASSERT_FALSE(heights.empty());
    EXPECT_NEAR(heights.front() / kCountsPerMm, -1.5, 0.05);
    EXPECT_EQ(std::count(heights.begin(), heights.end(), heights.front()), std::ssize(heights))
        << "Z moves with X";
    EXPECT_NEAR(ModuleMm(0), 4, 0.001);
    EXPECT_NEAR(ModuleMm(2), 0, 0.001);
    EXPECT_EQ(answerer_.Pending(), 0u);
}

// The tool change dialog as the operator fills it in.
class RoadsToolChangeDialog final : public ToolChangeDialogPort {
public:
    RoadsToolChangeDialog(int tool, int kind) : tool_(tool), kind_(kind) {}
    void SetMeasureLength(bool) override {}
    int ShowModal() override { return kDialogOk; }
    void GetSelection(int& tool, int& place) override
    {
        tool = tool_;
        place = tool_;
    }
    int GetChangeKind() override { return kind_; }
    bool GetMeasureLength() override { return false; }

private:
    int tool_, kind_;
};

class RoadsDialogs final : public DialogFactory {
public:
    int tool = 2, kind = ToolChangeDialogPort::kManual;
    std::unique_ptr<ToolChangeDialogPort> MakeToolChangeDialog() override
    {
        return std::make_unique<RoadsToolChangeDialog>(tool, kind);
    }
    std::unique_ptr<ToolListDialogPort> MakeToolListDialog() override { return nullptr; }
    std::unique_ptr<TrajectoryDialogPort> MakeTrajectoryDialog() override { return nullptr; }
    std::unique_ptr<MacroDialogPort> MakeMacroDialog() override { return nullptr; }
    std::unique_ptr<HotkeyDialogPort> MakeHotkeyDialog() override { return nullptr; }
    std::unique_ptr<PwmTestDialogPort> MakePwmTestDialog() override { return nullptr; }
    std::unique_ptr<MdiDialogPort> MakeMdiDialog(MdiDialogPort::Execute, MdiDialogPort::Stop) override
    {
        return nullptr;
    }
};

TEST_F(HardwareRoadsNetTest, AManualToolChangeRunsItsMacroWithTheOperatorsConfirmation)
{
    // The change position, the operator's OK, and back.
    WriteMacro("M66.txt", "%\nG0 Z0\nG0 X20 Y10\nM0\nG0 X4\n");
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    RoadsDialogs dialogs;
    frame_->MacroSide().SetDialogFactory(&dialogs);

    answerer_.Answer(wxID_NO); // "Homing recommended"
    answerer_.Answer(wxID_OK); // "M0/M1 Breakpoint"
    wxCommandEvent change(wxEVT_BUTTON);
    frame_->OnToolChange(change);
    EXPECT_EQ(ActionState(), kActionMdi);
    ASSERT_TRUE(RoadsSettle()) << Messages();
    frame_->MacroSide().SetDialogFactory(nullptr);
    ASSERT_EQ(answerer_.Seen().size(), 2u);
    EXPECT_EQ(answerer_.Seen().back().title, "M0/M1 Breakpoint");
    // At the change position first, then on after the operator's OK.
    bool changePosition = false;
    for (const StreamEvent& e : Stream())
        if (e.position && e.counts[0] == 20 * kCountsPerMm && e.counts[1] == 10 * kCountsPerMm)
            changePosition = true;
        else if (e.position && e.counts[0] < 20 * kCountsPerMm && e.counts[1] == 10 * kCountsPerMm) {
            EXPECT_TRUE(changePosition) << "on before the change position";
        }
    EXPECT_TRUE(changePosition);
    EXPECT_NEAR(ModuleMm(0), 4, 0.001);
    EXPECT_NEAR(ModuleMm(1), 10, 0.001);
    EXPECT_EQ(ActiveState().GetCurrToolNumber(), 2);
    EXPECT_TRUE(PumpUntil([&] { return ToolShown().find('2') != std::string::npos; })) << ToolShown();
    EXPECT_TRUE(JoggingEnabled());
    EXPECT_EQ(answerer_.Pending(), 0u);

    // M6 on the MDI line takes the same macro.
    WriteMacro("M66.txt", "%\nG0 X8 Y1\n");
    ASSERT_TRUE(frame_->StartMacro("T2 M6"));
    ASSERT_TRUE(RoadsSettle()) << Messages();
    EXPECT_NEAR(ModuleMm(0), 8, 0.001);
    EXPECT_NEAR(ModuleMm(1), 1, 0.001);
    EXPECT_EQ(ActiveState().GetCurrToolNumber(), 2);
}

TEST_F(HardwareRoadsNetTest, OverridesDuringARunReachTheModuleAndTheRunEndsWhereItShould)
{
    ASSERT_NO_FATAL_FAILURE(StartProgramTo(8));

    frame_->slider2->SetValue(50);
    wxCommandEvent feed(wxEVT_SLIDER, frame_->slider2->GetId());
    feed.SetEventObject(frame_->slider2);
    frame_->OnFeedSlider(feed);
    frame_->slider1->SetValue(80);
    wxCommandEvent spindle(wxEVT_SLIDER, frame_->slider1->GetId());
    spindle.SetEventObject(frame_->slider1);
    frame_->OnSpindleSlider(spindle);
    // Feed moves run at 1.5 times their feed under two thirds of the override, rapids at the
    // override itself: the module gets the one of the move the worker plans.
    const auto overrideIs = [](int word, double percent) {
        return word == std::lround(1024 * percent / 100) || word == std::lround(1024 * percent / 150);
    };
    EXPECT_TRUE(PumpUntil(
        [&] { return overrideIs(module_->FeedOverride(), 50) && module_->SpindleOverride() == 819; }))
        << module_->FeedOverride() << " " << module_->SpindleOverride();
    EXPECT_DOUBLE_EQ(frame_->GetFeedOverride(), 50);
    EXPECT_DOUBLE_EQ(Real().GetFeedOverride(), 50);
    EXPECT_DOUBLE_EQ(Real().GetSpindleOverride(), 80);
    EXPECT_TRUE(Exec().IsRunning());

    // A feed hold stops the module where it is with the run going on; the resume brings the
    // override back.
    frame_->OnAbortOrFeedHold();
    EXPECT_TRUE(PumpUntil([&] { return module_->FeedOverride() == 0; }));
    PumpEvents(200);
    const std::uint64_t held = module_->Motion().positionsExecuted;
    PumpEvents(500);
    EXPECT_EQ(module_->Motion().positionsExecuted, held) << "the module moves on in the hold";
    EXPECT_TRUE(Exec().IsRunning());
    EXPECT_EQ(frame_->slider2->GetValue(), 0);
    frame_->OnFeedResume();
    EXPECT_TRUE(PumpUntil([&] { return overrideIs(module_->FeedOverride(), 50); }))
        << module_->FeedOverride();

    // Back to full speed for the rest of the run.
    emulator_->SetTimeScale(1.0);
    frame_->SetFeedOverride(100);
    EXPECT_TRUE(PumpUntil([&] { return overrideIs(module_->FeedOverride(), 100); }))
        << module_->FeedOverride();
    ASSERT_TRUE(PumpUntil([&] { return Said("Completed at: ") == 1; })) << Messages();
    EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }));
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(module_->AxisCount(a), kEnd[a] * kCountsPerMm, 1) << "axis " << a;
    EXPECT_EQ(frame_->slider2->GetValue(), 100);
    EXPECT_EQ(frame_->slider1->GetValue(), 80);
    std::vector<int> feeds;
    for (const std::vector<std::uint8_t>& record : emulator_->Records())
        if (record.size() == 4 && record[0] == 6)
            feeds.push_back(record[2] | record[3] << 8);
    EXPECT_TRUE(std::any_of(feeds.begin(), feeds.end(), [&](int word) { return overrideIs(word, 50); }));
    ASSERT_FALSE(feeds.empty());
    EXPECT_TRUE(overrideIs(feeds.back(), 100)) << feeds.back();
}

// A plasma cutter on a module with torch height control; the arc-OK input on pin 12 (bit 2).
class HardwareThcNetTest : public HardwareRoadsNetTest {
protected:
    static constexpr int kArcOkPin = 12;
    HardwareThcNetTest() { identity_.name = "CncBrik+THC Fennick-Electronics"; }
    void StartPlasma()
    {
        const auto file = dir_.Config() / "ParameterTable.txt";
        std::string parameters = TempConfigDir::Read(file).value_or("");
        const auto at = parameters.find("MachineType=0");
        ASSERT_NE(at, std::string::npos);
        parameters.replace(at, 13, "MachineType=5");
        dir_.Write("config/ParameterTable.txt", parameters + "ThcDivider=50\r\nThcGain=2\r\n");
        const auto inputs = mappingTable_.find("NumInputs=2");
        ASSERT_NE(inputs, std::string::npos);
        mappingTable_.replace(inputs, 11, "NumInputs=3");
        mappingTable_ += "inSignal_02=57\r\ninPin_02=12\r\ninName_02=plasma arc OK\r\ninSigType_02=1\r\n"
                         "inInvert_02=0\r\n";
        Start();
        ASSERT_TRUE(frame_->isPlasmaMachine);
        ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    }
    // The torch height control records (20) the module got: on (3) or off (0), and the voltage word.
    std::vector<std::pair<int, int>> ThcRecords()
    {
        std::vector<std::pair<int, int>> seen;
        for (const std::vector<std::uint8_t>& record : emulator_->Records())
            if (record.size() == 28 && record[0] == 20)
                seen.emplace_back(record[5], static_cast<std::int16_t>(record[8] | record[9] << 8));
        return seen;
    }
};

TEST_F(HardwareThcNetTest, TheTorchHeightControlFollowsM46AndM47AndALostArcEndsTheCut)
{
    ASSERT_NO_FATAL_FAILURE(StartPlasma());
    // "THC (automatic) on": the window shows it.
    frame_->SetThcEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return frame_->MachineSide().estop.ThcShown(); }));

    module_->SetInputPin(kArcOkPin, true);
    Open("cut.nc", "%\nG0 X2 Y2\nM3\nM46 V120\nG1 X10 F600\nM47\nM5\nM30\n");
    answerer_.Answer(wxID_NO); // "Homing recommended"
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(PumpUntil([&] { return Said("Completed at: ") == 1; })) << Messages();
    ASSERT_TRUE(RoadsSettle());
    EXPECT_NEAR(ModuleMm(0), 10, 0.001);
    // On at 120 V behind the 1:50 divider, then off.
    const int volts = static_cast<int>(120.0 / 50 * 409.5);
    const std::vector<std::pair<int, int>> cut = ThcRecords();
    ASSERT_EQ(cut.size(), 2u) << Messages();
    EXPECT_EQ(cut[0], std::make_pair(3, volts));
    EXPECT_EQ(cut[1].first, 0);
    EXPECT_TRUE(frame_->MachineSide().estop.ThcShown());

    // The arc goes out half way through a cut the module holds whole: the run ends with the
    // error, where the module stopped.
    // At a tenth of the speed the cut outlasts the window's reaction however busy the machine is.
    emulator_->SetTimeScale(0.1);
    Open("long.nc", "%\nG0 X10 Y2\nM3\nM46 V120\nG1 X40 F600\nM47\nM5\nM30\n");
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(PumpUntil([&] { return ModuleMm(0) > 15; })) << Messages();
    module_->SetInputPin(kArcOkPin, false);
    ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning() && !Real().IsRunning(); })) << Messages();
    EXPECT_EQ(Said("arc-good signal lost during cut"), 1) << Messages();
    EXPECT_FALSE(frame_->parser.IsOk());
    ASSERT_TRUE(RoadsSettle());
    EXPECT_LT(ModuleMm(0), 39);
    AxisVector position;
    Real().GetActPos(position);
    EXPECT_NEAR(position[0], ModuleMm(0), 0.001);
    const std::vector<std::pair<int, int>> lost = ThcRecords();
    ASSERT_EQ(lost.size(), 3u) << Messages();
    EXPECT_EQ(lost[2], std::make_pair(3, volts));
    EXPECT_EQ(answerer_.Pending(), 0u);
}

// A handwheel module beside the CncBrik: its wheel steers the CncBrik's own handwheel jog.
class HardwareWheelNetTest : public HardwareRoadsNetTest {
protected:
    void StartWithWheel()
    {
        emu::ModuleIdentity wheel;
        wheel.name = "NetRask3 Fennick-Electronics";
        wheel.mac = emu::EmulatorMac(0x3030);
        wheel.handwheel = true;
        wheel_ = &emulator_->AddModule(wheel);
        const auto count = mappingTable_.find("moduleNum=1");
        ASSERT_NE(count, std::string::npos);
        mappingTable_.replace(count, 11, "moduleNum=2");
        const auto inputs = mappingTable_.find("NumInputs=");
        ASSERT_NE(inputs, std::string::npos);
        mappingTable_.insert(inputs, "moduleAdr_01=02:00:30:30:00:00\r\n");
        // Both presets: 0.01 mm a count at up to 10 mm/s.
        std::string wheelSettings = "HandwheelAxis_00=1\r\n";
        for (const char* preset : {"1", "2"})
            wheelSettings += std::string("WheelLinStep") + preset + "=-1\r\nWheelLinStep" + preset +
                             "v=0.01\r\n" + "WheelLinSpeed" + preset + "=-1\r\nWheelLinSpeed" + preset +
                             "v=600\r\n";
        AddParameters(wheelSettings);
        Start();
        ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
        ASSERT_TRUE(wheel_->LinkOpen()) << Messages();
        // The panel as a hotkey assignment of its axis key makes it.
        frame_->hotkeys->AddHandWheelFor(61);
        ASSERT_NE(frame_->hotkeys->GetHandWheel(), nullptr);
    }
    emu::EmulatedModule* wheel_ = nullptr;
};

TEST_F(HardwareWheelNetTest, TheWheelJogsTheAxisThePanelSelected)
{
    ASSERT_NO_FATAL_FAILURE(StartWithWheel());
    HandWheel& panel = *frame_->hotkeys->GetHandWheel();
    answerer_.Answer(wxID_NO); // "Homing recommended"
    panel.AxisButton();
    panel.EnableButton(true);
    EXPECT_EQ(ActionState(), kActionHandwheel);
    ASSERT_TRUE(PumpUntil([&] { return module_->HandwheelJogOn(); })) << Messages();

    // Forty counts forward, then twenty back: the axis follows to where the wheel stands.
    wheel_->SetHandwheelCounter(40, 1000);
    EXPECT_TRUE(PumpUntil(
        [&] { return std::abs(ModuleMm(0) - 0.4) < 0.001 && module_->HandwheelJogRatio() == 0; }))
        << ModuleMm(0);
    wheel_->SetHandwheelCounter(20, 2000);
    EXPECT_TRUE(PumpUntil(
        [&] { return std::abs(ModuleMm(0) - 0.2) < 0.001 && module_->HandwheelJogRatio() == 0; }))
        << ModuleMm(0);
    EXPECT_EQ(module_->AxisCount(1), 0);
    EXPECT_EQ(module_->AxisCount(2), 0);
    // The panel's display names the axis.
    EXPECT_TRUE(PumpUntil([&] { return wheel_->DisplayText().find('X') != std::string::npos; }))
        << wheel_->DisplayText();

    panel.EnableButton(false);
    ASSERT_TRUE(PumpUntil([&] { return !module_->HandwheelJogOn() && !Real().IsRunning(); }));
    EXPECT_EQ(ActionState(), 0);
    AxisVector position;
    Real().GetActPos(position);
    EXPECT_NEAR(position[0], ModuleMm(0), 0.001);
    EXPECT_TRUE(PumpUntil([&] { return Shows(0, ModuleMm(0)); }));
    EXPECT_NEAR(ShownMm(0), ModuleMm(0), 0.001);
    EXPECT_EQ(answerer_.Pending(), 0u);
}

// The safety door in each of its modes (a stored mode 1, which the configuration no longer
// offers, stops as mode 2) and an alarm input (a drive fault) against each action the operator
// can start: the motion stops, the spindle and the coolant go off at once and stay off after the
// close, and the action's end names the cause once.
struct SafetyFault {
    const char* name;
    int doorMode;
    bool alarm;
};

void PrintTo(const SafetyFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class HardwareSafetyFaultNetTest : public HardwareRoadsNetTest, public ::testing::WithParamInterface<SafetyFault> {
protected:
    void Fault(bool on) { module_->SetInputPin(GetParam().alarm ? kAlarmPin : kDoorPin, on); }
    bool OutputsOn() { return OutputOn(kSpindleBit) || OutputOn(kFloodBit); }
};

TEST_P(HardwareSafetyFaultNetTest, StopsEveryActionAndSwitchesTheOutputsOff)
{
    const SafetyFault& fault = GetParam();
    MapDoorAndAlarm(true);
    AddParameters("SafetyDoorMode=" + std::to_string(fault.doorMode) + "\r\n");
    // A twentieth of the speed: every action still runs when the case opens the door.
    emulator_->SetTimeScale(0.05);
    answerer_.AnswerWhenever("No homing procedure has been performed yet", wxID_NO);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    const std::string cause = ErrorText(Error_t(fault.alarm ? kErrAlarmInput1 : kErrSafetyDoorOpen));
    const std::string userBreak = ErrorText(Error_t(kErrUserBreak));

    enum class Action { kIdle, kProgram, kMdiLine, kMdiProbe, kStepJog, kHeldJog, kHoming };
    const std::pair<Action, const char*> actions[] = {
        {Action::kIdle, "idle"},          {Action::kProgram, "program"},    {Action::kMdiLine, "MDI line"},
        {Action::kMdiProbe, "MDI probe"}, {Action::kStepJog, "step jog"},   {Action::kHeldJog, "held jog"},
        {Action::kHoming, "Home button"},
    };
    for (const auto& [action, name] : actions) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(frame_->StartMacro("M3"));
        ASSERT_TRUE(frame_->StartMacro("M8"));
        ASSERT_TRUE(PumpUntil([&] { return OutputOn(kSpindleBit) && OutputOn(kFloodBit); })) << Messages();
        ASSERT_TRUE(RoadsSettle()) << Messages();
        const std::size_t told = Told(cause);
        const std::int32_t from = module_->AxisCount(0);
        switch (action) {
        case Action::kIdle:
            break;
        case Action::kProgram:
            Open("program.nc", "%\nG21 G91\nG1 X12 F300\nM30\n");
            Press(frame_->bitmapButton4);
            break;
        case Action::kMdiLine:
            ASSERT_TRUE(frame_->StartMacro("G21 G91 G1 X12 F300"));
            break;
        case Action::kMdiProbe:
            ASSERT_TRUE(frame_->StartMacro("G21 G91 G1 X12 F300 UNTIL #I4=1"));
            break;
        case Action::kStepJog:
            frame_->JogSide().jog.SetJogStep(8);
            frame_->JogSide().jog.ButtonPressed(JogButton::XUp);
            break;
        case Action::kHeldJog:
            frame_->JogSide().jog.SetJogStep(0);
            frame_->JogSide().jog.ButtonPressed(JogButton::XUp);
            break;
        case Action::kHoming:
            answerer_.Answer(wxID_OK); // "Homing axis X": no switch closes, the search goes on
            ASSERT_TRUE(frame_->StartHoming(0));
            break;
        }
        if (action != Action::kIdle) {
            ASSERT_TRUE(PumpUntil([&] { return std::abs(module_->AxisCount(0) - from) > 400; })) << Messages();
        }
        Fault(true);
        // Off while the action ends, and with a held jog while its button is still held.
        EXPECT_TRUE(PumpUntil([&] { return !OutputsOn(); })) << "the outputs stayed on\n" << Messages();
        EXPECT_TRUE(PumpUntil([&] { return !Real().IsRunning() && module_->Gauge() == 0; })) << "still moving";
        const std::int32_t stoppedAt = module_->AxisCount(0);
        if (action == Action::kHeldJog) {
            // Closed before the release: the outputs stay off all the same.
            Fault(false);
            ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
        }
        frame_->JogSide().jog.ButtonReleased();
        ASSERT_TRUE(RoadsSettle()) << Messages();
        ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning(); }));
        EXPECT_LT(std::abs(stoppedAt - from), 8 * kCountsPerMm) << "ran to its end";
        EXPECT_EQ(Told(cause), told + (action == Action::kIdle ? 0 : 1)) << Messages();
        EXPECT_EQ(Told(userBreak), 0u) << Messages();
        Fault(false);
        ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
        ASSERT_TRUE(RoadsSettle()) << Messages();
        EXPECT_FALSE(OutputsOn()) << "switched on again after the close";
        EXPECT_EQ(module_->AxisCount(0), stoppedAt) << "moved after the close";
        if (action == Action::kProgram) {
            ASSERT_TRUE(frame_->StartMacro("G90"));
            ASSERT_TRUE(RoadsSettle());
        }
    }
    EXPECT_EQ(answerer_.Pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, HardwareSafetyFaultNetTest,
                         ::testing::Values(SafetyFault{"DoorMode1", 1, false}, SafetyFault{"DoorMode2", 2, false},
                                           SafetyFault{"DoorMode3", 3, false}, SafetyFault{"Alarm", 2, true}),
                         [](const ::testing::TestParamInfo<SafetyFault>& info) { return std::string(info.param.name); });

} // namespace
} // namespace talvex::test
