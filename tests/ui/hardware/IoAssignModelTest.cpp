// The I/O assignment dialog without a window: its rows, the choices of each mode and their
// results, the live input boxes and the outputs switched for a test, on a mapping, logic array
// and Modbus master of the test's own.
#include "ui/hardware/IoAssignModel.h"
#include "core/ParaFile.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "motionrules/LogicArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace talvex {
namespace {

using Notice = IoAssignModel::Notice;

IoPin ModulePin(int n)
{
    return IoPin(IoPin::kModulePin, n, 0, 0, 0);
}
IoPin Net(int n)
{
    return IoPin(IoPin::kLogicNet, n, 0, 0, 0);
}
IoPin ModbusPin(int device, int reg, int bit)
{
    return IoPin(IoPin::kModbus, 0, device, reg, bit);
}

template <class Row> std::vector<std::string> Texts(const std::vector<Row>& rows)
{
    std::vector<std::string> texts;
    for (const Row& row : rows)
        texts.push_back(row.text);
    return texts;
}

std::tuple<int, int, int, int, int> Fields(const IoPin& pin)
{
    return {pin.GetKind(), pin.GetNumber(), pin.GetDevice(), pin.GetRegister(), pin.GetBit()};
}

struct Switched {
    std::uint32_t id;
    int bit;
    bool on;
    bool operator==(const Switched&) const = default;
};

class IoAssignModelTest : public ::testing::Test {
protected:
    // CncBrik "Brik A" from pin 0, a closed record, NetWix2 "Wix B" from pin 40; nets 1..3;
    // devices 5 "Drive" and 0x12 "Pump" with read and write registers.
    void SetUp() override
    {
        auto brik = std::make_unique<CncBrikModule>();
        brik->address = ParseMac("00:00:00:00:00:01");
        brik->description = "Brik A";
        brik->SetModuleId(0x101);
        auto closed = std::make_unique<IoModule>();
        closed->address = ParseMac("00:00:00:00:00:03");
        closed->description = "Closed C";
        auto wix = std::make_unique<NetWix2Module>();
        wix->address = ParseMac("00:00:00:00:00:02");
        wix->description = "Wix B";
        wix->SetModuleId(0x102);
        brik_ = brik.get();
        wix_ = wix.get();
        mapping_.AddModule(std::move(brik));
        mapping_.AddModule(std::move(closed));
        mapping_.AddModule(std::move(wix));
        mapping_.NumberPins();

        LoadLogic("OR,#N3,#I5\nOR,#O1,#N1");

        modbus_.AddRegister(0x12, "Pump", 0x12C, "speed", 100, false, false);
        modbus_.AddRegister(0x12, "Pump", 0x12D, "status", 100, false, false);
        modbus_.AddRegister(0x12, "Pump", 0x200, "set", 100, true, false);
        modbus_.AddRegister(5, "Drive", 7, "pos", 100, false, false);
    }

    // The modules were never opened: nothing to close.
    void TearDown() override
    {
        model_.reset();
        brik_->SetModuleId(0);
        wix_->SetModuleId(0);
    }

    void LoadLogic(const std::string& text)
    {
        ParaFile file(ParaFile::kUpdate);
        std::string line;
        for (char c : text + "\n") {
            if (c == '\n') {
                if (!line.empty())
                    file.AddLine(line);
                line.clear();
            } else {
                line += c;
            }
        }
        logic_.Load(file);
    }

    IoAssignModel& Model()
    {
        if (!model_)
            model_ = std::make_unique<IoAssignModel>(
                mapping_, logic_, modbus_,
                [this](std::uint32_t id, int bit, bool on) {
                    switched_.push_back({id, bit, on});
                },
                [this] {
                    ++rightChecks_;
                    return right_;
                });
        return *model_;
    }
    int RowOf(const std::string& text)
    {
        const auto& rows = Model().ModuleRows();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].text == text)
                return static_cast<int>(r);
        return -1;
    }
    int PinRowOf(const std::string& text)
    {
        const auto& rows = Model().PinRows();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].text == text)
                return static_cast<int>(r);
        return -1;
    }
    void Input(int number, const IoPin& pin = IoPin(), bool activeLow = false, bool isNew = false)
    {
        Model().PrepareInput(isNew, number, pin, "desc", activeLow);
    }

    IoMapping mapping_;
    LogicArray logic_;
    Modbus modbus_;
    CncBrikModule* brik_ = nullptr;
    NetWix2Module* wix_ = nullptr;
    std::vector<Switched> switched_;
    bool right_ = true;
    int rightChecks_ = 0;
    std::unique_ptr<IoAssignModel> model_;
};

TEST_F(IoAssignModelTest, ModuleRowsByModeLogicArrayAndNumberDisplay)
{
    const std::vector<std::string> devices = {"MODBUS: Drive #05", "MODBUS: Pump #12"};
    // Open modules in list order (the closed record has no pins), the array, the devices.
    Input(2);
    EXPECT_EQ(Texts(Model().ModuleRows()),
              (std::vector<std::string>{"Brik A", "Wix B", "Internal logic array", devices[0], devices[1]}));
    Model().PrepareOutput(true, 100, IoPin(), "", 0);
    EXPECT_EQ(Texts(Model().ModuleRows()),
              (std::vector<std::string>{"Brik A", "Wix B", devices[0], devices[1]}));

    modbus_.SetDisplayHex(false);
    LoadLogic("");
    Input(2);
    EXPECT_EQ(Texts(Model().ModuleRows()),
              (std::vector<std::string>{"Brik A", "Wix B", "MODBUS: Drive #5", "MODBUS: Pump #18"}));

    // The picker offers devices only, and so does the object from then on.
    modbus_.SetDisplayHex(true);
    LoadLogic("OR,#N3,#I5");
    Model().PrepareRegisterPick(nullptr);
    EXPECT_EQ(Texts(Model().ModuleRows()), devices);
    Input(2);
    EXPECT_EQ(Texts(Model().ModuleRows()), devices);
}

// Demo mode's stand-in module has neither a description nor an address; a module read before
// its identification has no description either.
TEST_F(IoAssignModelTest, AModuleWithoutADescriptionIsNamedByTypeAndAddress)
{
    wix_->description.clear();
    IoMapping demo;
    demo.AddModule(std::make_unique<CncBrikModule>());
    demo.NumberPins();
    IoAssignModel model(demo, logic_, modbus_, {}, {});
    model.PrepareInput(true, 100, IoPin(), "", false);
    EXPECT_EQ(Texts(model.ModuleRows()), (std::vector<std::string>{"CncBrik #1", "Internal logic array",
                                                                    "MODBUS: Drive #05", "MODBUS: Pump #12"}));
    model.SelectModule(0);
    EXPECT_GT(model.PinRows().size(), 10u);
    Input(2);
    EXPECT_EQ(Model().ModuleRows()[1].text, "NetWix2 00:00:00:00:00:02");
}

// Demo mode: modules of a stored type that are not connected offer their pins as connected ones
// do, and so does Demo mode's stand-in; the pin chosen is one the mapping takes.
TEST_F(IoAssignModelTest, ModulesNotConnectedOfferTheirPinsForAssignment)
{
    ParaFile file(ParaFile::kUpdate);
    for (const char* line : {"moduleNum=2", "moduleAdr_00=00:00:00:00:00:07", "moduleType_00=2",
                             "moduleAdr_01=00:00:00:00:00:08", "moduleType_01=7", "inSignal_00=150",
                             "inName_00=door", "inSigType_00=1", "inPin_00=62", "inInvert_00=0", "NumInputs=1",
                             "NumOutputs=0"})
        file.AddLine(line);
    IoMapping demo;
    demo.LoadModuleList(file);
    demo.ReadMapping(file);
    IoAssignModel model(demo, logic_, modbus_, {}, {});
    int number = 0;
    IoPin pin;
    std::string description;
    bool activeLow = false;

    // The stored input shows its pin on the second module.
    model.PrepareInput(false, 150, ModulePin(62), "door", false, ModulePin(62));
    EXPECT_EQ(Texts(model.ModuleRows()),
              (std::vector<std::string>{"CncBrik 00:00:00:00:00:07", "NetWix2 00:00:00:00:00:08",
                                        "Internal logic array", "MODBUS: Drive #05", "MODBUS: Pump #12"}));
    EXPECT_EQ(model.SelectedModuleRow(), 1);
    ASSERT_GE(model.SelectedPinRow(), 0);
    EXPECT_EQ(model.PinRows()[static_cast<std::size_t>(model.SelectedPinRow())].pin, 22);

    // A new input on a pin of that module, and a new output on the first one, are taken.
    model.PrepareInput(true, 151, IoPin(), "", false);
    model.SelectModule(1);
    ASSERT_GT(model.PinRows().size(), 2u);
    const int inputPin = model.PinRows().back().pin;
    model.SelectPinRow(static_cast<int>(model.PinRows().size()) - 1);
    ASSERT_TRUE(model.FinishInput(number, pin, description, activeLow));
    EXPECT_TRUE(pin.Equals(ModulePin(40 + inputPin)));
    EXPECT_TRUE(demo.AssignInputPin(number, pin, activeLow, "new"));

    model.PrepareOutput(true, 120, IoPin(), "", 0);
    model.SelectModule(0);
    ASSERT_FALSE(model.PinRows().empty());
    model.SelectPinRow(0);
    ASSERT_TRUE(model.FinishOutput(number, pin, description));
    EXPECT_TRUE(pin.Equals(ModulePin(model.PinRows()[0].pin)));
    EXPECT_TRUE(demo.AssignOutputPin(number, pin, "lamp"));

    // The stand-in, the one module of Demo mode without a module list.
    IoMapping standIn;
    standIn.AddModule(std::make_unique<CncBrikModule>());
    standIn.NumberPins();
    IoAssignModel alone(standIn, logic_, modbus_, {}, {});
    alone.PrepareInput(true, 151, IoPin(), "", false);
    alone.SelectModule(0);
    ASSERT_GT(alone.PinRows().size(), 1u);
    alone.SelectPinRow(1);
    ASSERT_TRUE(alone.FinishInput(number, pin, description, activeLow));
    EXPECT_TRUE(standIn.AssignInputPin(number, pin, activeLow, "new"));
}

// OK says why it cannot be applied, so the dialog stays open; it does for a chosen row and a
// number it can take.
TEST_F(IoAssignModelTest, AnOkWithoutAChosenRowIsRefusedWithItsReason)
{
    const std::string choose = "Please choose a module, the internal logic array or a MODBUS device and one of "
                               "its pins.";
    Input(100, IoPin(), false, true);
    EXPECT_EQ(Model().OkRefusal(), choose);
    Model().SelectModule(0);
    EXPECT_EQ(Model().OkRefusal(), "");
    Model().PrepareOutput(true, 100, IoPin(), "", 0);
    EXPECT_EQ(Model().OkRefusal(), choose);
    Model().SelectModule(1);
    EXPECT_EQ(Model().OkRefusal(), "");
    Model().PrepareRegisterPick(nullptr);
    EXPECT_EQ(Model().OkRefusal(), "Please choose a MODBUS device and one of its registers.");
    Model().SelectModule(0);
    Model().SelectRegister(0);
    EXPECT_EQ(Model().OkRefusal(), "");

    // A number the field cannot take is told at OK, naming the field and its range, never
    // replaced by another: "1" (the e-stop, typed into a new user signal) is not saved as 100,
    // nor "99999" as 2047.
    Input(100, IoPin(), false, true);
    Model().SelectModule(0);
    const std::string range = " Please enter a number from 100 to 2047.";
    const struct {
        const char* typed;
        std::string refusal; // empty: accepted
    } cases[] = {
        {"", "Signal # is empty." + range},
        {"0", "\"0\" cannot be used as Signal #." + range},
        {"1", "\"1\" cannot be used as Signal #." + range},
        {"99", "\"99\" cannot be used as Signal #." + range},
        {"100", ""},
        {"2047", ""},
        {"2048", "\"2048\" cannot be used as Signal #." + range},
        {"99999", "\"99999\" cannot be used as Signal #." + range},
        {"99999999999999999999", "\"99999999999999999999\" cannot be used as Signal #." + range},
        {"12a", "\"12a\" cannot be used as Signal #." + range},
        {"-", "\"-\" cannot be used as Signal #." + range},
    };
    for (const auto& c : cases) {
        Model().SetNumberText(c.typed);
        EXPECT_EQ(Model().OkRefusal(), c.refusal) << '"' << c.typed << '"';
    }
    // A fixed number is not the operator's to change.
    Input(1, ModulePin(11));
    Model().SelectModule(0);
    Model().SetNumberText("1");
    EXPECT_EQ(Model().OkRefusal(), "");
}

TEST_F(IoAssignModelTest, ShowPinSelectsTheRowOfEachKind)
{
    // A pin of the second module: its row and its local pin.
    Input(2, ModulePin(40 + 21));
    EXPECT_EQ(Model().SelectedModuleRow(), 1);
    EXPECT_EQ(Model().SelectedPin(), 21);
    ASSERT_GE(Model().SelectedPinRow(), 0);
    EXPECT_EQ(Model().PinRows()[static_cast<std::size_t>(Model().SelectedPinRow())].pin, 21);
    EXPECT_EQ(Model().PinHeader(), "Pin");

    Input(2, Net(3));
    EXPECT_EQ(Model().SelectedModuleRow(), 2);
    EXPECT_EQ(Texts(Model().PinRows()), (std::vector<std::string>{"net #N1", "net #N2", "net #N3"}));
    EXPECT_EQ(Model().SelectedPinRow(), 2);
    EXPECT_EQ(Model().PinHeader(), "Net");

    Input(2, ModbusPin(0x12, 0x12D, 7));
    EXPECT_EQ(Model().SelectedModuleRow(), RowOf("MODBUS: Pump #12"));
    EXPECT_EQ(Model().SelectedRegisterRow(), 1);
    EXPECT_EQ(Model().SelectedPinRow(), 7);
    EXPECT_EQ(Model().PinHeader(), "Bit");

    // A pin no module holds any more: nothing chosen, and OK keeps the arguments.
    Input(2, ModulePin(500));
    EXPECT_EQ(Model().SelectedModuleRow(), -1);
    EXPECT_TRUE(Model().PinRows().empty());
    int number = 2;
    IoPin pin = ModulePin(500);
    std::string description = "kept";
    bool low = true;
    EXPECT_FALSE(Model().FinishInput(number, pin, description, low));
    EXPECT_EQ(Fields(pin), Fields(ModulePin(500)));
    EXPECT_EQ(description, "kept");
    EXPECT_TRUE(low);
}

TEST_F(IoAssignModelTest, InputPinRowsAlwaysRowEstopNetsAndRegisters)
{
    Input(2, ModulePin(12));
    const auto& rows = Model().PinRows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "always off");
    EXPECT_EQ(rows[0].pin, 0);
    EXPECT_EQ(rows[1].text, "Lpt1 pin10");
    for (const auto& row : rows) {
        if (row.pin != 0) {
            EXPECT_TRUE(brik_->CanBeInput(2, row.pin)) << row.text;
        }
    }
    EXPECT_EQ(PinRowOf("Lpt1 pin1"), -1); // an output
    Model().SetActiveLow(true);
    EXPECT_EQ(Model().PinRows()[0].text, "always on");

    // The e-stop input: only its own pin, no always row, lists fixed.
    Input(1, ModulePin(11));
    EXPECT_EQ(Texts(Model().PinRows()), (std::vector<std::string>{"Lpt1 pin11"}));
    EXPECT_FALSE(Model().ModuleListEnabled());
    EXPECT_FALSE(Model().PinListEnabled());
    EXPECT_FALSE(Model().NumberEnabled());
    EXPECT_TRUE(Model().DescriptionEnabled());
    EXPECT_TRUE(Model().ActiveLowEnabled());

    // Read registers only; hexadecimal or decimal numbers; the sixteen bits.
    Input(2, ModbusPin(0x12, -1, 0));
    EXPECT_EQ(Texts(Model().RegisterRows()), (std::vector<std::string>{"#012C speed", "#012D status"}));
    EXPECT_EQ(Model().SelectedRegisterRow(), -1);
    ASSERT_EQ(Model().PinRows().size(), 16u);
    EXPECT_EQ(Model().PinRows()[15].text, "15");
    modbus_.SetDisplayHex(false);
    Input(2, ModbusPin(0x12, -1, 0));
    EXPECT_EQ(Texts(Model().RegisterRows()), (std::vector<std::string>{"#300 speed", "#301 status"}));
}

TEST_F(IoAssignModelTest, TheSignalsOwnHeldPinIsListedWithTheFreeOnes)
{
    // Pin 22 taken as an output is not free for an input, unless it is the pin handed in.
    ASSERT_TRUE(brik_->AllocOutputPin(22));
    Input(2, ModulePin(12));
    EXPECT_EQ(PinRowOf("Lpt2 pin2"), -1);
    Model().PrepareInput(false, 2, ModulePin(22), "", false, ModulePin(22));
    EXPECT_GE(PinRowOf("Lpt2 pin2"), 0);
    EXPECT_EQ(Model().SelectedPinRow(), PinRowOf("Lpt2 pin2"));
}

TEST_F(IoAssignModelTest, OutputBoxesSwitchTheOutputAndTheEndOfTheCallPutsItBack)
{
    brik_->outputWord = 1u << 1; // pin 14 on
    Model().PrepareOutput(false, 100, ModulePin(14), "", 0);
    EXPECT_EQ(PinRowOf("Lpt1 pin1"), 0);
    EXPECT_EQ(Texts(Model().RegisterRows()), std::vector<std::string>{});
    EXPECT_TRUE(Model().PinRows()[static_cast<std::size_t>(PinRowOf("Lpt1 pin14"))].checked);
    EXPECT_FALSE(Model().PinRows()[0].checked);
    for (const auto& row : Model().PinRows())
        EXPECT_TRUE(brik_->CanBeOutput(100, row.pin)) << row.text;

    EXPECT_EQ(Model().TogglePin(0, true), Notice::None);
    EXPECT_EQ(Model().TogglePin(PinRowOf("Lpt1 pin14"), false), Notice::None);
    EXPECT_EQ(brik_->outputWord.load(), 1u << 0);
    EXPECT_EQ(switched_, (std::vector<Switched>{{0x101, 0, true}, {0x101, 1, false}}));
    Model().TogglePin(0, false);
    Model().TogglePin(0, true);

    switched_.clear();
    Model().EndCall();
    EXPECT_EQ(brik_->outputWord.load(), 1u << 1);
    EXPECT_EQ(switched_.size(), 2u);
    EXPECT_TRUE((switched_[0] == Switched{0x101, 0, false}));
    EXPECT_TRUE((switched_[1] == Switched{0x101, 1, true}));
    EXPECT_FALSE(Model().PinRows()[0].checked);

    // Destroyed after a toggle: put back as well.
    switched_.clear();
    Model().TogglePin(0, true);
    model_.reset();
    EXPECT_EQ(brik_->outputWord.load(), 1u << 1);
    EXPECT_EQ(switched_.back(), (Switched{0x101, 0, false}));

    // Without the right the box goes back and nothing is switched.
    right_ = false;
    rightChecks_ = 0;
    switched_.clear();
    Model().PrepareOutput(false, 100, ModulePin(14), "", 0);
    Model().TogglePin(0, true);
    EXPECT_EQ(rightChecks_, 1);
    EXPECT_FALSE(Model().PinRows()[0].checked);
    EXPECT_EQ(brik_->outputWord.load(), 1u << 1);
    EXPECT_TRUE(switched_.empty());
    Model().EndCall();
    EXPECT_TRUE(switched_.empty());

    // A device lists its write registers.
    Model().SelectModule(RowOf("MODBUS: Pump #12"));
    EXPECT_EQ(Texts(Model().RegisterRows()), (std::vector<std::string>{"#0200 set"}));
    EXPECT_EQ(Model().PinRows().size(), 16u);
}

TEST_F(IoAssignModelTest, ResultsOfEachKind)
{
    struct Case {
        const char* name;
        bool output;
        IoPin shown;
        int chooseRow; // -1: keep the row shown
        int pinRow;    // -1: none
        int registerRow;
        std::tuple<int, int, int, int, int> expected;
    };
    const std::vector<Case> cases = {
        {"module pin: base + local", false, ModulePin(41), 1, 2, -1, Fields(ModulePin(40 + 21))},
        {"logic net", false, IoPin(), 2, 1, -1, Fields(Net(2))},
        {"modbus bit", false, IoPin(), 4, 9, 1, Fields(ModbusPin(0x12, 0x12D, 9))},
        {"input without a register", false, IoPin(), 3, 0, -1, Fields(ModbusPin(5, -1, 0))},
        {"output without a register", true, IoPin(), 3, 4, -1, Fields(IoPin())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_.reset();
        if (c.output)
            Model().PrepareOutput(true, 100, c.shown, "", 0);
        else
            Input(2, c.shown);
        if (c.chooseRow >= 0)
            Model().SelectModule(c.chooseRow);
        if (c.registerRow >= 0)
            Model().SelectRegister(c.registerRow);
        if (c.pinRow >= 0)
            Model().SelectPinRow(c.pinRow);
        int number = 0;
        IoPin pin = ModulePin(3);
        std::string description;
        bool low = false;
        const bool ok = c.output ? Model().FinishOutput(number, pin, description)
                                 : Model().FinishInput(number, pin, description, low);
        ASSERT_TRUE(ok);
        EXPECT_EQ(Fields(pin), c.expected);
    }
}

TEST_F(IoAssignModelTest, NumberDescriptionAndRangesReadBack)
{
    // A new number is clamped into the user range; a fixed one is the one handed in.
    Input(150, IoPin(), false, true);
    Model().SelectModule(0);
    Model().SetNumberText("50");
    Model().SetDescription("door");
    Model().SetType(true);
    Model().SetRangeText(IoAssignModel::kValueFrom, "-12.5");
    Model().SetRangeText(IoAssignModel::kValueTo, "2000000");
    Model().SetRangeText(IoAssignModel::kRegisterFrom, "x");
    Model().SetRangeText(IoAssignModel::kRegisterTo, "4095");
    EXPECT_FALSE(Model().RangeFlagged(IoAssignModel::kValueFrom));
    EXPECT_TRUE(Model().RangeFlagged(IoAssignModel::kValueTo));
    EXPECT_TRUE(Model().RangeFlagged(IoAssignModel::kRegisterFrom));
    int number = 0;
    IoPin pin;
    std::string description;
    bool low = true;
    ASSERT_TRUE(Model().FinishInput(number, pin, description, low));
    EXPECT_EQ(number, 100);
    EXPECT_EQ(description, "door");
    EXPECT_FALSE(low);
    EXPECT_TRUE(Model().IsAnalog());
    double from = 0, to = 0;
    int regFrom = 9, regTo = 0;
    Model().GetAnalogRange(from, to, regFrom, regTo);
    EXPECT_EQ(std::make_tuple(from, to, regFrom, regTo), std::make_tuple(-12.5, 999999.0, 0, 4095));

    Model().SetNumberText("4000");
    ASSERT_TRUE(Model().FinishInput(number, pin, description, low));
    EXPECT_EQ(number, 2047);

    // A predefined signal keeps its number whatever the field holds.
    Input(1, ModulePin(11));
    Model().SetNumberText("");
    ASSERT_TRUE(Model().FinishInput(number, pin, description, low));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(Fields(pin), Fields(ModulePin(11)));
}

TEST_F(IoAssignModelTest, AnalogRangeShowsInTheFieldsAndTheType)
{
    Model().SetAnalogRange(true, -5.0, 250.0, 0, 4095);
    Input(30, ModulePin(12), true);
    EXPECT_TRUE(Model().IsAnalog());
    EXPECT_TRUE(Model().RangesEnabled());
    EXPECT_FALSE(Model().ActiveLow());
    EXPECT_FALSE(Model().ActiveLowEnabled());
    EXPECT_FALSE(Model().PinListEnabled());
    EXPECT_EQ(Model().RangeText(IoAssignModel::kValueFrom), "-5.0");
    EXPECT_EQ(Model().RangeText(IoAssignModel::kValueTo), "250.0");
    EXPECT_EQ(Model().RangeText(IoAssignModel::kRegisterTo), "4095");

    // Back to digital: fixed texts, "active Low" free again and unchecked.
    Model().SetType(false);
    EXPECT_FALSE(Model().IsAnalog());
    EXPECT_FALSE(Model().RangesEnabled());
    EXPECT_FALSE(Model().RangeFlagged(IoAssignModel::kValueTo));
    EXPECT_TRUE(Model().ActiveLowEnabled());
    EXPECT_FALSE(Model().ActiveLow());
    EXPECT_EQ(Model().RangeText(IoAssignModel::kValueFrom), "0.0");
    EXPECT_EQ(Model().RangeText(IoAssignModel::kRegisterTo), "1");

    // A stored range outside the fields' bounds is shown and flagged.
    Model().SetAnalogRange(true, 0.0, 5e6, 0, 70000);
    EXPECT_TRUE(Model().RangeFlagged(IoAssignModel::kValueTo));
    EXPECT_TRUE(Model().RangeFlagged(IoAssignModel::kRegisterTo));
    EXPECT_FALSE(Model().RangeFlagged(IoAssignModel::kRegisterFrom));
}

TEST_F(IoAssignModelTest, RegisterPickerSelectsTheAxisRegisterAndReturnsReadRegistersOnly)
{
    ModbusRegister* axis = modbus_.FindRegister(ModbusRegisterKey(0x12, 0x12D, false));
    ASSERT_NE(axis, nullptr);
    Model().PrepareRegisterPick(axis);
    EXPECT_EQ(Model().Title(), "Select MODBUS register");
    EXPECT_EQ(Model().SelectedModuleRow(), 1);
    EXPECT_EQ(Model().SelectedRegisterRow(), 1);
    EXPECT_EQ(Model().SelectedPinRow(), 0);
    EXPECT_FALSE(Model().PinListEnabled());
    EXPECT_TRUE(Model().IsAnalog());
    ModbusRegister* reg = nullptr;
    ASSERT_TRUE(Model().FinishRegisterPick(reg));
    EXPECT_EQ(reg, axis);

    // Register 0x200 of the pump is a write register only.
    Model().PrepareRegisterPick(nullptr);
    EXPECT_EQ(Model().SelectedModuleRow(), -1);
    EXPECT_FALSE(Model().FinishRegisterPick(reg));
    EXPECT_EQ(reg, axis);
    Model().PrepareRegisterPick(modbus_.FindRegister(ModbusRegisterKey(0x12, 0x200, true)));
    EXPECT_EQ(Model().SelectedRegisterRow(), -1);
    EXPECT_FALSE(Model().FinishRegisterPick(reg));
    EXPECT_EQ(reg, nullptr);

    // A number chosen on one device stays in force on another.
    Model().PrepareRegisterPick(axis);
    Model().SelectModule(0);
    EXPECT_EQ(Model().SelectedRegister(), 0x12D);
    EXPECT_FALSE(Model().FinishRegisterPick(reg));
}

TEST_F(IoAssignModelTest, RefreshShowsTheStoredInputLevelAfterThePolarity)
{
    Input(2, ModulePin(12));
    const int pin12 = PinRowOf("Lpt1 pin12");
    const int pin13 = PinRowOf("Lpt1 pin13");
    brik_->inputWord = 1u << brik_->InputBit(12);
    EXPECT_TRUE(Model().Refresh());
    EXPECT_FALSE(Model().PinRows()[0].checked);
    EXPECT_TRUE(Model().PinRows()[static_cast<std::size_t>(pin12)].checked);
    EXPECT_FALSE(Model().PinRows()[static_cast<std::size_t>(pin13)].checked);
    EXPECT_FALSE(Model().Refresh());

    // A box ticked by the operator shows the hint and the input again at the next refresh.
    EXPECT_EQ(Model().TogglePin(pin13, true), Notice::InputHint);
    EXPECT_TRUE(Model().Refresh());
    EXPECT_FALSE(Model().PinRows()[static_cast<std::size_t>(pin13)].checked);

    Model().SetActiveLow(true);
    Model().Refresh();
    EXPECT_TRUE(Model().PinRows()[0].checked);
    EXPECT_FALSE(Model().PinRows()[static_cast<std::size_t>(pin12)].checked);
    EXPECT_TRUE(Model().PinRows()[static_cast<std::size_t>(pin13)].checked);

    // Outputs, the array and devices: nothing changes.
    Model().SelectModule(2);
    Model().TogglePin(0, true);
    EXPECT_FALSE(Model().Refresh());
    EXPECT_TRUE(Model().PinRows()[0].checked);
    Model().SelectModule(3);
    Model().TogglePin(4, true);
    EXPECT_FALSE(Model().Refresh());
    EXPECT_EQ(Model().SelectedBit(), 4);
    Model().PrepareOutput(false, 100, ModulePin(14), "", 0);
    brik_->outputWord = 0;
    Model().TogglePin(0, true);
    EXPECT_FALSE(Model().Refresh());
    EXPECT_TRUE(Model().PinRows()[0].checked);
}

TEST_F(IoAssignModelTest, ProbeWarningOnLaterRowsForProbeLikeInputsOnly)
{
    for (int signal : {4, 9, 30, 34, 38}) {
        Input(signal);
        EXPECT_EQ(Model().SelectModule(0), Notice::None) << signal;
        for (int row : {1, 2, 3})
            EXPECT_EQ(Model().SelectModule(row), Notice::ProbeWarning) << signal << " row " << row;
    }
    for (int signal : {5, 29, 39}) {
        Input(signal);
        EXPECT_EQ(Model().SelectModule(1), Notice::None) << signal;
    }
    Model().PrepareOutput(false, 4, IoPin(), "", 0);
    EXPECT_EQ(Model().SelectModule(1), Notice::None);
    Model().PrepareRegisterPick(nullptr);
    EXPECT_EQ(Model().SelectModule(1), Notice::None);
}

TEST_F(IoAssignModelTest, TitlesAndTheEstopBox)
{
    Input(100, IoPin(), false, true);
    EXPECT_EQ(Model().Title(), "Add new input signal");
    EXPECT_FALSE(Model().EstopBoxShown());
    Input(2);
    EXPECT_EQ(Model().Title(), "Assign input pin");
    Model().PrepareOutput(true, 100, IoPin(), "", 0);
    EXPECT_EQ(Model().Title(), "Add new output signal");
    EXPECT_TRUE(Model().NumberEnabled());
    EXPECT_TRUE(Model().EstopBoxShown());
    EXPECT_TRUE(Model().EstopBoxChecked());
    EXPECT_FALSE(Model().ActiveLowEnabled());
    Model().PrepareOutput(false, 7, IoPin(), "", 1);
    EXPECT_EQ(Model().Title(), "Assign output pin");
    EXPECT_FALSE(Model().NumberEnabled());
    EXPECT_FALSE(Model().EstopBoxChecked());
    // A new output under 100 (a further pin of a predefined one) keeps its number.
    Model().PrepareOutput(true, 7, IoPin(), "", 0);
    EXPECT_FALSE(Model().NumberEnabled());
}

} // namespace
} // namespace talvex
