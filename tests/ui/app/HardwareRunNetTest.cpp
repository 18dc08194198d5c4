// The whole application against an emulated CncBrik over a real link: the module answers on one
// end of a veth pair, the application works in the namespace of the other end and finds it
// through the capture library as it would a module on the machine's network. Every box is
// answered by the modal answerer.
#include "ui/app/Talvex2App.h"
#include "ui/main/FrameMachineSide.h"
#include "ui/main/FrameJogSide.h"
#include "ui/main/FrameProgramSide.h"
#include "ui/main/Jogging.h"
#include "ui/main/GUI_Handler.h"
#include "ui/main/Talvex2Frame.h"
#include "ui/dialogs/InformeDialog.h"

#include "driver/EtherFrame.h"
#include "driver/PcapTransport.h"
#include "driver/TalvDriver.h"
#include "interp/PrgExecState.h"
#include "machine/MachineSettings.h"
#include "module-emulator/ModuleEmulator.h"
#include "motion/RealMachine.h"
#include "motion/Simulation.h"
#include "support/DemoMill.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/NetNamespace.h"
#include "support/TempConfigDir.h"
#include "views/MessageList.h"
#include "views/TextDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <wx/bmpbuttn.h>
#include <wx/statbmp.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>

namespace talvex {
namespace {

using test::ModalAnswerer;
using test::TempConfigDir;

const bool kHardwareRunUsesTalvexApp = test::UseAppForTests(&CreateTalvex2App);

constexpr std::uint32_t kModuleId = 0x2024;
constexpr const char* kModuleMac = "02:00:24:20:00:00";
constexpr double kCountsPerMm = 4000; // four counts per step, 1000 steps per mm
// Pins of the module: e-stop on pin 10 (input bit 0), the home switch of X on pin 11 (bit 1);
// spindle on pin 14 (output bit 1), mist on pin 16 (bit 2), flood on pin 34 (bit 5).
constexpr int kEstopBit = 0;
constexpr int kSpindleBit = 1, kMistBit = 2, kFloodBit = 5;

// 20 lines: lines, an arc, spindle and both coolants, ending at X12 Y6 Z0. At 20 mm/s the run
// takes about 4 s.
constexpr const char* kProgram = "%\n(lines, arc, spindle, coolant)\nG21 G90 G54\nG0 Z0\nG0 X2 Y2\nS8000 M3\n"
                                 "M8\nG1 Z-1 F1200\nG1 X12\nG1 Y12\nG1 X2\nG1 Y2\nM7\nG2 X12 Y2 I5 J0\n"
                                 "G1 Y6\nM9\nG0 Z0\nG0 X12 Y6\nM5\nM30\n";
constexpr double kEnd[3] = {12, 6, 0};
constexpr double kLow[3] = {0, -3.01, -1}, kHigh[3] = {12, 12, 0};

std::string MappingTable()
{
    std::string text = std::string("moduleNum=1\r\nmoduleAdr_00=") + kModuleMac + "\r\n";
    text += "NumInputs=2\r\n"
            "inSignal_00=1\r\ninPin_00=10\r\ninName_00=emergency stop\r\ninSigType_00=1\r\ninInvert_00=0\r\n"
            "inSignal_01=30\r\ninPin_01=11\r\ninName_01=home axis0\r\ninSigType_01=1\r\ninInvert_01=0\r\n";
    text += "NumOutputs=3\r\n"
            "outSignal_00=3\r\noutPin_00=14\r\noutName_00=spindle\r\noutSigType_00=1\r\noutInvert_00=0\r\n"
            "outSignal_01=7\r\noutPin_01=16\r\noutName_01=mist\r\noutSigType_01=1\r\noutInvert_01=0\r\n"
            "outSignal_02=8\r\noutPin_02=34\r\noutName_02=flood\r\noutSigType_02=1\r\noutInvert_02=0\r\n";
    return text;
}

// The module's stream as the emulator executed it: positions and output changes in order.
struct StreamEvent {
    bool position = false;
    std::array<std::int32_t, 3> counts{}; // low 16 bits, sign-extended by the reader
    int outputBit = -1;
    bool on = false;
};

class HardwareRunNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TALVEX_REQUIRE_NET_ROOT();
        ASSERT_TRUE(kHardwareRunUsesTalvexApp);
        veth_ = std::make_unique<test::VethPair>();
        std::unique_ptr<FrameTransport> moduleEnd;
        veth_->B().Run([&] {
            std::string error;
            auto transport = PcapTransport::Open(test::VethPair::IfB(), error);
            if (transport && transport->SetFilter(kLinkCaptureFilter))
                moduleEnd = std::move(transport);
        });
        ASSERT_NE(moduleEnd, nullptr);
        emulator_ = std::make_unique<emu::ModuleEmulator>(std::move(moduleEnd));
        emu::ModuleIdentity identity;
        identity.mac = emu::EmulatorMac(kModuleId);
        module_ = &emulator_->AddModule(identity);
        // The application searches, captures and runs its driver's threads in the host's
        // namespace, as on a machine whose adapter faces the module.
        inHost_.emplace(veth_->A());
        test::WriteDemoMill(dir_, TALVEX_SOURCE_DIR "/resources");
    }
    void TearDown() override
    {
        // The window goes only when the process ends: its real machine leaves the module while it
        // still answers.
        if (frame_)
            frame_->realMachine->ShutdownInOut();
        if (started_)
            test::StopApp();
        inHost_.reset();
        emulator_.reset();
        veth_.reset();
    }

    // The stored mode: 2 searches the configured module at start.
    void Start(int demoMode = 2)
    {
        std::string parameters = TempConfigDir::Read(dir_.Config() / "ParameterTable.txt").value_or("");
        const auto at = parameters.find("DemoMode=1");
        ASSERT_NE(at, std::string::npos);
        parameters.replace(at, 10, "DemoMode=" + std::to_string(demoMode));
        // X homes towards its minimum, onto the home switch.
        parameters += "HomeSwitchMode_00=1\r\nRefOffset_00=0.5\r\n";
        dir_.Write("config/ParameterTable.txt", parameters);
        dir_.Write("config/MappingTable.txt", MappingTable());
        // The spindle and coolant words switch their outputs through their macros.
        dir_.Write("config/macros/M3.txt", "%\n#O3=1\n");
        dir_.Write("config/macros/M5.txt", "%\n#O3=0\n");
        dir_.Write("config/macros/M7.txt", "%\n#O7=1\n");
        dir_.Write("config/macros/M8.txt", "%\n#O8=1\n");
        dir_.Write("config/macros/M9.txt", "%\n#O7=0\n#O8=0\n");
        answerer_.AnswerWhenever("Warning!\nact. CPU-core load", wxID_OK);
        answerer_.AnswerWhenever("A third party USB Handwheel is not connected", wxID_OK);
        ASSERT_TRUE(test::StartApp());
        started_ = true;
        frame_ = wxGetApp().MainFrame;
        ASSERT_NE(frame_, nullptr);
        for (int i = 0; i < 1500 && !wxGetApp().FirstIdleDone; ++i)
            test::PumpEvents(20);
        ASSERT_TRUE(wxGetApp().FirstIdleDone);
        test::PumpEvents(100);
    }

    void Open(const std::string& name, const std::string& text)
    {
        const wxString file = wxString::FromUTF8(dir_.Write("data/" + name, text).string());
        answerer_.Answer(wxID_NONE);
        answerer_.Script([file](wxDialog& dialog) -> std::vector<test::ModalStep> {
            auto& chooser = static_cast<wxFileDialog&>(dialog);
            return {test::Do([&chooser, file] { chooser.SetPath(file); }),
                    test::WaitFor([&chooser, file] { return chooser.GetPath() == file; }),
                    test::Do([&chooser] { chooser.EndModal(wxID_OK); })};
        });
        wxCommandEvent open(wxEVT_MENU, frame_->menuOpenNcFile->GetId());
        frame_->OnMenuFileOpen(open);
    }
    void Press(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        frame_->OnProgramButton(click);
    }
    bool PumpUntil(const std::function<bool()>& done, int seconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            test::PumpEvents(20);
            if (done())
                return true;
        }
        return false;
    }
    // Lines of the message list that start with the text.
    int Said(const std::string& start) const
    {
        int n = 0;
        for (int i = 0; i < frame_->listCtrl2->Count(); ++i)
            n += frame_->listCtrl2->OnGetItemText(i, 0).utf8_string().rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
    std::string Messages() const
    {
        std::string all;
        for (int i = 0; i < frame_->listCtrl2->Count(); ++i)
            all += frame_->listCtrl2->OnGetItemText(i, 0).utf8_string() + "\n";
        return all;
    }
    // Positions (full counts, followed from the start) and output changes in stream order.
    std::vector<StreamEvent> Stream()
    {
        std::vector<StreamEvent> events;
        std::array<std::int32_t, 3> counts{};
        for (const std::vector<std::uint8_t>& record : emulator_->Records()) {
            if (record.size() < 2)
                continue;
            const std::uint8_t code = record[0];
            const std::uint8_t* data = record.data() + 2;
            const std::size_t size = record.size() - 2;
            if (code == 2 && size >= 8) {
                StreamEvent e;
                e.position = true;
                for (int a = 0; a < 3; ++a) {
                    const auto low = static_cast<std::uint16_t>(data[2 + 2 * a] | data[3 + 2 * a] << 8);
                    counts[a] += static_cast<std::int16_t>(low - static_cast<std::uint16_t>(counts[a]));
                }
                e.counts = counts;
                events.push_back(e);
            } else if (code == 24 && size >= 4) {
                StreamEvent e;
                e.outputBit = data[2];
                e.on = data[3] != 0;
                events.push_back(e);
            } else if (code == 1 && size >= 5 && data[0] < 3) {
                // A counter set: the following positions count from there.
                counts[data[0]] = static_cast<std::int32_t>(data[1] | data[2] << 8 | data[3] << 16 | data[4] << 24);
            }
        }
        return events;
    }
    // A board named `name` answers at the module's address, alone or beside the CncBrik: a line
    // saying why it is refused, the question, and on "Demo mode" the simulation, with nothing of
    // the real back end open or active.
    void ExpectRefused(const char* name, bool besideOurs, const char* line)
    {
        emu::ModuleIdentity other;
        other.mac = emu::EmulatorMac(kModuleId);
        other.name = name;
        other.hardware = "Hw V2.00";
        other.firmware = "Sw V1.45";
        emulator_->AddModuleSharingAddress(other);
        module_->SetSilent(!besideOurs);
        answerer_.Answer(wxID_CANCEL); // "Hardware problem": Demo mode
        Start();
        ASSERT_GE(answerer_.Seen().size(), 1u);
        EXPECT_EQ(answerer_.Seen().front().title, "Hardware problem");
        EXPECT_EQ(Said(line), 1) << Messages();
        EXPECT_EQ(Said("Program runs in DEMO MODE"), 1) << Messages();
        EXPECT_EQ(Said("Hardware connected: "), 0);
        EXPECT_EQ(ActiveBackEnd(), static_cast<BackEnd*>(frame_->simulation.get()));
        EXPECT_EQ(Real().GetState(), 2);
        EXPECT_FALSE(module_->LinkOpen());
        EXPECT_EQ(answerer_.Pending(), 0u);
    }
    RealMachine& Real() const { return *frame_->realMachine; }
    PrgExecState& Exec() const { return *frame_->prgExecState; }
    int Status() { return frame_->MachineSide().state.LastMachineStatus; }
    bool StartEnabled() const { return frame_->guiHandler->IsControlEnabled(GUI_Handler::KeyStart); }

    std::unique_ptr<test::VethPair> veth_;
    std::unique_ptr<emu::ModuleEmulator> emulator_;
    emu::EmulatedModule* module_ = nullptr;
    std::optional<test::InNamespace> inHost_;
    TempConfigDir dir_;
    ModalAnswerer answerer_;
    Talvex2Frame* frame_ = nullptr;
    bool started_ = false;
};

TEST_F(HardwareRunNetTest, StartsOnTheModuleAndRunsAProgramToItsEnd)
{
    Start();
    EXPECT_EQ(Said("Hardware connected: "), 1) << Messages();
    EXPECT_EQ(Said("Program runs in DEMO MODE"), 0) << Messages();
    ASSERT_EQ(ActiveBackEnd(), static_cast<BackEnd*>(frame_->realMachine.get()));
    EXPECT_TRUE(module_->LinkOpen());
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; }, 10)) << Status();

    Open("program.nc", kProgram);
    ASSERT_TRUE(StartEnabled());
    answerer_.Answer(wxID_NO); // "Homing recommended": run without
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(Exec().IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return Said("Completed at: ") == 1; })) << Messages();
    EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }, 10));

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
}

// Positions the emulator received so far.
std::size_t PositionsIn(const std::vector<StreamEvent>& stream)
{
    return static_cast<std::size_t>(std::count_if(stream.begin(), stream.end(), [](const StreamEvent& e) { return e.position; }));
}

TEST_F(HardwareRunNetTest, StopAtALineEndsTheMotionAndSendsNothingAfter)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; }, 10)) << Status();
    Open("program.nc", kProgram);
    answerer_.Answer(wxID_NO); // "Homing recommended"
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(PumpUntil([&] { return frame_->listCtrl4->GetSelectedLine() >= 8; })) << Messages();
    Press(frame_->bitmapButton7);
    ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning() && !Real().IsRunning(); }, 10));
    // The module comes to rest from what it had and gets nothing more.
    EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }, 5));
    const std::size_t positions = PositionsIn(Stream());
    test::PumpEvents(500);
    EXPECT_EQ(PositionsIn(Stream()), positions);
    EXPECT_LT(module_->AxisCount(0), kEnd[0] * kCountsPerMm);
    EXPECT_TRUE(StartEnabled());
}

TEST_F(HardwareRunNetTest, AnEstopDuringARunAbortsItAndKeepsStartOffUntilReleased)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; }, 10)) << Status();
    Open("program.nc", kProgram);
    answerer_.Answer(wxID_NO); // "Homing recommended"
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(PumpUntil([&] { return frame_->listCtrl4->GetSelectedLine() >= 9; })) << Messages();
    module_->SetInputs(1u << kEstopBit);
    ASSERT_TRUE(PumpUntil([&] { return Status() == 1; }, 5)) << Status();
    ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning() && !Real().IsRunning(); }, 10));
    EXPECT_FALSE(frame_->parser.IsOk()) << "the run did not end with an error";
    EXPECT_TRUE(PumpUntil([&] { return module_->Gauge() == 0; }, 5));
    EXPECT_FALSE(StartEnabled());
    EXPECT_FALSE(module_->OutputBits() & (1u << kSpindleBit)) << "the spindle stays on";
    test::PumpEvents(300);
    EXPECT_FALSE(StartEnabled());
    module_->SetInputs(0);
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; }, 5)) << Status();
    // The aborted run is confirmed by rewinding it.
    test::PumpEvents(200);
    EXPECT_FALSE(StartEnabled()) << Exec().GetFlags() << "\n" << Messages();
    wxCommandEvent rewind(wxEVT_BUTTON, frame_->bitmapButton6->GetId());
    frame_->OnRewind(rewind);
    EXPECT_TRUE(PumpUntil([&] { return StartEnabled(); }, 5)) << Exec().GetFlags() << Messages();
}

TEST_F(HardwareRunNetTest, JogAndHomeTheXAxis)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; }, 10)) << Status();
    frame_->JogSide().jog.ButtonPressed(JogButton::XUp);
    ASSERT_TRUE(PumpUntil([&] { return module_->AxisCount(0) > 400; }, 10)) << "the jog did not start";
    frame_->JogSide().jog.ButtonReleased();
    ASSERT_TRUE(PumpUntil([&] { return module_->Gauge() == 0 && !Real().IsRunning(); }, 10)) << "the jog did not stop";
    const std::int32_t stopped = module_->AxisCount(0);
    test::PumpEvents(300);
    EXPECT_EQ(module_->AxisCount(0), stopped);
    EXPECT_EQ(Real().GetHomedMask() & 1, 0);

    // The home switch closes half a millimetre below where the module started.
    module_->SetSwitch(0, emu::SwitchRole::kHome, {11, -2000, -1, false});
    answerer_.Answer(wxID_OK); // "Homing axis X"
    ASSERT_TRUE(frame_->StartHoming(0));
    ASSERT_TRUE(PumpUntil([&] { return (Real().GetHomedMask() & 1) != 0 && !Real().IsRunning(); }, 30)) << Messages();
    AxisVector position;
    Real().GetActPos(position);
    EXPECT_NEAR(position[0], 0, 0.01);
}

TEST_F(HardwareRunNetTest, ALostLinkAbortsTheRunAndIsReconnectedWithoutMotion)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; }, 10)) << Status();
    Open("program.nc", kProgram);
    answerer_.Answer(wxID_NO); // "Homing recommended"
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(PumpUntil([&] { return frame_->listCtrl4->GetSelectedLine() >= 9; })) << Messages();
    module_->SetSilent(true); // switched off
    EXPECT_TRUE(PumpUntil([&] { return frame_->MachineSide().Notice() != nullptr; }, 10)) << "no connection notice";
    ASSERT_TRUE(PumpUntil([&] { return !Exec().IsRunning() && !Real().IsRunning(); }, 30)) << Messages();
    EXPECT_FALSE(frame_->parser.IsOk()) << "the lost link ended the run as done";
    ASSERT_TRUE(PumpUntil([&] { return Status() == 2; }, 30)) << Status();
    EXPECT_FALSE(StartEnabled());

    // Switched on again: it holds what it had, and the double click on a status icon connects.
    module_->SetSilent(false);
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(frame_->staticBitmap2);
    frame_->OnReconnectHardware(click);
    EXPECT_EQ(Said("Hardware connected: "), 2) << Messages();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; }, 10)) << Status();
    EXPECT_TRUE(PumpUntil([&] { return frame_->MachineSide().Notice() == nullptr; }, 5));
    const std::array<std::int32_t, 3> standing = {module_->AxisCount(0), module_->AxisCount(1), module_->AxisCount(2)};
    const std::size_t positions = PositionsIn(Stream());
    test::PumpEvents(1000);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(module_->AxisCount(a), standing[a]) << "axis " << a << " moved after the reconnection";
    EXPECT_EQ(PositionsIn(Stream()), positions);
    EXPECT_FALSE(Exec().IsRunning());
    EXPECT_EQ(Real().GetHomedMask(), 0);
}

TEST_F(HardwareRunNetTest, ALinkLostWhileIdleShowsTheNoticeWhoseCancelClosesIt)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Status() == 0; }, 10)) << Status();
    module_->SetSilent(true);
    ASSERT_TRUE(PumpUntil([&] { return frame_->MachineSide().Notice() != nullptr; }, 10)) << "no connection notice";
    EXPECT_EQ(Status(), 0) << "the driver still tries";
    // The window goes on polling meanwhile: the operator's Cancel closes the link on the next
    // tick, long before the driver would give up.
    wxCommandEvent cancel(wxEVT_BUTTON);
    frame_->MachineSide().Notice()->OnCancel(cancel);
    ASSERT_TRUE(PumpUntil([&] { return frame_->MachineSide().Notice() == nullptr; }, 5));
    EXPECT_TRUE(PumpUntil([&] { return Status() == 2; }, 5)) << Status();
    EXPECT_FALSE(Real().IsConnectionBad());
}

TEST_F(HardwareRunNetTest, AModuleOfAnotherTypeIsNamedAndDemoModeOffered)
{
    ExpectRefused("PlotBox Frobnitz Ltd", false, "Module 02:00:24:20:00:00: unknown or unsupported module type");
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

} // namespace
} // namespace talvex
