// The application drives an emulated module over a real link: start-up, a program to its end,
// stop, e-stop, jog and homing, a lost link and modules that cannot be used.
#include "HardwareRunFixture.h"

#include "ui/dialogs/hardware/EstopTestDialog.h"
#include "ui/dialogs/hardware/HardwareDialog.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/frame/FrameMachineSide.h"

#include <wx/listbox.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace talvex::test {
namespace {

TEST_F(HardwareRunNetTest, StartsOnTheModuleAndRunsAProgramToItsEnd)
{
    Start();
    EXPECT_EQ(Said("Hardware connected: "), 1) << Messages();
    EXPECT_EQ(Said("Program runs in DEMO MODE"), 0) << Messages();
    ASSERT_EQ(ActiveBackEnd(), static_cast<BackEnd*>(frame_->realMachine.get()));
    EXPECT_TRUE(module_->LinkOpen());
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();

    Open("program.nc", kProgram);
    ASSERT_TRUE(StartEnabled());
    answerer_.Answer(wxID_NO); // "Homing recommended": run without
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(Exec().IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return Said("Completed at: ") == 1; })) << Messages();
    EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }));

    const std::vector<StreamEvent> stream = Stream();
    std::vector<std::pair<int, bool>> outputs;
    const StreamEvent* last = nullptr;
    for (const StreamEvent& e : stream) {
        if (!e.position) {
            outputs.emplace_back(e.outputBit, e.on);
            continue;
        }
        last = &e;
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(e.counts[a], kLow[a] * kCountsPerMm - 1) << "axis " << a;
            EXPECT_LE(e.counts[a], kHigh[a] * kCountsPerMm + 1) << "axis " << a;
        }
    }
    ASSERT_NE(last, nullptr);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(last->counts[a], kEnd[a] * kCountsPerMm, 1) << "axis " << a;
        EXPECT_NEAR(module_->AxisCount(a), kEnd[a] * kCountsPerMm, 1) << "axis " << a;
    }
    // Spindle on, flood on, mist on, both coolants off, spindle off: in this order.
    const std::vector<std::pair<int, bool>> wanted = {{kSpindleBit, true}, {kFloodBit, true}, {kMistBit, true},
                                                      {kMistBit, false},   {kFloodBit, false}, {kSpindleBit, false}};
    std::vector<std::pair<int, bool>> seen;
    for (const auto& change : outputs)
        if (change.first == kSpindleBit || change.first == kMistBit || change.first == kFloodBit)
            seen.push_back(change);
    EXPECT_EQ(seen, wanted);
    EXPECT_TRUE(StartEnabled());
    EXPECT_EQ(answerer_.Pending(), 0u);

    // A feed given once holds across a coolant word.
    Open("feed.nc", "%\nG1 X3 F600\nM7\nG1 Y3\nM9\nM30\n");
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(PumpUntil([&] { return Said("Completed at: ") == 2; })) << Messages();
    EXPECT_TRUE(frame_->parser.IsOk()) << frame_->parser.GetErrorMessage();
    EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }));
    EXPECT_NEAR(module_->AxisCount(0), 3 * kCountsPerMm, 1);
    EXPECT_NEAR(module_->AxisCount(1), 3 * kCountsPerMm, 1);

    // Closing the window leaves the module with every output off and its link closed.
    wxGetApp().MainFrame->Close();
    ASSERT_TRUE(PumpUntil([] { return wxGetApp().MainFrame == nullptr; }));
    frame_ = nullptr;
    EXPECT_TRUE(emulator_->WaitFor([&] { return !module_->LinkOpen(); }));
    EXPECT_EQ(module_->Outputs(), 0);
}

TEST_F(HardwareRunNetTest, StopAtALineEndsTheMotionAndSendsNothingAfter)
{
    ASSERT_NO_FATAL_FAILURE(StartProgramTo(8));
    Press(frame_->bitmapButton7);
    ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning() && !Real().IsRunning(); }));
    // The module comes to rest from what it had and gets nothing more.
    EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }));
    const std::size_t positions = PositionsIn(Stream());
    PumpEvents(500);
    EXPECT_EQ(PositionsIn(Stream()), positions);
    EXPECT_LT(module_->AxisCount(0), kEnd[0] * kCountsPerMm);
    EXPECT_TRUE(StartEnabled());
}

TEST_F(HardwareRunNetTest, AnEstopDuringARunAbortsItAndKeepsStartOffUntilReleased)
{
    ASSERT_NO_FATAL_FAILURE(StartProgramTo(9));
    PressEstop();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 1; })) << Status();
    ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning() && !Real().IsRunning(); }));
    EXPECT_FALSE(frame_->parser.IsOk()) << "the run did not end with an error";
    EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }));
    EXPECT_FALSE(StartEnabled());
    EXPECT_FALSE(module_->OutputBits() & (1u << kSpindleBit)) << "the spindle stays on";
    PumpEvents(300);
    EXPECT_FALSE(StartEnabled());
    ReleaseEstop();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    // The aborted run is confirmed by rewinding it.
    PumpEvents(200);
    EXPECT_FALSE(StartEnabled()) << Exec().GetFlags() << "\n" << Messages();
    wxCommandEvent rewind(wxEVT_BUTTON, frame_->bitmapButton6->GetId());
    frame_->OnRewind(rewind);
    EXPECT_TRUE(PumpUntil([&] { return StartEnabled(); })) << Exec().GetFlags() << Messages();
}

TEST_F(HardwareRunNetTest, JogAndHomeTheXAxis)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    frame_->JogSide().jog.ButtonPressed(JogButton::XUp);
    ASSERT_TRUE(PumpUntil([&] { return module_->AxisCount(0) > 400; })) << "the jog did not start";
    frame_->JogSide().jog.ButtonReleased();
    ASSERT_TRUE(PumpUntil([&] { return module_->Gauge() == 0 && !Real().IsRunning(); })) << "the jog did not stop";
    const std::int32_t stopped = module_->AxisCount(0);
    PumpEvents(300);
    EXPECT_EQ(module_->AxisCount(0), stopped);
    EXPECT_EQ(Real().GetHomedMask() & 1, 0);

    // The home switch closes half a millimetre below where the module started.
    module_->SetSwitch(0, emu::SwitchRole::kHome, {kHomePin, -2000, -1, false});
    answerer_.Answer(wxID_OK); // "Homing axis X"
    ASSERT_TRUE(frame_->StartHoming(0));
    ASSERT_TRUE(PumpUntil([&] { return (Real().GetHomedMask() & 1) != 0 && !Real().IsRunning(); })) << Messages();
    AxisVector position;
    Real().GetActPos(position);
    EXPECT_NEAR(position[0], 0, 0.01);

    // "Hardware..." connects again: the machine counts as unhomed until it is homed again.
    wxCommandEvent hardware(wxEVT_MENU, frame_->menuHardware->GetId());
    answerer_.Answer(wxID_CANCEL); // "Select Controller Hardware": the configuration in force
    frame_->OnMenuHardware(hardware);
    EXPECT_EQ(Said("Hardware connected: "), 2) << Messages();
    EXPECT_EQ(ActiveBackEnd(), static_cast<BackEnd*>(frame_->realMachine.get()));
    EXPECT_EQ(Real().GetHomedMask(), 0);
    EXPECT_FALSE(RealState().TestModalBit(9));
    EXPECT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
}

TEST_F(HardwareRunNetTest, ALostLinkAbortsTheRunAndIsReconnectedWithoutMotion)
{
    ASSERT_NO_FATAL_FAILURE(StartProgramTo(9));
    module_->SetSilent(true); // switched off
    EXPECT_TRUE(PumpUntil([&] { return frame_->MachineSide().Notice() != nullptr; })) << "no connection notice";
    ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning() && !Real().IsRunning(); })) << Messages();
    EXPECT_FALSE(frame_->parser.IsOk()) << "the lost link ended the run as done";
    ASSERT_TRUE(PumpUntil([&] { return Status() == 2; })) << Status();
    EXPECT_FALSE(StartEnabled());
    // The one outage is told once, whichever part of the machine noticed it.
    PumpEvents(300);
    EXPECT_EQ(Told("network communication error"), 1u) << Messages();

    // Switched on again: it holds what it had, and the double click on a status icon connects.
    module_->SetSilent(false);
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(frame_->staticBitmap2);
    frame_->OnReconnectHardware(click);
    EXPECT_EQ(Said("Hardware connected: "), 2) << Messages();
    EXPECT_TRUE(frame_->IsEnabled()) << "the reconnection's progress window left the window disabled";
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    EXPECT_TRUE(PumpUntil([&] { return frame_->MachineSide().Notice() == nullptr; }));
    const std::array<std::int32_t, 3> standing = {module_->AxisCount(0), module_->AxisCount(1), module_->AxisCount(2)};
    const std::size_t positions = PositionsIn(Stream());
    PumpEvents(1000);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(module_->AxisCount(a), standing[a]) << "axis " << a << " moved after the reconnection";
    EXPECT_EQ(PositionsIn(Stream()), positions);
    EXPECT_FALSE(Exec().IsRunning());
    EXPECT_EQ(Real().GetHomedMask(), 0);
}

// The module goes quiet while a homing searches its switch or a jog button is held: the move
// ends with the network error as soon as the link is found bad, told once, instead of when the
// driver's repeats run out (25 of them, some ten seconds later).
TEST_F(HardwareRunNetTest, ALinkLostDuringAHomingOrAHeldJogEndsItAsSoonAsTheLinkIsBad)
{
    for (const bool homing : {true, false}) {
        SCOPED_TRACE(homing ? "homing" : "held jog");
        if (homing) {
            Start();
        } else {
            module_->SetSilent(false);
            wxMouseEvent click(wxEVT_LEFT_DCLICK);
            click.SetEventObject(frame_->staticBitmap2);
            frame_->OnReconnectHardware(click);
        }
        ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
        const std::size_t toldBefore = Told("network communication error");
        const std::int32_t from = module_->AxisCount(0);
        if (homing) {
            answerer_.Answer(wxID_OK); // "Homing axis X": no switch closes, the search goes on
            ASSERT_TRUE(frame_->StartHoming(0));
        } else {
            frame_->JogSide().jog.ButtonPressed(JogButton::XUp);
        }
        ASSERT_TRUE(PumpUntil([&] { return std::abs(module_->AxisCount(0) - from) > 200; })) << "no motion";
        const std::size_t heard = emulator_->Frames().size();
        module_->SetSilent(true);
        ASSERT_TRUE(PumpUntil([&] { return !Real().IsRunning(); })) << Messages();
        // The most copies of one packet the module was sent once it went quiet.
        std::map<std::uint16_t, int> copies;
        const std::vector<emu::HostFrame> frames = emulator_->Frames();
        for (std::size_t i = heard; i < frames.size(); ++i)
            if (frames[i].header.llpLen >= 0)
                ++copies[frames[i].header.sn];
        int repeats = 0;
        for (const auto& [sn, n] : copies)
            repeats = std::max(repeats, n);
        if (!homing)
            frame_->JogSide().jog.ButtonReleased();
        // Closed by the window's connection check, and the action ended in the window: whoever
        // would tell the outage has told it.
        EXPECT_TRUE(PumpUntil([&] {
            return Status() == 2 && frame_->MachineSide().state.ActionState == kActionNone;
        })) << Status();
        EXPECT_LT(repeats, 15) << "waited until the driver gave the link up";
        EXPECT_EQ(Told("network communication error") - toldBefore, 1u) << Messages();
        if (homing) {
            EXPECT_EQ(Real().GetHomedMask() & 1, 0);
        }
    }
}

TEST_F(HardwareRunNetTest, ALinkLostWhileIdleShowsTheNoticeWhoseCancelClosesIt)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    module_->SetSilent(true);
    ASSERT_TRUE(PumpUntil([&] { return frame_->MachineSide().Notice() != nullptr; })) << "no connection notice";
    EXPECT_EQ(Status(), 0) << "the driver still tries";
    // The window goes on polling meanwhile: the operator's Cancel closes the link on the next
    // tick, long before the driver would give up.
    wxCommandEvent cancel(wxEVT_BUTTON);
    frame_->MachineSide().Notice()->OnCancel(cancel);
    ASSERT_TRUE(PumpUntil([&] { return frame_->MachineSide().Notice() == nullptr; }));
    EXPECT_TRUE(PumpUntil([&] { return Status() == 2; })) << Status();
    EXPECT_FALSE(Real().IsConnectionBad());
    PumpEvents(300);
    EXPECT_EQ(Told("network communication error"), 1u) << Messages();
}

TEST_F(HardwareRunNetTest, AModuleOfAnotherTypeIsNamedAndDemoModeOffered)
{
    ExpectRefused("PlotBox Frobnitz Ltd", false, "Module 02:00:24:20:00:00: unknown or unsupported module type");
}

TEST_F(HardwareRunNetTest, AModuleWithTooOldFirmwareIsNamedAndDemoModeOffered)
{
    ExpectRefused("CncBrik Fennick-Electronics", false, "Module 02:00:24:20:00:00: firmware 1.20 of ", "Sw V1.20",
                  true);
}

TEST_F(HardwareRunNetTest, TwoModulesWithOneAddressAreNamedAndDemoModeOffered)
{
    ExpectRefused("CncBrik Fennick-Electronics", true, "Module 02:00:24:20:00:00 answered but could not be opened: ");
}

TEST_F(HardwareRunNetTest, WithoutAnAnsweringModuleTheOperatorChoosesDemoMode)
{
    module_->SetSilent(true);
    answerer_.Answer(wxID_CANCEL); // "Hardware problem": Demo mode
    Start();
    ASSERT_GE(answerer_.Seen().size(), 1u);
    EXPECT_EQ(answerer_.Seen().front().title, "Hardware problem");
    EXPECT_EQ(Said("Program runs in DEMO MODE"), 1) << Messages();
    EXPECT_EQ(Said("Hardware connected: "), 0);
    EXPECT_EQ(ActiveBackEnd(), static_cast<BackEnd*>(frame_->simulation.get()));
    EXPECT_EQ(GetMachineSettings().DemoMode, 1);
    EXPECT_EQ(Real().GetState(), 2);
}

// A new installation: Demo mode, no module configured. "Hardware..." finds the module on the
// network, the operator connects it and passes the safety test at the machine, and the window
// runs on the module from then on.
TEST_F(HardwareRunNetTest, AFirstStartInDemoModeChoosesTheModuleThroughHardwareSelection)
{
    mappingTable_.clear();
    Start(1);
    ASSERT_EQ(Said("Program runs in DEMO MODE"), 1) << Messages();
    ASSERT_EQ(ActiveBackEnd(), static_cast<BackEnd*>(frame_->simulation.get()));

    std::vector<std::string> detected;
    answerer_.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        auto& dialog = static_cast<HardwareDialog&>(d);
        return {Do([&dialog, &detected] {
                    for (const wxString& item : dialog.DetectedList()->GetStrings())
                        detected.push_back(item.utf8_string());
                    wxListBox* list = dialog.DetectedList();
                    list->SetSelection(0);
                    wxCommandEvent select(wxEVT_LISTBOX, list->GetId());
                    select.SetEventObject(list);
                    select.SetInt(0);
                    list->GetEventHandler()->ProcessEvent(select);
                    ClickButton(dialog.ConnectButton());
                }),
                test::Press(d, wxID_OK)};
    });
    // The safety test: pressed at the machine, then released; each phase ends on its polls. The
    // module comes up with its e-stop released.
    answerer_.Script([&](wxDialog&) -> std::vector<ModalStep> { return {Do([&] { PressEstop(); })}; });
    answerer_.Script([&](wxDialog&) -> std::vector<ModalStep> { return {Do([&] { ReleaseEstop(); })}; });
    wxCommandEvent hardware(wxEVT_MENU, frame_->menuHardware->GetId());
    frame_->OnMenuHardware(hardware);

    const std::string description = "CncBrik Fennick-Electronics #24200000";
    EXPECT_EQ(detected, std::vector<std::string>{description});
    EXPECT_EQ(answerer_.Pending(), 0u) << Messages();
    EXPECT_EQ(Said("Hardware connected: " + description), 1) << Messages();
    EXPECT_EQ(ActiveBackEnd(), static_cast<BackEnd*>(frame_->realMachine.get()));
    EXPECT_TRUE(module_->LinkOpen());
    EXPECT_EQ(GetMachineSettings().DemoMode, 2);
    EXPECT_NE(TempConfigDir::Read(dir_.Config() / "ParameterTable.txt").value_or("").find("ControllerAdr=" +
                                                                                          std::string(kModuleMac)),
              std::string::npos);
    // The e-stop the safety test proved is wired: pin 11, active low.
    const std::string mapping = TempConfigDir::Read(dir_.Config() / "MappingTable.txt").value_or("");
    const auto estop = mapping.find("=1\r\ninPin_");
    ASSERT_NE(estop, std::string::npos) << mapping;
    const std::string entry = mapping.substr(mapping.rfind("inSignal_", estop) + 9, 2);
    EXPECT_NE(mapping.find("inPin_" + entry + "=11\r\n"), std::string::npos) << mapping;
    EXPECT_NE(mapping.find("inInvert_" + entry + "=1\r\n"), std::string::npos) << mapping;

    // Ready, and the machine moves: a jog reaches the module.
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status() << "\n" << Messages();
    frame_->JogSide().jog.ButtonPressed(JogButton::XUp);
    ASSERT_TRUE(PumpUntil([&] { return module_->AxisCount(0) > 400; })) << "the jog did not start";
    frame_->JogSide().jog.ButtonReleased();
    ASSERT_TRUE(PumpUntil([&] { return module_->Gauge() == 0 && !Real().IsRunning(); })) << "the jog did not stop";
    const int completed = Said("Completed at: ");

    // An e-stop once the host has sent all of a move: the module stops at once, and the line
    // ends with the e-stop error, not as completed. A twentieth of the speed keeps the move
    // going however busy the machine is.
    emulator_->SetTimeScale(0.05);
    // A pulse is pressed and released between two reads of the host (a bouncing contact): only
    // the module's latched stop tells of it, and it ends the line as an e-stop all the same.
    const auto estopEndsTheMotion = [&](const std::function<void()>& start, const char* what, bool pulse = false) {
        SCOPED_TRACE(what);
        const std::size_t from = emulator_->Records().size();
        const std::array<std::int32_t, 3> origin = {module_->AxisCount(0), module_->AxisCount(1),
                                                    module_->AxisCount(2)};
        const std::int32_t target = origin[0] + static_cast<std::int32_t>(12 * kCountsPerMm);
        // A pulse no read saw is told as that: a stop input too brief to be read (a read that
        // happened to fall inside the pulse tells the e-stop itself).
        const auto estopTold = [&] {
            return Told("emergency stop switch triggered") + Told("was active too briefly to be read");
        };
        const std::size_t told = estopTold();
        start();
        // Every position of the move has been handed to the module.
        ASSERT_TRUE(PumpUntil([&] {
            const std::vector<StreamEvent> stream = Stream(from, origin);
            for (auto e = stream.rbegin(); e != stream.rend(); ++e)
                if (e->position)
                    return e->counts[0] == target;
            return false;
        })) << Messages();
        ASSERT_GT(module_->Gauge(), 0) << "the move ended before the e-stop";
        PressEstop();
        const std::int32_t pressedAt = module_->AxisCount(0);
        if (pulse)
            ReleaseEstop();
        ASSERT_TRUE(PumpUntil([&] { return Status() == 1; })) << Status();
        ASSERT_TRUE(PumpUntil([&] {
            return !Exec().IsRunning() && !Real().IsRunning() && frame_->MachineSide().state.ActionState == 0;
        })) << Messages();
        EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }));
        // At 5 mm/s a position is 0.025 mm: at most two more.
        EXPECT_LE(module_->AxisCount(0) - pressedAt, 2 * 100) << "the module ran on after the e-stop";
        EXPECT_EQ(estopTold(), told + 1) << Messages();
        EXPECT_EQ(Said("Completed at: "), completed) << Messages();
        EXPECT_EQ(Told("limit or home switch triggered"), 0u) << Messages();
        ReleaseEstop();
        ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
    };
    answerer_.Answer(wxID_NO); // "Homing recommended"
    estopEndsTheMotion([&] { ASSERT_TRUE(frame_->StartMacro("G21 G91 G1 X12 F300")); }, "MDI line");
    estopEndsTheMotion(
        [&] {
            Open("last.nc", "%\nG21 G91 G1 X12 F300\nM30\n");
            answerer_.Answer(wxID_NO); // "Homing recommended"
            Press(frame_->bitmapButton4);
        },
        "the last move of a program");
    estopEndsTheMotion(
        [&] {
            answerer_.Answer(wxID_NO); // "Homing recommended"
            ASSERT_TRUE(frame_->StartMacro("G21 G91 G1 X12 F300"));
        },
        "a pulse during an MDI line", true);

    // Released, the machine moves again.
    emulator_->SetTimeScale(1);
    const std::int32_t before = module_->AxisCount(0);
    ASSERT_TRUE(frame_->StartMacro("G21 G91 G1 X1 F600"));
    ASSERT_TRUE(PumpUntil([&] { return Said("Completed at: ") == completed + 1; })) << Messages();
    EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }));
    EXPECT_NEAR(module_->AxisCount(0) - before, kCountsPerMm, 1) << Messages();
    // The start-up macro a new installation does not have yet is skipped at every release.
    EXPECT_EQ(Messages().find("Subprogram file not found"), std::string::npos) << Messages();
}

} // namespace
} // namespace talvex::test
