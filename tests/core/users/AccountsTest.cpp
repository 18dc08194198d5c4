/*
 * Exercises deleting, copying, password changes and renaming of accounts. A test starts a
 * UserManagement from the fixture's accounts, logs in at a list position, queues the dialog
 * answers it needs and calls one operation. It then compares the return value with the recorded
 * boxes, the log and the saved records. Operations take a list position, while names, grants and
 * password checks go by user id; in the start data position 7 is id 8, so the two must not be
 * mixed up.
 */
#include "AccountsFixture.h"

namespace talvex {
namespace {

using test::AccountsFixture;

// Boxes are compared as whole strings, the part before the bar included, so every character here
// has to match the text the program shows.
const std::string kDefaultUsers = "Usermanagment | The default users can\u00b4t be deleted.";
const std::string kNoRights =
    "User managment | You have no rights for this operation. Please tryto login as different user or administrator.";

// Each row starts afresh, so a deletion in one row cannot shift the positions used by the next.
// The position is refused, refused silently or removed, and the user count must agree with the
// returned value in all three cases.
TEST_F(AccountsFixture, DeleteFollowsTheAccountRules)
{
    struct Row {
        int operatorAt; // login position
        int position;
        bool deleted;
        std::string box; // empty: none
    };
    const Row rows[] = {
        {6, 0, false, kDefaultUsers},  // even for a level-1 operator
        {6, 1, false, kDefaultUsers},
        {6, 3, false, kDefaultUsers},
        {5, 5, false, "Usermanagment | The actual user can\u00b4t be deleted."},
        {5, 6, false, ""},             // level 2 on level 1: silent
        {2, 7, false, kNoRights},      // "Default User" lacks 12010000
        {5, 4, true, ""},              // "Client-Admin" is no default user
        {5, 7, true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.position);
        // Cleared before the restart, so a box raised by start-up or login would also fail a row
        // that expects none.
        boxes_.clear();
        UserManagement& u = Start();
        LoginAt(r.operatorAt);
        const int count = u.GetUserCount();
        EXPECT_EQ(u.DeleteUser(r.position), r.deleted);
        EXPECT_EQ(u.GetUserCount(), r.deleted ? count - 1 : count);
        // Calling back() on an empty vector is undefined, so "no box" is mapped to the empty
        // string that silent rows carry.
        EXPECT_EQ(boxes_.empty() ? "" : boxes_.back(), r.box);
    }
}

// The four grants of user 8 surround the two of user 9. Two of them are neighbours at the front,
// so a removal loop that skips an element after erasing would leave 10020000 behind. The survivors
// are not in numeric order, so sorting them would be noticed as well.
TEST_F(AccountsFixture, DeleteRemovesEveryGrantOfTheUserAndKeepsTheOthersInOrder)
{
    UserManagement& u = Start(
        Grants({"8,10010000", "8,10020000", "9,11000000", "8,13000000", "9,10030000", "8,10040000"}));
    LoginAt(5);
    ASSERT_TRUE(u.DeleteUser(7));
    EXPECT_TRUE(GrantsOnDisk(8).empty());
    EXPECT_EQ(GrantsOnDisk(9), (std::vector<RightId>{11000000, 10030000}));
    EXPECT_EQ(u.IndexOfUser(9), 7); // moved up
    EXPECT_EQ(CountLog("User deleted"), 1);
}

// The first copy is appended at position 9 with id 10, and deleting it frees that id for the next
// copy. Because ids are reused, a grant left behind under 10 would pass to the new account.
TEST_F(AccountsFixture, CopyDeleteCopyGivesTheSameId)
{
    UserManagement& u = Start();
    LoginAt(5);
    ASSERT_TRUE(u.CopyUser(7));
    EXPECT_EQ(u.GetUserIdAt(9), 10);
    ASSERT_TRUE(u.DeleteUser(9));
    ASSERT_TRUE(u.CopyUser(7));
    EXPECT_EQ(u.GetUserIdAt(9), 10);
    EXPECT_EQ(u.GetUserName(10), "Plain (Copy)");
}

TEST_F(AccountsFixture, CopyOfTheLoggedOutUserIsAUserWithoutPasswordAndTheSameGrants)
{
    UserManagement& u = Start();
    LoginAt(5);
    ASSERT_TRUE(u.CopyUser(3));
    EXPECT_TRUE(dialogs_.requests.empty());
    // A copy is appended, so the last position is the new account.
    const int id = u.GetUserIdAt(u.GetUserCount() - 1);
    EXPECT_EQ(u.GetUserName(id), "User logged out (Copy)");
    EXPECT_EQ(u.GetUserLevel(id), 3);
    EXPECT_TRUE(u.HasNoPassword(id));
    // The expected order is the stored one, not the numeric one: 10060000 stands before 10020200.
    EXPECT_EQ(GrantsOnDisk(id), (std::vector<RightId>{10010000, 10030000, 10040000, 10050000, 10060000, 10020200,
                                                      10020300, 10020400, 10021000, 10021500}));
}

// A copy of a level-2 account needs a password before anything is created. Closing the dialog must
// leave neither a new user nor grants for id 10, which the second, successful attempt then takes.
TEST_F(AccountsFixture, CopyOfAnAdministratorAsksForAPasswordFirst)
{
    UserManagement& u = Start();
    LoginAt(5);
    const int count = u.GetUserCount();
    EXPECT_FALSE(u.CopyUser(5)); // closed
    ASSERT_EQ(dialogs_.requests.size(), 1u);
    EXPECT_TRUE(dialogs_.requests[0].reset);
    EXPECT_FALSE(dialogs_.requests[0].emptyAllowed);
    EXPECT_EQ(u.GetUserCount(), count);
    EXPECT_TRUE(GrantsOnDisk(10).empty());

    // An entry holds the old passwords to try, then the new password. The inner braces are empty
    // here because a reset asks for no old one.
    dialogs_.passwords = {{{}, "s3cret"}};
    ASSERT_TRUE(u.CopyUser(5));
    EXPECT_EQ(u.GetUserLevel(10), 2);
    EXPECT_FALSE(u.HasNoPassword(10));
    EXPECT_TRUE(u.VerifyPassword(10, "s3cret"));
    EXPECT_EQ(GrantsOnDisk(10), (std::vector<RightId>{10000000, 11000000, 12000000, 13000000}));
    // The record of position 9 must not contain the password in readable form.
    EXPECT_EQ(OnDisk().at("User_09").find("s3cret"), std::string::npos);
}

// SetPassword and the fail count go by id 6, while LoginAt and ChangePassword take position 5 for
// the same account.
TEST_F(AccountsFixture, OwnPasswordNeedsTheOldOneAndWrongOnesCount)
{
    UserManagement& u = Start();
    ASSERT_TRUE(u.SetPassword(6, "old"));
    LoginAt(5, "old");
    ASSERT_EQ(u.GetCurrentUserId(), 6);
    // "Old" differs from "old" only in case and must count as wrong too, which gives a fail count
    // of 2. The new password is then not taken over.
    dialogs_.passwords = {{{"wrong", "Old"}, "new"}};
    EXPECT_FALSE(u.ChangePassword(5));
    EXPECT_EQ(dialogs_.oldChecks, (std::vector<OldPasswordCheck>{OldPasswordCheck::Wrong, OldPasswordCheck::Wrong}));
    EXPECT_EQ(u.GetUserFailCount(6), 2);
    EXPECT_FALSE(dialogs_.requests[0].reset);
    EXPECT_EQ(CountLog("wrong"), 0);

    dialogs_.passwords = {{{"old"}, "new"}};
    EXPECT_TRUE(u.ChangePassword(5));
    EXPECT_TRUE(u.VerifyPassword(6, "new"));
    // A correct old password sets the count of 2 back to 0.
    EXPECT_EQ(u.GetUserFailCount(6), 0);
    EXPECT_EQ(CountLog("new"), 0);
}

TEST_F(AccountsFixture, OwnAccountWithoutPasswordAsksNoOldOne)
{
    UserManagement& u = Start();
    LoginAt(5);
    dialogs_.passwords = {{{}, "first"}};
    EXPECT_TRUE(u.ChangePassword(5));
    EXPECT_FALSE(dialogs_.requests[0].reset);
    EXPECT_FALSE(dialogs_.requests[0].checkOld);
    EXPECT_TRUE(u.VerifyPassword(6, "first"));
}

// The operator is level 2, and a lower level number ranks higher. Accounts of the same or a lower
// rank open the reset dialog, while level 1 gets no dialog at all.
TEST_F(AccountsFixture, ResetOfOtherAccountsByRank)
{
    struct Row {
        int position;
        bool dialog, emptyAllowed;
    };
    const Row rows[] = {
        {7, true, true},   // lower: reset
        {2, true, true},   // "Default User" may have none
        {1, true, false},  // "Administrator", same level, must have one
        {6, false, false}, // level 1 ranks above
        {0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.position);
        UserManagement& u = Start();
        LoginAt(5);
        // Emptied after the login, so requests[0] belongs to this row's ChangePassword and no
        // answer of an earlier row is left over.
        dialogs_ = {};
        // Where an empty password is allowed, the script sends one, so the row also shows that it
        // is accepted.
        dialogs_.passwords = {{{}, r.emptyAllowed ? "" : "pw"}};
        EXPECT_EQ(u.ChangePassword(r.position), r.dialog);
        ASSERT_EQ(dialogs_.requests.size(), r.dialog ? 1u : 0u);
        if (r.dialog) {
            EXPECT_TRUE(dialogs_.requests[0].reset);
            EXPECT_FALSE(dialogs_.requests[0].checkOld);
            EXPECT_EQ(dialogs_.requests[0].emptyAllowed, r.emptyAllowed);
        }
    }
}

// The lock concerns the account at position 0, not level 1 as such: the copy of Root can change
// its own password after giving the old one.
TEST_F(AccountsFixture, SuperuserStaysLockedButALevelOneCopySetsItsOwnPassword)
{
    UserManagement& u = Start();
    LoginAt(6); // Root, level 1
    EXPECT_FALSE(u.ChangePassword(0));
    EXPECT_TRUE(dialogs_.requests.empty());
    EXPECT_TRUE(boxes_.empty());

    dialogs_.passwords = {{{}, "copy-pw"}};
    ASSERT_TRUE(u.CopyUser(6));
    LoginAt(9, "copy-pw");
    ASSERT_EQ(u.GetCurrentUserId(), 10);
    dialogs_.passwords = {{{"copy-pw"}, "mine"}};
    EXPECT_TRUE(u.ChangePassword(9));
    EXPECT_TRUE(u.VerifyPassword(10, "mine"));
}

// Records are comma-separated lines, so a comma in a name would shift the fields behind it and a
// line break would end the record early. The account's own present name counts as taken too.
TEST_F(AccountsFixture, RenameRefusesTakenNamesAndCommas)
{
    struct Row {
        std::optional<std::string> typed;
        bool renamed;
        std::string box;
    };
    const Row rows[] = {
        {"Plain", false, "User managment | Username exists already"},
        {"Other", false, "User managment | Username exists already"},
        {"a,b", false, "User managment | A user name must not contain a comma or a line break."},
        {"a\nb", false, "User managment | A user name must not contain a comma or a line break."},
        {std::nullopt, false, ""},
        {"Renamed", true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.value_or("cancel"));
        boxes_.clear();
        UserManagement& u = Start();
        LoginAt(5);
        dialogs_ = {};
        dialogs_.names = {r.typed};
        EXPECT_EQ(u.RenameUser(7), r.renamed);
        EXPECT_EQ(dialogs_.shownNames, std::vector<std::string>{"Plain"});
        EXPECT_EQ(u.GetUserName(8), r.renamed ? *r.typed : "Plain");
        EXPECT_EQ(boxes_.empty() ? "" : boxes_.back(), r.box);
        // at() throws for a missing key, so count() has to be tested first. User_07 is the record
        // of position 7, id 8.
        EXPECT_EQ(OnDisk().count("User_07") && OnDisk().at("User_07").find("Renamed") != std::string::npos, r.renamed);
    }
}

TEST_F(AccountsFixture, FailedSaveIsToldAndAnsweredFalse)
{
    UserManagement& u = Start();
    LoginAt(5);
    // The folder goes away, so the file cannot be replaced (tests may run as root).
    std::filesystem::remove_all(path_.parent_path());
    boxes_.clear();
    EXPECT_FALSE(u.CopyUser(7));
    // Exactly one box is expected, and only its beginning is compared, so the text after it may
    // vary.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].starts_with("Usermanagment | The user file could not be written.")) << boxes_[0];
}

} // namespace
} // namespace talvex
