#include "UsersFixture.h"

#include "core/ParameterFiles.h"
#include "core/Translate.h"

#include <sys/stat.h>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::UsersFixture;

class UserFileTest : public UsersFixture {};

TEST_F(UserFileTest, EmptyFileGivesTheBuiltInUsersAndDefaultGrants)
{
    UserManagement& u = Load();
    struct Row {
        int id, level;
        const char* name;
    };
    const Row rows[] = {{1, 1, "Superuser"},
                        {2, 2, "Administrator"},
                        {3, 3, "Default User"},
                        {4, 4, "User logged out"},
                        {5, 2, "Client-Admin"}};
    ASSERT_EQ(u.GetUserCount(), 5);
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(u.GetUserIdAt(p), rows[p].id);
        EXPECT_EQ(u.GetUserLevel(rows[p].id), rows[p].level);
        EXPECT_EQ(u.GetUserName(rows[p].id), rows[p].name);
    }
    EXPECT_EQ(u.GetCurrentUserId(), 3);
    EXPECT_EQ(u.GetStatusText(), "User: Default User");

    // No built-in password: "Administrator" and "Default User" have none; the Superuser and
    // "Client-Admin" are locked.
    EXPECT_TRUE(u.VerifyPassword(2, ""));
    EXPECT_TRUE(u.VerifyPassword(3, ""));
    EXPECT_FALSE(u.VerifyPassword(1, ""));
    EXPECT_FALSE(u.VerifyPassword(5, ""));
    EXPECT_FALSE(u.HasNoPassword(5));

    // The default grants: what tells the built-in users apart.
    EXPECT_TRUE(u.HasGrant(12000000, 2));
    EXPECT_TRUE(u.HasGrant(12000000, 5));
    EXPECT_FALSE(u.HasGrant(12000000, 3));
    EXPECT_TRUE(u.HasGrant(10020800, 3));
    EXPECT_FALSE(u.HasGrant(10020800, 4));
    EXPECT_TRUE(u.HasGrant(11000000, 3));
    EXPECT_FALSE(u.HasGrant(11000000, 4));
    EXPECT_FALSE(u.HasGrant(13100000, 3));
    EXPECT_TRUE(u.HasGrant(1000000, 1));

    // Lookups of an id nobody has.
    EXPECT_EQ(u.IndexOfUser(99), -1);
    EXPECT_EQ(u.GetUserName(99), "");
    EXPECT_EQ(u.GetUserLevel(99), 4);
    EXPECT_FALSE(u.IsAboveCurrentUser(99));
    EXPECT_TRUE(u.IsAboveCurrentUser(2));
    EXPECT_EQ(u.NextUserId(), 6);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(UserFileTest, RecordsOverrideAddOrAreDropped)
{
    const std::string file = Users({
        "1,1,Mallory,--,0",   // the Superuser is never read: stays locked
        "2,2,Boss,--,3",      // fail count only, not the name
        "3,3,Worker,--,0",
        "4,4,Away,--,0",      // the logged-out user takes the name
        "5,2,Service,--,1",   // so does "Client-Admin", with its password field
        "7,1,Root2,--,0",     // a created level-1 user stays level 1
        "8,0,Zero,--,0",      // levels outside 1..4 and unreadable numbers are dropped
        "9,5,Five,--,0",
        "10,x,Ex,--,0",
        "11,3,Short",         // too few fields: the fail count reads "Short"
        "12,3,Garbage,nonsense,0", // neither marker nor hash: kept, locked
        "13,2,Old,$1$abc$def,0",   // an old crypt method is not trusted either
    }) + "User_12=damaged\r\n" + Entry("User", 13, "14,3,AfterDamage,--,2") +
                             Entry("User", 15, "15,3,BehindGap,--,0") + Entry("Secure", 0, "6,abc") +
                             Entry("Secure", 1, "7,10010000") + Entry("Secure", 2, "2,99000000") +
                             Entry("Secure", 3, "-4,-5") + Entry("Secure", 4, "3,13100000");
    UserManagement& u = Load(file);

    std::vector<int> ids;
    for (int p = 0; p < u.GetUserCount(); ++p)
        ids.push_back(u.GetUserIdAt(p));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 7, 12, 13, 14}));
    EXPECT_EQ(u.GetUserName(1), "Superuser");
    EXPECT_FALSE(u.VerifyPassword(1, ""));
    EXPECT_EQ(u.GetUserName(2), "Administrator");
    EXPECT_EQ(u.GetUserFailCount(2), 3);
    EXPECT_EQ(u.GetUserName(3), "Default User");
    EXPECT_EQ(u.GetUserName(4), "Away");
    EXPECT_EQ(u.GetUserName(5), "Service");
    EXPECT_TRUE(u.VerifyPassword(5, ""));
    EXPECT_EQ(u.GetUserFailCount(5), 1);
    EXPECT_EQ(u.GetUserLevel(7), 1);
    EXPECT_EQ(u.GetUserFailCount(14), 2);
    for (int locked : {12, 13}) {
        EXPECT_FALSE(u.HasNoPassword(locked)) << locked;
        EXPECT_FALSE(u.VerifyPassword(locked, "")) << locked;
        EXPECT_FALSE(u.VerifyPassword(locked, "nonsense")) << locked;
    }
    // ids 8, 9, 10, 11, the grant "6,abc", the grants of built-in users 2 and 3 and of no user
    EXPECT_EQ(CountLog("dropped"), 8);
    EXPECT_EQ(CountLog("account locked"), 2);

    EXPECT_TRUE(u.HasGrant(10010000, 7));
    EXPECT_FALSE(u.HasGrant(0, 6));
    // A built-in user has its default grants only: the save never writes others, so a
    // hand-edited one would give a right for one session.
    EXPECT_FALSE(u.HasGrant(99000000, 2));
    EXPECT_FALSE(u.HasGrant(13100000, 3));
    EXPECT_TRUE(u.HasGrant(12000000, 2));
    EXPECT_FALSE(u.HasGrant(-5, -4));
}

TEST_F(UserFileTest, SaveWritesItsOwnEntriesAndKeepsTheOthers)
{
    UserManagement& u = Load("SpecialGUIMode=1\r\n");
    u.SaveConfig();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"LastUser", "SpecialGUIMode", "User_00", "User_01", "User_02",
                                                "User_03", "User_04"}));
    const auto disk = OnDisk();
    EXPECT_EQ(disk.at("SpecialGUIMode"), "1");
    EXPECT_EQ(disk.at("LastUser"), "3");
    EXPECT_EQ(disk.at("User_00"), "1,1,Superuser,!,0");
    EXPECT_EQ(disk.at("User_02"), "3,3,Default User,--,0");
    EXPECT_EQ(disk.at("User_04"), "5,2,Client-Admin,!,0");

    // The same file read again gives the same file.
    const std::string before = *test::TempConfigDir::Read(path_);
    Load(before).SaveConfig();
    EXPECT_EQ(*test::TempConfigDir::Read(path_), before);
}

TEST_F(UserFileTest, SaveLeavesNoStaleEntryAndOnlyCreatedUsersGrants)
{
    const std::string file = "SpecialGUIMode=2\r\n" +
                             Users({"1,1,Superuser,!,0", "2,2,Administrator,--,0", "3,3,Default User,--,0",
                                    "4,4,User logged out,--,0", "5,2,Client-Admin,!,0", "6,3,Op,--,0",
                                    "7,9,Dropped,--,0", "8,3,Also,--,0"}) +
                             Entry("User", 123, "9,3,Far,--,0") + Entry("Secure", 0, "2,10010000") +
                             Entry("Secure", 1, "6,10010000") + Entry("Secure", 2, "8,11000000") +
                             Entry("Secure", 7, "8,12000000") + "LastUser=8\r\nLastUser=6\r\n";
    UserManagement& u = Load(file);
    u.RemoveGrantsOfUser(8);
    u.SaveConfig();

    EXPECT_EQ(Keys(), (std::vector<std::string>{"LastUser", "Secure_00", "SpecialGUIMode", "User_00", "User_01",
                                                "User_02", "User_03", "User_04", "User_05", "User_06"}));
    const auto disk = OnDisk();
    EXPECT_EQ(disk.at("Secure_00"), "6,10010000");
    EXPECT_EQ(disk.at("User_05"), "6,3,Op,--,0");
    EXPECT_EQ(disk.at("User_06"), "8,3,Also,--,0");
    EXPECT_EQ(disk.at("LastUser"), "3");
    EXPECT_EQ(disk.at("SpecialGUIMode"), "2");
    // Exactly one "LastUser" line, and it comes last.
    ParaFile f(ParaFile::kUpdate);
    ASSERT_TRUE(f.Open(path_));
    EXPECT_EQ(f.GetLine(f.GetLineCount() - 1), "LastUser=3");
    EXPECT_EQ(f.GetLine(0), "SpecialGUIMode=2");
}

// A hand-edited file whose last line has no line end keeps every account through a save.
TEST_F(UserFileTest, SaveAfterALastLineWithoutEndKeepsTheAccounts)
{
    const std::string records = Entry("User", 0, "2,2,Administrator,!,0") + Entry("User", 1, "6,3,Op,--,0");
    struct Case {
        const char* what;
        std::string file;
        const char* lastKey;
        const char* lastValue;
    };
    const Case cases[] = {
        {"the GUI mode last", records + "SpecialGUIMode=HorseShoe", "SpecialGUIMode", "HorseShoe"},
        {"another key last, LF lines", "SpecialGUIMode=HorseShoe\nLastUser=6\n" + records + "Note=kept",
         "Note", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.file).SaveConfig();
        UserManagement& again = Load(*test::TempConfigDir::Read(path_));
        EXPECT_EQ(again.GetUserName(6), "Op");
        EXPECT_FALSE(again.VerifyPassword(2, "")); // still locked, not back to no password
        EXPECT_EQ(OnDisk().at(c.lastKey), c.lastValue);
    }
}

TEST_F(UserFileTest, UsersFileIsPrivate)
{
    const mode_t oldMask = ::umask(022);
    // Created by the parameter-file set: 0600.
    ParaFile& set = GetParameterFile(ParamFile::Users);
    EXPECT_FALSE(OpenParameterFile(set, "Users.txt"));
    struct stat st {};
    ASSERT_EQ(::stat((dir_.Config() / "Users.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    set.SetInt("x", 1);
    ASSERT_TRUE(set.Write());
    ASSERT_EQ(::stat((dir_.Config() / "Users.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    set.Close();

    // A file that group or others could read or write is the owner's alone after the next save.
    UserManagement& u = Load();
    for (const mode_t wide : {0644u, 0660u, 0640u}) {
        ASSERT_EQ(::chmod(path_.c_str(), wide), 0);
        u.SaveConfig();
        ASSERT_EQ(::stat(path_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << std::oct << wide;
    }

    // So is one found so when it is opened, even when nothing is ever saved.
    ASSERT_EQ(::chmod(path_.c_str(), 0664), 0);
    ParaFile reopened(ParaFile::kUpdate);
    reopened.SetFileMode(0600);
    ASSERT_TRUE(reopened.Open(path_));
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(reopened.IsModified());
    ::umask(oldMask);
}

TEST_F(UserFileTest, NoNewIdPastTheLargest)
{
    UserManagement& u = Load(Users({"2147483647,3,Last,--,0"}));
    ASSERT_EQ(u.IndexOfUser(2147483647), 5);
    EXPECT_EQ(u.NextUserId(), -1);
    EXPECT_EQ(CountLog("no user id left"), 1);
    EXPECT_EQ(Load(Users({"2147483646,3,Almost,--,0"})).NextUserId(), 2147483647);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(UserFileTest, NamesThatTheRecordCannotHoldAreRefused)
{
    UserManagement& u = Load();
    for (const char* bad : {"a,b", "line\nbreak", "cr\rhere"}) {
        EXPECT_FALSE(u.SetUserName(3, bad)) << bad;
        EXPECT_EQ(u.GetUserName(3), "Default User");
    }
    EXPECT_FALSE(u.SetUserName(99, "Nobody"));
    EXPECT_TRUE(u.SetUserName(3, "Müller"));
    EXPECT_FALSE(u.IsNameFree("Müller"));
    EXPECT_TRUE(u.IsNameFree("müller"));
    u.SaveConfig();
    EXPECT_EQ(OnDisk().at("User_02"), "3,3,Müller,--,0");
}

TEST_F(UserFileTest, TranslatedBuiltInNamesAndCatalogue)
{
    SetTranslator([](const char* english) -> std::string {
        const std::string_view e(english);
        if (e == "Default User")
            return "Standardbenutzer";
        if (e == "Administrator")
            return "Chef, Werkstatt"; // a comma cannot be stored: the English name stays
        if (e == "Open NC-File")
            return "NC-Datei öffnen";
        return english;
    });
    UserManagement& u = Load();
    SetTranslator({});
    EXPECT_EQ(u.GetUserName(3), "Standardbenutzer");
    EXPECT_EQ(u.GetUserName(2), "Administrator");
    EXPECT_EQ(u.GetCatalogue()[5].text, "NC-Datei öffnen");
}

class PasswordTest : public UsersFixture {};

TEST_F(PasswordTest, HashesAreSaltedAndVerified)
{
    UserManagement& u = Load();
    ASSERT_TRUE(u.SetPassword(3, "s3cret"));
    u.SaveConfig();
    const std::string first = OnDisk().at("User_02");
    ASSERT_TRUE(u.SetPassword(3, "s3cret"));
    u.SaveConfig();
    const std::string second = OnDisk().at("User_02");
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.starts_with("3,3,Default User,$y$")) << first;
    EXPECT_EQ(first.find("s3cret"), std::string::npos);

    EXPECT_FALSE(u.HasNoPassword(3));
    struct Case {
        const char* typed;
        bool opens;
    };
    for (const Case c : {Case{"s3cret", true}, {"s3cret ", false}, {"S3cret", false}, {"", false}, {"--", false}})
        EXPECT_EQ(u.VerifyPassword(3, c.typed), c.opens) << c.typed;

    // The hash survives a restart.
    UserManagement& again = Load(*test::TempConfigDir::Read(path_));
    EXPECT_TRUE(again.VerifyPassword(3, "s3cret"));

    // The empty password is the marker again, which only the empty text opens.
    ASSERT_TRUE(again.SetPassword(3, ""));
    EXPECT_TRUE(again.HasNoPassword(3));
    EXPECT_TRUE(again.VerifyPassword(3, ""));
    EXPECT_FALSE(again.VerifyPassword(3, "--"));
}

TEST_F(PasswordTest, RefusedPasswordsChangeNothing)
{
    UserManagement& u = Load();
    EXPECT_FALSE(u.SetPassword(1, "root")); // the Superuser stays locked
    EXPECT_FALSE(u.VerifyPassword(1, "root"));
    EXPECT_FALSE(u.SetPassword(99, "x"));
    EXPECT_FALSE(u.SetPassword(3, std::string("a\0b", 3)));
    EXPECT_FALSE(u.SetPassword(3, std::string(600, 'x')));
    EXPECT_TRUE(u.HasNoPassword(3));
    // "Client-Admin" opens once it has a password.
    EXPECT_TRUE(u.SetPassword(5, "service"));
    EXPECT_TRUE(u.VerifyPassword(5, "service"));
}

TEST(PasswordField, Classification)
{
    struct Case {
        std::string field, typed;
        bool opens;
    };
    const std::string hash = HashPassword("pw", 1);
    ASSERT_FALSE(hash.empty());
    const Case cases[] = {
        {"--", "", true},         {"--", "--", false},      {"!", "", false},
        {"!", "!", false},        {"", "", false},          {"garbage", "garbage", false},
        {hash, "pw", true},       {hash, "pw2", false},     {hash, "", false},
        {hash.substr(0, hash.size() - 1), "pw", false},     {"$y$", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasswordMatches(c.field, c.typed), c.opens) << c.field << " / " << c.typed;
    EXPECT_EQ(ClassifyPasswordField(hash), PasswordField::Hash);
    EXPECT_EQ(HashPassword("", 1), "");
}

} // namespace
} // namespace talvex
