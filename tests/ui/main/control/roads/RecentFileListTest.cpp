// The recent-file history: order, ids, the slots it saves and what it makes of stored slots.
#include "ui/main/control/roads/RecentFileList.h"

#include <gtest/gtest.h>

#include <set>

namespace talvex::test {
namespace {

// Above zero, so an id mixed up with a list index falls outside the range that ExpectDistinctIds
// accepts.
constexpr int kFirst = 500;

// Gives each test a list whose save callback writes into the fixture, so a test can check what
// would be stored and pass it to Make again as a restart would.
class RecentFileListTest : public ::testing::Test {
protected:
    RecentFileList Make(const RecentFileList::Slots& stored = {})
    {
        // The callback captures the fixture and overwrites the previous snapshot, so saved holds
        // just the latest state and the list must not outlive the test.
        return RecentFileList(kFirst, stored, [this](const RecentFileList::Slots& slots) {
            saved = slots;
            ++saves;
        });
    }
    static std::vector<std::string> Paths(const RecentFileList& list)
    {
        std::vector<std::string> paths;
        for (const auto& entry : list.Entries())
            paths.push_back(entry.path);
        return paths;
    }
    static void ExpectDistinctIds(const RecentFileList& list)
    {
        std::set<int> ids;
        for (const auto& entry : list.Entries()) {
            EXPECT_GE(entry.id, kFirst);
            EXPECT_LT(entry.id, kFirst + RecentFileList::kMaxEntries);
            EXPECT_TRUE(ids.insert(entry.id).second) << "id " << entry.id << " twice";
        }
    }

    RecentFileList::Slots saved;
    // Tells "never saved" apart from "saved an empty list", which look the same in saved.
    int saves = 0;
};

TEST_F(RecentFileListTest, NewestFirstOnceEachAndCaseMatters)
{
    RecentFileList list = Make();
    list.AddFile("/p/a.nc");
    list.AddFile("/p/b.nc");
    list.AddFile("/p/A.nc");
    // Adding a known path moves it to the front: b, A, a becomes a, A, b, still three entries.
    list.AddFile("/p/a.nc");
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/p/a.nc", "/p/A.nc", "/p/b.nc"}));
    ExpectDistinctIds(list);
    EXPECT_EQ(saved[0], "/p/a.nc");
    EXPECT_EQ(saved[3], "");
}

TEST_F(RecentFileListTest, EleventhFileDropsTheOldestAndTakesItsId)
{
    RecentFileList list = Make();
    for (int i = 0; i < 10; ++i)
        list.AddFile("/p/" + std::to_string(i) + ".nc");
    // Read before the next add, which drops this entry, 0.nc.
    const int oldestId = list.Entries().back().id;
    list.AddFile("/p/new.nc");
    ASSERT_EQ(list.Count(), 10);
    EXPECT_EQ(list.Entries().front().path, "/p/new.nc");
    EXPECT_EQ(list.Entries().front().id, oldestId);
    EXPECT_EQ(list.Entries().back().path, "/p/1.nc");
    ExpectDistinctIds(list);
}

TEST_F(RecentFileListTest, RemovedEntryFreesItsIdForTheNextFile)
{
    RecentFileList list = Make({"/p/a.nc", "/p/b.nc", "/p/c.nc"});
    const int freed = list.Entries()[1].id;
    list.Remove(freed);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/p/a.nc", "/p/c.nc"}));
    // Slots not named here are empty strings, so the comparison also proves that c.nc left no copy
    // in the third slot.
    EXPECT_EQ(saved, (RecentFileList::Slots{"/p/a.nc", "/p/c.nc"}));
    list.AddFile("/p/d.nc");
    EXPECT_EQ(list.Entries().front().id, freed);
    ExpectDistinctIds(list);
}

TEST_F(RecentFileListTest, GapsInTheStoredSlotsGiveNoSharedIds)
{
    RecentFileList::Slots stored;
    stored[0] = "/p/zero.nc";
    // Slots 1 and 2 stay empty. If loaded entries took ids from their slot and new ones from the
    // count, three.nc would get 503, x.nc 502 and y.nc 503 again.
    stored[3] = "/p/three.nc";
    RecentFileList list = Make(stored);
    ASSERT_EQ(Paths(list), (std::vector<std::string>{"/p/zero.nc", "/p/three.nc"}));
    list.AddFile("/p/x.nc");
    list.AddFile("/p/y.nc");
    EXPECT_EQ(list.Count(), 4);
    ExpectDistinctIds(list);
    // Saving closes the gap.
    EXPECT_EQ(saved, (RecentFileList::Slots{"/p/y.nc", "/p/x.nc", "/p/zero.nc", "/p/three.nc"}));
}

TEST_F(RecentFileListTest, GarbageSlotsLoadNothingTwice)
{
    RecentFileList list = Make({"", "/p/a.nc", "/p/a.nc", "", "/p/b.nc"});
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/p/a.nc", "/p/b.nc"}));
    ExpectDistinctIds(list);
    // Skipping blanks and repeats while loading must not trigger a write.
    EXPECT_EQ(saves, 0);
}

TEST_F(RecentFileListTest, ClearIsSavedSoARestartShowsNothing)
{
    RecentFileList list = Make({"/p/a.nc", "/p/b.nc"});
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(saved, RecentFileList::Slots{});
    EXPECT_EQ(Make(saved).Count(), 0);
}

TEST_F(RecentFileListTest, ShorterListLeavesNoOldSlot)
{
    RecentFileList list = Make({"/p/a.nc", "/p/b.nc", "/p/c.nc"});
    list.Remove(list.Entries()[0].id);
    // After the first removal b.nc is at index 0, so the same expression now removes it and leaves
    // c.nc.
    list.Remove(list.Entries()[0].id);
    EXPECT_EQ(saved, (RecentFileList::Slots{"/p/c.nc"}));
    EXPECT_EQ(Paths(Make(saved)), (std::vector<std::string>{"/p/c.nc"}));
}

TEST(RecentFileLabel, AmpersandShownAsItself)
{
    // In menu text a single ampersand marks the shortcut letter and isn't drawn; a doubled one
    // shows as one.
    EXPECT_EQ(MenuLabelOfPath("/p/a&b.nc"), "/p/a&&b.nc");
    EXPECT_EQ(MenuLabelOfPath("/p/plain.nc"), "/p/plain.nc");
}

} // namespace
} // namespace talvex::test
