// Applying a hardware selection on the real driver with emulated modules, the parameter and
// mapping files in a private folder; the safety test and the messages answered by the fixture.
#include "ui/hardware/HardwareApply.h"
#include "core/ParaFile.h"
#include "io/ModuleLine.h"
#include "io/ModuleType.h"
#include "machine/MachineSettings.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

const char* const kBrik = "CncBrik Fennick-Electronics";
const char* const kWix = "NetWix Fennick-Electronics";
const char* const kWix2 = "NetWix2 Fennick-Electronics";
// The ids are consecutive because Record uses id - kA as the index into names.
constexpr std::uint32_t kA = 0x101, kB = 0x102;

// Runs HardwareApply on a real mapping and real files, then compares settings, disk and open
// modules with what Start left. Start has to be called first in each test, since line and both
// files are null until then.
class HardwareApplyTest : public ::testing::Test {
protected:
    // Two modules on the wire; the configuration in force is module A alone, both files on disk.
    void Start(const char* nameA = kBrik, const char* nameB = kBrik, bool silentB = false)
    {
        line = std::make_unique<ModuleLine>(std::vector<EmulatedSpec>{{kA, nameA}, {kB, nameB, "Sw V1.45", "Hw V1.00", silentB}});
        names = {nameA, nameB};
        IoMapping& mapping = line->mapping;
        // Replaces the mapping's modules by module A alone, so module B is on the wire but not in
        // use.
        mapping.ClearModules();
        auto a = std::make_unique<IoModule>();
        a->address.Set(emu::EmulatorMac(kA).data());
        mapping.AddModule(std::move(a));
        ASSERT_GE(mapping.CheckModulesOpen(), 2);
        parameters = Open("config/ParameterTable.txt");
        mappingFile = Open("config/MappingTable.txt");
        // 2 is the word without the demo bit, bit 0; with demo ticked it becomes 3.
        settings.DemoMode = 2;
        settings.ControllerAdr = MacText(kA);
        settings.Save(*parameters, true);
        ASSERT_TRUE(parameters->Write());
        mapping.WriteToFile(*mappingFile, true);
        // Both files are remembered as text, so that a refused change can be shown to have left
        // them byte for byte alike.
        mappingAtStart = Disk("MappingTable.txt");
        parametersAtStart = Disk("ParameterTable.txt");
    }
    // The configuration in force with its e-stop on module A's pin, as a proven one stands.
    void WireStartEstop()
    {
        IoMapping& mapping = line->mapping;
        // Input 1 is the e-stop, here on pin 11 and inverted. Left on no pin, it would make the
        // next Save ask for the safety test even with the same primary module.
        ASSERT_TRUE(mapping.AssignInputPin(1, IoPin(IoPin::kModulePin, 11, 0, 0, 0), true, "emergency stop"));
        mappingFile->Clear();
        mapping.WriteToFile(*mappingFile, true);
        // The file has changed since Start, so its remembered text is renewed.
        mappingAtStart = Disk("MappingTable.txt");
    }
    std::unique_ptr<ParaFile> Open(const char* relative)
    {
        auto file = std::make_unique<ParaFile>(ParaFile::kUpdate);
        EXPECT_TRUE(file->Open(dir.Write(relative, "")));
        return file;
    }
    // A missing file reads as "?", which matches none of the expected contents.
    std::string Disk(const char* name) const { return TempConfigDir::Read(dir.Config() / name).value_or("?"); }
    static std::string MacText(std::uint32_t id)
    {
        MacAddress mac;
        mac.Set(emu::EmulatorMac(id).data());
        return ModuleMacText(mac);
    }
    ModuleInfoRecord Record(std::uint32_t id) const
    {
        ModuleInfoRecord r;
        r.id = id;
        CopyField(r.name, names[id - kA]);
        // The versions repeat those of the emulated modules.
        CopyField(r.swVersion, id == kA ? "Sw V1.35" : "Sw V1.45");
        CopyField(r.hwVersion, "Hw V1.00");
        r.mac = emu::EmulatorMac(id);
        return r;
    }
    // The choice of the given modules, started from module A.
    HardwareChoice Choice(const std::vector<std::uint32_t>& ids, bool demo = false) const
    {
        HardwareChoice c;
        for (std::uint32_t id : ids)
            c.connected.push_back(Record(id));
        // An empty selection counts as not valid.
        c.configValid = !ids.empty();
        c.configValidAtStart = true;
        c.demoChecked = demo;
        // The start primary is module A. A test that starts from module B must replace both the
        // address and the type.
        c.primaryMacAtStart.Set(emu::EmulatorMac(kA).data());
        c.primaryTypeAtStart = ModuleTypeOf(Record(kA));
        return c;
    }
    HardwareApplyResult Run(const HardwareChoice& choice, bool ok = true)
    {
        HardwareApplyPorts ports;
        ports.safetyTest = [this] {
            ++safetyTests;
            // The count shows whether the test was asked for; safetyPasses decides how it ends.
            return safetyPasses;
        };
        ports.message = [this](const std::string& text, const std::string& caption) {
            messages.push_back(caption + " | " + text);
        };
        // A new object for each run, so nothing but the mapping, the settings and the files
        // carries over to the next.
        HardwareApply apply(line->mapping, settings, *parameters, *mappingFile, std::move(ports));
        return apply.Run(choice, ok);
    }
    std::uint32_t FirstOpenId() const
    {
        const IoModule* m = line->mapping.FirstModule();
        return m ? m->GetModuleId() : 0;
    }
    // Checks the whole way back after a refusal: settings, both files, and module A open again as
    // the one module in the list.
    void ExpectStartConfiguration()
    {
        EXPECT_EQ(settings.DemoMode, 2);
        EXPECT_EQ(settings.ControllerAdr, MacText(kA));
        EXPECT_EQ(Disk("MappingTable.txt"), mappingAtStart);
        EXPECT_EQ(Disk("ParameterTable.txt"), parametersAtStart);
        EXPECT_EQ(FirstOpenId(), kA);
        EXPECT_EQ(line->mapping.NextModule(line->mapping.FirstModule()), nullptr);
    }

    // The settings belong to the process, so later tests would otherwise inherit the changed demo
    // word and address.
    ~HardwareApplyTest() override { settings = savedSettings; }

    // Declared first and so destroyed last: the folder is still there while the driver line and
    // the files are torn down.
    TempConfigDir dir;
    std::unique_ptr<ModuleLine> line;
    std::vector<const char*> names;
    // The process's settings: the mapping reads the demo bit from them.
    MachineSettings savedSettings = GetMachineSettings();
    MachineSettings& settings = GetMachineSettings();
    std::unique_ptr<ParaFile> parameters, mappingFile;
    std::string mappingAtStart, parametersAtStart;
    int safetyTests = 0;
    bool safetyPasses = true;
    std::vector<std::string> messages;
};

TEST_F(HardwareApplyTest, SamePrimaryNeedsNoTest)
{
    Start();
    WireStartEstop();
    // Module B joins as the second module while A stays primary with its e-stop wired, so there is
    // nothing new to prove.
    const HardwareApplyResult r = Run(Choice({kA, kB}));
    EXPECT_TRUE(r.applied);
    EXPECT_FALSE(r.primaryChanged);
    EXPECT_EQ(safetyTests, 0);
    EXPECT_NE(Disk("MappingTable.txt").find("moduleNum=2"), std::string::npos);
    EXPECT_NE(Disk("ParameterTable.txt").find("DemoMode=2"), std::string::npos);
    EXPECT_TRUE(messages.empty());
}

// The modules are in force until the program ends; the operator hears which file the next start
// would miss them in.
TEST_F(HardwareApplyTest, AFileThatCannotBeWrittenIsNamed)
{
    Start();
    WireStartEstop();
    const std::filesystem::path blocked = dir.Config() / "MappingTable.txt";
    std::filesystem::remove(blocked);
    // A folder in the file's place makes the write fail.
    std::filesystem::create_directory(blocked);
    EXPECT_TRUE(Run(Choice({kA, kB})).applied);
    EXPECT_EQ(messages, std::vector<std::string>{"System error! | Could not write Parameterfile.\n" +
                                                 blocked.string() + ": write failed"});
    // The failure with one file does not keep the other from being written.
    EXPECT_NE(Disk("ParameterTable.txt").find("DemoMode=2"), std::string::npos);
}

TEST_F(HardwareApplyTest, NewPrimaryIsWrittenOnlyAfterThePassedTest)
{
    Start();
    safetyPasses = false;
    HardwareApplyResult r = Run(Choice({kB}));
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(safetyTests, 1);
    // By now module B had been opened for the safety test, so this also proves that A was put
    // back.
    ExpectStartConfiguration();

    safetyPasses = true;
    r = Run(Choice({kB}));
    EXPECT_TRUE(r.applied);
    EXPECT_TRUE(r.primaryChanged);
    EXPECT_EQ(settings.ControllerAdr, MacText(kB));
    EXPECT_NE(Disk("ParameterTable.txt").find("ControllerAdr=" + MacText(kB)), std::string::npos);
    EXPECT_NE(Disk("MappingTable.txt").find("moduleNum=1"), std::string::npos);
    EXPECT_EQ(FirstOpenId(), kB);
}

// The e-stop goes on the primary module's e-stop pin, the one the safety test proves, active
// low, at every Save that finds it on no pin; a wired one is kept as it is.
class HardwareApplyEstopTest : public HardwareApplyTest, public ::testing::WithParamInterface<int> {
protected:
    // May be null when input 1 does not exist, so callers check the pointer before the pin.
    InputSignal* Estop() const { return line->mapping.GetInputSignal(1); }
};

TEST_P(HardwareApplyEstopTest, ANewPrimaryGetsItsEstopWiredWhereTheTestProvedIt)
{
    const int pin = GetParam();
    // Pin 20 is the e-stop pin of a NetWix2, pin 11 that of a CncBrik, so the parameter also
    // selects the type of module B.
    Start(kBrik, pin == 20 ? kWix2 : kBrik);
    // Without this the test could pass on an e-stop that was wired beforehand.
    ASSERT_FALSE(Estop() && Estop()->pin.IsAssigned());
    ASSERT_TRUE(Run(Choice({kB})).applied);
    ASSERT_NE(Estop(), nullptr);
    EXPECT_EQ(Estop()->pin.GetNumber(), pin);
    EXPECT_TRUE(Estop()->Invert);
    EXPECT_EQ(Estop()->name, "emergency stop");
    const std::string written = Disk("MappingTable.txt");
    // The line end is part of the search, so pin 11 cannot be matched by a longer number such as
    // 110.
    EXPECT_NE(written.find("inPin_00=" + std::to_string(pin) + "\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("inInvert_00=1\r\n"), std::string::npos) << written;

    // A mapping saved with the e-stop on no pin is wired at the next Save of the same module,
    // which proves the pin with the safety test as for a new module: refused, nothing changes.
    line->mapping.UnassignInput(1);
    mappingFile->Clear();
    line->mapping.WriteToFile(*mappingFile, true);
    const std::string unwired = Disk("MappingTable.txt");
    HardwareChoice same = Choice({kB});
    // Module B is primary by now. With A left as the start, the run would count as a change of
    // module, and the safety test would be asked for on that ground.
    same.primaryMacAtStart.Set(emu::EmulatorMac(kB).data());
    same.primaryTypeAtStart = ModuleTypeOf(Record(kB));
    safetyPasses = false;
    EXPECT_FALSE(Run(same).applied);
    // One test from the first Run and one from this refused Save.
    EXPECT_EQ(safetyTests, 2);
    EXPECT_EQ(Disk("MappingTable.txt"), unwired);
    EXPECT_FALSE(Estop() && Estop()->pin.IsAssigned());
    safetyPasses = true;
    ASSERT_TRUE(Run(same).applied);
    EXPECT_EQ(safetyTests, 3);
    ASSERT_NE(Estop(), nullptr);
    EXPECT_EQ(Estop()->pin.GetNumber(), pin);
    EXPECT_TRUE(Estop()->Invert);
    EXPECT_NE(Disk("MappingTable.txt").find("inPin_00=" + std::to_string(pin) + "\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EstopPins, HardwareApplyEstopTest, ::testing::Values(11, 20));

// Another input on the e-stop pin would read the e-stop contact: the operator is told which.
TEST_F(HardwareApplyTest, AnotherInputOnTheEstopPinIsNamed)
{
    Start();
    IoMapping& mapping = line->mapping;
    mapping.UnassignInput(1);
    // Input 40 takes the e-stop pin first. The e-stop is still wired there, and the message names
    // the input that shares it.
    ASSERT_TRUE(mapping.AddInputSignal(40, 11, false, "door switch"));
    mappingFile->Clear();
    mapping.WriteToFile(*mappingFile, true);
    messages.clear();
    ASSERT_TRUE(Run(Choice({kB})).applied);
    ASSERT_NE(mapping.GetInputSignal(1), nullptr);
    EXPECT_EQ(mapping.GetInputSignal(1)->pin.GetNumber(), 11);
    // Both modules are of the same type, so no type notice adds to the count.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("pin 11, which input 40 \"door switch\" reads too"), std::string::npos) << messages[0];
}

TEST_F(HardwareApplyTest, AWiredEstopIsKeptWhenThePrimaryChanges)
{
    Start();
    IoMapping& mapping = line->mapping;
    mapping.UnassignInput(1);
    // Not inverted and without a name, unlike what a Save wires by itself, so a rewired e-stop
    // would show in the Invert flag.
    ASSERT_TRUE(mapping.AssignInputPin(1, IoPin(IoPin::kModulePin, 11, 0, 0, 0), false, ""));
    mappingFile->Clear();
    mapping.WriteToFile(*mappingFile, true);
    ASSERT_TRUE(Run(Choice({kB})).applied);
    ASSERT_NE(mapping.GetInputSignal(1), nullptr);
    EXPECT_EQ(mapping.GetInputSignal(1)->pin.GetNumber(), 11);
    EXPECT_FALSE(mapping.GetInputSignal(1)->Invert);
}

TEST_F(HardwareApplyTest, ModulesThatCannotBeOpenedLeaveTheConfigurationInForce)
{
    // Module B is silent and cannot be opened.
    Start(kBrik, kBrik, true);
    const HardwareApplyResult r = Run(Choice({kB}));
    EXPECT_FALSE(r.applied);
    // Opening comes before the safety test, so a module that does not answer is not tested.
    EXPECT_EQ(safetyTests, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The selected modules could not be opened:\nCncBrik Fennick-Electronics #"),
              std::string::npos);
    EXPECT_NE(messages[0].find("\nThe previous configuration is kept."), std::string::npos);
    ExpectStartConfiguration();
}

TEST_F(HardwareApplyTest, DemoEmptyAndCancel)
{
    Start();
    WireStartEstop();
    HardwareApplyResult r = Run(Choice({kA}, true));
    EXPECT_TRUE(r.applied);
    // The stored 2 with the demo bit added.
    EXPECT_EQ(settings.DemoMode, 3);
    EXPECT_EQ(Disk("MappingTable.txt").find("moduleNum"), std::string::npos);

    const std::string mapping = Disk("MappingTable.txt"), params = Disk("ParameterTable.txt");
    r = Run(Choice({}));
    EXPECT_FALSE(r.applied);
    // An empty selection replaces the word instead of adding to it: 3 becomes 1, and the address
    // is cleared. This happens in memory alone; both files keep their text.
    EXPECT_EQ(settings.DemoMode, 1);
    EXPECT_TRUE(settings.ControllerAdr.empty());
    EXPECT_EQ(Disk("MappingTable.txt"), mapping);
    EXPECT_EQ(Disk("ParameterTable.txt"), params);

    // Cancel: the word as stored, with bit 0 added when the start was not usable
    struct Case {
        int word;
        bool validAtStart;
        int after;
    };
    // 2 stays 2 after a valid start; after one that was not usable 2 becomes 3 and 0 becomes 1.
    for (const Case& c : {Case{2, true, 2}, Case{2, false, 3}, Case{0, false, 1}}) {
        settings.DemoMode = c.word;
        HardwareChoice choice = Choice({kB});
        choice.configValidAtStart = c.validAtStart;
        // The choice names a new primary, yet with ok false none of it is applied and no safety
        // test is run.
        EXPECT_FALSE(Run(choice, false).applied);
        EXPECT_EQ(settings.DemoMode, c.after);
    }
    EXPECT_EQ(safetyTests, 0);
}

TEST_F(HardwareApplyTest, NoticeOnlyOnAChangeToOrFromNetWix2)
{
    struct Case {
        const char* from;
        const char* to;
        size_t notices;
    };
    // CncBrik to NetWix changes the type as well but gives no notice, since NetWix2 is on neither
    // side.
    for (const Case& c : {Case{kWix2, kBrik, 1u}, Case{kBrik, kWix, 0u}}) {
        SCOPED_TRACE(c.to);
        messages.clear();
        // The old line has to go first: the assignment in Start would build the new one while the
        // old one still existed.
        line.reset();
        Start(c.from, c.to);
        ASSERT_TRUE(Run(Choice({kB})).applied);
        EXPECT_EQ(messages.size(), c.notices);
        if (c.notices) {
            // The 22 characters are the caption and the bar that the message port puts before the
            // text.
            EXPECT_EQ(messages[0].substr(0, 22), "Hardware Type change |");
        }
    }
}

} // namespace
} // namespace talvex::test
