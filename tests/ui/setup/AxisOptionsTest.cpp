// The advanced axis options over the process-wide MODBUS master and axis parameters, with their
// two files in a private folder and a scripted register picker.
#include "ui/setup/AxisOptions.h"

#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "io/Modbus.h"
#include "machine/AxisParameters.h"
#include "support/TempConfigDir.h"

#include "core/MessageList.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace talvex::test::axis_options_model {
namespace {

class FakeOptionsPort final : public AxisOptionsPort {
public:
    // The reference carries the current register in and the picked one out. It is noted before the
    // answer overwrites it, so a test can see what the picker was offered.
    bool PickRegister(ModbusRegister*& reg) override
    {
        offered.push_back(reg);
        // No answer means the picker was left without a choice. That differs from an answer of
        // nullptr, which reports success with no register.
        if (!answer)
            return false;
        reg = *answer;
        return true;
    }
    // Caption and text are joined into one string, so a single comparison checks both.
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption + ": " + text);
    }

    std::optional<ModbusRegister*> answer; // none: "nothing chosen"
    std::vector<ModbusRegister*> offered;
    std::vector<std::string> messages;
};

class AxisOptionsTest : public ::testing::Test {
protected:
    // The file has to exist before the parameter files are opened and the axis parameters loaded
    // from them. Its value 1 differs from the 0 shown without the key, so a test can tell that it
    // was really read.
    void SetUp() override
    {
        Reset();
        dirs_.Write("config/ParameterTable.txt", "AbsEncType=1\r\n");
        OpenParameterFiles();
        GetAxisParameters().Load(GetParameterFile(ParamFile::ParameterTable));
        Modbus& master = GetModbus();
        // The three registers cover the cases of the tests: one to read, one to write, and a
        // second readable one on another device. 0x1A2B is 6699 in decimal, which the display and
        // file checks rely on.
        read_ = master.AddRegister(1, "Servo", 0x1A2B, "position", 200, false, true);
        write_ = master.AddRegister(1, "Servo", 0x0100, "speed", 200, true, false);
        other_ = master.AddRegister(7, "Drive", 0x0010, "actual", 100, false, true);
    }
    // Some tests call this and SetUp themselves to start each table row afresh, so the pair must
    // work repeatedly within one test.
    void TearDown() override
    {
        CloseParameterFiles(false);
        Reset();
    }
    // The master and the axis parameters are shared by the whole process. Registers, number
    // display, channel bindings and parameters are therefore put back both before and after a
    // test.
    static void Reset()
    {
        Modbus& master = GetModbus();
        master.ClearAll();
        master.SetDisplayHex(true);
        for (int a = 0; a < Modbus::kAxes; ++a)
            master.SetAxisRegister(a, nullptr);
        GetAxisParameters() = AxisParameters{};
    }
    // Writes into the master directly, past AxisOptions, to create the state a dialog finds when
    // it opens. The load cases also pass the channels -1 and 9, which are out of range.
    static void Store(int axis, int mode, const ModbusRegister* reg)
    {
        GetModbus().SetAxisRegister(axis, reg);
        GetModbus().SetAxisStepMode(axis, mode);
    }
    std::string Stored(const char* file, const std::string& key) const
    {
        // Opens the file anew instead of asking the loaded tables, so the result is what was
        // really written to disk. A file that does not open gives "(none)".
        ParaFile on(ParaFile::kUpdate);
        std::string value = "(none)";
        if (on.Open(dirs_.Config() / file))
            on.GetRaw(key, value);
        return value;
    }
    // The whole text of a file, for comparing it before and after an action that must not write.
    std::string OnDisk(const char* file) const
    {
        return TempConfigDir::Read(dirs_.Config() / file).value_or("(unreadable)");
    }

    TempConfigDir dirs_;
    FakeOptionsPort port_;
    // Set again by each SetUp, since Reset clears the master's registers and earlier pointers must
    // not be used after that.
    ModbusRegister* read_ = nullptr;
    ModbusRegister* write_ = nullptr;
    ModbusRegister* other_ = nullptr;
};

TEST_F(AxisOptionsTest, ALoadShowsAStoredModeOnlyWithAConfiguredReadRegister)
{
    struct Case {
        const char* what;
        int axis;
        int storedMode;
        // An address of 0 stands for a channel with no register stored.
        int address, number; // the stored pair
        AxisOptions::StepMode mode;
        bool withRegister;
    };
    // A stored MODBUS mode is shown only if its pair leads to a readable register of the master.
    // If not, the dialog falls back to incremental. Mode 3 is shown as multi turn, and the
    // channels run from 0 to 8, so -1 and 9 load nothing.
    const Case cases[] = {
        {"never configured", 2, 0, 0, 0, AxisOptions::kIncremental, false},
        {"mode 1 with a read register", 2, 1, 1, 0x1A2B, AxisOptions::kSingleTurn, true},
        {"mode 0 with a read register", 2, 0, 1, 0x1A2B, AxisOptions::kIncremental, true},
        {"the pair's register removed", 2, 2, 1, 0x2222, AxisOptions::kIncremental, false},
        {"the pair names a write register", 2, 1, 1, 0x0100, AxisOptions::kIncremental, false},
        {"mode 3 with a register", 2, 3, 1, 0x1A2B, AxisOptions::kMultiTurn, true},
        {"channel 8", 8, 1, 7, 0x0010, AxisOptions::kSingleTurn, true},
        {"channel -1", -1, 1, 1, 0x1A2B, AxisOptions::kIncremental, false},
        {"channel 9", 9, 1, 1, 0x1A2B, AxisOptions::kIncremental, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a clean master and freshly loaded parameters, as the row before has
        // bound a channel.
        TearDown();
        SetUp();
        // This register is not part of the master and carries just an address and a number. The
        // options thus have to look the pair up among the configured registers: 1 and 0x1A2B lead
        // to read_, while 1 and 0x2222 lead nowhere.
        ModbusRegister pair;
        ModbusDevice device;
        device.address = static_cast<std::uint8_t>(c.address);
        pair.device = &device;
        pair.number = static_cast<std::uint16_t>(c.number);
        Store(c.axis, c.storedMode, c.address ? &pair : nullptr);
        AxisOptions options(port_);
        options.SetAxis(c.axis, "3: Z");
        EXPECT_EQ(options.AxisText(), "3: Z");
        EXPECT_EQ(options.SelectedStepMode(), c.mode);
        // The button goes with the mode and not with the register: incremental with a stored
        // register still has it disabled.
        EXPECT_EQ(options.ChangeEnabled(), c.mode != AxisOptions::kIncremental);
        EXPECT_EQ(options.PositionRegister() != nullptr, c.withRegister);
        EXPECT_EQ(options.SelectedHomingOption(), 1); // from "AbsEncType"
        // The fields show a register only under a MODBUS mode.
        EXPECT_EQ(options.FieldText(AxisOptions::kRegisterName).empty(), c.mode == AxisOptions::kIncremental);
    }
}

TEST_F(AxisOptionsTest, TheHomingOptionIsZeroWithoutTheKeyAndNoneOutsideItsRange)
{
    GetAxisParameters() = AxisParameters{};
    // Loading from a table without the key leaves the option at 0, instead of the 1 that SetUp had
    // loaded.
    GetAxisParameters().Load(GetParameterFile(ParamFile::SpindleMapping)); // a file without the key
    AxisOptions options(port_);
    options.SetAxis(0, "1: X");
    EXPECT_EQ(options.SelectedHomingOption(), 0);
    // 5 is no homing option, so nothing is selected. The value itself is left alone until a save.
    GetAxisParameters().AbsEncType = 5;
    options.SetAxis(0, "1: X");
    EXPECT_EQ(options.SelectedHomingOption(), -1);
}

TEST_F(AxisOptionsTest, TheFieldsFollowTheNumberDisplay)
{
    Store(0, 1, read_);
    for (const bool hex : {true, false}) {
        // Set before the options are built and loaded, so that the texts are made in the format
        // under test. Hexadecimal pads the address to "01", decimal shows a plain "1".
        GetModbus().SetDisplayHex(hex);
        AxisOptions options(port_);
        options.SetAxis(0, "1: X");
        EXPECT_EQ(options.FieldText(AxisOptions::kDeviceName), "Servo");
        EXPECT_EQ(options.FieldText(AxisOptions::kDeviceAddress), hex ? "01" : "1");
        EXPECT_EQ(options.FieldText(AxisOptions::kRegisterName), "position");
        EXPECT_EQ(options.FieldText(AxisOptions::kRegisterNumber), hex ? "1A2B" : "6699");
    }
}

TEST_F(AxisOptionsTest, OnlyAPickedReadRegisterChangesTheRegister)
{
    // Starts from a valid register other than read_, so that both a refused and an accepted pick
    // can be recognised.
    Store(1, 1, other_);
    AxisOptions options(port_);
    options.SetAxis(1, "2: Y");
    // Nothing chosen, none, a write register, a register of no master: nothing changes.
    ModbusRegister stranger;
    // Four answers that must be turned down: no choice, success with nullptr, a write register,
    // and a register the master does not know.
    for (const std::optional<ModbusRegister*> answer :
         {std::optional<ModbusRegister*>{}, std::optional<ModbusRegister*>{nullptr},
          std::optional<ModbusRegister*>{write_}, std::optional<ModbusRegister*>{&stranger}}) {
        port_.answer = answer;
        options.ChangeRegister();
        EXPECT_EQ(options.PositionRegister(), other_);
        EXPECT_EQ(options.FieldText(AxisOptions::kDeviceName), "Drive");
    }
    // Each call offered the register in force, so none of the refused answers had slipped in as
    // the current one.
    EXPECT_EQ(port_.offered, std::vector<ModbusRegister*>(4, other_));
    port_.answer = read_;
    options.ChangeRegister();
    EXPECT_EQ(options.PositionRegister(), read_);
    EXPECT_EQ(options.FieldText(AxisOptions::kDeviceName), "Servo");
    EXPECT_EQ(options.FieldText(AxisOptions::kRegisterNumber), "1A2B");
    // "Incremental" keeps the register and the fields.
    options.SelectStepMode(AxisOptions::kIncremental);
    // Going back to incremental disables the button but does not empty the fields. This differs
    // from loading a channel stored as incremental, where the fields start empty.
    EXPECT_FALSE(options.ChangeEnabled());
    EXPECT_EQ(options.PositionRegister(), read_);
    EXPECT_EQ(options.FieldText(AxisOptions::kDeviceName), "Servo");
}

TEST_F(AxisOptionsTest, SaveStoresTheChannelAndTheHomingOptionInBothFiles)
{
    AxisOptions options(port_);
    options.SetAxis(2, "3: Z");
    options.SelectStepMode(AxisOptions::kMultiTurn);
    port_.answer = read_;
    options.ChangeRegister();
    options.SelectHomingOption(2);
    ASSERT_TRUE(options.Save());
    // Multi turn is stored as mode 2, first in the master and then in the table file.
    EXPECT_EQ(GetModbus().GetAxisStepMode(2), 2);
    EXPECT_EQ(GetModbus().GetAxisRegister(2), read_);
    EXPECT_EQ(GetAxisParameters().AbsEncType, 2);
    EXPECT_EQ(Stored("ModbusTable.txt", "AxisStepMode_02"), "2");
    EXPECT_EQ(Stored("ModbusTable.txt", "AxisDevAdr_02"), "1");
    // The file holds the register number in decimal, 6699, although the display is set to
    // hexadecimal.
    EXPECT_EQ(Stored("ModbusTable.txt", "AxisPosReg_02"), std::to_string(0x1A2B));
    EXPECT_EQ(Stored("ParameterTable.txt", "AbsEncType"), "2");
    EXPECT_TRUE(port_.messages.empty());
}

TEST_F(AxisOptionsTest, SaveCases)
{
    struct Case {
        const char* what;
        int axis;
        int storedMode;
        int storedHoming;
        bool pick;       // read_ picked with "Change..."
        int mode;        // selected step mode, -1 as loaded
        int homing;      // selected homing option, -1 as loaded
        int savedMode;   // -1: the channel is not stored
        bool savedPair;  // read_'s pair stored
        int savedHoming;
    };
    // The stored values are brought into range on saving: mode 3 becomes 2, and a homing option of
    // 5 becomes 0 unless a new one was chosen. A picked register is kept with mode 0 too. Channel
    // 9 has no place in the master, so just the homing option gets through.
    const Case cases[] = {
        {"a pick, then Incremental", 3, 0, 0, true, AxisOptions::kIncremental, -1, 0, true, 0},
        {"a stored mode 3 saved as multi turn", 3, 3, 0, false, -1, -1, 2, true, 0},
        {"AbsEncType 5 without a new choice", 3, 1, 5, false, -1, -1, 1, true, 0},
        {"AbsEncType 5 with a new choice", 3, 1, 5, false, -1, 1, 1, true, 1},
        {"channel 9 changes only AbsEncType", 9, 0, 0, true, AxisOptions::kSingleTurn, 2, -1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Rows with mode 0 start with no register bound, so a saved pair in them comes from the
        // pick.
        if (c.storedMode > 0)
            Store(c.axis, c.storedMode, read_);
        GetAxisParameters().AbsEncType = c.storedHoming;
        AxisOptions options(port_);
        options.SetAxis(c.axis, "x");
        // The answer is ready in each row but has an effect only where the row asks for a pick.
        port_.answer = read_;
        if (c.pick)
            options.ChangeRegister();
        // For -1 no selection is made, so Save works with what SetAxis has loaded.
        if (c.mode >= 0)
            options.SelectStepMode(c.mode);
        if (c.homing >= 0)
            options.SelectHomingOption(c.homing);
        ASSERT_TRUE(options.Save());
        EXPECT_EQ(GetAxisParameters().AbsEncType, c.savedHoming);
        EXPECT_EQ(Stored("ParameterTable.txt", "AbsEncType"), std::to_string(c.savedHoming));
        if (c.savedMode >= 0) {
            // The setting holds the pair by value, address 1 and number 0x1A2B, or two zeros when
            // no register is bound.
            const Modbus::AxisSetting s = GetModbus().GetAxisSetting(c.axis);
            EXPECT_EQ(s.stepMode, c.savedMode);
            EXPECT_EQ(s.deviceAddress, c.savedPair ? 1 : 0);
            EXPECT_EQ(s.positionRegister, c.savedPair ? 0x1A2B : 0);
            // The keys use two digits. One leading zero is enough because the channels stored here
            // have a single digit.
            const std::string key = "_0" + std::to_string(c.axis);
            EXPECT_EQ(Stored("ModbusTable.txt", "AxisStepMode" + key), std::to_string(c.savedMode));
            EXPECT_EQ(Stored("ModbusTable.txt", "AxisPosReg" + key), c.savedPair ? "6699" : "0");
        } else {
            // No channel may have taken over the mode chosen for channel 9, so each one is
            // checked. The table is still written, down to its last channel 8.
            for (int a = 0; a < Modbus::kAxes; ++a)
                EXPECT_EQ(GetModbus().GetAxisStepMode(a), 0);
            EXPECT_EQ(Stored("ModbusTable.txt", "AxisStepMode_08"), "0"); // written all the same
        }
        EXPECT_TRUE(port_.messages.empty());
    }
}

TEST_F(AxisOptionsTest, AModbusModeWithoutARegisterIsRefusedAndNothingIsStored)
{
    // Writes the table once beforehand, so that there is a file to compare with and an unwanted
    // save would show as a difference.
    GetModbus().SaveTable(GetParameterFile(ParamFile::ModbusTable));
    ASSERT_TRUE(GetParameterFile(ParamFile::ModbusTable).Write());
    const std::string parameters = OnDisk("ParameterTable.txt");
    const std::string table = OnDisk("ModbusTable.txt");
    AxisOptions options(port_);
    options.SetAxis(4, "5: A");
    options.SelectStepMode(AxisOptions::kSingleTurn);
    options.SelectHomingOption(2);
    // CheckSave and Save both refuse and both show the message, which is why it is expected twice
    // below.
    EXPECT_FALSE(options.CheckSave());
    EXPECT_FALSE(options.Save());
    EXPECT_EQ(port_.messages,
              std::vector<std::string>(2, "Advanced Axis Configuration: Choose the position register with "
                                          "\"Change...\" first."));
    EXPECT_EQ(GetModbus().GetAxisStepMode(4), 0);
    // The homing option is held back as well, though it was valid on its own: a refused save
    // stores nothing at all.
    EXPECT_EQ(GetAxisParameters().AbsEncType, 1);
    EXPECT_EQ(OnDisk("ParameterTable.txt"), parameters);
    EXPECT_EQ(OnDisk("ModbusTable.txt"), table);
    // With a register it saves.
    port_.answer = read_;
    // The pick removes the one obstacle. The mode chosen before the refusal is still selected and
    // is saved now as 1.
    options.ChangeRegister();
    EXPECT_TRUE(options.CheckSave());
    EXPECT_TRUE(options.Save());
    EXPECT_EQ(GetModbus().GetAxisStepMode(4), 1);
}

TEST_F(AxisOptionsTest, AFileThatCannotBeWrittenIsReportedOnceAndTheValuesStayInForce)
{
    // The first round blocks just the MODBUS table, the second both files.
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "neither file" : "the table");
        TearDown();
        SetUp();
        // A folder in a file's place cannot be replaced by it.
        for (const char* file : {"ModbusTable.txt", "ParameterTable.txt"}) {
            if (!both && std::string(file) == "ParameterTable.txt")
                continue;
            std::filesystem::remove(dirs_.Config() / file);
            // The subfolder keeps the folder from being empty, so it cannot simply be replaced by
            // the new file.
            std::filesystem::create_directories(dirs_.Config() / file / "sub");
        }
        AxisOptions options(port_);
        options.SetAxis(0, "1: X");
        options.SelectStepMode(AxisOptions::kSingleTurn);
        port_.answer = read_;
        options.ChangeRegister();
        options.SelectHomingOption(2);
        port_.messages.clear();
        MessageRing messages;
        RegisterMessageList(&messages);
        // Save reports true even though a write fails: the values were accepted and are in force,
        // and the failure is told by the message instead.
        EXPECT_TRUE(options.Save());
        // Each file that failed is named, in the box and in the message list.
        std::string named = "System error!: Could not write Parameterfile.";
        for (const char* file : {"ParameterTable.txt", "ModbusTable.txt"})
            if (both || std::string(file) == "ModbusTable.txt")
                named += "\n" + (dirs_.Config() / file).string() + ": ";
        ASSERT_EQ(port_.messages.size(), 1u);
        // The reason behind a path comes from the system and can vary, so the rest of each line
        // after the first colon and space is cut from both texts. What remains to compare is the
        // paths, their order and the number of lines.
        EXPECT_EQ(std::regex_replace(port_.messages[0], std::regex(": [^\n]*"), ": "),
                  std::regex_replace(named, std::regex(": [^\n]*"), ": "));
        // The box is shown once for both files, but the message list gets one entry per file.
        EXPECT_EQ(messages.Count(), both ? 2 : 1);
        EXPECT_EQ(GetModbus().GetAxisStepMode(0), 1);
        EXPECT_EQ(GetModbus().GetAxisRegister(0), read_);
        EXPECT_EQ(GetAxisParameters().AbsEncType, 2);
        // The failing table must not keep the parameter table from being written.
        if (!both) {
            EXPECT_EQ(Stored("ParameterTable.txt", "AbsEncType"), "2");
        }
        // Removes the blocking folders together with their contents, so that the next round can
        // write its files again.
        for (const char* file : {"ModbusTable.txt", "ParameterTable.txt"})
            std::filesystem::remove_all(dirs_.Config() / file);
    }
}

} // namespace
} // namespace talvex::test::axis_options_model
