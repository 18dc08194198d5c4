// The Modbus configuration's edit flows on a real master, with the editors and questions
// answered by a script.
#include "ui/hardware/ModbusEditing.h"

#include "core/ParaFile.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "support/AxisLetterCodes.h"
#include "support/TempConfigDir.h"

#include "core/MessageList.h"
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

using Values = ModbusRegisterValues;
using Editor = std::function<bool(Values&)>;

// An editor answer that enters the values and presses OK.
Editor Enter(Values entered)
{
    // The values are captured by copy, so the temporary that a test passes in may be gone by the
    // time the editor runs. The whole struct is replaced: a field the test left out goes back to
    // its default instead of keeping what the editor was offered.
    return [entered](Values& values) {
        values = entered;
        return true;
    };
}

// Every callback first records what it was given and then takes its answer from the script. Where
// nothing is scripted the answer is false, the same as Cancel or No, so a flow that reopens the
// editor comes to an end once the queue is empty.
class ScriptedModbusPort final : public ModbusEditingPort {
public:
    bool EditRegister(RegisterEditorMode mode, Values& values) override
    {
        modes.push_back(mode);
        // Stored before the scripted editor changes the values, so it holds what the flow offered
        // and not what was entered.
        shown.push_back(values);
        if (editors.empty())
            return false;
        // Taken out of the queue before the call, because pop_front destroys the front element.
        Editor editor = std::move(editors.front());
        editors.pop_front();
        return editor(values);
    }
    bool EditDevice(std::string& name, int& address) override
    {
        shownDevice = {name, address};
        if (!deviceAnswer)
            return false;
        name = deviceAnswer->first;
        address = deviceAnswer->second;
        return true;
    }
    bool AskDuplicateRegister() override { return Pop(duplicateAnswers, "duplicate"); }
    bool AskMoveDevice() override { return Pop(moveAnswers, "move device"); }
    bool AskYesNo(const std::string& text, const std::string&) override
    {
        questions.push_back(text);
        // Unlike the queued answers this one is not used up; it holds for every question until the
        // test changes it.
        return yes;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption + ": " + text);
    }

    // Used from front to back, one entry per opened editor. An entry must be callable, as calling
    // an empty std::function throws.
    std::deque<Editor> editors;
    std::deque<bool> duplicateAnswers, moveAnswers;
    // Stays in force after use, so a test that opens the device editor twice sets it again for the
    // second answer. Without a value the editor is cancelled.
    std::optional<std::pair<std::string, int>> deviceAnswer;
    bool yes = false;
    std::vector<RegisterEditorMode> modes;
    std::vector<Values> shown;
    std::pair<std::string, int> shownDevice;
    std::vector<std::string> asked, questions, messages;

private:
    // Notes the question even when no answer is queued, so the list in asked also shows questions
    // a test did not expect, in the order they came.
    bool Pop(std::deque<bool>& answers, const char* question)
    {
        asked.push_back(question);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The process-wide master, as the mapping checks its registers there.
class ModbusEditingTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after each test, since the master outlives the fixture and registers left in
    // it would show up in the next test. The settings are fixed too, so that tests can rely on
    // hexadecimal display being on.
    void Reset()
    {
        master_.ClearAll();
        master_.SetBaudrate(9600);
        master_.SetTimeout(100);
        master_.SetDisplayHex(true);
    }
    // By default a read register polled every 100 ms. Register() below defaults to 200 ms, so
    // edits that are meant to leave the interval alone pass 100 there.
    void Add(int address, const std::string& device, int number, bool write = false, int interval = 100,
             const std::string& name = "")
    {
        master_.AddRegister(address, device, number, name, interval, write, false);
    }
    // Device address, number and access of every register in key order.
    std::vector<std::string> Table() const
    {
        // A null argument starts the walk and a null result ends it. A write register 7 on device
        // 5 named Pump gives "5/7W Pump".
        std::vector<std::string> rows;
        for (const ModbusRegister* reg = master_.NextRegister(nullptr); reg; reg = master_.NextRegister(reg))
            rows.push_back(std::to_string(reg->device->address) + "/" + std::to_string(reg->number) +
                           (reg->write ? "W " : "R ") + reg->device->name);
        return rows;
    }
    // Built on first use, so a test can fill the master beforehand. After editing_.reset() the
    // next call builds a new object that has no selection or remembered values from an earlier
    // pass.
    ModbusEditing& Editing()
    {
        if (!editing_)
            editing_ = std::make_unique<ModbusEditing>(master_, port_);
        return *editing_;
    }

    Modbus& master_ = GetModbus();
    ScriptedModbusPort port_;
    // Declared after port_ and therefore destroyed before it, as it is built on a reference to the
    // port.
    std::unique_ptr<ModbusEditing> editing_;
};

// Builds what a user would type into the register editor. The register name and the 32-bit flag
// stay at their defaults.
Values Register(int address, const std::string& device, int number, int interval = 200, bool write = false)
{
    Values v;
    v.address = address;
    v.deviceName = device;
    v.number = number;
    v.interval = interval;
    v.write = write;
    return v;
}

TEST_F(ModbusEditingTest, AddOffersTheRememberedDefaultsWithNumberZero)
{
    port_.editors = {Enter(Register(5, "Pump", 7, 50, true)), nullptr};
    // Replaces the empty placeholder from the line above with an editor that cancels; the second
    // Add only has to show what it offers.
    port_.editors.back() = [](Values&) { return false; };
    Editing().AddRegister();
    // Without a selected register the next Add falls back on the remembered values. With one it
    // would start from a copy of that register, number included.
    Editing().SelectRegister(-1);
    Editing().AddRegister();

    ASSERT_EQ(port_.shown.size(), 2u);
    const Values& first = port_.shown[0];
    EXPECT_EQ(port_.modes[0], RegisterEditorMode::Add);
    EXPECT_EQ(first.address, 1);
    EXPECT_EQ(first.deviceName, "");
    EXPECT_EQ(first.number, 0);
    EXPECT_EQ(first.name, "");
    EXPECT_EQ(first.interval, 200);
    EXPECT_FALSE(first.write);
    EXPECT_FALSE(first.size32);
    const Values& second = port_.shown[1];
    EXPECT_EQ(second.address, 5);
    EXPECT_EQ(second.deviceName, "Pump");
    // Address, device, interval and access carry over from the first entry, but the entered 7 does
    // not: the number starts at 0 again.
    EXPECT_EQ(second.number, 0);
    EXPECT_EQ(second.interval, 50);
    EXPECT_TRUE(second.write);
    EXPECT_EQ(Table(), (std::vector<std::string>{"5/7W Pump"}));
    EXPECT_EQ(Editing().SelectedDevice(), 5);
}

TEST_F(ModbusEditingTest, ReadAndWriteOfOneNumberAreTwoRowsReadFirst)
{
    // The write register is entered first, yet the table lists the read register first, so the
    // order comes from the key and not from the time of entry. Access is part of the key, hence no
    // duplicate question.
    port_.editors = {Enter(Register(2, "Drive", 100, 200, true)),
                     Enter(Register(2, "Drive", 100, 200, false))};
    Editing().AddRegister();
    Editing().AddRegister();
    EXPECT_EQ(Table(), (std::vector<std::string>{"2/100R Drive", "2/100W Drive"}));
    EXPECT_EQ(Editing().RegisterRows().size(), 2u);
    EXPECT_TRUE(port_.asked.empty());
}

TEST_F(ModbusEditingTest, AddWithATakenKeyAsksAndReopensWithTheEnteredValues)
{
    Add(3, "Old", 10);
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        port_ = ScriptedModbusPort{};
        // The second editor is reached only if the duplicate question is answered with OK. It
        // cancels, so the table stays as it was in both passes, and after Cancel it is left
        // unused.
        port_.editors = {Enter(Register(3, "New", 10)), [](Values&) { return false; }};
        port_.duplicateAnswers = {ok};
        editing_.reset();
        Editing().AddRegister();
        EXPECT_EQ(port_.asked, (std::vector<std::string>{"duplicate"}));
        EXPECT_EQ(Table(), (std::vector<std::string>{"3/10R Old"}));
        if (ok) {
            ASSERT_EQ(port_.modes.size(), 2u);
            EXPECT_EQ(port_.modes[1], RegisterEditorMode::Retry);
            EXPECT_EQ(port_.shown[1].deviceName, "New");
            EXPECT_EQ(port_.shown[1].number, 10);
        } else {
            EXPECT_EQ(port_.modes.size(), 1u);
        }
    }
}

TEST_F(ModbusEditingTest, AddWithARegisterSelectedStartsFromACopyOfIt)
{
    Add(4, "Spindle", 33, true, 500, "speed");
    Editing().SelectRegister(ModbusRegisterKey(4, 33, true));
    // No editor is scripted, so this run is cancelled, but the offered values are recorded all the
    // same. The number is 33 here and not 0, because a selected register is copied whole.
    Editing().AddRegister();
    ASSERT_EQ(port_.shown.size(), 1u);
    EXPECT_EQ(port_.shown[0].address, 4);
    EXPECT_EQ(port_.shown[0].number, 33);
    EXPECT_EQ(port_.shown[0].name, "speed");
    EXPECT_EQ(port_.shown[0].interval, 500);
    // A cancelled run is remembered too.
    EXPECT_EQ(Editing().Remembered().address, 4);
    EXPECT_EQ(Editing().Remembered().interval, 500);
}

TEST_F(ModbusEditingTest, AReadIntervalBelowTenMillisecondsIsRefused)
{
    struct Case {
        bool write;
        int interval;
        bool refused;
    };
    // 5 ms is below the limit, 10 ms is the lowest value still accepted, and 0 passes for a write
    // register because the limit concerns reads only.
    for (const Case c : {Case{false, 5, true}, Case{false, 10, false}, Case{true, 0, false}}) {
        SCOPED_TRACE(c.interval);
        master_.ClearAll();
        port_ = ScriptedModbusPort{};
        editing_.reset();
        // The second answer, with 20 ms, is used only when the first is refused. In the accepted
        // cases it stays in the queue, and the register keeps the first interval.
        port_.editors = {Enter(Register(1, "Dev", 8, c.interval, c.write)),
                         Enter(Register(1, "Dev", 8, 20, c.write))};
        Editing().AddRegister();
        ASSERT_NE(master_.FindRegister(ModbusRegisterKey(1, 8, c.write)), nullptr);
        if (c.refused) {
            EXPECT_EQ(
                port_.messages,
                (std::vector<std::string>{
                    "MODBUS Configuration: The poll interval of a read register must be at least 10 ms."}));
            ASSERT_EQ(port_.shown.size(), 2u);
            // The editor reopens with the refused entry as typed, so the user corrects the
            // interval without entering the rest again.
            EXPECT_EQ(port_.shown[1].interval, 5);
            EXPECT_EQ(port_.shown[1].number, 8);
            EXPECT_EQ(master_.FindRegister(ModbusRegisterKey(1, 8, false))->interval, 20);
        } else {
            EXPECT_TRUE(port_.messages.empty());
            EXPECT_EQ(master_.FindRegister(ModbusRegisterKey(1, 8, c.write))->interval, c.interval);
        }
    }
}

TEST_F(ModbusEditingTest, ANewAddressMovesTheDeviceOrOnlyTheRegister)
{
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "Yes" : "No");
        master_.ClearAll();
        Add(1, "Drive", 10);
        Add(1, "Drive", 11);
        port_ = ScriptedModbusPort{};
        editing_.reset();
        port_.moveAnswers = {whole};
        // Only the address differs from the stored register 1/10, and address 9 is free. What
        // remains to ask is whether register 11 goes along.
        port_.editors = {Enter(Register(9, "Drive", 10, 100))};
        Editing().SelectRegister(ModbusRegisterKey(1, 10, false));
        Editing().EditRegister();
        EXPECT_EQ(port_.asked, (std::vector<std::string>{"move device"}));
        // Yes takes both registers to 9. No leaves 1/11 where it is and creates device 9 with the
        // same name for register 10 alone.
        if (whole)
            EXPECT_EQ(Table(), (std::vector<std::string>{"9/10R Drive", "9/11R Drive"}));
        else
            EXPECT_EQ(Table(), (std::vector<std::string>{"1/11R Drive", "9/10R Drive"}));
    }
}

TEST_F(ModbusEditingTest, AnEditOntoATakenKeyAsksBeforeAnythingMoves)
{
    struct Case {
        const char* name;
        Values entered;
        std::vector<std::string> asked;
    };
    // Address 2 already has a device, so there is no question about moving, only about the taken
    // key 2/20. Address 9 is free, so the move is asked first; with it register 11 would become
    // 9/11, the very key entered for register 10. In the last case the address stays the same,
    // which leaves just the clash with 1/11.
    const std::vector<Case> cases = {
        {"onto an existing device", Register(2, "Drive", 20), {"duplicate"}},
        {"whole device moved, number of a sibling", Register(9, "Drive", 11), {"move device", "duplicate"}},
        {"same device, number of a sibling", Register(1, "Drive", 11), {"duplicate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        master_.ClearAll();
        Add(1, "Drive", 10);
        Add(1, "Drive", 11);
        Add(2, "Pump", 20);
        const std::vector<std::string> before = Table();
        port_ = ScriptedModbusPort{};
        editing_.reset();
        // The move is agreed to and the duplicate is then declined. The unchanged table shows that
        // the first answer alone moves nothing; changes wait until every question is settled.
        port_.moveAnswers = {true};
        port_.duplicateAnswers = {false};
        port_.editors = {Enter(c.entered)};
        Editing().SelectRegister(ModbusRegisterKey(1, 10, false));
        Editing().EditRegister();
        EXPECT_EQ(port_.asked, c.asked);
        EXPECT_EQ(Table(), before);
    }
}

TEST_F(ModbusEditingTest, TheEnteredDeviceNameRenamesTheDeviceForAllItsRegisters)
{
    Add(1, "Drive", 10);
    Add(1, "Drive", 11);
    // Address and number stay the same, so the key does not change and no question comes up. The
    // name belongs to the device, which is why register 11 shows the new one as well.
    port_.editors = {Enter(Register(1, "Axis X", 10, 100))};
    Editing().SelectRegister(ModbusRegisterKey(1, 10, false));
    Editing().EditRegister();
    EXPECT_EQ(Table(), (std::vector<std::string>{"1/10R Axis X", "1/11R Axis X"}));
    EXPECT_EQ(Editing().DeviceTexts(1)[1], "Axis X");
    EXPECT_TRUE(port_.asked.empty());
    // The unchanged key keeps its row selected.
    EXPECT_EQ(Editing().SelectedRegister(), ModbusRegisterKey(1, 10, false));
}

TEST_F(ModbusEditingTest, CopyTakesTheLowestFreeAddressAndSelectsIt)
{
    // Leaves a gap at 4, which the copy has to find in preference to 6, the first address after
    // the last device.
    for (int address : {1, 2, 3, 5})
        Add(address, "Dev" + std::to_string(address), 10);
    // A named write register next to the plain read register shows that the copy keeps access and
    // name, not just numbers.
    Add(3, "Dev3", 12, true, 100, "out");
    Editing().SelectDevice(3);
    Editing().CopyDevice();
    EXPECT_EQ(Editing().SelectedDevice(), 4);
    EXPECT_EQ(Editing().RegisterRows(),
              (std::vector<std::int32_t>{ModbusRegisterKey(4, 10, false), ModbusRegisterKey(4, 12, true)}));
    EXPECT_EQ(master_.FindDevice(4)->name, "Dev3");
    EXPECT_EQ(master_.FindRegister(ModbusRegisterKey(4, 12, true))->name, "out");
}

TEST_F(ModbusEditingTest, CopyWithAllAddressesTakenDoesNothing)
{
    // Fills the whole address range from 1 to 255, so the search for a free address finds none.
    // Neither the table nor the selection may change then.
    for (int address = 1; address <= 255; ++address)
        Add(address, "D", 1);
    Editing().SelectDevice(7);
    Editing().CopyDevice();
    EXPECT_EQ(master_.DeviceCount(), 255);
    EXPECT_EQ(Editing().SelectedDevice(), 7);
}

TEST_F(ModbusEditingTest, RemovingADeviceOrItsLastRegisterRemovesTheDevice)
{
    Add(1, "Drive", 10);
    Add(1, "Drive", 11);
    Add(2, "Pump", 20);
    Editing().SelectDevice(1);
    Editing().RemoveDevice();
    EXPECT_EQ(Table(), (std::vector<std::string>{"2/20R Pump"}));
    // 0 stands for no selected device; the selection does not jump to the remaining one.
    EXPECT_EQ(Editing().SelectedDevice(), 0);

    Editing().SelectDevice(2);
    Editing().SelectRegister(ModbusRegisterKey(2, 20, false));
    // Register 20 is the only one of device 2. A device exists only as long as it has registers,
    // so it disappears from the master and from the rows.
    Editing().RemoveRegister();
    EXPECT_EQ(master_.DeviceCount(), 0);
    EXPECT_EQ(Editing().SelectedDevice(), 0);
    EXPECT_TRUE(Editing().DeviceRows().empty());
}

TEST_F(ModbusEditingTest, TheDeviceEditorWithAUsedAddressKeepsTheNameAndTells)
{
    Add(1, "Drive", 10);
    Add(2, "Pump", 20);
    // The two parts of the answer are judged separately: the name is accepted, while address 2
    // belongs to Pump and is refused.
    port_.deviceAnswer = {{"Main drive", 2}};
    Editing().SelectDevice(1);
    Editing().EditDevice();
    EXPECT_EQ(port_.shownDevice, (std::pair<std::string, int>{"Drive", 1}));
    EXPECT_EQ(port_.messages,
              (std::vector<std::string>{"MODBUS Configuration: The address 02 is used by the device "
                                        "Pump.\nThe address was not changed."}));
    EXPECT_EQ(Table(), (std::vector<std::string>{"1/10R Main drive", "2/20R Pump"}));
    EXPECT_EQ(Editing().SelectedDevice(), 1);

    // Address 7 is free, so the device moves there with its register. It now sorts after Pump, and
    // the selection follows it to the new address.
    port_.deviceAnswer = {{"Main drive", 7}};
    Editing().EditDevice();
    EXPECT_EQ(Table(), (std::vector<std::string>{"2/20R Pump", "7/10R Main drive"}));
    EXPECT_EQ(Editing().SelectedDevice(), 7);
}

TEST_F(ModbusEditingTest, NumbersFollowTheHexadecimalFlag)
{
    Add(10, "Dev", 300);
    Editing().SelectDevice(10);
    Editing().SelectRegister(ModbusRegisterKey(10, 300, false));
    // Reset had already switched the flag on, yet the selection is gone after this call: 0 for the
    // device and -1 for the register. Device 10 reads 0A, and 300 is 256 + 44, which reads 012C.
    Editing().SetHexDisplay(true);
    EXPECT_EQ(Editing().DeviceTexts(10)[0], "0A");
    EXPECT_EQ(Editing().RegisterTexts(ModbusRegisterKey(10, 300, false))[1], "012C");
    EXPECT_EQ(Editing().SelectedDevice(), 0);
    EXPECT_EQ(Editing().SelectedRegister(), -1);
    Editing().SetHexDisplay(false);
    EXPECT_EQ(Editing().DeviceTexts(10)[0], "10");
    EXPECT_EQ(Editing().RegisterTexts(ModbusRegisterKey(10, 300, false))[1], "300");
}

// The unlisted rate 14400 falls back to index 2, while 230400 gets index 5. The other direction
// has a different fallback: index -1, no selection, gives 19200.
TEST_F(ModbusEditingTest, RatesOutsideTheListShowAs38400)
{
    EXPECT_EQ(ModbusEditing::RateIndex(14400), 2);
    EXPECT_EQ(ModbusEditing::RateIndex(230400), 5);
    EXPECT_EQ(ModbusEditing::RateOfIndex(-1), 19200);
    EXPECT_EQ(ModbusEditing::RateOfIndex(0), 9600);
}

TEST_F(ModbusEditingTest, SaveSettingsWritesTheWholeTableThatReadsBackTheSame)
{
    TempConfigDir dir;
    const std::filesystem::path path = dir.Config() / "ModbusTable.txt";
    Add(3, "Drive", 300, true, 100, "speed");
    Add(3, "Drive", 301, false, 250, "actual");
    Add(3, "Drive", 302, false, 5, "old"); // from an older file: kept, only an edit asks
    ParaFile file(ParaFile::kUpdate);
    ASSERT_TRUE(file.Create(path));
    // Rate, timeout and display flag all differ from what Reset sets, so finding them in the file
    // proves that the arguments were written and not the old settings.
    ASSERT_TRUE(Editing().SaveSettings(57600, 500, false, file));

    // A second master and a second file object read the table back, so nothing can come from the
    // memory of the first ones.
    Modbus fresh;
    ParaFile written(ParaFile::kUpdate);
    ASSERT_TRUE(written.Open(path));
    fresh.LoadTable(written);
    EXPECT_EQ(fresh.GetBaudrate(), 57600);
    EXPECT_EQ(fresh.GetTimeout(), 500);
    EXPECT_FALSE(fresh.GetDisplayHex());
    ASSERT_EQ(fresh.DeviceCount(), 1);
    EXPECT_EQ(fresh.FindDevice(3)->name, "Drive");
    const ModbusRegister* out = fresh.FindRegister(ModbusRegisterKey(3, 300, true));
    const ModbusRegister* in = fresh.FindRegister(ModbusRegisterKey(3, 301, false));
    // Must stop the test on a missing register, since both pointers are dereferenced below.
    ASSERT_TRUE(out && in);
    EXPECT_EQ(out->name, "speed");
    EXPECT_EQ(in->interval, 250);
    ASSERT_NE(fresh.FindRegister(ModbusRegisterKey(3, 302, false)), nullptr);
    EXPECT_EQ(fresh.FindRegister(ModbusRegisterKey(3, 302, false))->interval, 5);
    EXPECT_TRUE(port_.messages.empty());
}

TEST_F(ModbusEditingTest, AFailedWriteIsReported)
{
    TempConfigDir dir;
    const std::filesystem::path path = dir.Config() / "ModbusTable.txt";
    ParaFile file(ParaFile::kUpdate);
    ASSERT_TRUE(file.Create(path));
    // A folder in the file's place cannot be replaced by it.
    std::filesystem::remove(path);
    // The subfolder keeps the folder from being empty, so it cannot simply be removed or replaced
    // either.
    std::filesystem::create_directories(path / "sub");
    MessageRing messages;
    RegisterMessageList(&messages);
    EXPECT_FALSE(Editing().SaveSettings(9600, 100, true, file));
    ASSERT_EQ(port_.messages.size(), 1u);
    // rfind with position 0 matches only at the start of the text. What follows the last colon is
    // left open, as the reason for the failure depends on the system.
    EXPECT_EQ(port_.messages[0].rfind("System error!: Could not write Parameterfile.\n" + path.string() + ": ", 0), 0u)
        << port_.messages[0];
    ASSERT_EQ(messages.Count(), 1); // outlasts the box
    EXPECT_EQ(messages.LineAt(0).rfind(path.string() + " could not be written: ", 0), 0u);
}

TEST_F(ModbusEditingTest, OkAsksAboutSignalsOfRemovedRegisters)
{
    Add(1, "Drive", 10);
    Add(1, "Drive", 11, true);
    Add(2, "Pump", 20);
    IoMapping mapping;
    ASSERT_TRUE(mapping.AssignInputPin(120, IoPin(IoPin::kModbus, 0, 1, 10, 0), false, "level"));
    ASSERT_TRUE(mapping.AssignOutputPin(130, IoPin(IoPin::kModbus, 0, 1, 11, 3), "valve"));
    ASSERT_TRUE(mapping.AssignInputPin(121, IoPin(IoPin::kModbus, 0, 2, 20, 0), false, "pressure"));
    // Every register is still there, so closing is allowed without a question. The scripted yes is
    // false at this point, so an unwanted question would also make the result false.
    EXPECT_TRUE(Editing().ConfirmClose(mapping));
    EXPECT_TRUE(port_.questions.empty());

    Editing().SelectDevice(1);
    Editing().RemoveDevice();
    // "pressure" is missing from the list because its register 2/20 is still there. Input and
    // output signals of device 1 are both found.
    EXPECT_EQ(Editing().SignalsOfRemovedRegisters(mapping), (std::vector<std::string>{"level", "valve"}));
    port_.yes = false;
    EXPECT_FALSE(Editing().ConfirmClose(mapping));
    ASSERT_EQ(port_.questions.size(), 1u);
    EXPECT_NE(port_.questions[0].find("\nlevel\nvalve\n"), std::string::npos) << port_.questions[0];
    port_.yes = true;
    EXPECT_TRUE(Editing().ConfirmClose(mapping));
}

// An axis in MODBUS step mode reads its position from its register; in step mode 0 the
// register means nothing.
TEST_F(ModbusEditingTest, OkAsksAboutAxesWhosePositionRegisterIsRemoved)
{
    Add(1, "Drive", 10);
    Add(2, "Pump", 20);
    // Axis 2 loses its register and is to be named. Axis 4 had the same register but is in step
    // mode 0, so it does not count. Axis 5 reads from device 2, which stays.
    const struct {
        int axis, device, number, mode;
    } axes[] = {{2, 1, 10, 1}, {4, 1, 10, 0}, {5, 2, 20, 2}};
    for (const auto& a : axes) {
        master_.SetAxisRegister(a.axis, master_.FindRegister(ModbusRegisterKey(a.device, a.number, false)));
        master_.SetAxisStepMode(a.axis, a.mode);
    }
    // Named by the letter of the axis on the channel, as the I/O signals of the drives are.
    AxisParameters axisParameters;
    // Counting from zero, axis 2 is the third letter, so the message has to speak of axis A.
    GetAxisMap().Build({test::letters::X, test::letters::Y, test::letters::A}, kMillingMachine, axisParameters);
    IoMapping mapping;
    Editing().SelectDevice(1);
    Editing().RemoveDevice();
    EXPECT_EQ(Editing().SignalsOfRemovedRegisters(mapping), std::vector<std::string>{"axis A"});
    port_.yes = false;
    EXPECT_FALSE(Editing().ConfirmClose(mapping));
    ASSERT_EQ(port_.questions.size(), 1u);
    EXPECT_NE(port_.questions[0].find("\naxis A\n"), std::string::npos) << port_.questions[0];
    // The master and the axis map are shared by the whole process, so the register pointers and
    // the letters set here are taken back before the next test.
    for (const auto& a : axes)
        master_.SetAxisRegister(a.axis, nullptr);
    GetAxisMap() = AxisMap{};
}

} // namespace
} // namespace talvex::test
