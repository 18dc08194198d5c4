// Opening the module list through the driver against emulated modules on the in-process wire:
// the result over failed, too old and unknown modules, the pin-model objects and their pin
// ranges, a second call, closing; and every output switched off after a stop.
#include "ModuleLine.h"
#include "core/MessageList.h"
#include "driver/TraceCapture.h"
#include "io/ModuleType.h"
#include "machine/MachineSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace talvex::test {
namespace {

// The captures in this file take both categories, because the tests look for the lines of opening
// and closing as well as for those of AllOutputsOff.
constexpr int kLogOpenAndOutputs = kLogUserActions | kLogInOutput;

// Type detection compares the whole name, so a different case or a trailing blank here would turn
// these boards into unknown modules.
const char* const kNetWix = "NetWix Fennick-Electronics";
const char* const kNetWix2 = "NetWix2 Fennick-Electronics";

// Each row lists boards in mapping order. With every board usable the result is the type of the
// first entry, otherwise it tells of a failure.
TEST(CheckModulesOpenTest, ResultOverTheList)
{
    // Fields left out of a spec take the defaults of EmulatedSpec, so {0x102} alone is a CncBrik
    // with firmware 1.35 on hardware 1.00, which opens.
    struct Case {
        const char* what;
        std::vector<EmulatedSpec> specs;
        int result;
    };
    // When several entries fail, the later failure decides: too old followed by switched off gives
    // 0, the reverse order gives 1. One failure is enough to hide the type of a first module that
    // did open, as in the "too old" row. Firmware 1.39 is too old here only because hardware 1.10
    // asks for 1.40.
    const Case cases[] = {
        {"primary's type", {{0x101, kNetWix2}, {0x102}}, kModuleNetWix2},
        {"a handwheel module first", {{0x101, "NetRask4 Drevant"}}, kModuleNetRask4},
        {"too old", {{0x101}, {0x102, kNetWix, "Sw V1.39", "Hw V1.10"}}, kModuleFirmwareTooOld},
        {"switched off after too old",
         {{0x101, kNetWix, "Sw V1.39", "Hw V1.10"}, {0x102, kNetWix, "Sw V1.40", "Hw V1.10", true}},
         0},
        {"too old after switched off",
         {{0x101, kNetWix, "Sw V1.40", "Hw V1.10", true}, {0x102, kNetWix, "Sw V1.39", "Hw V1.10"}},
         1},
        {"an unknown name", {{0x101}, {0x102, "NetWix3 Fennick-Electronics"}}, 0},
        {"the MicroBrik name", {{0x101, "MicroBrik Fennick-Electronics"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new line per row: its destructor clears the modules and uninstalls the driver before
        // the next row installs its own.
        ModuleLine line(c.specs);
        EXPECT_EQ(line.mapping.CheckModulesOpen(), c.result);
    }
}

// The silent board in the middle must neither stop the opening of the third nor reserve a pin
// range.
TEST(CheckModulesOpenTest, AFailedModuleLeavesItsPinNumbersToTheNext)
{
    ModuleLine line({{0x101}, {0x102, kNetWix, "Sw V1.35", "Hw V1.00", true}, {0x103, kNetWix2}});
    // The alias is bound to the address, not to the id. The address carries the id with its low
    // byte first, so 0x103 becomes 03:01:00:00 after the 02:00 prefix. It has to be there before
    // the opening, which composes the description from it.
    line.mapping.Aliases().Add(ParseMac("02:00:03:01:00:00"), "Mill");
    TraceCapture log(4, kLogOpenAndOutputs);
    EXPECT_EQ(line.mapping.CheckModulesOpen(), 0);

    auto* primary = dynamic_cast<CncBrikModule*>(line.Entry(0));
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->GetModuleId(), 0x101u);
    EXPECT_EQ(primary->GetPinBase(), 0);
    EXPECT_EQ(primary->identity, "CncBrik Fennick-Electronics #01010000");
    EXPECT_EQ(primary->position, "#1");
    EXPECT_TRUE(line.Module(0).LinkOpen());

    IoModule* off = line.Entry(1);
    // typeid compares the exact class. A dynamic_cast to IoModule would also succeed for the
    // pin-model classes and prove nothing.
    EXPECT_EQ(typeid(*off), typeid(IoModule)); // the plain record, without pins
    EXPECT_EQ(off->GetModuleId(), 0u);

    auto* third = dynamic_cast<NetWix2Module*>(line.Entry(2));
    ASSERT_NE(third, nullptr);
    // The CncBrik takes 40 pins from base 0, so the next opened module begins at 40. With the 50
    // pins of the NetWix2 the total is 90.
    EXPECT_EQ(third->GetPinBase(), 40); // where the switched-off NetWix would have begun
    EXPECT_EQ(third->description, "NetWix2 Mill");
    EXPECT_EQ(third->position, "#3");
    EXPECT_EQ(line.mapping.TotalPins(), 90);
    EXPECT_EQ(line.mapping.ModuleOfPin(40), third);

    // The silent board never gave an id, so the line shows zeros. A module that answers but is
    // refused is logged with its real id, as in AnUnknownModuleIsClosedAgain.
    EXPECT_TRUE(log.Contains("Opening module 00000000 failed"));
    EXPECT_TRUE(log.Contains("Opened module NetWix2 Fennick-Electronics #03010000 ok, alias NetWix2 Mill"));
    // Two independent facts: result=0 comes from the silent board, changed=1 from the records that
    // were replaced by pin-model objects.
    EXPECT_TRUE(log.Contains("CheckModulesOpen result=0 changed=1"));
    // New objects: the signals go, the caller reads the mapping again.
    EXPECT_EQ(line.mapping.GetInputSignal(1), nullptr);
}

// A too old module differs from other refused ones: it keeps its id, its identity text and its
// link, yet stays a plain record.
TEST(CheckModulesOpenTest, TooOldFirmwareKeepsTheRecordOpenWithoutPins)
{
    ModuleLine line({{0x101, kNetWix, "Sw V1.39", "Hw V1.10"}, {0x102}});
    EXPECT_EQ(line.mapping.CheckModulesOpen(), kModuleFirmwareTooOld);
    IoModule* old = line.Entry(0);
    EXPECT_EQ(typeid(*old), typeid(IoModule));
    EXPECT_EQ(old->GetModuleId(), 0x101u);
    EXPECT_EQ(old->identity, "NetWix Fennick-Electronics #01010000");
    EXPECT_TRUE(line.Module(0).LinkOpen());
    // The CncBrik is second in the list but starts at pin 0, because the open record before it
    // owns no pins.
    EXPECT_EQ(dynamic_cast<IoModuleBase*>(line.Entry(1))->GetPinBase(), 0);
    EXPECT_EQ(old->GetType(), kModuleFirmwareTooOld);
}

// The board answers, so the driver does open it. Only its name then rules it out, and the link has
// to be given back.
TEST(CheckModulesOpenTest, AnUnknownModuleIsClosedAgain)
{
    ModuleLine line({{0x101, "NetWix3 Fennick-Electronics"}});
    TraceCapture log(4, kLogOpenAndOutputs);
    EXPECT_EQ(line.mapping.CheckModulesOpen(), 0);
    EXPECT_EQ(line.Entry(0)->GetModuleId(), 0u);
    // The emulated board is polled for the closed link instead of being checked once, so the test
    // does not depend on when the close reaches it.
    EXPECT_TRUE(line.bench.emulator->WaitFor([&] { return !line.Module(0).LinkOpen(); }));
    ModuleInfoRecord info;
    // The entry's id is 0 again, so the driver is asked with the literal id. It still knows the
    // module, now as free for another opening.
    ASSERT_TRUE(line.Driver().GetModuleInfo(0x101, &info));
    EXPECT_EQ(info.state, STAT_FREE);
    EXPECT_TRUE(log.Contains("Opening module 00000101 failed"));
    EXPECT_EQ(line.mapping.TotalPins(), 0);
}

// A module that cannot be used gets one line in the operator's messages saying why, is left
// closed (too old firmware excepted: the hardware dialog takes it over open), and the good
// module listed after it still opens; once the fault is mended, a second call opens it too.
TEST(CheckModulesOpenTest, ARefusedModuleIsNamedWithItsReason)
{
    // prepare runs before the first CheckModulesOpen and mend before the second. A row without
    // such a step passes nullptr, which makes an empty std::function that tests false.
    struct Case {
        const char* what;
        std::vector<EmulatedSpec> specs; // the refused module's id is 0x101, the good one's 0x102
        std::function<void(ModuleLine&)> prepare;
        int result;
        const char* line;
        std::function<void(ModuleLine&)> mend;
    };
    // Found by an earlier scan (the hardware dialog's, or a first try), switched off since.
    auto offAfterTheScan = [](ModuleLine& l) {
        // A failing ASSERT leaves only this lambda, not the test that calls it. The board is
        // silenced last, once the scan's link is seen closed, so the driver already knows the
        // module when the later opening gets no answer.
        ASSERT_EQ(l.Driver().SearchFreeModule(), 0x101u);
        ASSERT_TRUE(l.bench.emulator->WaitFor([&] { return !l.Module(0).LinkOpen(); }));
        l.Module(0).SetSilent(true);
    };
    // The row with one address for two boards has three specs but only two mapping records, since
    // the second board takes over the record of the first. Its mend silences the NetWix2, which
    // leaves the CncBrik to answer. Both rows with a mend therefore end with a CncBrik as first
    // entry, as the second call expects.
    const Case cases[] = {
        {"an unknown module",
         {{0x101, "NetWix3 Fennick-Electronics"}, {0x102}},
         nullptr,
         0,
         "Module 02:00:01:01:00:00: unknown or unsupported module type \"NetWix3 Fennick-Electronics\" "
         "(Hw V1.00, Sw V1.35)",
         nullptr},
        {"too old firmware",
         {{0x101, kNetWix, "Sw V1.39", "Hw V1.10"}, {0x102}},
         nullptr,
         kModuleFirmwareTooOld,
         "Module 02:00:01:01:00:00: firmware 1.39 of \"NetWix Fennick-Electronics\" is too old, "
         "version 1.40 is required",
         nullptr},
        {"no answer to the open",
         {{0x101}, {0x102}},
         offAfterTheScan,
         0,
         "Module 02:00:01:01:00:00 answered but could not be opened: no answer when opening the module",
         [](ModuleLine& l) { l.Module(0).SetSilent(false); }},
        {"two modules with one address",
         {{0x101}, {0x101, kNetWix2, "Sw V1.35", "Hw V1.00", false, true}, {0x102}},
         nullptr,
         0,
         "Module 02:00:01:01:00:00 answered but could not be opened: two modules answer with this address "
         "(CncBrik Fennick-Electronics Hw V1.00 Sw V1.35 and NetWix2 Fennick-Electronics Hw V1.00 Sw V1.35)",
         [](ModuleLine& l) { l.Module(1).SetSilent(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleLine line(c.specs);
        if (c.prepare)
            c.prepare(line);
        // Registered after prepare, so the count covers CheckModulesOpen and not the scan made
        // beforehand.
        MessageRing messages;
        RegisterMessageList(&messages);
        EXPECT_EQ(line.mapping.CheckModulesOpen(), c.result);
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.LineAt(0), c.line);

        IoModule* refused = line.Entry(0);
        EXPECT_EQ(typeid(*refused), typeid(IoModule));
        EXPECT_EQ(refused->GetModuleId(), c.result == kModuleFirmwareTooOld ? 0x101u : 0u);
        // Too old firmware is left out because its link stays open, and the wait would run out.
        if (c.result != kModuleFirmwareTooOld) {
            EXPECT_TRUE(line.bench.emulator->WaitFor([&] {
                // The good board is the last spec, so the loop stops one short of it. With three
                // specs it checks boards 0 and 1, with two only board 0.
                for (std::size_t i = 0; i + 1 < c.specs.size(); ++i) {
                    if (line.Module(i).LinkOpen())
                        return false;
                }
                return true;
            }));
        }
        // Entry counts mapping records while Module counts boards, so the good module is entry 1
        // in each row, even where it is the third board.
        auto* good = dynamic_cast<CncBrikModule*>(line.Entry(1));
        ASSERT_NE(good, nullptr);
        EXPECT_EQ(good->GetModuleId(), 0x102u);
        EXPECT_EQ(good->GetPinBase(), 0);
        EXPECT_EQ(line.mapping.ModuleCount(), 2);

        if (c.mend) {
            c.mend(line);
            // The good module is still open from the first call, and only the mended one is opened
            // now. Neither adds a message, so the count stays at 1.
            EXPECT_EQ(line.mapping.CheckModulesOpen(), kModuleCncBrik);
            EXPECT_EQ(line.Entry(0)->GetModuleId(), 0x101u);
            EXPECT_EQ(messages.Count(), 1);
        }
    }
}

// Uses a bare IoMapping instead of ModuleLine, whose constructor would install a driver. Since no
// object is replaced, the signals the mapping started with must survive.
TEST(CheckModulesOpenTest, WithoutADriverNothingOpens)
{
    IoMapping mapping;
    auto record = std::make_unique<IoModule>();
    record->address = ParseMac("02:00:01:01:00:00");
    mapping.AddModule(std::move(record));
    EXPECT_EQ(mapping.CheckModulesOpen(), 0);
    EXPECT_EQ(mapping.FirstModule()->GetType(), 0);
    EXPECT_NE(mapping.GetInputSignal(1), nullptr);
}

// Signals point at module objects, so opening again must reuse those objects. Replacing them would
// drop the signals, as the first opening does.
TEST(CheckModulesOpenTest, ASecondCallAndAReopenKeepObjectsAndSignals)
{
    ModuleLine line({{0x101}, {0x102, kNetWix2}});
    ASSERT_EQ(line.mapping.CheckModulesOpen(), kModuleCncBrik);
    IoModule* primary = line.Entry(0);
    IoModule* second = line.Entry(1);
    line.mapping.BuildDefaultSignals();
    // Pin 63 lies in the range of the NetWix2, which begins at 40, so this signal shows whether
    // its link to the second module lasts.
    ASSERT_TRUE(line.mapping.AddInputSignal(150, 63, false, "clamp"));

    {
        // Each capture has its own block, so the lines found belong to that one call.
        TraceCapture log(4, kLogOpenAndOutputs);
        EXPECT_EQ(line.mapping.CheckModulesOpen(), kModuleCncBrik);
        EXPECT_TRUE(log.Contains("Module 00000101 already open"));
        EXPECT_TRUE(log.Contains("Module 00000102 already open"));
        EXPECT_TRUE(log.Contains("CheckModulesOpen result=2 changed=0"));
    }
    EXPECT_EQ(line.Entry(0), primary);
    EXPECT_EQ(line.Entry(1), second);
    ASSERT_NE(line.mapping.GetInputSignal(150), nullptr);
    EXPECT_EQ(line.mapping.GetInputSignal(150)->module, second);

    // Closed: ids 0, words cleared, links closed; the objects keep their ranges.
    dynamic_cast<IoModuleBase*>(second)->outputWord = 0x5;
    {
        TraceCapture log(4, kLogOpenAndOutputs);
        // CloseModules ends the links but leaves the entries in the list, so the pointers taken
        // above stay usable.
        line.mapping.CloseModules();
        EXPECT_TRUE(log.Contains("Closing module NetWix2 Fennick-Electronics #02010000"));
    }
    EXPECT_EQ(primary->GetModuleId(), 0u);
    EXPECT_EQ(second->GetModuleId(), 0u);
    EXPECT_EQ(dynamic_cast<IoModuleBase*>(second)->outputWord, 0u);
    EXPECT_TRUE(line.bench.emulator->WaitFor(
        [&] { return !line.Module(0).LinkOpen() && !line.Module(1).LinkOpen(); }));
    EXPECT_EQ(primary->GetType(), kModuleCncBrik); // found by its address while closed

    // Opened again into the same objects: nothing changed.
    EXPECT_EQ(line.mapping.CheckModulesOpen(), kModuleCncBrik);
    EXPECT_EQ(line.Entry(1), second);
    EXPECT_EQ(second->GetModuleId(), 0x102u);
    EXPECT_NE(line.mapping.GetInputSignal(150), nullptr);
}

// ---- all outputs off ----

class AllOutputsOffTest : public ::testing::Test {
protected:
    // Output ids 3 and 24 each appear twice in the table, once per module, so one output drives
    // pins on both. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_EQ(line.mapping.CheckModulesOpen(), kModuleCncBrik);
        IoMapping& m = line.mapping;
        m.BuildDefaultSignals();
        // CncBrik pins (output bit): 1 (0), 14 (1), 16 (2), 17 (3), 21 (4), 34 (5), 36 (6),
        // 37 (7), 22.. (8..); NetWix2 from global 40: pins 1..4 bits 0..3.
        const std::pair<int, int> pins[] = {{1, 1},   {2, 14},  {3, 16},  {6, 17},  {7, 21},  {9, 34},
                                            {10, 36}, {11, 37}, {12, 22}, {17, 23}, {24, 24}, {27, 25},
                                            {8, 41},  {24, 42}, {3, 43},  {150, 44}};
        for (auto [id, pin] : pins)
            ASSERT_TRUE(m.AddOutputSignal(id, pin, id == 150 ? "user" : "")) << id;
        m.GetOutputSignal(1)->SafetyLevel = 1;
    }
    // The settings are shared by the whole process. GoogleTest calls TearDown even after a failed
    // assertion in the body, so later tests find the old values.
    void TearDown() override
    {
        GetMachineSettings().RedundantCircuit = redundant_;
        GetMachineSettings().EnablePermanent = enablePermanent_;
    }
    // Works only for entries holding a pin-model object. For a plain record the cast yields null,
    // and dereferencing it is undefined, so SetUp must have opened both modules.
    IoModuleBase& Word(int i) { return *dynamic_cast<IoModuleBase*>(line.Entry(i)); }
    void AllOn()
    {
        // Bits 0 to 11 are the CncBrik's twelve outputs, and 0x000F below covers the four of the
        // NetWix2.
        Word(0).outputWord = 0x8FFF; // bit 15 belongs to no output and stays
        Word(1).outputWord = 0x000F;
        // Null starts the walk. NextOutputSignal then advances both variables itself, so the loop
        // must not change them.
        OutputSignal* out = nullptr;
        IoPin* pin = nullptr;
        while (line.mapping.NextOutputSignal(out, pin)) {
            out->IsOn = true;
            // Reset so that a ForceNext found later can only come from AllOutputsOff.
            out->ForceNext = false;
        }
    }

    ModuleLine line{{{0x101}, {0x102, kNetWix2}}};
    // Member initializers run before SetUp and the test body, so these hold the values from before
    // any change.
    int redundant_ = GetMachineSettings().RedundantCircuit;
    bool enablePermanent_ = GetMachineSettings().EnablePermanent;
};

TEST_F(AllOutputsOffTest, KeepsTheSafetyOutputsTheSettingsAskFor)
{
    struct Case {
        int redundant;
        bool enablePermanent;
        bool all;
        std::uint16_t primary; // the words the modules receive
        std::uint16_t second;
    };
    // Kept by default: 2, 6, 9, 10, 17, 24, 27 (bits 1, 3, 5, 6, 9, 10, 11 and bit 1 of the
    // second); 11 and 12 (bits 7, 8) with the redundant circuit; 1 (bit 0) with permanent enable.
    const Case cases[] = {
        {0, false, false, 0x8E6A, 0x2}, {1, false, false, 0x8FEA, 0x2}, {0, true, false, 0x8E6B, 0x2},
        {1, true, false, 0x8FEB, 0x2},  {0, false, true, 0x8000, 0x0},  {1, true, true, 0x8000, 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "redundant " << c.redundant << " enable " << c.enablePermanent << " all " << c.all);
        GetMachineSettings().RedundantCircuit = c.redundant;
        GetMachineSettings().EnablePermanent = c.enablePermanent;
        // The previous row has cleared bits and flags, so each row starts again from everything
        // on.
        AllOn();
        // Both boards get a duty other than 0, otherwise the checks on PwmDuty could not tell a
        // switched-off PWM from one never started.
        ASSERT_TRUE(line.Driver().SetPwm(0x101, 50, nullptr, false, 0));
        ASSERT_TRUE(line.Driver().SetPwm(0x102, 50, nullptr, false, 0));
        TraceCapture log(4, kLogOpenAndOutputs);
        line.mapping.AllOutputsOff(c.all);
        // The emulators are read directly below, without waiting, so they must have carried out
        // the commands first.
        line.Settle();
        // Worked through for the first row: bits 1, 3, 5, 6, 9, 10 and 11 make 0x0E6A, and the
        // untouched bit 15 gives 0x8E6A. The redundant circuit adds bits 7 and 8 (0x180) for
        // 0x8FEA, permanent enable adds bit 0.
        EXPECT_EQ(line.Module(0).Outputs(), c.primary);
        EXPECT_EQ(line.Module(1).Outputs(), c.second);
        EXPECT_EQ(line.Module(0).PwmDuty(), 0);
        EXPECT_NE(line.Module(1).PwmDuty(), 0); // the primary's PWM only
        EXPECT_EQ(line.mapping.GetOutputSignal(2)->IsOn, !c.all);
        EXPECT_EQ(line.mapping.GetOutputSignal(3)->IsOn, false);
        // ForceNext is expected only when everything goes off. An ordinary stop clears IsOn of
        // output 3 but leaves the flag alone.
        EXPECT_EQ(line.mapping.GetOutputSignal(3)->ForceNext, c.all);
        EXPECT_EQ(line.mapping.GetOutputSignal(150)->IsOn, false);
        EXPECT_TRUE(log.Contains(std::string("AllOutputsOff() keepS=") + (c.redundant ? "1" : "0") +
                                 " keepE=" + (c.enablePermanent ? "1" : "0")));
        // i counts entries from 0, mod is the id in hexadecimal and state the word that remains: 2
        // is bit 1 of the NetWix2, kept for output 24.
        EXPECT_TRUE(log.Contains("AllOutputsOff() i=1 mod=102 state=" + std::string(c.all ? "0" : "2")));
    }
}

// AllOutputsOff must clear bits atomically. If it read the word, changed it and stored it back,
// this could happen: it reads 0 while the bit is clear, the worker sets 0x2, the stale 0 is
// stored, and the worker's bit is gone.
TEST_F(AllOutputsOffTest, ABitTheWorkerSetsMeanwhileIsNotLost)
{
    line.mapping.CloseModules(); // the words alone
    IoModuleBase& word = Word(0);
    const std::uint32_t kept = 1u << 1; // output 2, kept on
    std::atomic<bool> stop{false};
    std::atomic<int> lost{0};
    // Only the worker ever clears this bit, so finding it 0 right after setting it means the other
    // thread overwrote it. Nothing between here and join may leave the test early, because
    // destroying a joinable std::thread terminates the process.
    std::thread worker([&] {
        while (!stop) {
            word.outputWord.fetch_and(~kept);
            word.outputWord.fetch_or(kept);
            if ((word.outputWord.load() & kept) == 0)
                ++lost;
        }
    });
    // Many rounds make it likely that the two threads overlap. Output 2 is kept whatever the
    // settings say, so no setting is needed here.
    for (int i = 0; i < 20000; ++i)
        line.mapping.AllOutputsOff(false);
    // Has to precede join, since the worker loops until it sees the flag.
    stop = true;
    worker.join();
    EXPECT_EQ(lost, 0);
}

} // namespace
} // namespace talvex::test
