// The link rule of the module actions on a fake link, and the identity text.
#include "ui/hardware/ModuleActions.h"

#include "driver/NetworkBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvex {
namespace {

// Records each Open and Close as text with the module id, so that a test can compare the whole
// exchange in order; SendNop leaves no trace. The first test lets a ModuleUse live and die on this
// link once per module state, with openAnswer choosing whether the opening succeeds. The second
// needs no link and compares the text built from a filled record.
class FakeActionLink : public ModuleActionLink {
public:
    bool Open(std::uint32_t id) override
    {
        calls.push_back("open " + std::to_string(id));
        return openAnswer;
    }
    void Close(std::uint32_t id) override { calls.push_back("close " + std::to_string(id)); }
    bool SendNop(std::uint32_t) override { return true; }

    bool openAnswer = true;
    std::vector<std::string> calls;
};

TEST(ModuleActionsTest, OnlyAFreeModuleIsOpenedAndOnlyWhatWasOpenedIsClosed)
{
    struct Case {
        std::int32_t state;
        bool openAnswer;
        bool usable;
        std::vector<std::string> calls;
    };
    // A refused opening expects "open 7" with no close after it. A connected module is usable
    // without a call, while the down and update states stay unusable although the link would
    // accept.
    for (const Case& c : {Case{STAT_FREE, true, true, {"open 7", "close 7"}}, Case{STAT_FREE, false, false, {"open 7"}},
                          Case{STAT_CONNECTED, true, true, {}}, Case{STAT_DOWN, true, false, {}},
                          Case{STAT_UPDATE, true, false, {}}}) {
        SCOPED_TRACE(c.state);
        FakeActionLink link;
        link.openAnswer = c.openAnswer;
        ModuleInfoRecord record;
        record.id = 7;
        record.state = c.state;
        {
            // The inner block ends this object before the calls are compared, because "close 7" is
            // expected from its destructor.
            ModuleUse use(link, record);
            EXPECT_EQ(use.Usable(), c.usable);
        }
        EXPECT_EQ(link.calls, c.calls);
    }
}

TEST(ModuleActionsTest, IdentifyTextNamesTheModuleAndItsBlinking)
{
    ModuleInfoRecord record;
    CopyField(record.name, "NetRask3 Drevant");
    CopyField(record.hwVersion, "Hw V1.00");
    CopyField(record.swVersion, "Sw V1.45");
    // The last byte, 0x0A, checks zero padding and capital hex digits: it must read "0A".
    record.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x0A};
    EXPECT_EQ(IdentifyText(record, false), "Name: NetRask3 Drevant\nHardware: Hw V1.00\nSoftware: Sw V1.45\nMAC No: "
                                           "00:11:22:33:44:0A");
    EXPECT_EQ(IdentifyText(record, true), IdentifyText(record, false) + "\n\nModule can be identified by fast blinking.");
}

} // namespace
} // namespace talvex
