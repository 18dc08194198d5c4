#pragma once
// The whole application against an emulated CncBrik over a real link: the module answers on one
// end of a veth pair, the application works in the namespace of the other end and finds it
// through the capture library as it would a module on the machine's network. Every box is
// answered by the modal answerer.
#include "ui/app/Talvex2App.h"
#include "ui/dialogs/hardware/InformeDialog.h"
#include "ui/main/control/Jogging.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"

#include "OpenProgram.h"
#include "driver/EtherFrame.h"
#include "driver/PcapTransport.h"
#include "driver/TalvDriver.h"
#include "interp/PrgExecState.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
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
#include <wx/listctrl.h>

namespace talvex::test {

// The gui main starts the toolkit with the application; each case runs its start-up itself.
inline const bool kHardwareRunUsesTalvexApp = UseAppForTests(&CreateTalvex2App);

constexpr std::uint32_t kModuleId = 0x2024;
constexpr const char* kModuleMac = "02:00:24:20:00:00";
constexpr double kCountsPerMm = 4000; // four counts per step, 1000 steps per mm
// Pins of the module: e-stop on pin 11, active low, as the machine wires it; the home switch of
// X on pin 10; spindle on pin 14 (output bit 1), mist on pin 16 (bit 2), flood on pin 34 (bit 5).
constexpr int kEstopPin = 11, kHomePin = 10;
constexpr int kSpindleBit = 1, kMistBit = 2, kFloodBit = 5;

// 20 lines: lines, an arc, spindle and both coolants, ending at X12 Y6 Z0. At 20 mm/s the run
// takes about 4 s.
constexpr const char* kProgram = "%\n(lines, arc, spindle, coolant)\nG21 G90 G54\nG0 Z0\nG0 X2 Y2\nS8000 M3\n"
                                 "M8\nG1 Z-1 F1200\nG1 X12\nG1 Y12\nG1 X2\nG1 Y2\nM7\nG2 X12 Y2 I5 J0\n"
                                 "G1 Y6\nM9\nG0 Z0\nG0 X12 Y6\nM5\nM30\n";
constexpr double kEnd[3] = {12, 6, 0};
constexpr double kLow[3] = {0, -3.01, -1}, kHigh[3] = {12, 12, 0};

inline std::string MappingTable()
{
    std::string text = std::string("moduleNum=1\r\nmoduleAdr_00=") + kModuleMac + "\r\n";
    text += "NumInputs=2\r\n"
            "inSignal_00=1\r\ninPin_00=11\r\ninName_00=emergency stop\r\ninSigType_00=1\r\ninInvert_00=1\r\n"
            "inSignal_01=30\r\ninPin_01=10\r\ninName_01=home axis0\r\ninSigType_01=1\r\ninInvert_01=0\r\n";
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
        veth_ = std::make_unique<VethPair>();
        std::unique_ptr<FrameTransport> moduleEnd;
        veth_->B().Run([&] {
            std::string error;
            auto transport = PcapTransport::Open(VethPair::IfB(), error);
            if (transport && transport->SetFilter(kLinkCaptureFilter))
                moduleEnd = std::move(transport);
        });
        ASSERT_NE(moduleEnd, nullptr);
        emulator_ = std::make_unique<emu::ModuleEmulator>(std::move(moduleEnd));
        identity_.mac = emu::EmulatorMac(kModuleId);
        module_ = &emulator_->AddModule(identity_);
        // The application searches, captures and runs its driver's threads in the host's
        // namespace, as on a machine whose adapter faces the module.
        inHost_.emplace(veth_->A());
        WriteDemoMill(dir_, TALVEX_SOURCE_DIR "/resources");
    }
    void TearDown() override
    {
        // The window goes only when the process ends: its real machine leaves the module while it
        // still answers.
        if (frame_)
            frame_->realMachine->ShutdownInOut();
        if (started_)
            StopApp();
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
        dir_.Write("config/MappingTable.txt", mappingTable_);
        // The spindle and coolant words switch their outputs through their macros.
        dir_.Write("config/macros/M3.txt", "%\n#O3=1\n");
        dir_.Write("config/macros/M5.txt", "%\n#O3=0\n");
        dir_.Write("config/macros/M7.txt", "%\n#O7=1\n");
        dir_.Write("config/macros/M8.txt", "%\n#O8=1\n");
        dir_.Write("config/macros/M9.txt", "%\n#O7=0\n#O8=0\n");
        answerer_.AnswerWhenever("Warning!\nact. CPU-core load", wxID_OK);
        answerer_.AnswerWhenever("A third party USB Handwheel is not connected", wxID_OK);
        ASSERT_TRUE(StartApp());
        started_ = true;
        frame_ = wxGetApp().MainFrame;
        ASSERT_NE(frame_, nullptr);
        ASSERT_TRUE(PumpUntil([] { return wxGetApp().FirstIdleDone; }));
        PumpEvents(100);
    }

    void Open(const std::string& name, const std::string& text)
    {
        OpenThroughChooser(answerer_, *frame_, wxString::FromUTF8(dir_.Write("data/" + name, text).string()));
    }
    // Started on the module with the program loaded and started (without homing), followed until
    // the list reaches the line.
    // The module runs at a twentieth of its speed, so the run is still going when the case acts
    // on it however loaded the machine is (at a quarter, a busy machine's window once reached
    // the stop only after the program's end).
    void StartProgramTo(int line)
    {
        emulator_->SetTimeScale(0.05);
        Start();
        ASSERT_TRUE(PumpUntil([&] { return Status() == 0; })) << Status();
        Open("program.nc", kProgram);
        answerer_.Answer(wxID_NO); // "Homing recommended": run without
        Press(frame_->bitmapButton4);
        ASSERT_TRUE(PumpUntil([&] { return frame_->listCtrl4->GetSelectedLine() >= line; })) << Messages();
    }
    void Press(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        frame_->OnProgramButton(click);
    }
    // Lines of the message list that start with the text.
    int Said(const std::string& start) const
    {
        int n = 0;
        for (int i = 0; i < frame_->listCtrl2->Count(); ++i)
            n += frame_->listCtrl2->OnGetItemText(i, 0).utf8_string().rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
    // How often the message list holds the text, anywhere in its lines.
    std::size_t Told(const std::string& text) const
    {
        const std::string all = Messages();
        std::size_t n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    std::string Messages() const
    {
        std::string all;
        for (int i = 0; i < frame_->listCtrl2->Count(); ++i)
            all += frame_->listCtrl2->OnGetItemText(i, 0).utf8_string() + "\n";
        return all;
    }
    // Positions (full counts, followed from the start) and output changes in stream order. From
    // a later record on, the counts start from where the module stood then: positions a stop
    // abandoned would throw the count of the low 16 bits off.
    std::vector<StreamEvent> Stream(std::size_t from = 0, std::array<std::int32_t, 3> counts = {})
    {
        std::vector<StreamEvent> events;
        const std::vector<std::vector<std::uint8_t>> records = emulator_->Records();
        for (std::size_t i = from; i < records.size(); ++i) {
            const std::vector<std::uint8_t>& record = records[i];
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
    // tooOld: the start opens the hardware selection, after the firmware message of the
    // configured module; Cancel there leaves demo mode.
    void ExpectRefused(const char* name, bool besideOurs, const char* line, const char* firmware = "Sw V1.45",
                       bool tooOld = false)
    {
        emu::ModuleIdentity other;
        other.mac = emu::EmulatorMac(kModuleId);
        other.name = name;
        other.hardware = "Hw V2.00";
        other.firmware = firmware;
        emulator_->AddModuleSharingAddress(other);
        module_->SetSilent(!besideOurs);
        if (tooOld)
            answerer_.Answer(wxID_OK);
        answerer_.Answer(wxID_CANCEL); // "Hardware problem" or the hardware selection: Demo mode
        Start();
        if (tooOld) {
            ASSERT_EQ(answerer_.Seen().size(), 2u);
            EXPECT_NE(answerer_.Seen()[0].message.find("obsolete Firmware"), std::string::npos);
            EXPECT_EQ(answerer_.Seen()[1].title, "Select Controller Hardware");
        } else {
            ASSERT_GE(answerer_.Seen().size(), 1u);
            EXPECT_EQ(answerer_.Seen().front().title, "Hardware problem");
        }
        EXPECT_EQ(Said(line), 1) << Messages();
        EXPECT_EQ(Said("Program runs in DEMO MODE"), 1) << Messages();
        EXPECT_EQ(Said("Hardware connected: "), 0);
        EXPECT_EQ(ActiveBackEnd(), static_cast<BackEnd*>(frame_->simulation.get()));
        EXPECT_EQ(Real().GetState(), 2);
        EXPECT_FALSE(module_->LinkOpen());
        EXPECT_EQ(answerer_.Pending(), 0u);
    }
    // The e-stop button at the machine: its input reads 0 while pressed.
    void PressEstop() { module_->SetInputPin(kEstopPin, false); }
    void ReleaseEstop() { module_->SetInputPin(kEstopPin, true); }
    RealMachine& Real() const { return *frame_->realMachine; }
    PrgExecState& Exec() const { return *frame_->prgExecState; }
    int Status() { return frame_->MachineSide().state.LastMachineStatus; }
    bool StartEnabled() const { return frame_->guiHandler->IsControlEnabled(GUI_Handler::KeyStart); }

    std::unique_ptr<VethPair> veth_;
    std::unique_ptr<emu::ModuleEmulator> emulator_;
    emu::ModuleIdentity identity_; // the module SetUp adds; a fixture's constructor may change it
    emu::EmulatedModule* module_ = nullptr;
    std::optional<InNamespace> inHost_;
    TempConfigDir dir_;
    std::string mappingTable_ = MappingTable(); // what Start writes
    ModalAnswerer answerer_;
    Talvex2Frame* frame_ = nullptr;
    bool started_ = false;
};

// Positions the emulator received so far.
inline std::size_t PositionsIn(const std::vector<StreamEvent>& stream)
{
    return static_cast<std::size_t>(std::count_if(stream.begin(), stream.end(), [](const StreamEvent& e) { return e.position; }));
}

} // namespace talvex::test
