#pragma once
// The user accounts of the machine: the five built-in users and the created ones with their
// levels and password hashes, the rights granted to each user, the rights catalogue, and the
// user who is logged in now, who decides every right check. Kept in "Users.txt", whose records
// are scrambled one by one. Free of the GUI toolkit: the login dialog is reached through
// LoginPort, the main window through UserChangeReceiver, messages through ShowMessageBox.
// GUI thread only; nothing here locks.
#include "core/Encryptions.h"
#include "core/Rights.h"
#include "core/users/PasswordHash.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

class ParaFile;

// A lower number ranks higher.
enum UserLevel : int {
    kLevelSuperuser = 1,     // every right without a grant
    kLevelAdministrator = 2,
    kLevelUser = 3,
    kLevelLoggedOut = 4,     // nobody is logged in
};

// Ids of the built-in users; created users get higher ones.
enum BuiltInUserId : int {
    kSuperuserId = 1,
    kAdministratorId = 2,
    kDefaultUserId = 3,
    kLoggedOutUserId = 4,
    kClientAdminId = 5,
};
inline constexpr int kBuiltInUserCount = 5;

struct UserRecord {
    int id = 0;
    std::string name;
    int level = kLevelLoggedOut;
    std::string password; // kNoPasswordMarker, kLockedMarker or a hash (PasswordHash.h)
    int failCount = 0;    // wrong passwords since the last login of this user
    bool modified = false;
};

// A granted right; it covers its node and every node below it.
struct UserGrant {
    int userId = 0;
    RightId rightId = 0;
};

// One node of the rights catalogue; `text` is translated when the catalogue is built.
struct RightEntry {
    std::string text;
    std::string name;
    std::uint16_t group = 0, level1 = 0, level2 = 0, level3 = 0;
    RightId GetId() const { return MakeRightId(group, level1, level2, level3); }
};

// The main window, told after the start-up login that the user has changed.
class UserChangeReceiver {
public:
    virtual ~UserChangeReceiver() = default;
    virtual void OnUserChanged() = 0;
};

// One account the login dialog offers: its name and its position in the user list.
struct LoginOffer {
    std::string name;
    int position = -1;
};
struct LoginAnswer {
    int position = -1;
    std::string password; // as typed
};

// The login dialog. It shows the offers with offers[preselected] chosen, restores its position
// from the window slot "userLogin" before and stores it after, and answers the chosen position
// with the typed password, or nothing when it was closed.
class LoginPort {
public:
    virtual ~LoginPort() = default;
    virtual std::optional<LoginAnswer> AskLogin(const std::vector<LoginOffer>& offers, int preselected) = 0;
};

// A node of the rights tree in the user management dialog, one per catalogue entry and at the
// same position. `item` is the view's handle of the node's tree item (0: none).
using TreeItemId = std::uintptr_t;
struct RightNode {
    std::string text;
    RightId rightId = 0;
    int depth = 0;
    std::array<int, 4> ancestors{-1, -1, -1, -1}; // positions of the ancestors at depth 0..3
    bool readOnly = false;
    bool checked = false;       // granted, itself or through an ancestor
    bool partlyChecked = false; // not checked, but some node below it is
    bool hasChildren = false;
    bool wasChecked = false;    // checked when the tree was built
    TreeItemId item = 0;
};

struct UserDialogButtons {
    bool changePassword = false, rename = false, copy = false, remove = false;
};

// The open user management dialog as UserManagement drives it.
class UserDialogView {
public:
    virtual ~UserDialogView() = default; // stores the window slot and closes the window
    // Runs the dialog; true when it was left with "Save".
    virtual bool RunModal() = 0;
    virtual void ShowUsers(const std::vector<std::string>& names) = 0;
    virtual void SelectLine(int position) = 0;
    // Empties the tree and adds an item for every node (the root hidden), storing the handles.
    virtual void BuildTree(std::vector<RightNode>& nodes) = 0;
    virtual void ClearTree() = 0;
    virtual void ShowCheckState(TreeItemId item, bool checked, bool partlyChecked) = 0;
    virtual void EnableButtons(const UserDialogButtons& buttons) = 0;
};

enum class OldPasswordCheck { Right, Wrong, Wait };

struct PasswordRequest {
    bool reset = false;        // another user's password: no old password asked
    bool emptyAllowed = false;
    // Tests a typed old password; empty when none is asked.
    std::function<OldPasswordCheck(std::string_view typed)> checkOld;
};

// The dialogs the account operations need. Each one restores and stores its window slot.
class AccountDialogPort {
public:
    virtual ~AccountDialogPort() = default;
    virtual std::optional<std::string> AskUserName(const std::string& current) = 0;
    // The new password typed twice, or nothing after a close.
    virtual std::optional<std::string> AskPassword(const PasswordRequest& request) = 0;
    virtual std::unique_ptr<UserDialogView> MakeUserDialog() = 0;
};

class UserManagement : public encryptions {
public:
    // Builds the catalogue, reads users and grants from `file` (an open "Users.txt" in update
    // mode, which must outlive the object) and makes "Default User" current.
    explicit UserManagement(ParaFile& file);

    void SetMainFrame(UserChangeReceiver* frame) { mainFrame_ = frame; }
    void SetLoginPort(LoginPort* port) { loginPort_ = port; }
    void SetAccountDialogs(AccountDialogPort* port) { dialogs_ = port; }
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Work factor of the password hashes made from now on (clamped to 1..11).
    void SetHashCost(int cost);

    // --- current user ------------------------------------------------------------------------
    std::string GetStatusText() const;
    int GetCurrentUserLevel() const { return current_.level; }
    int GetCurrentUserId() const { return current_.id; }

    // --- lookups by id (the first user with the id) ----------------------------------------------
    int IndexOfUser(int id) const;       // -1 when none
    std::string GetUserName(int id) const; // empty when none
    int GetUserLevel(int id) const;      // 4 when none
    int GetUserFailCount(int id) const;  // 0 when none
    int GetUserCount() const { return static_cast<int>(users_.size()); }
    int GetUserIdAt(int position) const; // -1 when the position is not valid
    bool IsValidPosition(int position) const;
    // -1 (logged) when the largest id is taken, so no new user can be made.
    int NextUserId() const;
    bool IsNameFree(std::string_view name) const;
    // False, and nothing changed, for a name with a comma or a line break (the record cannot
    // hold it) or an id that no user has. Not saved.
    bool SetUserName(int id, std::string_view name);
    bool IsAboveCurrentUser(int id) const;

    // --- passwords -------------------------------------------------------------------------------
    // Hashes the password with a fresh salt (an empty one means no password) into the user's
    // record, and into the current user's when it is that user. False for the Superuser, whose
    // account stays locked, an unknown id, or a password that cannot be hashed. Not saved.
    bool SetPassword(int id, std::string_view password);
    // True when the typed text opens the account; a locked account opens to none.
    bool VerifyPassword(int id, std::string_view typed) const;
    bool HasNoPassword(int id) const;

    // --- grants and rights -----------------------------------------------------------------------
    bool HasGrant(RightId rightId, int userId) const;
    bool HasRight(RightId rightId) const { return HasGrant(rightId, current_.id); }
    void RemoveGrantsOfUser(int userId);
    // May the current user perform the operation? A refusal is explained in a message box
    // unless `silent`.
    bool CheckRight(RightId rightId, bool silent);
    static constexpr RightId MakeRightId(int group, int level1, int level2, int level3)
    {
        return talvex::MakeRightId(group, level1, level2, level3);
    }
    const std::vector<RightEntry>& GetCatalogue() const { return catalogue_; }

    // --- login and logout ------------------------------------------------------------------------
    // Asks the login port for an account and its password, preselecting the user of
    // `preselectId` when offered, else "Default User". A wrong password or a closed dialog logs
    // out. Saves; true when a user logged in.
    bool Login(int preselectId);
    // Seconds until a login to the user is tried again after many wrong passwords; 0: now.
    int LoginWaitSeconds(int id) const;
    void Logout();
    // The last step of start-up: by the level of the user current at the last save, asks for
    // a login, logs a level-3 user without password in, or starts with "Default User"; then
    // tells the main window.
    void StartupLogin();

    // --- the file --------------------------------------------------------------------------------
    void InitSecurity();
    void ReadUserdb();
    void ReadSecuritydb();
    // Replaces the user, grant and "LastUser" entries of the file (other entries stay) and
    // writes it; false when it could not be written.
    bool SaveConfig();

    // --- account operations, by list position; true when something changed and was saved -----
    bool DeleteUser(int position);
    bool RenameUser(int position);
    bool CopyUser(int position);
    bool ChangePassword(int position);

    // --- the user management dialog ---------------------------------------------------------------
    void ShowDialog();
    void FillUserList();
    void SelectUser(int position);
    void UpdateDialogButtons(int position);
    UserDialogButtons DialogButtons(int position);
    void BuildRightNodes();
    void BuildRightsTree();
    void RefreshCheckStates();
    // The operator toggled the item's box, which is `on` now.
    void OnRightToggled(TreeItemId item, bool on);
    void SaveChanges(bool ask);
    int FindNodeByRight(RightId rightId) const;
    int FindNodeByItem(TreeItemId item) const;
    bool AnyDescendantChecked(int node) const;
    bool AllDescendantsChecked(int node) const;
    const std::vector<RightNode>& GetRightNodes() const { return nodes_; }
    int GetSelectedPosition() const { return selected_; }
    bool IsModified(int position) const { return IsValidPosition(position) && users_[position].modified; }
    // The dialog's handlers: the selected line changed, a button was pressed.
    void OnUserSelected(int position);
    void OnDeleteUser(int position);
    void OnRenameUser(int position);
    void OnCopyUser(int position);

    // --- export of the catalogue into `folder` (the working directory when empty) ------------
    void WriteSecureIdsHeader(const std::filesystem::path& folder = {}) const;
    void WriteSecureIdList(const std::filesystem::path& folder = {}) const;

private:
    UserRecord* FindUser(int id);
    const UserRecord* FindUser(int id) const;
    bool VerifyRecord(const UserRecord& user, std::string_view typed) const;
    void AddBuiltInUsers();
    bool SaveOrTell();
    void CountWrongPassword(UserRecord& user);
    OldPasswordCheck CheckOldPassword(int id, std::string_view typed);
    std::chrono::steady_clock::time_point Now() const;
    void MakeRightNode(RightNode& node, const RightEntry& entry, int selectedId);
    void GrantCheckedBelow(int node, int userId, std::vector<UserGrant>& out);

    ParaFile& file_;
    std::vector<UserRecord> users_;
    std::vector<RightEntry> catalogue_;
    std::vector<UserGrant> grants_;
    UserRecord current_;
    UserChangeReceiver* mainFrame_ = nullptr;
    LoginPort* loginPort_ = nullptr;
    int hashCost_ = kDefaultHashCost;
    AccountDialogPort* dialogs_ = nullptr;
    Clock clock_;
    std::map<int, std::chrono::steady_clock::time_point> lastFailure_; // by user id
    UserDialogView* dialog_ = nullptr; // while the dialog is open
    std::vector<RightNode> nodes_;
    int selected_ = -1;
};

// The line of a catalogue node in "secure_ids.h" (a constant, tab-aligned) and in
// "secureID.txt" (number, name and the node's text behind its tree prefix).
std::string SecureIdConstantLine(const RightEntry& entry);
std::string SecureIdListLine(const RightEntry& entry);

// The process-wide object over "Users.txt"; the first call creates it, which start-up does
// once the parameter files and the language catalog are loaded.
UserManagement& GetUserManagement();

} // namespace talvex
