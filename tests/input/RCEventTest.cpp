/*
 * Checks the way handwheel data takes to the windows: an RCEvent is filled through its setters,
 * and RcReceiverList::Post passes it to the receivers that are enabled. Receivers read events
 * later and from a queue, so a clone has to carry the whole content, and the list has to bear
 * changes while another thread is posting. The last test stands apart: it compares the installed
 * udev rule file with the table of supported devices, so that the two cannot drift apart.
 */
#include "input/RCEvent.h"
#include "HidFixture.h"
#include "input/USB_HandWheel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

namespace talvex {
namespace {

TEST(RCEvent, DefaultsAndACloneCarriesEveryField)
{
    const RCEvent fresh;
    EXPECT_EQ(fresh.GetEventType(), EVT_RC);
    EXPECT_EQ(fresh.GetId(), RC_DATA_EVENT);
    EXPECT_EQ(fresh.GetAxis(), -1);
    EXPECT_EQ(fresh.GetFeedOverride(), 100.0);
    EXPECT_EQ(fresh.GetSpindleOverride(), 100.0);
    // The OR is 0 only if all four values are 0.
    EXPECT_EQ(fresh.GetFlags() | fresh.GetSpare() | fresh.GetButton() | fresh.GetPresetIndex(), 0);
    EXPECT_FALSE(fresh.IsPressed() || fresh.IsConnected());

    RCEvent event(RC_STATUS_EVENT);
    // The values differ from the defaults checked above, so a field that Clone forgets shows up as
    // its default.
    event.SetSpare(7).SetWheelDelta(-3).SetAxis(2).SetPresetIndex(-1).SetFlags(0xFF).SetButton(103);
    event.SetPressed(true).SetFeedOverride(42.5).SetSpindleOverride(120).SetJogSpeed(3.5).SetJogStep(0.1);
    event.SetConnected(true);
    std::unique_ptr<wxEvent> copy(event.Clone());
    // The cast to a reference throws if Clone returns a plain base event, which fails the test.
    const auto& clone = dynamic_cast<const RCEvent&>(*copy);
    EXPECT_EQ(clone.GetId(), RC_STATUS_EVENT);
    EXPECT_EQ(clone.GetSpare(), 7);
    EXPECT_EQ(clone.GetWheelDelta(), -3);
    EXPECT_EQ(clone.GetAxis(), 2);
    EXPECT_EQ(clone.GetPresetIndex(), -1);
    EXPECT_EQ(clone.GetFlags(), 0xFF);
    EXPECT_EQ(clone.GetButton(), 103);
    EXPECT_TRUE(clone.IsPressed());
    EXPECT_EQ(clone.GetFeedOverride(), 42.5);
    EXPECT_EQ(clone.GetSpindleOverride(), 120);
    EXPECT_EQ(clone.GetJogSpeed(), 3.5);
    EXPECT_EQ(clone.GetJogStep(), 0.1);
    EXPECT_TRUE(clone.IsConnected());

    // The plain fields the window acts on carry the event's id: a status event never acts.
    const RcEventData data = clone.Data();
    EXPECT_EQ(data.id, RC_STATUS_EVENT);
    EXPECT_EQ(data.flags, 0xFF);
    EXPECT_EQ(data.axis, 2);
    EXPECT_EQ(data.presetIndex, -1);
    EXPECT_EQ(data.feedOverride, 42.5);
    EXPECT_EQ(data.jogStep, 0.1);
}

TEST(RcReceiverList, PositionsHandlersAndEnabledFlags)
{
    test::RecordingReceiver main, dialog;
    RcReceiverList list;
    // Positions count from 1, so 0 is free to be an invalid one.
    EXPECT_EQ(list.Add(&main), 1);
    EXPECT_EQ(list.Add(&dialog), 2);
    RCEvent event;
    event.SetFlags(kRcButton).SetButton(5).SetPressed(true);
    list.Post(event); // both disabled
    EXPECT_TRUE(main.Drain().empty());
    EXPECT_TRUE(dialog.Drain().empty());

    list.Enable(true, &dialog);
    // A null handler matches no entry; it does not mean all of them, and main stays disabled.
    list.Enable(true, nullptr);
    list.Post(event);
    EXPECT_TRUE(main.Drain().empty());
    EXPECT_EQ(dialog.Drain(), std::vector<std::string>{"0x01 +5"});

    EXPECT_FALSE(list.Remove(0));
    EXPECT_FALSE(list.Remove(3));
    EXPECT_TRUE(list.Remove(2));
    // The removal by position has already taken this handler out, so looking it up by pointer
    // finds nothing.
    EXPECT_FALSE(list.Remove(&dialog));
    EXPECT_EQ(list.Count(), 1);
    list.Post(event);
    EXPECT_TRUE(dialog.Drain().empty());
}

TEST(RcReceiverList, ChangesWhileAnotherThreadPosts)
{
    test::RecordingReceiver main, dialog;
    RcReceiverList list;
    list.Add(&main);
    list.Enable(true, &main);
    constexpr int kEvents = 100000;
    std::atomic<bool> done{false};
    std::thread poster([&] {
        RCEvent event;
        event.SetFlags(kRcFeedOverride);
        for (int i = 0; i < kEvents; ++i)
            list.Post(event);
        // Set after the last Post, so the loop below keeps changing the list for as long as events
        // are sent.
        done = true;
    });
    int changes = 0;
    while (!done) {
        const int position = list.Add(&dialog);
        list.Enable(true, &dialog);
        EXPECT_TRUE(list.Remove(position));
        ++changes;
    }
    poster.join();
    // Adding and removing the other receiver must neither lose nor double an event for this one.
    // The count is final because the poster has been joined.
    EXPECT_EQ(main.Drain().size(), std::size_t(kEvents));
    // How many events this receiver got depends on timing, so the number is not checked.
    dialog.Drain();
    // With no change made while the poster ran, the test would have shown nothing.
    EXPECT_GT(changes, 0);
}

// The udev rule opens the hidraw nodes of exactly the five devices, for the seat's user
// (uaccess, which needs the file to sort before 73) and for group plugdev.
TEST(UdevRule, NamesExactlyTheFiveDevices)
{
    std::ifstream file(TALVEX_UDEV_RULE);
    ASSERT_TRUE(file) << TALVEX_UDEV_RULE;
    const std::string name =
        std::string(TALVEX_UDEV_RULE).substr(std::string(TALVEX_UDEV_RULE).rfind('/') + 1);
    // Compared as text, the way rule files are sorted: a name starting with "70" passes, one with
    // "99" fails.
    EXPECT_LT(name, "73");
    std::set<std::pair<int, int>> ids;
    // The pattern itself contains a bracket followed by a quote, which would end a plain raw
    // string, hence the "re" delimiter. Only lower-case hex digits match.
    const std::regex rule(R"re(ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})")re");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::smatch m;
        // Every line that is not blank or a comment must be a complete rule, so a rule split over
        // two lines fails here.
        ASSERT_TRUE(std::regex_search(line, m, rule)) << line;
        EXPECT_NE(line.find(R"(KERNEL=="hidraw*")"), std::string::npos) << line;
        EXPECT_NE(line.find(R"(MODE="0660")"), std::string::npos) << line;
        EXPECT_NE(line.find(R"(GROUP="plugdev")"), std::string::npos) << line;
        EXPECT_NE(line.find(R"(TAG+="uaccess")"), std::string::npos) << line;
        // The ids are read as hex, so "00ff" gives 255. The insert reports false for a device
        // listed twice.
        EXPECT_TRUE(ids.insert({std::stoi(m[1], nullptr, 16), std::stoi(m[2], nullptr, 16)}).second) << line;
    }
    std::set<std::pair<int, int>> expected;
    for (const UsbHandWheelDevice& d : kUsbHandWheelDevices)
        expected.insert({d.vendorId, d.productId});
    // Comparing whole sets catches a device missing from the file as well as one too many.
    EXPECT_EQ(ids, expected);
}

} // namespace
} // namespace talvex
