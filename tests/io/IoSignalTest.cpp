// Pin references (equality, keys, texts), the operator's names of signals, and the scaling of
// analog signals.
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/IoSignal.h"
#include "io/Modbus.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace talvex {
namespace {

constexpr int X = 1, Y = 2, Z = 3;

TEST(IoPinTest, EqualityAcrossKindsAndBits)
{
    const IoPin pin7(IoPin::kModulePin, 7, 0, 0, 0);
    const IoPin net7(IoPin::kLogicNet, 7, 0, 0, 0);
    const IoPin mb(IoPin::kModbus, 0, 3, 0x100, 2);
    struct Case {
        IoPin a, b;
        bool equal;
    };
    const Case cases[] = {
        {pin7, IoPin(IoPin::kModulePin, 7, 1, 2, 3), true}, // only the number counts
        {pin7, net7, false},
        {net7, IoPin(IoPin::kLogicNet, 7, 0, 0, 0), true},
        {mb, IoPin(IoPin::kModbus, 9, 3, 0x100, 2), true},
        {mb, IoPin(IoPin::kModbus, 0, 3, 0x100, 3), false},
        {mb, IoPin(IoPin::kModbus, 0, 4, 0x100, 2), false},
        {IoPin(), IoPin(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Equals(c.b), c.equal);
        EXPECT_EQ(c.a.NotEquals(c.b), !c.equal);
    }
    EXPECT_FALSE(IoPin(IoPin::kModulePin, 0, 0, 0, 0).IsAssigned());
    EXPECT_TRUE(IoPin(IoPin::kLogicNet, 0, 0, 0, 0).IsAssigned());
    EXPECT_EQ(mb.RegisterKey(false), 3 << 17 | 0x100 << 1);
    EXPECT_EQ(mb.RegisterKey(true), (3 << 17 | 0x100 << 1) + 1);
}

TEST(IoPinTest, PinTexts)
{
    IoMapping mapping;
    auto cnc = std::make_unique<CncBrikModule>();
    cnc->address = ParseMac("00:00:00:00:00:01");
    mapping.AddModule(std::move(cnc));
    mapping.NumberPins();

    EXPECT_EQ(PinText(IoPin(), mapping), "0");
    EXPECT_EQ(PinText(IoPin(IoPin::kModulePin, 0, 0, 0, 0), mapping), "0");
    EXPECT_EQ(PinText(IoPin(IoPin::kLogicNet, 12, 0, 0, 0), mapping), "net #N12");
    EXPECT_EQ(PinText(IoPin(IoPin::kModbus, 0, 1, 0xAB, 3), mapping), "MB: 00AB-3");
    EXPECT_EQ(PinText(IoPin(IoPin::kModulePin, 22, 0, 0, 0), mapping), "Lpt2 pin2");
    EXPECT_EQ(PinText(IoPin(IoPin::kModulePin, 40, 0, 0, 0), mapping), ""); // no module holds it
}

class DisplayNameTest : public ::testing::Test {
protected:
    InputSignal Input(int id, const std::string& name)
    {
        InputSignal s;
        s.id = id;
        s.name = name;
        return s;
    }
    std::string Name(int id, const std::string& stored = "stored")
    {
        return SignalDisplayName(Input(id, stored), &map_);
    }

    void SetUp() override
    {
        // X on channels 0 (master) and 3 (slave), Y on 1, Z on 2; channels 4.. drive nothing.
        map_.Build({X, Y, Z, X}, kMillingMachine, axes_);
    }

    AxisParameters axes_;
    AxisMap map_;
};

TEST_F(DisplayNameTest, InputNames)
{
    EXPECT_EQ(Name(10), "servo ready axis X(m)");
    EXPECT_EQ(Name(13), "servo ready axis X(s)");
    EXPECT_EQ(Name(21), "limit- axis Y");
    EXPECT_EQ(Name(25), "limit- axis 5");
    EXPECT_EQ(Name(32), "home switch axis Z");
    EXPECT_EQ(Name(40), "limit+ axis X(m)");
    for (int id : {19, 29, 39, 49})
        EXPECT_EQ(Name(id, "name " + std::to_string(id)), "name " + std::to_string(id));
    EXPECT_EQ(Name(72), "handwheel X+ button");
    EXPECT_EQ(Name(77), "handwheel Z- button");
    EXPECT_EQ(Name(78, "handwheel OK"), "handwheel OK");
    EXPECT_EQ(Name(1, "emergency stop"), "emergency stop");
}

TEST_F(DisplayNameTest, CatalogTranslatesPredefinedNamesOnly)
{
    Translator previous = SetTranslator([](const char* english) {
        const std::string text(english);
        if (text == "limit- axis %s")
            return std::string("Endschalter- %s");
        if (text == "(s)")
            return std::string("[S]");
        if (text == "clamp")
            return std::string("Spanner");
        if (text == "handwheel axis%d LED")
            return std::string("HR Achse %d");
        return text;
    });
    EXPECT_EQ(Name(23), "Endschalter- X[S]");
    EXPECT_EQ(Name(100, "clamp"), "clamp");
    EXPECT_EQ(Name(9, "clamp"), "Spanner");

    OutputSignal out;
    out.id = 61;
    out.name = "whatever";
    EXPECT_EQ(OutputSignalDisplayName(out), "HR Achse 1");
    SetTranslator(std::move(previous));
}

TEST(OutputNameTest, OutputNames)
{
    OutputSignal out;
    out.name = "stored";
    const std::pair<int, const char*> cases[] = {
        {61, "handwheel axis1 LED"}, {66, "handwheel axis6 LED"}, {67, "stored"}, {3, "stored"}, {150, "stored"}};
    for (const auto& [id, text] : cases) {
        out.id = id;
        EXPECT_EQ(OutputSignalDisplayName(out), text) << id;
    }
}

TEST(RangeTest, ScalingBothWays)
{
    Signal s;
    s.MinReg = 100;
    s.MaxReg = 300;
    s.MinVal = -10.0;
    s.MaxVal = 10.0;
    EXPECT_DOUBLE_EQ(RegisterToValue(s, 200), 0.0);
    EXPECT_DOUBLE_EQ(RegisterToValue(s, 300), 10.0);
    EXPECT_DOUBLE_EQ(RegisterToValue(s, 0), -20.0); // below MinReg: no wrap-around
    EXPECT_EQ(ValueToRegister(s, 5.0), 250u);
    EXPECT_EQ(ValueToRegister(s, -10.0), 100u);
    EXPECT_EQ(ValueToRegister(s, -100.0), 0u); // clamped to the register's range

    // Equal limits give the lower end instead of a division by zero.
    s.MaxReg = 100;
    EXPECT_DOUBLE_EQ(RegisterToValue(s, 250), -10.0);
    s.MaxVal = -10.0;
    EXPECT_EQ(ValueToRegister(s, 3.0), 100u);

    Signal inverted; // a falling range
    inverted.MinReg = 0;
    inverted.MaxReg = 4000000000u;
    inverted.MinVal = 1.0;
    inverted.MaxVal = 0.0;
    EXPECT_DOUBLE_EQ(RegisterToValue(inverted, 4000000000u), 0.0);
    EXPECT_EQ(ValueToRegister(inverted, 0.5), 2000000000u);
}

TEST(SignalIdTest, Classes)
{
    EXPECT_FALSE(IsUserSignalId(99));
    EXPECT_TRUE(IsUserSignalId(100));
    for (int id : {4, 9, 30, 38})
        EXPECT_TRUE(IsProbeLikeInput(id)) << id;
    for (int id : {3, 29, 39, 100})
        EXPECT_FALSE(IsProbeLikeInput(id)) << id;
}

} // namespace
} // namespace talvex
