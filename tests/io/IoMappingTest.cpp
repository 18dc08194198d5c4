// The I/O mapping: assigning and releasing pins against the module pin models, and
// "MappingTable.txt" read and written, with its backups, bad entries and round trip.
#include "core/Assert.h"
#include "core/MessageList.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "machine/MachineSettings.h"
#include "machine/ParaFileFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace talvex {
namespace {

// n is a global number across the modules. In this fixture the CncBrik comes first and the NetWix2
// starts at 40, so pin 62 is the NetWix2's local pin 22.
IoPin ModulePin(int n)
{
    return IoPin(IoPin::kModulePin, n, 0, 0, 0);
}

// Gives each test a mapping with two open modules and two Modbus registers of device 1: 0x10 can
// be written and 0x11 can be read. The Modbus registers and the machine settings are shared beyond
// a single test, so TearDown clears the former and restores DemoMode.
class IoMappingTest : public test::ParaFileFixture {
protected:
    void SetUp() override
    {
        auto cnc = std::make_unique<CncBrikModule>();
        cnc->address = ParseMac("00:00:00:00:00:01");
        // The plain pointer has to be taken before the move, which hands the module to the mapping
        // and leaves cnc empty.
        cnc_ = cnc.get();
        mapping_.AddModule(std::move(cnc));
        auto wix2 = std::make_unique<NetWix2Module>();
        wix2->address = ParseMac("00:00:00:00:00:02");
        wix2_ = wix2.get();
        mapping_.AddModule(std::move(wix2));
        mapping_.NumberPins(); // NetWix2 from global pin 40
        GetModbus().AddRegister(1, "drive", 0x10, "speed", 100, true, false);
        GetModbus().AddRegister(1, "drive", 0x11, "load", 100, false, false);
    }
    void TearDown() override
    {
        GetModbus().ClearAll();
        GetMachineSettings().DemoMode = savedMode_;
    }

    void Read(const std::string& text) { mapping_.ReadMapping(*FileWith(text, "MappingTable.txt")); }
    // Writes into a fresh file and returns its lines.
    std::string Written(bool withModules = false)
    {
        auto file = FileWith("", "Out.txt");
        mapping_.WriteToFile(*file, withModules);
        return Lines(*file);
    }
    // "id:pin,pin|" for every output with an assigned first slot.
    std::string Outputs() const
    {
        // Slots are visited in order: slot 0 prints the id, later ones a comma. The bar follows
        // the last assigned slot, so output 7 on pins 23 and 24 gives "7:23,24|". A Modbus output
        // prints 0, its pin number.
        std::string all;
        OutputSignal* out = nullptr;
        IoPin* pin = nullptr;
        int slot = 0;
        while (mapping_.NextOutputPin(out, pin, slot)) {
            if (!pin->IsAssigned())
                continue;
            all += (slot == 0 ? std::to_string(out->id) + ":" : ",") + std::to_string(pin->GetNumber());
            // The test for the last slot comes first, so pins is not indexed beyond its end.
            if (slot + 1 == kMaxOutputPins || !out->pins[static_cast<std::size_t>(slot) + 1].IsAssigned())
                all += "|";
        }
        return all;
    }

    IoMapping mapping_;
    // Borrowed pointers: the mapping owns the modules. Adding another module under the same
    // address deletes the object, and the pointer must not be used after that.
    CncBrikModule* cnc_ = nullptr;
    NetWix2Module* wix2_ = nullptr;
    // Read while the fixture is constructed, before a test body can change DemoMode.
    int savedMode_ = GetMachineSettings().DemoMode;
};

TEST_F(IoMappingTest, PredefinedSignals)
{
    const IoMapping fresh;
    int inputs = 0;
    for (InputSignal* s = nullptr; fresh.NextSignal(s);)
        ++inputs;
    // The predefined signals exist without a pin: 58 inputs in all, of which input 1 below is
    // present but not mapped.
    EXPECT_EQ(inputs, 9 + 36 + 13);
    EXPECT_EQ(fresh.GetInputSignal(10)->name, "servo ready axis0");
    EXPECT_TRUE(fresh.GetInputSignal(10)->Invert);
    EXPECT_EQ(fresh.GetInputSignal(48)->name, "limit+ axis8");
    EXPECT_FALSE(fresh.IsInputMapped(1));
    EXPECT_EQ(fresh.GetOutputSignal(27)->SafetyLevel, 3);
    EXPECT_EQ(fresh.GetOutputSignal(18)->SafetyLevel, 0);
    EXPECT_EQ(fresh.GetOutputSignal(28), nullptr);
    // Ids outside the table, here 2048 and -1, give null like ids that have no signal.
    EXPECT_EQ(fresh.GetInputSignal(2048), nullptr);
    EXPECT_EQ(fresh.GetOutputSignal(-1), nullptr);
    // New ids start at 100 even though there are gaps below, such as 60 to 79, which the handwheel
    // signals use.
    EXPECT_EQ(fresh.FirstFreeInputId(), 100);
}

TEST_F(IoMappingTest, AssigningClaimsAndUnassigningReleasesModulePins)
{
    ASSERT_TRUE(mapping_.AssignInputPin(2, ModulePin(22), false, ""));
    EXPECT_EQ(mapping_.GetInputSignal(2)->name, "alarm 1"); // an empty name keeps the stored one
    EXPECT_EQ(mapping_.GetInputSignal(2)->module, cnc_);
    // An input has one pin, and a second assignment is refused rather than replacing the first.
    EXPECT_FALSE(mapping_.AssignInputPin(2, ModulePin(23), false, "")); // unassign first
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(22), true, "clamp"));
    EXPECT_TRUE(mapping_.SameInputPins(2, 150));
    // Inputs may share a pin, so the module counts the uses. Pin 22 is free for output 7 only
    // after inputs 150 and 2 have both let go of it.
    EXPECT_EQ(cnc_->InputUses(22), 2);
    EXPECT_FALSE(mapping_.AssignOutputPin(7, ModulePin(22), "")); // an input holds it

    ASSERT_TRUE(mapping_.AssignInputPin(1, ModulePin(60), false, "")); // NetWix2 local 20: EStop
    EXPECT_EQ(wix2_->InputUses(20), 1);
    EXPECT_FALSE(mapping_.AssignInputPin(3, ModulePin(90), false, "")); // no module holds it

    // Input 150 was created by its assignment and disappears with it, whereas predefined input 2
    // merely loses its pin.
    mapping_.UnassignInput(150);
    EXPECT_EQ(mapping_.GetInputSignal(150), nullptr);
    mapping_.UnassignInput(2);
    ASSERT_NE(mapping_.GetInputSignal(2), nullptr); // predefined ones stay
    EXPECT_FALSE(mapping_.IsInputMapped(2));
    EXPECT_EQ(cnc_->InputUses(22), 0);

    ASSERT_TRUE(mapping_.AssignOutputPin(7, ModulePin(22), ""));
    ASSERT_TRUE(mapping_.AssignOutputPin(7, ModulePin(23), ""));
    ASSERT_TRUE(mapping_.AssignOutputPin(7, ModulePin(24), ""));
    mapping_.UnassignOutputPin(7, ModulePin(22));
    // Removing the first of three pins moves the others up, so the assigned slots stay without a
    // gap from slot 0.
    EXPECT_EQ(Outputs(), "7:23,24|");
    EXPECT_FALSE(cnc_->IsOutputAllocated(22));
    // Clears predefined signals too, and gives their pins back in both modules; reading a file is
    // what brings the predefined ones back.
    mapping_.ClearSignals();
    EXPECT_FALSE(cnc_->IsOutputAllocated(23));
    EXPECT_EQ(wix2_->InputUses(20), 0);
    EXPECT_EQ(mapping_.GetInputSignal(1), nullptr);
}

TEST_F(IoMappingTest, ModbusRegistersMustExistInTheirDirection)
{
    const IoPin speed(IoPin::kModbus, 0, 1, 0x10, 0);
    const IoPin load(IoPin::kModbus, 0, 1, 0x11, 0);
    EXPECT_FALSE(mapping_.AssignInputPin(120, speed, false, "x")); // written, not read
    EXPECT_TRUE(mapping_.AssignInputPin(120, load, false, "x"));
    EXPECT_FALSE(mapping_.AssignOutputModbus(130, load, 0, 1, 0, 1, "y"));
    // The value range is passed before the register range: values 0 to 24000 go with register
    // contents 0 to 4000.
    ASSERT_TRUE(mapping_.AssignOutputModbus(130, speed, 0, 24000, 0, 4000, "spindle speed"));
    // The key keeps 8 bits of device: device 257 must not reach device 1.
    EXPECT_FALSE(mapping_.AssignOutputModbus(131, IoPin(IoPin::kModbus, 0, 257, 0x10, 0), 0, 1, 0, 1, "z"));
    // An analog output takes no digital pin.
    EXPECT_FALSE(mapping_.AssignOutputPin(130, ModulePin(22), ""));
    // The refused assignment must not leave a claim on the pin, or no other signal could use it.
    EXPECT_FALSE(cnc_->IsOutputAllocated(22));
    mapping_.UnassignOutputPin(130, speed);
    EXPECT_EQ(mapping_.GetOutputSignal(130), nullptr);
}

TEST_F(IoMappingTest, EmptyFileGivesThePredefinedSignalsAndWritesBothCounts)
{
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(22), true, "clamp"));
    Read("NumInputs=0\nNumOutputs=0\n");
    // Without KeepExisting a read starts over from the predefined signals: input 150 is gone and
    // its pin 22 released.
    EXPECT_EQ(mapping_.GetInputSignal(150), nullptr);
    EXPECT_NE(mapping_.GetInputSignal(81), nullptr);
    EXPECT_EQ(cnc_->InputUses(22), 0);

    std::vector<std::string> reports;
    ScopedAssertionHandler handler([&](const AssertionReport& r) { reports.emplace_back(r.message); });
    const std::string lines = Written();
    EXPECT_NE(lines.find("NumInputs=0"), std::string::npos);
    EXPECT_NE(lines.find("NumOutputs=0"), std::string::npos);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(reports.empty()) << "a new installation's empty list is no fault: " << reports.front();
}

TEST_F(IoMappingTest, InputEntries)
{
    // A pin below zero is a logic net, with the sign dropped: -3 is net 3. SigType 3 is a Modbus
    // register given by Device and Register, and Pin then goes into the last field of the pin, 4
    // for input 120.
    Read("inSignal_00=2\ninName_00=alarm\ninPin_00=22\n"                       // no Invert: not assigned
         "inSignal_01=3\ninName_01=net three\ninPin_01=-3\ninInvert_01=1\n"    // net 3
         "inSignal_02=120\ninName_02=mb\ninSigType_02=3\ninPin_02=4\ninDevice_02=1\ninRegister_02=17\n"
         "inInvert_02=0\n"
         "inSignal_03=121\ninName_03=nomb\ninSigType_03=3\ninPin_03=4\ninDevice_03=1\ninInvert_03=0\n"
         "NumInputs=4\nNumOutputs=0\n");
    EXPECT_FALSE(mapping_.IsInputMapped(2));
    const InputSignal* net = mapping_.GetInputSignal(3);
    ASSERT_TRUE(net->pin.IsLogicNet());
    EXPECT_EQ(net->pin.GetNumber(), 3);
    EXPECT_TRUE(net->Invert);
    EXPECT_EQ(net->name, "net three");
    const InputSignal* mb = mapping_.GetInputSignal(120);
    ASSERT_NE(mb, nullptr);
    EXPECT_TRUE(mb->pin.Equals(IoPin(IoPin::kModbus, 0, 1, 17, 4)));
    EXPECT_EQ(mapping_.GetInputSignal(121), nullptr); // Register missing
    // Only complete entries are kept for a later save, those for inputs 3 and 120. The ones
    // lacking Invert or Register are not.
    EXPECT_EQ(mapping_.InputBackups().size(), 2u);
}

TEST_F(IoMappingTest, OutputEntries)
{
    std::string text;
    // Appends one output entry under a two-digit index, so entry(0, 7, 22) writes outSignal_00=7,
    // outName_00=o7 and outPin_00=22. The extra lines must carry the same index k, written out by
    // the caller.
    const auto entry = [&](int k, int id, int pin, const std::string& extra = "") {
        const std::string n = (k < 10 ? "0" : "") + std::to_string(k);
        text += "outSignal_" + n + "=" + std::to_string(id) + "\noutName_" + n + "=o" + std::to_string(id) +
                "\noutPin_" + n + "=" + std::to_string(pin) + "\n" + extra;
    };
    entry(0, 7, 22);
    entry(1, 8, 22); // the same pin: it moves to output 8
    entry(2, 9, 5, "outSigType_02=2\n"); // a net on an output only names it
    // An output holds ten pins, so the first ten become entries 3 to 12 and pin 14 in entry 13 is
    // turned away.
    const int pins[] = {23, 24, 25, 26, 27, 28, 29, 34, 36, 37, 14}; // eleven for output 150
    for (int k = 3; k < 14; ++k)
        entry(k, 150, pins[k - 3]);
    entry(14, 5, 1);
    entry(15, 5, 17); // the PWM output takes one pin
    entry(16, 131, 0, "outSigType_16=3\noutDevice_16=1\noutRegister_16=16\noutHasRange_16=1\n"
                      "outMinReg_16=0\noutMaxReg_16=4000\noutMinVal_16=0\noutMaxVal_16=24000\n");
    entry(17, 131, 16); // digital pin on an analog output
    entry(18, 10, 21, "outSafetyLevel_18=0\n");
    text += "NumInputs=0\nNumOutputs=19\n";
    Read(text);

    // Output 7 is missing because entry 1 moved pin 22 to output 8, and output 9 because its net
    // only gave it a name. Output 5 keeps pin 1 and refuses 17, and 131 shows 0, the number of its
    // Modbus pin.
    EXPECT_EQ(Outputs(), "5:1|8:22|10:21|131:0|150:23,24,25,26,27,28,29,34,36,37|");
    EXPECT_EQ(mapping_.GetOutputSignal(9)->name, "o9");
    EXPECT_FALSE(mapping_.IsOutputMapped(9));
    EXPECT_FALSE(mapping_.IsOutputMapped(7));
    EXPECT_FALSE(cnc_->IsOutputAllocated(14)); // the eleventh claims nothing
    EXPECT_FALSE(cnc_->IsOutputAllocated(17));
    EXPECT_FALSE(cnc_->IsOutputAllocated(16));
    EXPECT_TRUE(mapping_.GetOutputSignal(131)->HasRange);
    EXPECT_DOUBLE_EQ(mapping_.GetOutputSignal(131)->MaxVal, 24000.0);
    EXPECT_EQ(mapping_.GetOutputSignal(10)->SafetyLevel, 0);
    EXPECT_EQ(mapping_.GetOutputSignal(9)->SafetyLevel, 3); // absent: the default stays
}

TEST_F(IoMappingTest, KeepExistingReplacesOnlyTheOutputsNamed)
{
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(22), true, "clamp"));
    ASSERT_TRUE(mapping_.AssignOutputPin(7, ModulePin(1), ""));
    ASSERT_TRUE(mapping_.AssignOutputPin(8, ModulePin(14), ""));
    ASSERT_TRUE(mapping_.AssignOutputPin(8, ModulePin(16), ""));
    Read("KeepExisting=1\noutSignal_00=8\noutName_00=flood\noutPin_00=17\nNumOutputs=1\n");
    // Output 8 loses both of its earlier pins, 14 and 16, and has just the 17 from the file.
    // Output 7 and input 150 are not named there and stay as they were.
    EXPECT_EQ(Outputs(), "7:1|8:17|");
    EXPECT_TRUE(mapping_.IsInputMapped(150));
    EXPECT_FALSE(cnc_->IsOutputAllocated(14));
}

TEST_F(IoMappingTest, BadEntriesAreSkippedOneByOne)
{
    // Each of the first seven entries has one defect: ids 2048 and -1 out of range, an id that is
    // no number, pin "2x", pin 95 beyond both modules, an unreadable SigType, and a missing name.
    // Entries 7 and 8 are well formed and come last, so they are lost if a bad entry stops the
    // reader.
    Read("inSignal_00=2048\ninName_00=far\ninPin_00=22\ninInvert_00=0\n"
         "inSignal_01=-1\ninName_01=neg\ninPin_01=22\ninInvert_01=0\n"
         "inSignal_02=abc\ninName_02=junk\ninPin_02=22\ninInvert_02=0\n"
         "inSignal_03=4\ninName_03=junk pin\ninPin_03=2x\ninInvert_03=0\n"
         "inSignal_04=5\ninName_04=no pin there\ninPin_04=95\ninInvert_04=0\n"
         "inSignal_05=6\ninName_05=bad type\ninPin_05=10\ninSigType_05=?\ninInvert_05=0\n"
         "inSignal_06=7\ninPin_06=12\ninInvert_06=0\n"
         "inSignal_07=8\ninName_07=good\ninPin_07=13\ninInvert_07=1\n"
         "inSignal_08=9\ninName_08=beyond count\ninPin_08=15\ninInvert_08=1\n"
         "NumInputs=2000000000\nNumOutputs=-5\n");
    EXPECT_EQ(mapping_.GetInputSignal(4)->name, "tool length probe");
    EXPECT_EQ(mapping_.GetInputSignal(5)->name, "stand still"); // a refused pin changes nothing
    EXPECT_FALSE(mapping_.IsInputMapped(5));
    EXPECT_EQ(mapping_.GetInputSignal(6)->name, "safety loop 1");
    EXPECT_FALSE(mapping_.IsInputMapped(7));
    EXPECT_TRUE(mapping_.IsInputMapped(8));
    EXPECT_TRUE(mapping_.IsInputMapped(9)); // the count is only bounded by the lines
    // The refused pin is kept for the next save without modules.
    ASSERT_EQ(mapping_.InputBackups().size(), 3u);
    // The three kept entries are those for pins 95, 13 and 15, in the order of the file. Pin 95
    // was readable and failed only for want of a module, whereas entries with unreadable values
    // are dropped.
    EXPECT_EQ(mapping_.InputBackups()[0].pin.GetNumber(), 95);
}

// Modules not chosen: the edits made meanwhile are saved with the entries read.
TEST_F(IoMappingTest, SavingWithoutModulesWritesTheEditsAndWhatWasRead)
{
    const std::string file = "inSignal_00=120\ninName_00=pressure\ninHasRange_00=1\ninSigType_00=3\n"
                             "inPin_00=0\ninDevice_00=1\ninRegister_00=17\ninMinReg_00=0\ninMaxReg_00=4294967295\n"
                             "inMinVal_00=0.5\ninMaxVal_00=10.25\n"
                             "inSignal_01=2\ninName_01=alarm 1\ninPin_01=12\ninInvert_01=1\n"
                             "outSignal_00=131\noutName_00=speed\noutHasRange_00=1\noutSigType_00=3\n"
                             "outPin_00=0\noutDevice_00=1\noutRegister_00=16\noutMinReg_00=0\noutMaxReg_00=4000\n"
                             "outMinVal_00=0.0\noutMaxVal_00=24000.0\noutSafetyLevel_00=1\n"
                             "outSignal_01=24\noutName_01=traffic light red\noutPin_01=14\noutSafetyLevel_01=0\n"
                             "NumInputs=2\nNumOutputs=2\n";
    Read(file);
    ASSERT_TRUE(mapping_.AssignOutputPin(7, ModulePin(16), ""));   // an edit
    GetMachineSettings().DemoMode = 0;                             // modules not chosen
    const std::string once = Written();
    // The save numbers the entries afresh in order of id: input 2 was entry 1 and becomes entry 0,
    // and the new output 7 goes ahead of 24 and 131. MaxReg 4294967295 is the largest 32-bit
    // unsigned value and has to come through unchanged.
    for (const char* line :
         {"inSignal_00=2", "inPin_00=12", "inInvert_00=1", "inSignal_01=120", "inHasRange_01=1",
          "inMaxReg_01=4294967295", "inMinVal_01=0.5", "inMaxVal_01=10.25", "NumInputs=2", "outSignal_00=7",
          "outPin_00=16", "outSignal_01=24", "outPin_01=14", "outSafetyLevel_01=0", "outSignal_02=131",
          "outMaxVal_02=24000.0", "outSafetyLevel_02=1", "NumOutputs=3"})
        EXPECT_NE(once.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_EQ(once.find("outSignal_03"), std::string::npos);

    // Read back on a fresh mapping: the same entries, the level of output 24 included.
    IoMapping again;
    auto written = FileWith(once, "Again.txt");
    // This mapping has no modules, so pins 12, 14 and 16 cannot be assigned. Their entries are
    // kept as backups instead, and the safety level of output 24 is applied even though its pin is
    // not.
    again.ReadMapping(*written);
    EXPECT_EQ(again.GetOutputSignal(24)->SafetyLevel, 0);
    EXPECT_EQ(again.GetOutputSignal(131)->SafetyLevel, 1);
    ASSERT_EQ(again.InputBackups().size(), 2u);
    // Index 1 is input 120, since the file was written in order of id.
    EXPECT_TRUE(again.InputBackups()[1].HasRange);
    EXPECT_EQ(again.InputBackups()[1].MaxReg, 4294967295u);
    EXPECT_EQ(again.OutputBackups().size(), 3u);
}

// Modules chosen, the second one not open: its pins cannot be live, and a save keeps the
// entries read for them as they were, beside the operator's edit.
TEST_F(IoMappingTest, SavingKeepsTheStoredPinsOfAModuleNotOpen)
{
    // It has the address of the open NetWix2 and so replaces it. The plain record has no pins,
    // which leaves global pins 62 and 48, formerly in the NetWix2's range from 40 on, without a
    // module.
    auto record = std::make_unique<IoModule>(); // not open: a plain record
    record->address = ParseMac("00:00:00:00:00:02");
    mapping_.AddModule(std::move(record));
    mapping_.NumberPins();
    GetMachineSettings().DemoMode = 2;
    const std::string inEntry = "inSignal_00=150\ninName_00=clamp\ninHasRange_00=0\ninSigType_00=1\n"
                                "inPin_00=62\ninInvert_00=1\n";
    const std::string outEntry = "outSignal_00=130\noutName_00=lamp\noutHasRange_00=0\noutSigType_00=1\n"
                                 "outPin_00=48\noutSafetyLevel_00=1\n";
    Read(inEntry + outEntry + "NumInputs=1\nNumOutputs=1\n");
    ASSERT_EQ(mapping_.GetInputSignal(150), nullptr); // its module is not open
    // A logic net needs no module, so this edit can go live while the second module is closed.
    ASSERT_TRUE(mapping_.AssignInputPin(151, IoPin(IoPin::kLogicNet, 4, 0, 0, 0), false, "net"));

    const std::string saved = Written(true);
    EXPECT_NE(saved.find("inSignal_00=151\n"), std::string::npos) << saved;
    std::string in = inEntry;
    // The live input 151 is written as entry 0, which pushes the held one to entry 1, so the
    // expected text is renumbered the same way. Old and new text have equal length, and a replaced
    // spot no longer matches, so the search moves on. The held output stays at 0 because no live
    // output precedes it.
    for (std::size_t at = in.find("_00="); at != std::string::npos; at = in.find("_00=", at))
        in.replace(at, 4, "_01=");
    EXPECT_NE(saved.find(in), std::string::npos) << saved;
    EXPECT_NE(saved.find(outEntry), std::string::npos) << saved;
    EXPECT_NE(saved.find("NumInputs=2\n"), std::string::npos);
    EXPECT_NE(saved.find("moduleNum=2\n"), std::string::npos);
}

// Entries without a pin, nets on outputs and kinds the reader does not know: a save and a read
// give back what the file held, and a second save writes the same file.
TEST_F(IoMappingTest, EntriesWithoutAPinSurviveSaveAndRead)
{
    ScopedAssertionHandler quiet([](const AssertionReport&) {});
    GetMachineSettings().DemoMode = 0; // the entries read are written back
    struct Case {
        const char* what;
        std::string file;
        std::function<void(const IoMapping&, const std::string& saved)> check;
    };
    const Case cases[] = {
        {"an output without a pin keeps its level",
         "outSignal_00=4\noutName_00=out four\noutSigType_00=0\noutPin_00=0\noutSafetyLevel_00=5\n"
         "NumOutputs=1\n",
         [](const IoMapping& m, const std::string&) { EXPECT_EQ(m.GetOutputSignal(4)->SafetyLevel, 5); }},
        {"as an earlier save wrote it, without Pin",
         "outSignal_00=4\noutName_00=out four\noutSigType_00=0\noutSafetyLevel_00=5\nNumOutputs=1\n",
         [](const IoMapping& m, const std::string&) { EXPECT_EQ(m.GetOutputSignal(4)->SafetyLevel, 5); }},
        {"a net on an output",
         "outSignal_00=9\noutName_00=lamp\noutSigType_00=2\noutPin_00=-5\noutSafetyLevel_00=1\n"
         "NumOutputs=1\n",
         [](const IoMapping& m, const std::string& saved) {
             EXPECT_EQ(m.GetOutputSignal(9)->name, "lamp");
             EXPECT_EQ(m.GetOutputSignal(9)->SafetyLevel, 1);
             EXPECT_NE(saved.find("outSigType_00=2\noutPin_00=-5\n"), std::string::npos) << saved;
         }},
        {"a predefined input renamed",
         "inSignal_00=4\ninName_00=probe two\ninSigType_00=0\ninInvert_00=0\nNumInputs=1\n",
         [](const IoMapping& m, const std::string&) { EXPECT_EQ(m.GetInputSignal(4)->name, "probe two"); }},
        {"a user input without a pin",
         "inSignal_00=150\ninName_00=spare\ninSigType_00=0\ninPin_00=0\ninInvert_00=1\nNumInputs=1\n",
         [](const IoMapping& m, const std::string&) {
             ASSERT_NE(m.GetInputSignal(150), nullptr);
             EXPECT_EQ(m.GetInputSignal(150)->name, "spare");
             EXPECT_TRUE(m.GetInputSignal(150)->Invert);
         }},
        {"unknown kinds are refused",
         "inSignal_00=4\ninName_00=x\ninSigType_00=7\ninPin_00=3\ninInvert_00=0\nNumInputs=1\n"
         "outSignal_00=9\noutName_00=y\noutSigType_00=-1\noutPin_00=3\nNumOutputs=1\n",
         [this](const IoMapping& m, const std::string& saved) {
             EXPECT_EQ(m.GetInputSignal(4)->name, "tool length probe");
             EXPECT_EQ(m.GetOutputSignal(9)->name, "holding brake");
             // "Signal_00" is part of both inSignal_00 and outSignal_00, so one search shows that
             // neither refused entry was written.
             EXPECT_EQ(saved.find("Signal_00"), std::string::npos) << saved;
             EXPECT_TRUE(LogHas("input entry 0 skipped: unknown SigType 7"));
             EXPECT_TRUE(LogHas("output entry 0 skipped: unknown SigType -1"));
         }},
    };
    // The checks run on the second mapping, so they see just what got through one save and one
    // read. The second save must then equal the first; a difference would mean the file keeps
    // changing with each load and save.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IoMapping first;
        first.ReadMapping(*FileWith(c.file, "MappingTable.txt"));
        auto once = FileWith("", "Once.txt");
        first.WriteToFile(*once, false);
        IoMapping second;
        second.ReadMapping(*once);
        c.check(second, Lines(*once));
        auto twice = FileWith("", "Twice.txt");
        second.WriteToFile(*twice, false);
        EXPECT_EQ(Lines(*twice), Lines(*once));
    }

    // The live table: an output whose pin was taken away keeps its level.
    GetMachineSettings().DemoMode = 2;
    ASSERT_TRUE(mapping_.AssignOutputPin(4, ModulePin(22), ""));
    mapping_.UnassignOutputPin(4, ModulePin(22));
    // Output 4 is predefined and stays in the table after losing its pin. The save therefore has
    // to write an entry without a pin, or level 5 would fall back to the default on the next read.
    mapping_.GetOutputSignal(4)->SafetyLevel = 5;
    auto live = FileWith("", "Live.txt");
    mapping_.WriteToFile(*live, false);
    IoMapping again;
    again.ReadMapping(*live);
    EXPECT_EQ(again.GetOutputSignal(4)->SafetyLevel, 5);
}

TEST_F(IoMappingTest, RoundTripWithModules)
{
    GetMachineSettings().DemoMode = 2; // modules chosen, not demo
    ASSERT_TRUE(mapping_.AssignInputPin(1, ModulePin(11), true, ""));
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(62), false, "clamp\nleft"));
    ASSERT_TRUE(mapping_.AssignInputPin(151, IoPin(IoPin::kLogicNet, 4, 0, 0, 0), true, "net"));
    // The values -1 to 1 come first and the register contents 10 to 20 second, which is why MinVal
    // is -1 and MinReg 10 after the read.
    ASSERT_TRUE(mapping_.AssignInputModbus(152, IoPin(IoPin::kModbus, 0, 1, 0x11, 0), -1, 1, 10, 20, "mb"));
    ASSERT_TRUE(mapping_.AssignOutputPin(8, ModulePin(22), ""));
    ASSERT_TRUE(mapping_.AssignOutputPin(8, ModulePin(23), ""));
    ASSERT_TRUE(mapping_.AssignOutputModbus(131, IoPin(IoPin::kModbus, 0, 1, 0x10, 0), 0, 100, 0, 4000, "s"));
    mapping_.GetOutputSignal(8)->SafetyLevel = 5;
    mapping_.Aliases().Add(ParseMac("00:00:00:00:00:02"), "Mill");

    auto file = FileWith("", "Saved.txt");
    mapping_.WriteToFile(*file, true);
    const std::string lines = Lines(*file);
    EXPECT_NE(lines.find("moduleAdr_01=00:00:00:00:00:02\nmoduleNum=2\n"), std::string::npos);
    EXPECT_NE(lines.find("ModuleCacheName_00=Mill\n"), std::string::npos);
    // The line break in the name is written as a backslash and an n; a raw one would split the
    // entry over two lines and cut the name short.
    EXPECT_NE(lines.find("inName_01=clamp\\nleft\n"), std::string::npos); // one line
    EXPECT_NE(OnDisk("Saved.txt").find("moduleNum=2"), std::string::npos); // on disk too

    const std::string before = Outputs();
    // The file is read into the same mapping that still holds the signals, so the old claims must
    // be released first. The single use of the NetWix2's local pin 22 below shows this: a leftover
    // claim would make it 2.
    mapping_.ReadMapping(*file);
    EXPECT_EQ(Outputs(), before);
    EXPECT_EQ(mapping_.GetInputSignal(150)->name, "clamp\nleft");
    EXPECT_EQ(wix2_->InputUses(22), 1);
    EXPECT_TRUE(mapping_.GetInputSignal(151)->pin.Equals(IoPin(IoPin::kLogicNet, 4, 0, 0, 0)));
    const InputSignal* mb = mapping_.GetInputSignal(152);
    ASSERT_TRUE(mb && mb->HasRange);
    EXPECT_EQ(mb->MinReg, 10u);
    EXPECT_DOUBLE_EQ(mb->MinVal, -1.0);
    EXPECT_EQ(mapping_.GetOutputSignal(8)->SafetyLevel, 5);
    EXPECT_TRUE(mapping_.GetOutputSignal(131)->HasRange);
}

// The type saved with each module gives it its pins while it is not connected: the stored
// entries are live again, numbered as when the modules were open.
TEST_F(IoMappingTest, ModulesOfAStoredTypeHaveTheirPinsWhileNotConnected)
{
    GetMachineSettings().DemoMode = 2;
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(62), true, "clamp"));
    ASSERT_TRUE(mapping_.AssignOutputPin(8, ModulePin(22), ""));
    auto file = FileWith("", "Saved.txt");
    mapping_.WriteToFile(*file, true);
    const std::string lines = Lines(*file);
    // The stored type is what lets a later load build the right pin model: 2 stands for the
    // CncBrik and 7 for the NetWix2.
    EXPECT_NE(lines.find("moduleType_00=2\nmoduleAdr_00=00:00:00:00:00:01\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("moduleType_01=7\nmoduleAdr_01=00:00:00:00:00:02\n"), std::string::npos) << lines;

    GetMachineSettings().DemoMode = 1;
    IoMapping demo;
    // The module list has to be loaded before the mapping, because a pin entry can go live only if
    // a module already holds that pin.
    demo.LoadModuleList(*file);
    demo.ReadMapping(*file);
    const auto* brik = dynamic_cast<const CncBrikModule*>(demo.FirstModule());
    const auto* wix2 = dynamic_cast<const NetWix2Module*>(demo.NextModule(brik));
    ASSERT_TRUE(brik && wix2);
    // Module id 0 marks a module that is not connected, yet its pins count: the NetWix2 still
    // starts at 40, so pin 62 means the same as when it was saved.
    EXPECT_EQ(brik->GetModuleId(), 0u);
    EXPECT_EQ(wix2->GetPinBase(), 40);
    EXPECT_TRUE(demo.GetInputSignal(150)->pin.Equals(ModulePin(62)));
    EXPECT_TRUE(demo.GetOutputSignal(8)->pins[0].Equals(ModulePin(22)));
    // Nothing is held back because each entry found its pin and went live.
    EXPECT_TRUE(demo.HeldInputs().empty());
    EXPECT_TRUE(demo.HeldOutputs().empty());
    EXPECT_TRUE(demo.AssignInputPin(151, ModulePin(65), false, "new"));

    // A type that has no pin model, or is no number, leaves a plain record without pins; the
    // next module numbers its pins from 0.
    for (const char* type : {"1", "42", "x", "-7"}) {
        IoMapping odd;
        odd.LoadModuleList(*FileWith(std::string("moduleNum=2\nmoduleAdr_00=00:00:00:00:00:05\nmoduleType_00=") +
                                         type + "\nmoduleAdr_01=00:00:00:00:00:06\nmoduleType_01=7\n",
                                     "MappingTable.txt"));
        ASSERT_EQ(odd.ModuleCount(), 2) << type;
        // The record stays in the list with its address but has no pin model, so it takes up no
        // global numbers and the NetWix2 after it starts at 0 instead of 40.
        EXPECT_EQ(dynamic_cast<const IoModuleBase*>(odd.FirstModule()), nullptr) << type;
        const auto* second = dynamic_cast<const NetWix2Module*>(odd.NextModule(odd.FirstModule()));
        ASSERT_NE(second, nullptr) << type;
        EXPECT_EQ(second->GetPinBase(), 0) << type;
    }
}

// Entries the live table refused when they were read stay held and are saved as read: those read
// before Demo mode's stand-in module was added, and one the module's rules refuse.
TEST_F(IoMappingTest, EntriesRefusedWhenReadAreSavedAsRead)
{
    const std::string entries = "inSignal_00=150\ninName_00=door\ninSigType_00=1\ninPin_00=31\ninInvert_00=0\n"
                                "outSignal_00=120\noutName_00=lamp\noutSigType_00=1\noutPin_00=22\n"
                                "outSignal_01=121\noutName_01=horn\noutSigType_01=1\noutPin_01=30\n"
                                "NumInputs=1\nNumOutputs=2\n";
    IoMapping demo;
    demo.ReadMapping(*FileWith(entries, "MappingTable.txt"));
    // Added after the read on purpose: all three entries have been refused by then, and a module
    // arriving later does not make them live, as the held counts 1 and 2 show.
    demo.AddModule(std::make_unique<CncBrikModule>());
    demo.NumberPins();
    EXPECT_EQ(demo.HeldInputs().size(), 1u);
    EXPECT_EQ(demo.HeldOutputs().size(), 2u);
    auto file = FileWith("", "Saved.txt");
    demo.WriteToFile(*file, false);

    IoMapping again;
    again.AddModule(std::make_unique<CncBrikModule>());
    again.NumberPins();
    // Here the module is in place before the read, so pins 31 and 22 go live from the saved file.
    // This works only if the save above wrote the held entries out.
    again.ReadMapping(*file);
    EXPECT_TRUE(again.GetInputSignal(150)->pin.Equals(ModulePin(31)));
    EXPECT_TRUE(again.GetOutputSignal(120)->pins[0].Equals(ModulePin(22)));
    ASSERT_EQ(again.HeldOutputs().size(), 1u); // pin 30 is no output of the module
    EXPECT_TRUE(again.HeldOutputs()[0]->pin.Equals(ModulePin(30)));
    EXPECT_EQ(again.HeldOutputs()[0]->name, "horn");
}

TEST_F(IoMappingTest, HandEditedEntriesCannotBreakTheReader)
{
    // A carriage return in a name is saved so that it reads back whole and the outputs behind
    // it are still read.
    GetMachineSettings().DemoMode = 2;
    // Written raw, the carriage return would end the line and turn the rest of the name into a
    // line of its own, NumOutputs=0, which would hide output 8 from the reader.
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(62), false, "door\rNumOutputs=0"));
    ASSERT_TRUE(mapping_.AssignOutputPin(8, ModulePin(22), "lamp\r"));
    auto file = FileWith("", "Saved.txt");
    mapping_.WriteToFile(*file, true);
    const std::string before = Outputs();
    // Reads the bytes from disk rather than the lines in memory, since only bytes are split into
    // lines again, which is where a raw carriage return would do harm.
    mapping_.ReadMapping(*FileWith(OnDisk("Saved.txt"), "Back.txt"));
    EXPECT_EQ(mapping_.GetInputSignal(150)->name, "door\rNumOutputs=0");
    EXPECT_EQ(mapping_.GetOutputSignal(8)->name, "lamp\r");
    EXPECT_EQ(Outputs(), before);

    // The smallest int as a net pin has no net number: the entry is skipped.
    Read("inSignal_00=4\ninName_00=min\ninPin_00=-2147483648\ninInvert_00=1\nNumInputs=1\n");
    // Dropping the sign of -2147483648 would overflow, as the largest int is 2147483647. Refusing
    // the whole entry also leaves the predefined name in place.
    EXPECT_FALSE(mapping_.IsInputMapped(4));
    EXPECT_EQ(mapping_.GetInputSignal(4)->name, "tool length probe");
}

// The addresses of the module list in order, "|"-joined.
std::string ModuleList(const IoMapping& mapping)
{
    std::string all;
    // Joins address and position, so the fixture's own modules read
    // "00:00:00:00:00:01#1|00:00:00:00:00:02#2|". The positions are part of the comparison and
    // show that a skipped address leaves no gap in the numbering.
    for (const IoModule* m = mapping.FirstModule(); m; m = mapping.NextModule(m))
        all += ModuleMacText(m->address) + m->position + "|";
    return all;
}

TEST_F(IoMappingTest, ModuleListFromTheFile)
{
    auto& settings = GetMachineSettings();
    const std::string savedAddress = settings.ControllerAdr;
    struct Case {
        const char* text;
        const char* controller;
        bool hasList;
        const char* list;
    };
    // A count of 0 uses the controller address from the settings, provided it is well formed. A
    // negative count empties the list and ignores that address, unlike a missing or unreadable
    // one, which keeps the modules already there. HasModuleList is true only for the rows with a
    // positive count.
    const Case cases[] = {
        // No "moduleNum": the list stays.
        {"moduleAdr_00=00:00:00:00:00:09\n", "00:00:00:00:00:07", false,
         "00:00:00:00:00:01#1|00:00:00:00:00:02#2|"},
        // 0: the settings' controller address, when it is one.
        {"moduleNum=0\n", "0A:0B:0C:0D:0E:0F", false, "0A:0B:0C:0D:0E:0F#1|"},
        {"moduleNum=0\n", "0A-0B-0C-0D-0E-0F", false, ""},
        {"moduleNum=0\n", "", false, ""},
        // Invalid and missing addresses are skipped; a repeated one keeps its first place.
        {"moduleNum=2\nmoduleAdr_00=00:00:00:00:00:0G\nmoduleAdr_01=00:00:00:00:00:03\n", "", true,
         "00:00:00:00:00:03#1|"},
        {"moduleNum=4\nmoduleAdr_00=00:00:00:00:00:03\nmoduleAdr_02=00:00:00:00:00:04\n"
         "moduleAdr_03=00:00:00:00:00:03\n",
         "", true, "00:00:00:00:00:03#1|00:00:00:00:00:04#2|"},
        // A count beyond the file's lines reads no further than the lines.
        {"moduleNum=2000000000\nmoduleAdr_00=00:00:00:00:00:05\n", "", true, "00:00:00:00:00:05#1|"},
        {"moduleNum=-3\nmoduleAdr_00=00:00:00:00:00:05\n", "00:00:00:00:00:06", false, ""},
        // An unreadable count is no count: the list stays.
        {"moduleNum=two\nmoduleAdr_00=00:00:00:00:00:05\n", "00:00:00:00:00:07", false,
         "00:00:00:00:00:01#1|00:00:00:00:00:02#2|"},
    };
    for (const Case& c : cases) {
        settings.ControllerAdr = c.controller;
        auto file = FileWith(c.text, "MappingTable.txt");
        EXPECT_EQ(IoMapping::HasModuleList(*file), c.hasList) << c.text;
        mapping_.LoadModuleList(*file);
        EXPECT_EQ(ModuleList(mapping_), c.list) << c.text;
        for (const IoModule* m = mapping_.FirstModule(); m; m = mapping_.NextModule(m))
            EXPECT_EQ(m->GetModuleId(), 0u); // closed records
        // The next row expects to start from the fixture's two modules, so the loaded list is
        // dropped first. The Modbus registers are cleared as well because SetUp adds them again.
        mapping_.ClearModules();
        GetModbus().ClearAll();
        SetUp(); // the two modules back in place
    }
    settings.ControllerAdr = savedAddress;
}

TEST_F(IoMappingTest, AMalformedModuleAddressIsNamedInTheMessageList)
{
    auto& settings = GetMachineSettings();
    const std::string savedAddress = settings.ControllerAdr;
    MessageRing messages;
    RegisterMessageList(&messages);
    const std::string why = " is no module address (six hexadecimal pairs such as 02:00:24:20:00:00): "
                            "the module is left out";
    mapping_.LoadModuleList(*FileWith("moduleNum=3\nmoduleAdr_00=00:00:00:00:00:0G\nmoduleAdr_01=00:00:00:00:00:03\n"
                                      "moduleAdr_02=00-00-00-00-00-04\n",
                                      "MappingTable.txt"));
    EXPECT_EQ(ModuleList(mapping_), "00:00:00:00:00:03#1|");
    // One message for each malformed address: 0G is not hexadecimal and the other uses dashes
    // instead of colons. The good address between them is loaded without a message.
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.LineAt(0), "MappingTable.txt: moduleAdr_00=00:00:00:00:00:0G" + why);
    EXPECT_EQ(messages.LineAt(1), "MappingTable.txt: moduleAdr_02=00-00-00-00-00-04" + why);

    // With "moduleNum" 0 the controller address stands in: named when malformed, while an empty
    // one is no module at all.
    settings.ControllerAdr = "0A-0B";
    mapping_.LoadModuleList(*FileWith("moduleNum=0\n", "MappingTable.txt"));
    ASSERT_EQ(messages.Count(), 3);
    // The message names ParameterTable.txt, not the mapping file just read, because that is where
    // the operator has to correct ControllerAdr.
    EXPECT_EQ(messages.LineAt(2), "ParameterTable.txt: ControllerAdr=0A-0B" + why);
    settings.ControllerAdr.clear();
    mapping_.LoadModuleList(*FileWith("moduleNum=0\n", "MappingTable.txt"));
    EXPECT_EQ(messages.Count(), 3);
    settings.ControllerAdr = savedAddress;
}

TEST_F(IoMappingTest, LoadingTheModuleListLoadsTheAliases)
{
    mapping_.LoadModuleList(*FileWith("ModuleCacheName_00=Lathe\nModuleCacheMAC_00=00:00:00:00:00:02\n",
                                      "MappingTable.txt"));
    // The text has no moduleNum, so the two modules stay while the aliases are loaded all the
    // same.
    EXPECT_EQ(mapping_.ModuleCount(), 2);
    EXPECT_EQ(mapping_.Aliases().Lookup(ParseMac("00:00:00:00:00:02")), "Lathe");
}

TEST_F(IoMappingTest, ReplacedModuleLeavesNoReferenceBehind)
{
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(22), false, "clamp"));
    ASSERT_TRUE(mapping_.AssignOutputPin(7, ModulePin(23), ""));
    auto record = std::make_unique<IoModule>();
    record->address = ParseMac("00:00:00:00:00:01");
    mapping_.AddModule(std::move(record)); // deletes the CncBrik object
    // Signals point at the module that holds their pin. When the module is deleted these pointers
    // must become null, while the signals themselves remain.
    EXPECT_EQ(mapping_.GetInputSignal(150)->module, nullptr);
    EXPECT_EQ(mapping_.GetOutputSignal(7)->modules[0], nullptr);
    mapping_.UnassignInput(150); // must not reach the deleted object
    // Releases output 7 as well, whose module pointer is null by now.
    mapping_.ClearSignals();
}

TEST_F(IoMappingTest, WorkerReadsWhileTheGuiEdits)
{
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread worker([&] {
        while (!stop) {
            // The lock has to cover both the lookup and the use of s: input 150 is no predefined
            // signal, so each UnassignInput in the other thread removes it, and the pointer would
            // be left without an object.
            auto lock = mapping_.ReadLock();
            if (const InputSignal* s = mapping_.GetInputSignal(150))
                seen += s->name.size() == 5 ? 1 : 0;
        }
    });
    // Each round creates the signal and removes it again, so the worker meets the table in both
    // states, and claims and releases must balance to 0 uses of pin 22 at the end.
    for (int i = 0; i < 2000; ++i) {
        mapping_.AssignInputPin(150, ModulePin(22), false, "clamp");
        mapping_.UnassignInput(150);
    }
    stop = true;
    worker.join();
    EXPECT_EQ(mapping_.GetInputSignal(150), nullptr);
    EXPECT_EQ(cnc_->InputUses(22), 0);
}

} // namespace
} // namespace talvex
