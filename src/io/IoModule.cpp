/*
 * Models what each kind of I/O module can do with its pins: which ones may serve as input or
 * output, the bit behind each, its name, and whether it is claimed. Table-driven modules feed rows
 * into PinSetModule, which tracks claims per pin, while PortixModule and RaskModule compute bits
 * by arithmetic and keep only a set of free outputs. The CanBe calls answer from fixed rules and
 * ignore claims; the Alloc calls make a claim and the Free calls undo it. MakePinModel and
 * PinModelType convert between a type number and a model, with no device needed.
 */
#include "io/IoModule.h"

#include "core/Logging.h"
#include "core/Translate.h"
#include "driver/TalvDriver.h"
#include "io/ModuleType.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace talvex {

namespace {

constexpr int kLogPins = kLogInOutput | 2;

// The first pin to look at after `after`, at least `lowest`; the largest int has none after it,
// and staying there ends every search.
int FirstPinAfter(int after, int lowest)
{
    // The equality test comes first because adding 1 to the largest int is signed overflow. A
    // negative start is lifted to the lowest pin: after = -1 with lowest = 1 gives 1, and after =
    // 5 gives 6.
    return after == std::numeric_limits<int>::max() ? after : std::max(after + 1, lowest);
}

bool OneOf(int value, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Rows for pins first..last with consecutive input and output bits (-1 stays -1).
void AddRun(std::vector<PinBits>& table, int first, int last, int inputBit, int outputBit)
{
    // Both ends are included. With pins 22..29, input bit 16 and output bit 8, pin 25 is step 3
    // and gets input bit 19 and output bit 11.
    for (int pin = first; pin <= last; ++pin) {
        const int step = pin - first;
        table.push_back({pin, inputBit < 0 ? -1 : inputBit + step, outputBit < 0 ? -1 : outputBit + step});
    }
}

// The pins both parallel-port style modules share.
std::vector<PinBits> LptCommonPins()
{
    std::vector<PinBits> table;
    table.push_back({1, -1, 0});
    AddRun(table, 10, 13, 0, -1);
    table.push_back({14, -1, 1});
    table.push_back({15, 4, -1});
    table.push_back({16, -1, 2});
    table.push_back({17, -1, 3});
    table.push_back({35, 12, -1});
    return table;
}

// Pins 22 to 29 have both an input bit (16..23) and an output bit (8..15), so for them the claim
// decides the direction. All other pins of this table have one direction.
std::vector<PinBits> CncBrikPins()
{
    std::vector<PinBits> table = LptCommonPins();
    table.push_back({21, -1, 4});
    AddRun(table, 22, 29, 16, 8);
    AddRun(table, 30, 33, 8, -1);
    table.push_back({34, -1, 5});
    table.push_back({36, -1, 6});
    table.push_back({37, -1, 7});
    return table;
}

// One row gives both the pin's bits, which NetWixPins copies into the model, and its untranslated
// name, which NetWixModule::PinName looks up. A bit of -1 means the pin lacks that direction.
struct NamedPin {
    int pin;
    const char* name;
    int inputBit;
    int outputBit;
};

constexpr NamedPin kNetWixPins[] = {
    {1, "Relais1", -1, 0}, {10, "Input3", 0, -1},  {11, "EStop", 1, -1},   {12, "Input2", 2, -1},
    {13, "Input1", 3, -1}, {14, "Relais2", -1, 1}, {15, "Input4", 4, -1},  {16, "WDog", -1, 2},
    {17, "PWM", -1, 3},    {21, "Enable", -1, 4},  {31, "DFault", 9, -1},  {34, "Brake", -1, 5},
    {35, "Probe", 12, -1},
};

std::vector<PinBits> NetWixPins()
{
    std::vector<PinBits> table;
    for (const NamedPin& p : kNetWixPins)
        table.push_back({p.pin, p.inputBit, p.outputBit});
    return table;
}

// Bit order does not follow pin order here: output pin 9 uses bit 14 while pins 10..15 use 8..13,
// and input pins 20..23 use bits 1, 3, 2, 0. Those rows therefore stand alone instead of in a run.
std::vector<PinBits> NetWix2Pins()
{
    std::vector<PinBits> table;
    AddRun(table, 1, 8, -1, 0);
    table.push_back({9, -1, 14});
    AddRun(table, 10, 15, -1, 8);
    table.push_back({16, -1, 15});
    table.push_back({17, -1, 17});
    table.push_back({20, 1, -1});
    table.push_back({21, 3, -1});
    table.push_back({22, 2, -1});
    table.push_back({23, 0, -1});
    AddRun(table, 24, 26, 4, -1);
    AddRun(table, 27, 36, 8, -1);
    AddRun(table, 37, 42, 18, -1);
    return table;
}

// Only the first `count` pairs are meaningful, since rows differ in how many they fill. A row
// marked cncBrikOnly is passed over for a MicroBrikModule.
struct Routing {
    int signal;
    int pin;
    bool cncBrikOnly;
    int count;
    RoutingPairs pairs;
};

constexpr Routing kRoutings[] = {
    {5, 0, false, 4, {{{0x2A, 0}, {0x1B, 17}, {0x1F, 37}, {0x18, 1}}}},
    {5, 1, false, 4, {{{0x18, 0}, {0x1B, 17}, {0x2A, 1}, {0x1F, 37}}}},
    {5, 9, true, 1, {{{0x2A, 9}}}},
    {5, 17, false, 4, {{{0x1B, 0}, {0x2A, 17}, {0x1F, 37}, {0x18, 1}}}},
    {5, 37, true, 4, {{{0x1F, 0}, {0x2A, 37}, {0x1B, 17}, {0x18, 1}}}},
    {6, 0, false, 4, {{{0x28, 0}, {0x29, 0}, {0x1A, 16}, {0x1E, 36}}}},
    {6, 16, false, 2, {{{0x1A, 0}, {0x28, 16}}}},
    {6, 36, true, 2, {{{0x1E, 0}, {0x29, 36}}}},
};

// Signal and pin must both match, and no two rows share that combination, so row order does not
// matter. On a miss `count` becomes 0 but `pairs` keeps its old content, so callers must go by the
// result or the count.
bool FindRouting(bool cncBrik, int signalId, int pin, RoutingPairs& pairs, int& count)
{
    for (const Routing& r : kRoutings) {
        if (r.signal == signalId && r.pin == pin && (cncBrik || !r.cncBrikOnly)) {
            pairs = r.pairs;
            count = r.count;
            return true;
        }
    }
    count = 0;
    return false;
}

} // namespace

const std::string& DirectionName(int index)
{
    static const std::string names[6] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-"};
    static const std::string none;
    return index >= 0 && index < 6 ? names[index] : none;
}

// --- IoModuleBase ---------------------------------------------------------------------------

bool IoModule::QueryInfo(ModuleInfoRecord& record) const
{
    TalvDriver* driver = ActiveDriver();
    if (!driver)
        return false;
    // A module that has an id is queried directly. With id 0 it is looked up by its address, and
    // only if that address is valid; if the id is still 0, the call fails and leaves the record as
    // it was.
    std::uint32_t id = GetModuleId();
    if (id == 0) {
        MacBytes mac{};
        address.CopyTo(mac.data());
        id = address.valid ? driver->SearchModule(mac) : 0;
    }
    return id != 0 && driver->GetModuleInfo(id, &record);
}

// Asks the driver on each call, so the answer is kModuleUnknown whenever the module cannot be
// reached. PinModelType goes by the object's class instead and works without a device.
int IoModule::GetType() const
{
    ModuleInfoRecord record;
    return QueryInfo(record) ? ModuleTypeOf(record) : kModuleUnknown;
}

// The object owns its driver id: destroying it closes the module, so the id must not be used
// beyond the object's lifetime. Without an id or an active driver there is nothing to close.
IoModuleBase::~IoModuleBase()
{
    const std::uint32_t id = GetModuleId();
    if (id == 0)
        return;
    if (TalvDriver* driver = ActiveDriver())
        driver->CloseModule(id);
}

int IoModuleBase::InputBit(int) const
{
    return kNone;
}

int IoModuleBase::OutputBit(int) const
{
    return kNone;
}

// --- PinSetModule ---------------------------------------------------------------------------

PinSetModule::PinSetModule(int count, const std::vector<PinBits>& table, int estopPin)
    : count_(count), estopPin_(estopPin)
{
    // Row pins are not range-checked, so a table must stay below the count passed with it:
    // CncBrikPins ends at 37 of 40, NetWix2Pins at 42 of 50. A pin starts out free in just those
    // directions for which it has a bit.
    for (const PinBits& row : table) {
        Pin& p = pins_[Index(row.pin)];
        p.inputBit = row.inputBit;
        p.outputBit = row.outputBit;
        p.freeForInput = row.inputBit >= 0;
        p.freeForOutput = row.outputBit >= 0;
    }
}

// Passing the previous result as `after` walks through all free pins in ascending order; a
// negative value starts at pin 0.
int PinSetModule::NextFreeOutputPin(int after) const
{
    for (int pin = FirstPinAfter(after, 0); pin < count_; ++pin) {
        if (pins_[Index(pin)].freeForOutput)
            return pin;
    }
    return kNone;
}

int PinSetModule::NextFreeInputPin(int after) const
{
    for (int pin = FirstPinAfter(after, 0); pin < count_; ++pin) {
        if (pins_[Index(pin)].freeForInput)
            return pin;
    }
    return kNone;
}

// An output claim is exclusive: it closes the pin to further outputs and to inputs. This keeps the
// invariant that a pin is never an output and an input at once.
bool PinSetModule::AllocOutputPin(int pin)
{
    if (!InRange(pin))
        return false;
    Pin& p = pins_[Index(pin)];
    if (!p.freeForOutput || p.inputUses != 0)
        return false;
    p.takenAsOutput = true;
    p.freeForOutput = false;
    p.freeForInput = false;
    return true;
}

bool PinSetModule::AllocInputPin(int pin)
{
    if (!InRange(pin))
        return false;
    Pin& p = pins_[Index(pin)];
    if (!p.freeForInput || p.takenAsOutput)
        return false;
    // Inputs are counted because several signals may read the same pin, so freeForInput stays set
    // and NextFreeInputPin still offers it. Two claims on pin 22 of a CncBrikModule need two
    // releases before AllocOutputPin(22) can succeed.
    ++p.inputUses;
    p.freeForOutput = false;
    return true;
}

void PinSetModule::FreeOutputPin(int pin)
{
    if (!InRange(pin))
        return;
    Pin& p = pins_[Index(pin)];
    // Without this test, a release that matches no claim would mark an input in use, or a pin with
    // no output bit, as free for output.
    if (!p.takenAsOutput)
        return;
    p.takenAsOutput = false;
    p.freeForOutput = true;
    // The output side can be reopened unconditionally, as only a pin with an output bit could be
    // claimed. The input side depends on the table: pin 1 of a CncBrikModule has no input bit and
    // stays closed.
    p.freeForInput = p.inputBit >= 0;
}

void PinSetModule::FreeInputPin(int pin)
{
    if (!InRange(pin))
        return;
    Pin& p = pins_[Index(pin)];
    // Releasing a use nobody holds would let a later claim share the pin with an output.
    if (p.inputUses <= 0) {
        LogMessage(kLogPins, "FreeInputPin: pin %d of %s has no input use", pin, identity.c_str());
        return;
    }
    // Only the last release reopens the pin for output, and only if it has an output bit.
    if (--p.inputUses == 0) {
        p.freeForInput = true;
        p.freeForOutput = p.outputBit >= 0;
    }
}

bool PinSetModule::CanBeInput(int signalId, int pin) const
{
    if (!InRange(pin))
        return false;
    // Signal 1 is tied to the one pin passed to the constructor: 20 for NetWix2Module, 11 for the
    // other table-driven modules. Other signals may use that pin too, since they only need an
    // input bit.
    if (signalId == 1)
        return pin == estopPin_;
    return pins_[Index(pin)].inputBit >= 0;
}

bool PinSetModule::CanBeOutput(int signalId, int pin) const
{
    if (!InRange(pin))
        return false;
    // The rule has three outcomes: 1 allows, 0 refuses, and a negative value leaves the choice to
    // the pin table. A 1 skips the output bit test, so a subclass must return it only for pins
    // that have such a bit.
    const int rule = OutputSignalRule(signalId, pin);
    if (rule >= 0)
        return rule == 1;
    return pins_[Index(pin)].outputBit >= 0;
}

int PinSetModule::InputBit(int pin) const
{
    return InRange(pin) ? pins_[Index(pin)].inputBit : kNone;
}

int PinSetModule::OutputBit(int pin) const
{
    return InRange(pin) ? pins_[Index(pin)].outputBit : kNone;
}

// --- the parallel-port style modules ------------------------------------------------------

CncBrikModule::CncBrikModule() : PinSetModule(40, CncBrikPins(), 11) {}

std::string CncBrikModule::PinName(int pin) const
{
    if (!InRange(pin))
        return {};
    // Numbers from 20 up belong to the second connector, counted from 20: pin 37 becomes pin 17 of
    // Lpt2.
    return pin < 20 ? FormatTranslated("Lpt%d pin%d", 1, pin) : FormatTranslated("Lpt%d pin%d", 2, pin - 20);
}

bool CncBrikModule::HasThc() const
{
    // The search is case-sensitive and relies on `identity` being filled in; an empty identity
    // gives false.
    return identity.find("THC") != std::string::npos;
}

bool CncBrikModule::SpecialOutputMapping(int signalId, int pin, RoutingPairs& pairs, int& count)
{
    return FindRouting(true, signalId, pin, pairs, count);
}

int CncBrikModule::OutputSignalRule(int signalId, int pin) const
{
    if (signalId == 5)
        return OneOf(pin, {1, 17, 37}) ? 1 : 0;
    return -1;
}

MicroBrikModule::MicroBrikModule() : PinSetModule(40, LptCommonPins(), 11) {}

std::string MicroBrikModule::PinName(int pin) const
{
    if (!InRange(pin))
        return {};
    // The second connector is one header: every pin from 20 up carries the name of pin 24.
    return FormatTranslated("Lpt1 pin%d", pin < 20 ? pin : 24);
}

bool MicroBrikModule::SpecialOutputMapping(int signalId, int pin, RoutingPairs& pairs, int& count)
{
    return FindRouting(false, signalId, pin, pairs, count);
}

// Pin 37 is not among the choices for signal 5 as it is in CncBrikModule, because LptCommonPins
// gives it no output bit.
int MicroBrikModule::OutputSignalRule(int signalId, int pin) const
{
    if (signalId == 5)
        return OneOf(pin, {1, 17}) ? 1 : 0;
    return -1;
}

// --- NetWix, NetWix2 ------------------------------------------------------------------------

NetWixModule::NetWixModule() : PinSetModule(40, NetWixPins(), 11) {}

std::string NetWixModule::PinName(int pin) const
{
    if (!InRange(pin))
        return {};
    for (const NamedPin& p : kNetWixPins) {
        if (p.pin == pin)
            return Translate(p.name);
    }
    return "???";
}

// Signals 5 and 6 are confined to one pin each, but the pins are not reserved for them: another
// signal gets -1 and may use 16 or 17 through the table.
int NetWixModule::OutputSignalRule(int signalId, int pin) const
{
    if (signalId == 5)
        return pin == 17 ? 1 : 0;
    if (signalId == 6)
        return pin == 16 ? 1 : 0;
    return -1;
}

NetWix2Module::NetWix2Module() : PinSetModule(50, NetWix2Pins(), 20) {}

std::string NetWix2Module::PinName(int pin) const
{
    if (!InRange(pin))
        return {};
    if (pin >= 1 && pin <= 9)
        return FormatTranslated("Output%d", pin);
    if (pin >= 10 && pin <= 15)
        return FormatTranslated("Enable%d", pin - 9);
    if (pin == 16)
        return Translate("WDog");
    if (pin == 17)
        return Translate("PWM");
    if (pin == 20)
        return Translate("EStop");
    if (pin >= 21 && pin <= 26)
        return FormatTranslated("RefSw%d", pin - 20);
    if (pin >= 27 && pin <= 36)
        return FormatTranslated("Input%d", pin - 26);
    if (pin >= 37 && pin <= 42)
        return FormatTranslated("Status%d", pin - 36);
    return "???";
}

int NetWix2Module::OutputSignalRule(int signalId, int pin) const
{
    // This test must precede the one for pin 17, which reserves that pin for signal 5 by refusing
    // it to all others. Pin 9 stays open to other signals.
    if (signalId == 5)
        return pin == 9 || pin == 17 ? 1 : 0;
    if (pin == 17)
        return 0;
    return -1;
}

// --- Portix ---------------------------------------------------------------------------------

PortixModule::PortixModule()
{
    for (int pin = 1; pin <= 8; ++pin)
        freeForOutput_.set(static_cast<std::size_t>(pin));
}

int PortixModule::NextFreeOutputPin(int after) const
{
    for (int pin = FirstPinAfter(after, 0); pin < PinCount(); ++pin) {
        if (freeForOutput_.test(static_cast<std::size_t>(pin)))
            return pin;
    }
    return kNone;
}

int PortixModule::NextFreeInputPin(int after) const
{
    // Inputs are never used up here, so the next pin in 1..16 is always free, even one that is
    // claimed as an output.
    const int pin = FirstPinAfter(after, 1);
    return pin <= 16 ? pin : kNone;
}

std::string PortixModule::PinName(int pin) const
{
    if (pin < 0 || pin >= PinCount())
        return {};
    return pin <= 8 ? FormatTranslated("InOut Pin%d", pin) : FormatTranslated("Input Pin%d", pin - 8);
}

bool PortixModule::AllocOutputPin(int pin)
{
    // The range is tested first because std::bitset::test throws for a position beyond its size,
    // and a negative pin would turn into a huge one.
    if (pin < 1 || pin > 8 || !freeForOutput_.test(static_cast<std::size_t>(pin)))
        return false;
    freeForOutput_.reset(static_cast<std::size_t>(pin));
    return true;
}

bool PortixModule::AllocInputPin(int pin)
{
    return pin >= 1 && pin <= 16;
}

void PortixModule::FreeOutputPin(int pin)
{
    if (pin >= 1 && pin <= 8)
        freeForOutput_.set(static_cast<std::size_t>(pin));
}

bool PortixModule::CanBeInput(int, int pin) const
{
    return pin >= 1 && pin <= 16;
}

bool PortixModule::CanBeOutput(int, int pin) const
{
    return pin >= 1 && pin <= 8;
}

int PortixModule::InputBit(int pin) const
{
    return pin >= 1 && pin <= 16 ? pin - 1 : kNone;
}

int PortixModule::OutputBit(int pin) const
{
    return pin >= 1 && pin <= 8 ? pin - 1 : kNone;
}

// --- Rask -----------------------------------------------------------------------------------

RaskModule::RaskModule(int variant) : variant_(variant == 0 ? 0 : 1)
{
    // These sets must agree with OutputBit, which FreeOutputPin consults to decide whether a pin
    // may return to the set.
    if (variant_ == 0) {
        for (int pin = 13; pin <= 26; ++pin)
            freeForOutput_.set(static_cast<std::size_t>(pin));
    } else {
        for (int pin : {13, 24, 25, 26, 27})
            freeForOutput_.set(static_cast<std::size_t>(pin));
    }
}

bool RaskModule::IsInputPin(int pin) const
{
    if (variant_ == 0)
        return pin >= 1 && pin <= 12;
    return OneOf(pin, {1, 6}) || (pin >= 8 && pin <= 12) || (pin >= 30 && pin <= 37);
}

int RaskModule::NextFreeOutputPin(int after) const
{
    for (int pin = FirstPinAfter(after, 0); pin < 40; ++pin) {
        if (freeForOutput_.test(static_cast<std::size_t>(pin)))
            return pin;
    }
    return kNone;
}

int RaskModule::NextFreeInputPin(int after) const
{
    for (int pin = FirstPinAfter(after, 0); pin < 40; ++pin) {
        if (IsInputPin(pin))
            return pin;
    }
    return kNone;
}

std::string RaskModule::PinName(int pin) const
{
    // The index is the pin number. Pins 10 and 24 hold nullptr because their names depend on the
    // variant; they must be handled before the table is read, since building a std::string from a
    // null pointer is undefined.
    static const char* const kNames[] = {
        "???",           "start button",   "axis button",    "speed button",  "feed button",
        "spindle button", "enable button", "enable panic",   "zero button",   "park button",
        nullptr,          "macro 1 button", "macro 2 button", "start LED",     "axis1 LED",
        "axis2 LED",      "axis3 LED",      "axis4 LED",      "axis5 LED",     "axis6 LED",
        "speed LED",      "feed LED",       "spindle LED",    "park LED",      nullptr,
        "macro 1 LED",    "macro 2 LED",    "enable LED",
    };
    if (pin < 0 || pin >= PinCount())
        return {};
    if (pin == 10)
        return variant_ == 0 ? "coolant button" : "exhaust button";
    if (pin == 24)
        return variant_ == 0 ? "coolant LED" : "exhaust LED";
    if (pin < static_cast<int>(std::size(kNames)))
        return kNames[pin];
    // Pin 30 is direction 0, so it reads "X+ button", and pin 33 reads "Y- button".
    if (pin >= 30 && pin <= 35)
        return DirectionName(pin - 30) + " button";
    if (pin == 36)
        return "measure button";
    if (pin == 37)
        return "home button";
    return "???";
}

bool RaskModule::AllocOutputPin(int pin)
{
    // The range covers both variants and the free set narrows it down: pin 27 passes the range
    // test in variant 0 but was never put into that set, so it is refused.
    if (pin < 13 || pin > 27 || !freeForOutput_.test(static_cast<std::size_t>(pin)))
        return false;
    freeForOutput_.reset(static_cast<std::size_t>(pin));
    return true;
}

void RaskModule::FreeOutputPin(int pin)
{
    // Only the variant's own output pins come back, so a stray release adds no pin.
    if (OutputBit(pin) >= 0)
        freeForOutput_.set(static_cast<std::size_t>(pin));
}

bool RaskModule::CanBeOutput(int, int pin) const
{
    return pin >= 13 && pin <= 27;
}

int RaskModule::InputBit(int pin) const
{
    if (!IsInputPin(pin))
        return kNone;
    // Pins 1..12 use bits 0..11. The block from pin 30 continues at bit 15, so pin 37 gets bit 22
    // and bits 12..14 stay unused.
    return pin < 30 ? pin - 1 : pin - 15;
}

int RaskModule::OutputBit(int pin) const
{
    if (variant_ == 0)
        return pin >= 13 && pin <= 26 ? pin - 13 : kNone;
    if (pin == 13)
        return 0;
    // In variant 1 the outputs are packed: pin 13 is bit 0 and pins 24..27 follow as bits 1..4. In
    // variant 0 pin 24 is bit 11.
    return pin >= 24 && pin <= 27 ? pin - 23 : kNone;
}

// A type without a pin model gives nullptr, which the caller must handle; LoadModuleList then
// falls back to a plain IoModule.
std::unique_ptr<IoModuleBase> MakePinModel(int type)
{
    switch (type) {
    case kModuleCncBrik:
        return std::make_unique<CncBrikModule>();
    case kModuleNetWix:
    case kModuleQuorvan:
        return std::make_unique<NetWixModule>();
    case kModuleNetRask3:
        return std::make_unique<RaskModule>(0);
    case kModuleNetRask4:
        return std::make_unique<RaskModule>(1);
    case kModuleNetWix2:
        return std::make_unique<NetWix2Module>();
    case kModuleMicroBrik:
        return std::make_unique<MicroBrikModule>();
    case kModuleNetPortix1:
        return std::make_unique<PortixModule>();
    default:
        return nullptr;
    }
}

// WriteToFile stores this value as moduleType and LoadModuleList passes it back to MakePinModel,
// so a new model class needs an entry in both functions. Types that share a class merge: a model
// made for kModuleQuorvan is reported as kModuleNetWix, which has the same pins.
int PinModelType(const IoModule& module)
{
    // The derived classes before their bases.
    if (dynamic_cast<const CncBrikModule*>(&module))
        return kModuleCncBrik;
    if (dynamic_cast<const MicroBrikModule*>(&module))
        return kModuleMicroBrik;
    if (dynamic_cast<const NetWix2Module*>(&module))
        return kModuleNetWix2;
    if (dynamic_cast<const NetWixModule*>(&module))
        return kModuleNetWix;
    if (dynamic_cast<const PortixModule*>(&module))
        return kModuleNetPortix1;
    if (const auto* rask = dynamic_cast<const RaskModule*>(&module))
        return rask->GetVariant() == 0 ? kModuleNetRask3 : kModuleNetRask4;
    return kModuleUnknown;
}

} // namespace talvex
