// The safety test's poll on input words given per tick, and the override on an account manager
// of its own.
#include "ui/hardware/EstopTestModel.h"
#include "core/users/UsersFixture.h"
#include "io/IoModule.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvex {
namespace {

// Drives Poll from a scripted queue of input words. The ports returned by Make capture this
// fixture, so a model must not be used after the test body ends.
class EstopPollTest : public ::testing::Test {
protected:
    EstopTestModel Make()
    {
        EstopTestModel::Ports ports;
        ports.keepAlive = [this](std::uint32_t) { ++keepAlives; };
        ports.getInputs = [this](std::uint32_t, std::uint32_t& word) {
            // An empty queue and an entry without a value both answer as a refused read and leave
            // word untouched.
            if (words.empty() || !words.front()) {
                // A refusal entry is still taken off the queue, so one entry stands for one poll
                // and the poll numbers line up with the input list.
                if (!words.empty())
                    words.pop_front();
                return false;
            }
            word = *words.front();
            words.pop_front();
            return true;
        };
        // The override ports get fixed answers; these tests do not call TryOverride.
        ports.userLevel = [] { return 2; };
        ports.userName = [] { return std::string("x"); };
        ports.verifyPassword = [](std::string_view) { return false; };
        return EstopTestModel(std::move(ports), 0);
    }
    // Input words with the e-stop pin of the module pressed (bit 0) or released (bit 1); no
    // value: the driver refuses.
    void Feed(const IoModuleBase& module, int pin, const std::vector<std::optional<bool>>& pressed)
    {
        // The contact is active low. Pressed clears just the pin's own bit: for bit 4 the word is
        // 0xFFFFFFEF. Released is 0xFFFFFF, which has bits 0 to 23 set.
        const int bit = module.InputBit(pin);
        for (const auto& p : pressed)
            words.push_back(p ? std::optional<std::uint32_t>(*p ? ~(1u << bit) : 0xFFFFFFu) : std::nullopt);
    }
    // The poll numbers (1-based) at which the phase passed.
    static std::vector<int> Passes(EstopTestModel& m, int polls)
    {
        std::vector<int> at;
        // Polling goes on after a pass, so a phase that stays passed reports further numbers, as
        // in {4, 5}.
        for (int i = 1; i <= polls; ++i)
            if (m.Poll())
                at.push_back(i);
        return at;
    }

    // The front entry answers the next poll; tests that run several cases clear the queue between
    // them.
    std::deque<std::optional<std::uint32_t>> words;
    int keepAlives = 0;
};

TEST_F(EstopPollTest, PhasesPassOnTheFourthMatchingPoll)
{
    // refused is default-constructed and so holds no value, which Feed turns into a failed read.
    const std::optional<bool> P = true, R = false, refused;
    struct Case {
        const char* name;
        bool press;
        std::vector<std::optional<bool>> inputs;
        std::vector<int> passes;
    };
    // The bounce case counts 1, 2, 3, falls to 0 on the released poll 4, then counts 1 to 4 over
    // polls 5 to 8. With refused reads the count goes 1, 2, 2, 3, 3, 4, so the pass comes at poll
    // 6.
    const std::vector<Case> cases = {
        {"pressed from the start", true, {P, P, P, P, P}, {4, 5}},
        {"one bounce restarts", true, {P, P, P, R, P, P, P, P}, {8}},
        {"refused reads leave the count", true, {P, P, refused, P, refused, P}, {6}},
        {"release needs four released polls", false, {R, R, R, R}, {4}},
        {"release after a press still seen", false, {P, R, R, R, R}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CncBrikModule module;
        // Words left over from a case before would shift the poll numbers of this one.
        words.clear();
        Feed(module, 11, c.inputs);
        EstopTestModel m = Make();
        m.StartPhase(c.press, &module);
        EXPECT_EQ(Passes(m, static_cast<int>(c.inputs.size())), c.passes);
    }
}

TEST_F(EstopPollTest, ReleasePhaseStartsFromZeroAfterAPassedPress)
{
    CncBrikModule module;
    Feed(module, 11, {true, true, true, true, false, false, false, false});
    EstopTestModel m = Make();
    m.StartPhase(true, &module);
    EXPECT_EQ(Passes(m, 4), std::vector<int>{4});
    m.StartPhase(false, &module);
    // The press phase ended with four matches. Were the count carried over, the release phase
    // would pass too early.
    EXPECT_EQ(m.MatchCount(), 0);
    // Passes numbers from 1 again, so this 4 is the eighth word fed.
    EXPECT_EQ(Passes(m, 4), std::vector<int>{4});
}

TEST_F(EstopPollTest, WatchedPinByModuleClass)
{
    struct Case {
        std::unique_ptr<IoModuleBase> module;
        int pin;
    };
    // The cases are pushed one by one because a struct holding a unique_ptr cannot be copied out
    // of an initializer list.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<NetWix2Module>(), 20});
    cases.push_back({std::make_unique<CncBrikModule>(), 11});
    cases.push_back({std::make_unique<NetWixModule>(), 11});
    cases.push_back({std::make_unique<MicroBrikModule>(), 11});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin);
        words.clear();
        // pressed on the watched pin, every other input released
        Feed(*c.module, c.pin, {true, true, true, true});
        EstopTestModel m = Make();
        m.StartPhase(true, c.module.get());
        EXPECT_EQ(Passes(m, 4), std::vector<int>{4});
    }
}

TEST_F(EstopPollTest, NoPinModelModuleDoesNothing)
{
    IoModule plain;
    EstopTestModel m = Make();
    // The casts give both list elements one type; nullptr and &plain alone would not deduce.
    for (const IoModule* module : {static_cast<const IoModule*>(nullptr), static_cast<const IoModule*>(&plain)}) {
        // In a zero word every input is low, which reads as pressed, so a missing pass comes from
        // the module and not from the input.
        words.assign(8, 0u);
        m.StartPhase(true, module);
        EXPECT_TRUE(Passes(m, 8).empty());
        EXPECT_EQ(keepAlives, 0);
        // All eight words are still queued: without a watched pin the poll does not even read the
        // inputs.
        EXPECT_EQ(words.size(), 8u);
    }
}

// Runs the override against a real account manager, so rank, password check and log lines come
// from the logged-in account. LoginAs has to run before Make.
class EstopOverrideTest : public test::UsersFixture {
protected:
    // Logs in as the account named and gives it the password (empty: none).
    void LoginAs(const char* name, const std::string& password)
    {
        UserManagement& u = Load();
        users = &u;
        for (int i = 0; i < u.GetUserCount(); ++i)
            if (u.GetUserName(u.GetUserIdAt(i)) == name)
                login.position = i;
        // The port is set just for this one login and taken away again.
        u.SetLoginPort(&login);
        ASSERT_TRUE(u.Login(-1));
        u.SetLoginPort(nullptr);
        ASSERT_EQ(u.GetUserName(u.GetCurrentUserId()), name);
        if (!password.empty()) {
            ASSERT_TRUE(u.SetPassword(u.GetCurrentUserId(), password));
        }
    }
    std::unique_ptr<EstopTestModel> Make(int redundant)
    {
        EstopTestModel::Ports ports;
        ports.keepAlive = [](std::uint32_t) {};
        // Inputs are refused throughout, so a pass in these tests can come from the override
        // alone.
        ports.getInputs = [](std::uint32_t, std::uint32_t&) { return false; };
        // Dereferences users, which is null until LoginAs has set it.
        EstopTestModel::BindUsers(ports, *users);
        return std::make_unique<EstopTestModel>(std::move(ports), redundant);
    }

    UserManagement* users = nullptr;
    test::LoginAs login;
};

TEST_F(EstopOverrideTest, AdministratorWithTheRightPasswordAndTheBoxTicked)
{
    LoginAs("Administrator", "open sesame");
    auto m = Make(1);
    EXPECT_TRUE(m->RedundantBoxEnabled());
    EXPECT_FALSE(m->PasswordFieldEnabled());
    m->SetRedundantTicked(true);
    ASSERT_TRUE(m->PasswordFieldEnabled());
    // The trailing blank makes this a wrong password: the text is compared as typed, not trimmed.
    EXPECT_FALSE(m->TryOverride("open sesame "));
    EXPECT_FALSE(m->TryOverride("Korvel"));
    EXPECT_TRUE(m->TryOverride("open sesame"));
    // Two wrong tries stay counted after the right password; a success neither adds to the count
    // nor clears it.
    EXPECT_EQ(m->WrongTries(), 2);
    EXPECT_EQ(CountLog("Safety test passed by override of user Administrator"), 1);
    EXPECT_EQ(CountLog("Safety test override refused for user Administrator"), 2);

    // Unticking the box shuts the override again, even for the password that has just passed.
    m->SetRedundantTicked(false);
    EXPECT_FALSE(m->TryOverride("open sesame"));

    // after five wrong tries the field stays disabled, the right password no longer passes
    auto five = Make(1);
    // The count belongs to the model, so this second one starts with its full number of tries.
    five->SetRedundantTicked(true);
    for (int i = 0; i < EstopTestModel::kMaxOverrideTries; ++i)
        EXPECT_FALSE(five->TryOverride("guess"));
    EXPECT_FALSE(five->PasswordFieldEnabled());
    EXPECT_FALSE(five->TryOverride("open sesame"));
    // The try made on the disabled field is refused without being counted, so the number stays at
    // the limit.
    EXPECT_EQ(five->WrongTries(), EstopTestModel::kMaxOverrideTries);
}

TEST_F(EstopOverrideTest, RefusedWithoutTheCircuitTheRankOrAPassword)
{
    {
        LoginAs("Administrator", "open sesame");
        auto m = Make(0);
        EXPECT_FALSE(m->RedundantBoxEnabled());
        // Ticking has no effect when the model was built without the redundant circuit.
        m->SetRedundantTicked(true);
        EXPECT_FALSE(m->PasswordFieldEnabled());
        EXPECT_FALSE(m->TryOverride("open sesame"));
    }
    {
        LoginAs("Default User", "plain");
        // Makes sure the refusal below is due to the rank, since circuit, tick and password are
        // all in order.
        ASSERT_EQ(users->GetCurrentUserLevel(), kLevelUser);
        auto m = Make(1);
        m->SetRedundantTicked(true);
        EXPECT_FALSE(m->PasswordFieldEnabled());
        EXPECT_FALSE(m->TryOverride("plain"));
    }
    {
        LoginAs("Administrator", "");
        auto m = Make(1);
        m->SetRedundantTicked(true);
        // An empty entry must not match an account that has no password; it is refused and counts
        // as a wrong try.
        EXPECT_FALSE(m->TryOverride(""));
        EXPECT_EQ(m->WrongTries(), 1);
    }
}

} // namespace
} // namespace talvex
