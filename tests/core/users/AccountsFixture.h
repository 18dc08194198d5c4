/*
 * Loads a fixed set of users and grants, answers the dialogs from queues and keeps what was asked
 * for the test to compare. Start loads the records and then installs the dialogs, login port,
 * clock and question handler, so a test calls it before LoginAt or any other step on the users. An
 * empty queue acts like a dialog the operator closed. GrantsOnDisk looks at the stored entries
 * instead of the objects in memory, which shows whether a change was really saved.
 */
#pragma once
// UserManagement with scripted account dialogs and a user management dialog that records what
// it is shown; its modal run performs a script.
#include "UsersFixture.h"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace talvex::test {

struct FakeUserDialog : UserDialogView {
    // Points to a list owned by the creator, so the names can still be read after the dialog is
    // destroyed.
    std::vector<std::string>* names;
    std::function<bool()> run;
    explicit FakeUserDialog(std::vector<std::string>* n, std::function<bool()> r) : names(n), run(std::move(r)) {}
    bool RunModal() override { return run ? run() : false; }
    void ShowUsers(const std::vector<std::string>& n) override { *names = n; }
    void SelectLine(int) override {}
    void BuildTree(std::vector<RightNode>& nodes) override
    {
        // Gives each node a distinct id starting at 1, so no node gets 0.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            nodes[i].item = i + 1;
    }
    void ClearTree() override {}
    void ShowCheckState(TreeItemId, bool, bool) override {}
    void EnableButtons(const UserDialogButtons&) override {}
};

struct ScriptedDialogs : AccountDialogPort {
    struct PasswordStep {
        std::vector<std::string> oldTries;   // typed into the old-password field, in turn
        std::optional<std::string> answer;   // nothing: closed
    };
    // One entry per name dialog; an entry without a value is a dialog closed without a name.
    std::deque<std::optional<std::string>> names;
    std::deque<PasswordStep> passwords;
    std::vector<PasswordRequest> requests;
    std::vector<OldPasswordCheck> oldChecks;
    std::vector<std::string> shownNames;
    // Copied into each dialog when it is made, so it must be set before the dialog opens. Without
    // a script the modal run returns false.
    std::function<bool()> run; // the user dialog's modal run
    // Holds the latest list only, since ShowUsers overwrites it.
    std::vector<std::string> listed;

    std::optional<std::string> AskUserName(const std::string& current) override
    {
        shownNames.push_back(current);
        if (names.empty())
            return std::nullopt;
        auto name = names.front();
        names.pop_front();
        return name;
    }
    std::optional<std::string> AskPassword(const PasswordRequest& request) override
    {
        requests.push_back(request);
        if (passwords.empty())
            return std::nullopt;
        PasswordStep step = passwords.front();
        passwords.pop_front();
        // A request without checkOld has no old password to match, so its new fields are open from
        // the start.
        bool opened = !request.checkOld;
        for (const std::string& typed : step.oldTries) {
            if (!request.checkOld)
                break;
            // The tries are all played, even after a match, and each result is kept. A wrong try
            // followed by the right one records two checks and opens the fields; a later wrong one
            // does not close them again.
            oldChecks.push_back(request.checkOld(typed));
            opened = opened || oldChecks.back() == OldPasswordCheck::Right;
        }
        // The new fields stay disabled until the old password matched.
        return opened ? step.answer : std::nullopt;
    }
    std::unique_ptr<UserDialogView> MakeUserDialog() override
    {
        return std::make_unique<FakeUserDialog>(&listed, run);
    }
};

// Positions: 0 Superuser, 1 Administrator, 2 Default User, 3 User logged out, 4 Client-Admin,
// 5 Chief (2, with the administrator's grants), 6 Root (1), 7 Plain (3), 8 Other (3).
class AccountsFixture : public UsersFixture {
protected:
    // The entries in extra must not reuse the "Secure" indexes 0 to 3, which are taken here;
    // Grants with its default index starts right behind them.
    UserManagement& Start(const std::string& extra = "")
    {
        UserManagement& u = Load(Users({"6,2,Chief,--,0", "7,1,Root,--,0", "8,3,Plain,--,0", "9,3,Other,--,0"}) +
                                 Grants({"6,10000000", "6,11000000", "6,12000000", "6,13000000"}, 0) + extra);
        u.SetAccountDialogs(&dialogs_);
        u.SetLoginPort(&login_);
        // Time stands still until the test changes now_, so waiting periods can be tested without
        // waiting.
        u.SetClock([this] { return now_; });
        SetQuestionHandler([this](std::string_view, std::string_view text) {
            questions_.emplace_back(text);
            return answerYes_;
        });
        return u;
    }
    // Grant entries from index `first` on; Start writes Chief's administrator grants at 0..3.
    static std::string Grants(const std::vector<std::string>& records, int first = 4)
    {
        std::string text;
        for (const std::string& r : records)
            text += Entry("Secure", first++, r);
        return text;
    }
    // The handler captures this fixture, so it is removed before the fixture goes away.
    ~AccountsFixture() override { SetQuestionHandler({}); }
    // Logs in at a list position with the given password, whatever the port is offered. The port
    // is a local object, so login_ has to be set again before the function returns.
    void LoginAt(int position, const std::string& password = "")
    {
        struct Port : LoginPort {
            int position;
            std::string password;
            std::optional<LoginAnswer> AskLogin(const std::vector<LoginOffer>&, int) override
            {
                return LoginAnswer{position, password};
            }
        } port;
        port.position = position;
        port.password = password;
        users_->SetLoginPort(&port);
        users_->Login(-1);
        users_->SetLoginPort(&login_);
    }
    // Takes the number at the start of a grant record, not the list position: Chief is 6 here but
    // stands at position 5. The record "6,10000000" is split at the comma and yields the grant
    // 10000000 for user 6.
    std::vector<RightId> GrantsOnDisk(int userId) const
    {
        std::vector<RightId> grants;
        for (int n = 0;; ++n) {
            const auto disk = OnDisk();
            const auto it = disk.find(ParaFile::IndexedKey("Secure", n));
            // The entries are numbered without gaps, so the first missing index ends the search;
            // an entry behind a gap would not be seen.
            if (it == disk.end())
                break;
            const std::size_t comma = it->second.find(',');
            if (std::stoi(it->second.substr(0, comma)) == userId)
                grants.push_back(std::stoi(it->second.substr(comma + 1)));
        }
        return grants;
    }

    ScriptedDialogs dialogs_;
    LoginAs login_;
    std::chrono::steady_clock::time_point now_{};
    std::vector<std::string> questions_;
    bool answerYes_ = false;
};

} // namespace talvex::test
