/*
 * Tests how a user gets logged in: at start-up from the saved last user, through the login dialog,
 * and out again after Cancel or a wrong password. A scripted port stands in for the dialog and
 * records what it was offered, while a spy counts the change notices to the main frame. The wait
 * after repeated wrong passwords is tested with a clock that the tests move by hand, so no test
 * really waits. Results are read from the current user id, the status text, the boxes, the log and
 * the file on disk.
 */
#include "UsersFixture.h"

#include <chrono>
#include <optional>

namespace talvex {
namespace {

using test::UsersFixture;

// The login dialog, answering from a script: a user name with a password, or Cancel.
struct ScriptedLogin : LoginPort {
    struct Step {
        std::string name; // empty: Cancel
        std::string password;
        // Lets a test answer with an account that was not in the offers, which a lookup by name
        // could never produce.
        int position = -1; // answered as is when set
    };
    std::vector<Step> script;
    std::vector<std::vector<LoginOffer>> offers; // of each call
    std::vector<std::string> preselected;        // the preselected name of each call

    // Records the call, then uses up one script step. Cancel results from an empty script, an
    // empty name or a name that is not among the offers, so a test that forgets its script sees a
    // cancelled login.
    std::optional<LoginAnswer> AskLogin(const std::vector<LoginOffer>& o, int pre) override
    {
        offers.push_back(o);
        // The port receives an index into the offers, not a list position. It is stored as a name
        // so tests can compare it directly; an index out of range becomes "?".
        preselected.push_back(pre >= 0 && pre < static_cast<int>(o.size()) ? o[pre].name : "?");
        if (script.empty())
            return std::nullopt;
        const Step step = script.front();
        script.erase(script.begin());
        if (step.position >= 0)
            return LoginAnswer{step.position, step.password};
        for (const LoginOffer& offer : o)
            if (offer.name == step.name)
                return LoginAnswer{offer.position, step.password};
        return std::nullopt;
    }
};

struct FrameSpy : UserChangeReceiver {
    int changes = 0;
    void OnUserChanged() override { ++changes; }
};

// The fields start with id, level and name, and end with the fail count. The record with id 10
// carries level 7 and is not loaded, so the usable accounts are ids 1 to 9 at positions 0 to 8.
const std::vector<std::string> kAccounts = {
    "1,1,Superuser,!,0",    "2,2,Administrator,--,0", "3,3,Default User,--,0", "4,4,User logged out,--,0",
    "5,2,Client-Admin,--,0", "6,2,Chief,--,0",         "7,1,Root,--,0",         "8,3,Plain,--,0",
    "9,3,Guarded,--,0",      "10,7,Bad,--,0"};

class LoginTest : public UsersFixture {
protected:
    // Loads the accounts plus any extra lines, and connects the ports only after that.
    UserManagement& Start(const std::string& extra = "")
    {
        UserManagement& u = Load(Users(kAccounts) + extra);
        u.SetLoginPort(&port_);
        u.SetMainFrame(&frame_);
        return u;
    }
    ScriptedLogin port_;
    FrameSpy frame_;
};

// A level-3 user without a password is logged in directly, while one with a password and the
// administrators get the dialog. A last user who cannot be used falls back to id 3, and one that
// exists but is not offered opens the dialog on "Default User".
TEST_F(LoginTest, StartupLoginByTheLastUser)
{
    struct Row {
        const char* lastUser; // the "LastUser" line, or null for none
        int passwordOf;       // a user given the password "pw" before start-up, or 0
        const char* preselected; // the dialog's preselection, or null for no dialog
        ScriptedLogin::Step answer;
        int current;
    };
    const Row rows[] = {
        {nullptr, 0, nullptr, {}, 3},                                  // first start
        {"3", 0, nullptr, {}, 3},                                      // no password: no dialog
        {"3", 3, "Default User", {"Default User", "pw"}, 3},
        {"2", 0, "Administrator", {"Administrator", ""}, 2},           // dialog even without password
        {"6", 0, "Chief", {"Chief", ""}, 6},                           // created administrator
        {"7", 0, "Root", {"Root", ""}, 7},                             // created level-1 user
        {"8", 0, nullptr, {}, 8},                                      // created user without password
        {"9", 9, "Guarded", {"Guarded", "pw"}, 9},
        {"4", 0, nullptr, {}, 3},                                      // ended logged out
        {"1", 0, "Default User", {}, 4},                               // not offered; Cancel logs out
        {"5", 0, "Default User", {"Default User", ""}, 3},
        {"10", 0, nullptr, {}, 3},                                     // its record was dropped
        {"99", 0, nullptr, {}, 3},
        {"junk", 0, nullptr, {}, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lastUser ? r.lastUser : "none");
        port_ = {};
        // Reset before Start, so the single change expected below covers loading as well as
        // StartupLogin.
        frame_ = {};
        UserManagement& u = Start(r.lastUser ? std::string("LastUser=") + r.lastUser + "\r\n" : "");
        if (r.passwordOf) {
            ASSERT_TRUE(u.SetPassword(r.passwordOf, "pw"));
        }
        // Read after SetPassword, so that a change to the file made there is not blamed on
        // StartupLogin.
        const std::string before = *test::TempConfigDir::Read(path_);
        port_.script = {r.answer};

        u.StartupLogin();

        EXPECT_EQ(u.GetCurrentUserId(), r.current);
        EXPECT_EQ(frame_.changes, 1);
        if (r.preselected) {
            ASSERT_EQ(port_.preselected.size(), 1u);
            EXPECT_EQ(port_.preselected[0], r.preselected);
            EXPECT_EQ(OnDisk().at("LastUser"), std::to_string(r.current)); // the dialog path saves
        } else {
            EXPECT_TRUE(port_.preselected.empty());
            EXPECT_EQ(*test::TempConfigDir::Read(path_), before); // the automatic ones do not
        }
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(LoginTest, OffersNeverTheSuperuserLoggedOutOrClientAdmin)
{
    UserManagement& u = Start();
    // Login takes a user id to preselect: 2 gives "Administrator" and 6 gives "Chief". The ids 1,
    // 4 and 5 are not offered and, like -1, end at "Default User".
    for (int preselect : {-1, 2, 1, 4, 5, 6}) {
        port_.script = {{}};
        u.Login(preselect);
    }
    ASSERT_EQ(port_.offers.size(), 6u);
    std::vector<int> positions;
    for (const LoginOffer& o : port_.offers[0])
        positions.push_back(o.position);
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 5, 6, 7, 8}));
    // Index 2 of the offers is position 5, because positions 0, 3 and 4 are left out. An answer
    // must therefore carry the offer's position, not its index.
    EXPECT_EQ(port_.offers[0][2].name, "Chief");
    EXPECT_EQ(port_.preselected, (std::vector<std::string>{"Default User", "Administrator", "Default User",
                                                           "Default User", "Default User", "Chief"}));
}

// Ten wrong guesses must count on the chosen account only, be saved, and still leave the right
// password usable once the wait is over.
TEST_F(LoginTest, WrongPasswordCountsLogsOutAndNeverLocksForGood)
{
    UserManagement& u = Start();
    auto now = std::chrono::steady_clock::time_point{};
    // The clock reads `now` by reference, so adding to the variable moves the time that
    // UserManagement sees.
    u.SetClock([&] { return now; });
    ASSERT_TRUE(u.SetPassword(2, "right"));
    port_.script = {{"Administrator", "right"}};
    ASSERT_TRUE(u.Login(-1));
    EXPECT_EQ(u.GetStatusText(), "User: Administrator (Admin)");

    for (int i = 0; i < 10; ++i) {
        now += std::chrono::minutes(10); // longer than the longest wait
        port_.script = {{"Administrator", "wrong-guess"}};
        EXPECT_FALSE(u.Login(-1));
    }
    EXPECT_EQ(u.GetCurrentUserId(), 4);
    EXPECT_EQ(u.GetStatusText(), "User logged out");
    EXPECT_EQ(u.GetUserFailCount(2), 10);
    EXPECT_EQ(u.GetUserFailCount(3), 0);
    ASSERT_EQ(boxes_.size(), 10u);
    EXPECT_EQ(boxes_[0], "Message | Username or Password wrong. User was logged out.");
    const auto disk = OnDisk();
    EXPECT_EQ(disk.at("LastUser"), "4");
    // The last field of the record is the fail count.
    EXPECT_TRUE(disk.at("User_01").ends_with(",10")) << disk.at("User_01");
    EXPECT_EQ(CountLog("wrong-guess"), 0);
    // Each wrong guess logs a logout, even though nobody has been logged in since the first one.
    EXPECT_EQ(CountLog("Logout"), 10);

    now += std::chrono::minutes(10);
    port_.script = {{"Administrator", "right"}};
    EXPECT_TRUE(u.Login(-1));
    EXPECT_EQ(u.GetCurrentUserId(), 2);
    EXPECT_EQ(u.GetUserFailCount(2), 0);
    EXPECT_EQ(OnDisk().at("LastUser"), "2");
}

// Four wrong passwords cost nothing, the fifth brings a wait of 2 seconds, the sixth 4, and the
// wait never exceeds 300. During the wait even the right password is refused without being tested.
TEST_F(LoginTest, FromTheFifthWrongPasswordTheWaitGrowsUpToFiveMinutes)
{
    UserManagement& u = Start();
    auto now = std::chrono::steady_clock::time_point{};
    u.SetClock([&] { return now; });
    ASSERT_TRUE(u.SetPassword(6, "right"));
    auto attempt = [&](const char* password) {
        port_.script = {{"Chief", password}};
        return u.Login(-1);
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(attempt("wrong"));
    EXPECT_EQ(u.LoginWaitSeconds(6), 0);
    EXPECT_FALSE(attempt("wrong")); // the fifth
    EXPECT_EQ(u.LoginWaitSeconds(6), 2);

    // 1.5 of the 2 seconds have passed. The remaining half second is rounded up, so the box says 1
    // and not 0.
    now += std::chrono::milliseconds(1500);
    boxes_.clear();
    EXPECT_FALSE(attempt("right")); // refused untested
    EXPECT_EQ(boxes_, std::vector<std::string>{"Message | Too many wrong passwords. Please wait 1 seconds."});
    // A refused attempt is not counted; otherwise trying again too early would lengthen the wait.
    EXPECT_EQ(u.GetUserFailCount(6), 5);
    EXPECT_EQ(u.GetCurrentUserId(), 4);
    EXPECT_EQ(CountLog("Login refused"), 1);

    // This completes the 2 seconds exactly, and the wait is over at that moment, not after it.
    now += std::chrono::milliseconds(500);
    EXPECT_FALSE(attempt("wrong")); // tested again: the sixth
    EXPECT_EQ(u.GetUserFailCount(6), 6);
    EXPECT_EQ(u.LoginWaitSeconds(6), 4);
    for (int i = 0; i < 20; ++i) {
        // Six minutes exceed the cap of 300 seconds, so every one of these attempts is really
        // tested.
        now += std::chrono::minutes(6);
        EXPECT_FALSE(attempt("wrong"));
    }
    EXPECT_EQ(u.LoginWaitSeconds(6), 300);
    // After 299 seconds the attempt is refused, and one second later it passes, so the refusal did
    // not start the wait anew.
    now += std::chrono::seconds(299);
    EXPECT_FALSE(attempt("right"));
    now += std::chrono::seconds(1);
    EXPECT_TRUE(attempt("right"));
    EXPECT_EQ(u.GetUserFailCount(6), 0);
    EXPECT_EQ(u.LoginWaitSeconds(6), 0);
    EXPECT_EQ(CountLog("right"), 0);
}

// Adding one to the largest int is undefined behaviour, so the count has to stay at 2147483647 in
// memory and in the file.
TEST_F(LoginTest, FailCountStopsAtTheLargestInt)
{
    UserManagement& u = Start(Entry("User", 10, "11,3,Counted,--,2147483647"));
    ASSERT_TRUE(u.SetPassword(11, "right"));
    port_.script = {{"Counted", "wrong"}};
    EXPECT_FALSE(u.Login(-1));
    EXPECT_EQ(u.GetUserFailCount(11), 2147483647);
    int saved = 0;
    // Searches all records by content, since the key of the saved record is not assumed. The
    // password field has changed, so only the beginning and the end are compared.
    for (const auto& [key, record] : OnDisk())
        saved += record.starts_with("11,3,Counted,") && record.ends_with(",2147483647");
    EXPECT_EQ(saved, 1);
}

TEST_F(LoginTest, CancelAndUnofferedAnswersLogOut)
{
    UserManagement& u = Start();
    port_.script = {{"Administrator", ""}};
    ASSERT_TRUE(u.Login(-1));
    port_.script = {{}};
    EXPECT_FALSE(u.Login(-1));
    EXPECT_EQ(u.GetCurrentUserId(), 4);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(OnDisk().at("LastUser"), "4");

    // A dialog that answers an account it was not offered gets nobody in.
    for (int position : {0, 3, 4, 42}) {
        port_.script = {{"", "", position}};
        EXPECT_FALSE(u.Login(-1)) << position;
        EXPECT_EQ(u.GetCurrentUserId(), 4);
    }
    EXPECT_EQ(boxes_.size(), 4u);

    // Without a login dialog nobody can log in.
    u.SetLoginPort(nullptr);
    EXPECT_FALSE(u.Login(3));
    EXPECT_EQ(u.GetCurrentUserId(), 4);
}

// The suffix follows the level: level 1 shows "(Superuser)", level 3 shows none. Before any login
// the current user is already "Default User".
TEST_F(LoginTest, StatusText)
{
    UserManagement& u = Start();
    EXPECT_EQ(u.GetStatusText(), "User: Default User");
    port_.script = {{"Root", ""}};
    ASSERT_TRUE(u.Login(-1));
    EXPECT_EQ(u.GetStatusText(), "User: Root (Superuser)");
    port_.script = {{"Plain", ""}};
    ASSERT_TRUE(u.Login(-1));
    EXPECT_EQ(u.GetStatusText(), "User: Plain");
    // The logged-out user shows as such whatever its name.
    ASSERT_TRUE(u.SetUserName(4, "Away"));
    u.Logout();
    EXPECT_EQ(u.GetStatusText(), "User logged out");
}

} // namespace
} // namespace talvex
