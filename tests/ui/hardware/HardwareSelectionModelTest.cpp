// The hardware selection lists on module records given as tables, with the alias cache of a
// mapping of their own and the side questions answered by the fixture.
#include "ui/hardware/HardwareSelectionModel.h"
#include "driver/NetworkBuffer.h"
#include "io/IoMapping.h"
#include "io/ModuleType.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvex {
namespace {

using Configured = HardwareSelectionModel::Configured;

// The last MAC byte is the identity of a record: it also fixes the id, so two calls with the same
// macLast describe the same module, whatever name, state or firmware they give. Module(kWix, 2)
// has id 0x102 and the MAC 00:11:22:33:44:02, and appears in lists as "#22334402", the last four
// MAC bytes. The defaults give a free module with firmware that the model accepts.
ModuleInfoRecord Module(const char* name, std::uint8_t macLast, int32_t state = STAT_FREE,
                        const char* firmware = "V1.50", const char* hardware = "V1.00")
{
    ModuleInfoRecord r;
    r.id = 0x100u + macLast;
    CopyField(r.name, name);
    CopyField(r.swVersion, firmware);
    CopyField(r.hwVersion, hardware);
    r.mac = {0x00, 0x11, 0x22, 0x33, 0x44, macLast};
    r.state = state;
    return r;
}

// In these tests kBrik and kWix act as axis controllers and can be the primary module, while kRask
// is an extension. Swapping one for another changes which rule a test exercises.
const char* const kBrik = "CncBrik Drevant";
const char* const kWix = "NetWix Drevant";
const char* const kRask = "NetRask3 Drevant";

class HardwareSelectionModelTest : public ::testing::Test {
protected:
    // The ports capture the fixture and read its members when they are called, not when the model
    // is built. A test can therefore change network or an answer later, but the first scan happens
    // during construction, so network must be filled before Make if that scan is to find anything.
    std::unique_ptr<HardwareSelectionModel> Make(const std::vector<Configured>& configured)
    {
        HardwareSelectionModel::Ports ports;
        ports.scan = [this] { return network; };
        ports.closeModule = [this](std::uint32_t id) { closed.push_back(id); };
        ports.alias = [this](const ModuleInfoRecord& r) { return mapping.ModuleAlias(r); };
        ports.setAlias = [this](const ModuleInfoRecord& r, const std::string& a) { mapping.SetModuleAlias(r, a); };
        ports.description = [this](const ModuleInfoRecord& r) { return mapping.ModuleDescription(r); };
        ports.message = [this](const std::string& text, const std::string&) { messages.push_back(text); };
        // Notices, confirmations and name questions all go into the same list, so messages.size()
        // counts every prompt, and an empty list shows that the user was not asked anything
        // either.
        ports.confirm = [this](const std::string& text, const std::string&) {
            messages.push_back(text);
            return confirmAnswer;
        };
        ports.askName = [this](const std::string& label) {
            messages.push_back(label);
            return nameAnswer;
        };
        return std::make_unique<HardwareSelectionModel>(configured, std::move(ports));
    }
    // The stored MAC and the one in the record agree here. The tests for unreadable modules fill
    // in the MAC alone and leave the record at its defaults.
    static Configured Known(const ModuleInfoRecord& r) { return Configured{r, r.mac}; }
    static std::vector<std::string> Names(const std::vector<ModuleInfoRecord>& list)
    {
        std::vector<std::string> names;
        for (const ModuleInfoRecord& r : list)
            names.push_back(ModuleIdText(r));
        return names;
    }

    // One mapping serves all models of a test, so an alias set through one model is visible to the
    // next.
    IoMapping mapping;
    std::vector<ModuleInfoRecord> network;
    std::vector<std::uint32_t> closed;
    std::vector<std::string> messages;
    bool confirmAnswer = true;
    // An empty optional stands for Cancel in the name prompt.
    std::optional<std::string> nameAnswer;
};

TEST_F(HardwareSelectionModelTest, ConstructionFromConfigurationAndScan)
{
    {
        auto m = Make({});
        EXPECT_EQ(m->DetectedItems(), std::vector<std::string>{"-- none found --"});
        EXPECT_FALSE(m->DetectedListEnabled());
        EXPECT_TRUE(m->DemoChecked());
        EXPECT_FALSE(m->ButtonStates().demoEnabled);
        EXPECT_EQ(m->ScanResult(), "No hardware found,\nProgram will run in DEMO mode.");
        EXPECT_FALSE(m->PrimaryMacAtStart().valid);
    }
    {
        // unreadable configured module: a problem entry from a made-up record
        Configured unreadable;
        unreadable.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x09};
        auto m = Make({Known(Module(kBrik, 1)), unreadable});
        EXPECT_EQ(m->ConnectedItems()[1], "(problem: unknown module #22334409)");
        EXPECT_FALSE(m->ConfigValid());
        EXPECT_FALSE(m->ConfigValidAtStart());
        // The type is 0 although a good axis controller is first in the list, because the second
        // entry makes the whole configuration invalid.
        EXPECT_EQ(m->PrimaryTypeAtStart(), 0);
    }
    {
        // too old firmware: the link is closed, the versions named, the module not listed
        auto m = Make({Known(Module(kWix, 2, STAT_CONNECTED, "V1.30", "V1.10"))});
        EXPECT_TRUE(m->ConnectedItems().empty());
        // The id 0x102 comes from macLast 2, which shows that the link closed is that of the
        // refused module.
        EXPECT_EQ(closed, std::vector<std::uint32_t>{0x102});
        // The fixture is shared by all blocks of this test, so a count of one also shows that the
        // blocks above raised no message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Required version: 1.40\nCurrent version: V1.30"), std::string::npos);
    }
    {
        // a configured free module found again is left out of the detected list but counted
        network = {Module(kBrik, 1), Module(kRask, 3)};
        auto m = Make({Known(Module(kBrik, 1))});
        EXPECT_EQ(Names(m->DetectedModules()), std::vector<std::string>{"NetRask3 Drevant #22334403"});
        EXPECT_EQ(m->ScanResult(), "2 modules found");
        EXPECT_TRUE(m->ConfigValid());
        EXPECT_TRUE(m->PrimaryMacAtStart().valid);
        EXPECT_EQ(m->PrimaryTypeAtStart(), kModuleCncBrik);
        // every module found is connected: the view's notice is due
        EXPECT_TRUE(m->ScanNetwork() == false);
        // The scan port returns the new list at the next ScanNetwork. The result was false before
        // because the extension with MAC byte 03 was found but not connected.
        network = {Module(kBrik, 1)};
        EXPECT_TRUE(m->ScanNetwork());
        EXPECT_EQ(m->ScanResult(), "1 module found");
    }
}

TEST_F(HardwareSelectionModelTest, ConnectIntoEmptyOrExtensionOnlyLists)
{
    network = {Module(kRask, 3), Module(kBrik, 1)};
    auto m = Make({});
    m->SelectDetected(0);
    m->Connect();
    EXPECT_EQ(messages, std::vector<std::string>{"Please select an axis controller as primary module,\nfirst. You "
                                                 "can add extension modules later."});
    EXPECT_TRUE(m->ConnectedModules().empty());
    // The refusal leaves the chosen module in the detected list, so row 1 below is still the axis
    // controller.
    EXPECT_EQ(m->DetectedModules().size(), 2u);

    m->SelectDetected(1);
    m->Connect();
    EXPECT_EQ(Names(m->ConnectedModules()), std::vector<std::string>{"CncBrik Drevant #22334401"});
    EXPECT_TRUE(m->ConfigValid());
    EXPECT_TRUE(m->ButtonStates().demoEnabled);
    EXPECT_FALSE(m->DemoChecked());
    EXPECT_EQ(m->ConnectedSel(), 0);

    // an axis controller while only extensions are connected goes to the top, without prompt
    auto ext = Make({Known(Module(kRask, 3)), Known(Module(kRask, 4))});
    // The model was built on the older list. The new scan finds three modules, and the two already
    // connected are filtered out, which leaves the axis controller at row 0.
    network = {Module(kRask, 3), Module(kRask, 4), Module(kBrik, 1)};
    ext->ScanNetwork();
    ASSERT_EQ(ext->DetectedModules().size(), 1u);
    messages.clear();
    ext->SelectDetected(0);
    ext->Connect();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Names(ext->ConnectedModules()).front(), "CncBrik Drevant #22334401");
    EXPECT_EQ(ext->ConnectedSel(), 0);
    EXPECT_TRUE(ext->ConfigValid());
}

TEST_F(HardwareSelectionModelTest, SameNameAsksForAnAlias)
{
    network = {Module(kBrik, 2), Module(kBrik, 3)};
    auto m = Make({Known(Module(kBrik, 1))});
    // Set after Make, since the answer is read when Connect asks.
    nameAnswer = "Gantry";
    m->SelectDetected(0);
    m->Connect();
    ASSERT_EQ(messages.size(), 1u);
    // The alias takes the place of both the second word and the MAC suffix, so "CncBrik Drevant
    // #22334402" becomes "CncBrik Gantry".
    EXPECT_EQ(m->ConnectedItems().back(), "CncBrik Gantry");
    EXPECT_EQ(mapping.ModuleAlias(Module(kBrik, 2)), "Gantry");

    nameAnswer.reset(); // Cancel only skips the alias
    // Connecting took the first entry out of the detected list, so row 0 is now the module with
    // MAC byte 03.
    m->SelectDetected(0);
    m->Connect();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(m->ConnectedItems().back(), "CncBrik Drevant #22334403");
    EXPECT_EQ(m->ConnectedModules().size(), 3u);
}

TEST_F(HardwareSelectionModelTest, SameMacConnectedIsReplacedEvenWhenRefused)
{
    // configured module down: a problem entry; found again, connecting it replaces the entry
    network = {Module(kBrik, 1)};
    // The found module has the same MAC as the configured one, yet stays in the detected list
    // because the configured one is down. A free one would have hidden it.
    auto m = Make({Known(Module(kBrik, 1, STAT_DOWN))});
    ASSERT_EQ(m->DetectedModules().size(), 1u);
    m->SelectDetected(0);
    m->Connect();
    EXPECT_EQ(m->ConnectedItems(), std::vector<std::string>{"CncBrik Drevant #22334401"});
    EXPECT_TRUE(m->ConfigValid());

    struct Case {
        ModuleInfoRecord found;
        size_t messages;
    };
    // too old firmware (type 1, with the message) and an unknown name (type 0, silent)
    for (const Case& c : {Case{Module(kWix, 5, STAT_FREE, "V1.30", "V1.10"), 1u}, Case{Module("Toaster", 5), 0u}}) {
        SCOPED_TRACE(FieldText(c.found.name));
        messages.clear();
        network = {c.found};
        auto r = Make({Known(Module(kBrik, 1)), Known(Module(kWix, 5, STAT_DOWN))});
        ASSERT_EQ(r->DetectedModules().size(), 1u);
        r->SelectDetected(0);
        r->Connect();
        // The refused module is not connected, but the problem entry with its MAC is gone all the
        // same. The found module stays in the detected list.
        EXPECT_EQ(Names(r->ConnectedModules()), std::vector<std::string>{"CncBrik Drevant #22334401"});
        EXPECT_EQ(r->DetectedModules().size(), 1u);
        EXPECT_EQ(messages.size(), c.messages);
    }
}

TEST_F(HardwareSelectionModelTest, ConnectDropsProblemEntriesButTheSelectedOne)
{
    Configured unreadable;
    unreadable.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x09};
    network = {Module(kRask, 3)};
    auto m = Make({Known(Module(kBrik, 1)), unreadable, Known(Module(kRask, 7, STAT_BROKEN))});
    EXPECT_EQ(m->ConnectedModules().size(), 3u);
    m->SelectDetected(0);
    m->Connect();
    EXPECT_EQ(m->ConnectedItems(),
              (std::vector<std::string>{"CncBrik Drevant #22334401", "NetRask3 Drevant #22334403"}));
    // The new module was appended as the fourth entry; with both problem entries removed it is at
    // row 1, and the selection has to follow it there.
    EXPECT_EQ(m->ConnectedSel(), 1);
    EXPECT_TRUE(m->ConfigValid());
}

TEST_F(HardwareSelectionModelTest, OrderKeepsAnAxisControllerFirst)
{
    struct Case {
        const char* second;
        bool upOnSecond, downOnFirst;
    };
    // Moving the second entry up is the same swap as moving the first one down, so both flags
    // agree: an extension may not reach the top, another axis controller may.
    for (const Case& c : {Case{kRask, false, false}, Case{kWix, true, true}}) {
        SCOPED_TRACE(c.second);
        auto m = Make({Known(Module(kBrik, 1)), Known(Module(c.second, 2))});
        m->SelectConnected(1);
        EXPECT_EQ(m->ButtonStates().up, c.upOnSecond);
        EXPECT_FALSE(m->ButtonStates().down);
        m->SelectConnected(0);
        EXPECT_EQ(m->ButtonStates().down, c.downOnFirst);
        EXPECT_FALSE(m->ButtonStates().up);
        // Down is called even where its button is off. With the extension second, the list and the
        // selection must stay as they are; otherwise the selection moves with the module to row 1.
        m->Down();
        EXPECT_EQ(FieldText(m->ConnectedModules()[0].name), c.downOnFirst ? c.second : kBrik);
        EXPECT_EQ(m->ConnectedSel(), c.downOnFirst ? 1 : 0);
    }
}

TEST_F(HardwareSelectionModelTest, DisconnectAsksOnlyForTheOnlyPrimary)
{
    auto m = Make({Known(Module(kBrik, 1)), Known(Module(kRask, 3))});
    m->SelectConnected(0);
    confirmAnswer = false;
    m->Disconnect();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(m->ConnectedModules().size(), 2u);
    EXPECT_EQ(m->ConnectedSel(), 0);

    // back into the detected list: the placeholder goes, the list is enabled
    EXPECT_FALSE(m->DetectedListEnabled());
    // The answer is still No, so this disconnect succeeds only because an extension goes without a
    // confirmation.
    m->SelectConnected(1);
    m->Disconnect();
    EXPECT_TRUE(m->DetectedListEnabled());
    EXPECT_EQ(m->DetectedItems(), std::vector<std::string>{"NetRask3 Drevant #22334403"});
    EXPECT_EQ(m->DetectedSel(), 0);

    messages.clear();
    // A second axis controller can take over as primary, so nothing is asked, and the No still set
    // in confirmAnswer has no effect.
    auto two = Make({Known(Module(kBrik, 1)), Known(Module(kWix, 2))});
    two->SelectConnected(0);
    two->Disconnect();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Names(two->ConnectedModules()), std::vector<std::string>{"NetWix Drevant #22334402"});
    EXPECT_TRUE(two->ConfigValid());

    // an entry with the same MAC in the detected list is replaced, and the last one selected
    const char* const kRask4 = "NetRask4 Drevant";
    // The first found record shares MAC byte 03 with the connected extension but has another name
    // and is down, which makes it possible to see which of the two records survives.
    network = {Module(kRask4, 3, STAT_DOWN), Module(kRask, 4)};
    auto swap = Make({Known(Module(kBrik, 1)), Known(Module(kRask, 3))});
    ASSERT_EQ(swap->DetectedModules().size(), 2u);
    swap->SelectConnected(1);
    swap->Disconnect();
    EXPECT_EQ(swap->DetectedModules().size(), 2u);
    EXPECT_EQ(swap->DetectedItems()[0], "NetRask3 Drevant #22334403");
    EXPECT_EQ(swap->DetectedModules()[0].state, STAT_FREE);
    // The selection goes to the last row, not to row 0, where the entry was replaced.
    EXPECT_EQ(swap->DetectedSel(), 1);
}

TEST_F(HardwareSelectionModelTest, ButtonStatesFollowTheSelection)
{
    network = {Module(kRask, 3), Module(kWix, 2)};
    auto m = Make({Known(Module(kBrik, 1))});
    using B = HardwareSelectionModel::Buttons;
    // Puts the flags in a fixed order so that one comparison covers them all; demoEnabled is left
    // out.
    auto tuple = [](const B& b) {
        return std::vector<bool>{b.identify, b.test, b.update, b.rename, b.connect, b.up, b.down, b.disconnect};
    };
    EXPECT_EQ(tuple(m->ButtonStates()), std::vector<bool>(8, false));
    m->SelectDetected(0);
    EXPECT_EQ(tuple(m->ButtonStates()), (std::vector<bool>{true, true, true, true, true, false, false, false}));
    m->SelectDetected(1);
    EXPECT_FALSE(m->ButtonStates().test);
    m->SelectConnected(0);
    // The two lists share one selection: choosing in the connected list clears the detected one.
    EXPECT_EQ(m->DetectedSel(), -1);
    EXPECT_EQ(tuple(m->ButtonStates()), (std::vector<bool>{false, false, false, true, false, false, false, true}));
}

TEST_F(HardwareSelectionModelTest, RenameStoresTheAliasAndShowsTheStoredOne)
{
    network = {Module(kBrik, 2), Module(kRask, 3)};
    auto m = Make({Known(Module(kBrik, 1))});
    std::vector<std::string> offered;
    // Builds a prompt that logs the old alias it is offered and returns a fixed text. The text is
    // captured by value because the parameter is gone by the time Rename calls the prompt.
    auto answer = [&](std::optional<std::string> text) {
        return [&offered, text](const std::string& old) {
            offered.push_back(old);
            return text;
        };
    };
    // Detected entry: the alias is stored and the item shows it.
    m->SelectDetected(0);
    m->Rename(answer("Left"));
    EXPECT_EQ(m->DetectedItems()[0], "CncBrik Left");
    // Cancel and an empty text keep it.
    m->Rename(answer(std::nullopt));
    m->Rename(answer(""));
    EXPECT_EQ(mapping.ModuleAlias(Module(kBrik, 2)), "Left");
    EXPECT_EQ(m->DetectedItems()[0], "CncBrik Left");
    // Each Rename asked once: no alias at first, then "Left" twice, since neither Cancel nor the
    // empty text changed it.
    EXPECT_EQ(offered, (std::vector<std::string>{"", "Left", "Left"}));
    // Connected entry: an alias another module has gets a number from the cache.
    m->SelectConnected(0);
    m->Rename(answer("Left"));
    const std::string stored = mapping.ModuleAlias(Module(kBrik, 1));
    EXPECT_NE(stored, "Left");
    // rfind with position 0 matches at the start only, so this checks that the stored alias begins
    // with "Left" without fixing the form of the number.
    EXPECT_EQ(stored.rfind("Left", 0), 0u);
    EXPECT_EQ(m->ConnectedItems()[0], "CncBrik " + stored);
    EXPECT_TRUE(m->ConfigValid());
    // Nothing selected: nothing asked.
    m->SelectDetected(-1);
    m->Rename(answer("Right"));
    // Three prompts came from the detected entry and one from the connected entry; the last Rename
    // added none.
    EXPECT_EQ(offered.size(), 4u);
}

} // namespace
} // namespace talvex
