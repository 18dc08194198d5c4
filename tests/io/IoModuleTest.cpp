// Module pin models: names, bits, claims and their release, which signals a pin may carry, the
// special output routing, and the global numbering of a module list.
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>

#include <memory>
#include <string>

namespace talvex {
namespace {

// One expected table line. A bit of -1 means the pin has no bit in that direction, so two values
// of -1 describe a pin that can neither be read nor driven.
struct PinRow {
    int pin;
    const char* name;
    int inputBit;
    int outputBit;
};

void ExpectPins(const IoModuleBase& module, std::initializer_list<PinRow> rows)
{
    for (const PinRow& r : rows) {
        // The three checks below are the same source lines for every row, so the trace is what
        // tells which pin failed.
        SCOPED_TRACE("pin " + std::to_string(r.pin));
        EXPECT_EQ(module.PinName(r.pin), r.name);
        EXPECT_EQ(module.InputBit(r.pin), r.inputBit);
        EXPECT_EQ(module.OutputBit(r.pin), r.outputBit);
    }
}

TEST(IoModuleTest, NamesAndBitsOfEveryClass)
{
    ExpectPins(CncBrikModule(), {{0, "Lpt1 pin0", -1, -1},
                                 {1, "Lpt1 pin1", -1, 0},
                                 {11, "Lpt1 pin11", 1, -1},
                                 {21, "Lpt2 pin1", -1, 4},
                                 {22, "Lpt2 pin2", 16, 8},
                                 {29, "Lpt2 pin9", 23, 15},
                                 {33, "Lpt2 pin13", 11, -1},
                                 {37, "Lpt2 pin17", -1, 7},
                                 {40, "", -1, -1}});
    // Three pins share the name "Lpt1 pin24" but only 35 has a bit, so a name does not identify a
    // pin here; the index does.
    ExpectPins(MicroBrikModule(), {{17, "Lpt1 pin17", -1, 3},
                                   {22, "Lpt1 pin24", -1, -1},
                                   {35, "Lpt1 pin24", 12, -1},
                                   {37, "Lpt1 pin24", -1, -1}});
    ExpectPins(NetWixModule(), {{0, "???", -1, -1},
                                {1, "Relais1", -1, 0},
                                {10, "Input3", 0, -1},
                                {31, "DFault", 9, -1},
                                {35, "Probe", 12, -1},
                                {39, "???", -1, -1}});
    // Bits do not follow pin order: pin 8 is bit 7 but pin 9 is bit 14, and RefSw1 is bit 3 while
    // RefSw3 is bit 0. They cannot be computed as an offset from the pin number.
    ExpectPins(NetWix2Module(), {{0, "???", -1, -1},
                                 {8, "Output8", -1, 7},
                                 {9, "Output9", -1, 14},
                                 {15, "Enable6", -1, 13},
                                 {17, "PWM", -1, 17},
                                 {18, "???", -1, -1},
                                 {20, "EStop", 1, -1},
                                 {21, "RefSw1", 3, -1},
                                 {23, "RefSw3", 0, -1},
                                 {26, "RefSw6", 6, -1},
                                 {36, "Input10", 17, -1},
                                 {42, "Status6", 23, -1},
                                 {49, "???", -1, -1}});
    // Pin 8 uses the same bit, 7, for reading and driving. Pin 17 still gets a name but has no
    // bit, so a name alone does not prove that a pin is usable.
    ExpectPins(PortixModule(), {{0, "InOut Pin0", -1, -1},
                                {8, "InOut Pin8", 7, 7},
                                {9, "Input Pin1", 8, -1},
                                {16, "Input Pin8", 15, -1},
                                {17, "Input Pin9", -1, -1}});
    // The constructor argument selects the variant, which changes the names and bits of the same
    // pin: 24 is "coolant LED" on bit 11 here and "exhaust LED" on bit 1 in variant 1.
    ExpectPins(RaskModule(0), {{10, "coolant button", 9, -1},
                               {14, "axis1 LED", -1, 1},
                               {24, "coolant LED", -1, 11},
                               {26, "macro 2 LED", -1, 13},
                               {27, "enable LED", -1, -1}});
    ExpectPins(RaskModule(1), {{2, "axis button", -1, -1},
                               {10, "exhaust button", 9, -1},
                               {13, "start LED", -1, 0},
                               {24, "exhaust LED", -1, 1},
                               {27, "enable LED", -1, 4},
                               {31, "X- button", 16, -1},
                               {37, "home button", 22, -1},
                               {38, "???", -1, -1}});
}

TEST(IoModuleTest, PinNamesAreTranslatedBeforeTheNumberIsFilledIn)
{
    // SetTranslator hands back the translator it replaces. It is kept so that the last line can
    // restore it; otherwise later tests in this process would see the texts below.
    Translator previous = SetTranslator([](const char* english) {
        const std::string text(english);
        // The lookup key is the format string with its placeholders. If the numbers were filled in
        // first, the key would be "Lpt2 pin2" and nothing would match. A translation has to keep
        // both %d in port, pin order.
        if (text == "Lpt%d pin%d")
            return std::string("LPT%d Pin %d");
        if (text == "Relais1")
            return std::string("Relay 1");
        return text;
    });
    EXPECT_EQ(CncBrikModule().PinName(22), "LPT2 Pin 2");
    EXPECT_EQ(NetWixModule().PinName(1), "Relay 1");
    EXPECT_EQ(NetWixModule().PinName(0), "???");
    EXPECT_EQ(RaskModule(0).PinName(1), "start button"); // stored names stay
    // The checks above are EXPECT, not ASSERT, so a failing one does not return early and skip
    // this restore.
    SetTranslator(std::move(previous));
}

TEST(IoModuleTest, SharedInputPinIsOfferedAsOutputOnlyAfterEveryUseIsReleased)
{
    CncBrikModule module;
    ASSERT_TRUE(module.AllocInputPin(22));
    ASSERT_TRUE(module.AllocInputPin(22));
    // Inputs are counted, not flagged: each claim adds one, and the pin is closed to output until
    // the count is back at 0.
    EXPECT_EQ(module.InputUses(22), 2);
    EXPECT_FALSE(module.AllocOutputPin(22));
    // The search starts after the given pin, so 21 would find 22 first. That pin is in use as an
    // input, which moves the answer to 23.
    EXPECT_EQ(module.NextFreeOutputPin(21), 23);
    EXPECT_EQ(module.NextFreeInputPin(21), 22); // inputs may still share it

    module.FreeInputPin(22);
    // One of the two claims is still open, so the first release must not hand the pin to the
    // output side.
    EXPECT_FALSE(module.AllocOutputPin(22));
    module.FreeInputPin(22);
    EXPECT_EQ(module.NextFreeOutputPin(21), 22);

    // A release nobody claimed changes nothing: the count stays at 0.
    module.FreeInputPin(22);
    EXPECT_EQ(module.InputUses(22), 0);
    EXPECT_TRUE(module.AllocOutputPin(22));
    EXPECT_TRUE(module.IsOutputAllocated(22));
}

TEST(IoModuleTest, OutputClaimExcludesInputsUntilReleased)
{
    CncBrikModule module;
    ASSERT_TRUE(module.AllocOutputPin(23));
    // Unlike inputs, an output claim is exclusive: it refuses a second output as well as any input
    // on the same pin.
    EXPECT_FALSE(module.AllocOutputPin(23));
    EXPECT_FALSE(module.AllocInputPin(23));
    EXPECT_EQ(module.NextFreeInputPin(22), 24);
    module.FreeOutputPin(23);
    EXPECT_TRUE(module.AllocInputPin(23));

    // An output-only pin is not free for input after its release either.
    ASSERT_TRUE(module.AllocOutputPin(1));
    module.FreeOutputPin(1);
    EXPECT_FALSE(module.AllocInputPin(1));

    // Pins outside the module are refused and ignored.
    EXPECT_FALSE(module.AllocOutputPin(-1));
    EXPECT_FALSE(module.AllocInputPin(40));
    module.FreeInputPin(40);
    module.FreeOutputPin(-3);
    // Pins 36 to 39 offer no free input, and -1 reports that the search found none.
    EXPECT_EQ(module.NextFreeInputPin(35), -1);
    // Starting from -1 includes pin 0, which has no output bit, so the answer is 1. It also shows
    // that the release above put pin 1 back among the free outputs.
    EXPECT_EQ(module.NextFreeOutputPin(-1), 1);
}

TEST(IoModuleTest, WhichSignalsAPinMayCarry)
{
    struct Case {
        const char* what;
        bool result;
    };
    CncBrikModule cnc;
    MicroBrikModule micro;
    NetWixModule wix;
    NetWix2Module wix2;
    // The first argument is the signal, with numbers as the labels show: 1 e-stop, 2 other input,
    // 5 PWM, 6 charge pump, 7 other output. Refusals are negated so that every row expects true.
    // The results are computed while the table is built, before the loop reports them.
    const Case cases[] = {
        {"cnc e-stop on pin 11", cnc.CanBeInput(1, 11)},
        {"cnc e-stop on input pin 12", !cnc.CanBeInput(1, 12)},
        {"cnc other input on 12", cnc.CanBeInput(2, 12)},
        {"cnc input on output pin 1", !cnc.CanBeInput(2, 1)},
        {"wix2 e-stop on 20", wix2.CanBeInput(1, 20)},
        {"wix2 e-stop on 21", !wix2.CanBeInput(1, 21)},
        {"micro e-stop on 11", micro.CanBeInput(1, 11)},
        {"cnc PWM on 37", cnc.CanBeOutput(5, 37)},
        {"cnc PWM on 14", !cnc.CanBeOutput(5, 14)},
        {"micro PWM on 37", !micro.CanBeOutput(5, 37)},
        {"micro PWM on 17", micro.CanBeOutput(5, 17)},
        {"wix PWM only on 17", wix.CanBeOutput(5, 17) && !wix.CanBeOutput(5, 1)},
        {"wix charge pump only on 16", wix.CanBeOutput(6, 16) && !wix.CanBeOutput(6, 1)},
        {"wix other output on 16", wix.CanBeOutput(7, 16)},
        {"wix2 PWM on 17 and 9", wix2.CanBeOutput(5, 17) && wix2.CanBeOutput(5, 9)},
        {"wix2 other output on 17", !wix2.CanBeOutput(7, 17)},
        {"wix2 other output on 9", wix2.CanBeOutput(7, 9)},
        {"cnc output on input pin", !cnc.CanBeOutput(7, 10)},
        {"out of range", !cnc.CanBeOutput(7, 40) && !wix2.CanBeInput(2, 50)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.result) << c.what;
}

TEST(IoModuleTest, NoFreePinAfterTheLargestInt)
{
    CncBrikModule cnc;
    PortixModule portix;
    RaskModule rask(1);
    // The list type is spelled out because the three addresses have different pointer types, from
    // which a plain braced list could not deduce a common one.
    for (const IoModuleBase* module : std::initializer_list<const IoModuleBase*>{&cnc, &portix, &rask}) {
        // A search that simply began at pin + 1 would overflow here, which is undefined for a
        // signed int, so the largest value has to end in -1.
        EXPECT_EQ(module->NextFreeOutputPin(INT_MAX), -1);
        EXPECT_EQ(module->NextFreeInputPin(INT_MAX), -1);
        // Any negative start acts like -1 and must not lead to negative pins being examined.
        EXPECT_EQ(module->NextFreeInputPin(INT_MIN), module->NextFreeInputPin(-1));
    }
}

TEST(IoModuleTest, PortixAndRaskFreeSets)
{
    PortixModule portix;
    EXPECT_EQ(portix.NextFreeInputPin(-1), 1);
    EXPECT_EQ(portix.NextFreeInputPin(15), 16);
    // Pin 16 is the last input; 17 has a name but no bit and is never offered.
    EXPECT_EQ(portix.NextFreeInputPin(16), -1);
    EXPECT_TRUE(portix.AllocInputPin(3));
    EXPECT_TRUE(portix.AllocOutputPin(3)); // an InOut pin is read and driven at once
    EXPECT_FALSE(portix.AllocOutputPin(3));
    EXPECT_FALSE(portix.AllocOutputPin(9));
    EXPECT_EQ(portix.NextFreeOutputPin(2), 4);
    portix.FreeOutputPin(3);
    EXPECT_EQ(portix.NextFreeOutputPin(2), 3);
    EXPECT_TRUE(portix.CanBeInput(1, 16) && !portix.CanBeInput(1, 17));

    RaskModule rask3(0);
    EXPECT_EQ(rask3.NextFreeOutputPin(-1), 13);
    // Pin 26 is the last output of variant 0. Its pin 27 has no output bit, whereas variant 1 can
    // claim 27 further down.
    EXPECT_EQ(rask3.NextFreeOutputPin(26), -1);
    EXPECT_EQ(rask3.NextFreeInputPin(12), -1);

    RaskModule rask4(1);
    EXPECT_EQ(rask4.GetVariant(), 1);
    // CanBeOutput and the free set are separate questions: pin 14 passes the signal check, yet
    // claiming it fails. Callers need a successful claim, not just this answer.
    EXPECT_TRUE(rask4.CanBeOutput(3, 14));
    EXPECT_FALSE(rask4.AllocOutputPin(14));
    rask4.FreeOutputPin(14); // a stray release adds no pin
    EXPECT_FALSE(rask4.AllocOutputPin(14));
    // The free outputs of variant 1 have a gap: after 13 comes 24.
    EXPECT_EQ(rask4.NextFreeOutputPin(13), 24);
    EXPECT_TRUE(rask4.AllocOutputPin(27));
    EXPECT_EQ(rask4.NextFreeOutputPin(26), -1);
    EXPECT_EQ(rask4.NextFreeInputPin(1), 6);
    // Inputs resume at 30, beyond the LED pins, so a search must not stop at the first block of
    // inputs.
    EXPECT_EQ(rask4.NextFreeInputPin(12), 30);
    EXPECT_TRUE(rask4.AllocInputPin(37) && !rask4.AllocInputPin(2));
}

TEST(IoModuleTest, SpecialOutputRouting)
{
    RoutingPairs pairs{};
    // Starting at -1 shows that the call itself writes the count.
    int count = -1;
    ASSERT_TRUE(CncBrikModule::SpecialOutputMapping(5, 9, pairs, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pairs[0], RoutingPair(0x2A, 9));
    EXPECT_FALSE(MicroBrikModule::SpecialOutputMapping(5, 9, pairs, count));
    // A refused request resets the count to 0, although the previous call left 1. Callers should
    // go by the count, not by what the pairs still hold.
    EXPECT_EQ(count, 0);

    ASSERT_TRUE(MicroBrikModule::SpecialOutputMapping(5, 17, pairs, count));
    ASSERT_EQ(count, 4);
    // PWM on pin 17 takes four pairs in this order, and only the second one carries the requested
    // pin.
    const RoutingPairs pwm17 = {{{0x1B, 0}, {0x2A, 17}, {0x1F, 37}, {0x18, 1}}};
    EXPECT_EQ(pairs, pwm17);

    ASSERT_TRUE(CncBrikModule::SpecialOutputMapping(6, 36, pairs, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pairs[1], RoutingPair(0x29, 36));
    EXPECT_FALSE(MicroBrikModule::SpecialOutputMapping(6, 36, pairs, count));
    EXPECT_FALSE(CncBrikModule::SpecialOutputMapping(7, 0, pairs, count));
    EXPECT_FALSE(CncBrikModule::SpecialOutputMapping(5, 14, pairs, count));
}

TEST(IoModuleTest, ThcFollowsTheIdentity)
{
    CncBrikModule cnc;
    EXPECT_FALSE(cnc.HasThc());
    // HasThc reads the identity text at the time of the call, so assigning a new identity changes
    // the answer on the same object.
    cnc.identity = "CncBrik+THC #01020304";
    EXPECT_TRUE(cnc.HasThc());
    EXPECT_FALSE(NetWix2Module().HasThc());
}

TEST(IoModuleTest, ModuleListNumbersPinsGlobally)
{
    IoMapping mapping;
    auto cnc = std::make_unique<CncBrikModule>();
    cnc->address = ParseMac("00:11:22:33:44:55");
    auto wix2 = std::make_unique<NetWix2Module>();
    wix2->address = ParseMac("00:11:22:33:44:66");
    // The raw pointers are taken before the moves below, which leave the unique_ptrs empty and the
    // list as owner.
    IoModule* first = cnc.get();
    IoModuleBase* second = wix2.get();
    mapping.AddModule(std::move(cnc));
    auto plain = std::make_unique<IoModule>(); // not opened: no pins
    plain->address = ParseMac("00:11:22:33:44:77");
    mapping.AddModule(std::move(plain));
    mapping.AddModule(std::move(wix2));

    // 40 + 0 + 50 pins. This call also assigns the bases, so it has to come before GetPinBase and
    // ModuleOfPin.
    EXPECT_EQ(mapping.NumberPins(), 90);
    EXPECT_EQ(second->GetPinBase(), 40);
    EXPECT_EQ(mapping.ModuleOfPin(39), first);
    EXPECT_EQ(mapping.ModuleOfPin(40), second);
    EXPECT_EQ(mapping.ModuleOfPin(89), second);
    EXPECT_EQ(mapping.ModuleOfPin(90), nullptr);
    EXPECT_EQ(mapping.ModuleOfPin(-1), nullptr);

    EXPECT_EQ(mapping.ModuleCount(), 3);
    EXPECT_EQ(mapping.FirstModule(), first);
    const IoModule* middle = mapping.NextModule(first);
    ASSERT_NE(middle, nullptr);
    // Positions count from 1 and include the module without pins, which therefore takes "#2" but
    // no global pin number.
    EXPECT_EQ(middle->position, "#2");
    EXPECT_EQ(mapping.NextModule(middle), second);
    EXPECT_EQ(mapping.NextModule(second), nullptr);
    EXPECT_EQ(second->position, "#3");

    // An object with a known address takes the record's place.
    auto opened = std::make_unique<MicroBrikModule>();
    opened->address = ParseMac("00:11:22:33:44:77");
    IoModule* replacement = opened.get();
    // The record that middle points to leaves the list here, so the checks below use replacement
    // instead.
    mapping.AddModule(std::move(opened));
    EXPECT_EQ(mapping.ModuleCount(), 3);
    EXPECT_EQ(mapping.NextModule(first), replacement);
    EXPECT_EQ(replacement->position, "#2");
    // Numbering must be run again after a change: 40 + 40 + 50, the former empty record now adding
    // 40.
    EXPECT_EQ(mapping.NumberPins(), 130);

    mapping.ClearModules();
    EXPECT_EQ(mapping.ModuleCount(), 0);
    EXPECT_EQ(mapping.FirstModule(), nullptr);
    // The total drops to 0 without another NumberPins call.
    EXPECT_EQ(mapping.TotalPins(), 0);
}

TEST(IoModuleTest, MacTextForms)
{
    const MacAddress mac = ParseMac("0a:1B:22:33:44:FF");
    ASSERT_TRUE(mac.valid);
    // Either letter case is accepted on input, but the text form is always upper case.
    EXPECT_EQ(ModuleMacText(mac), "0A:1B:22:33:44:FF");
    EXPECT_EQ(ModuleMacText(MacAddress{}), "XX:XX:XX:XX:XX:XX");
    // In turn: wrong separator, last byte too short, text too long, a digit that is not hex, a
    // minus sign that a general number parser might accept, and empty text.
    for (const char* bad : {"0A-1B-22-33-44-FF", "0A:1B:22:33:44:F", "0A:1B:22:33:44:FF0", "0A:1B:2G:33:44:FF",
                            "0A:1B:-2:33:44:FF", ""})
        EXPECT_FALSE(ParseMac(bad).valid) << bad;
    // An invalid address equals nothing, not even another invalid one, so two modules with unknown
    // addresses do not pass for the same one.
    EXPECT_FALSE(MacAddress{}.Equals(MacAddress{}));
    EXPECT_TRUE(mac.Equals(ParseMac("0A:1B:22:33:44:FF")));
}

} // namespace
} // namespace talvex
