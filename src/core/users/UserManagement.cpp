/*
 * Keeps the user accounts, their rights and the current user, and backs the login and the user
 * management dialog. The constructor calls InitSecurity(), which lays down the built-in users with
 * their default grants and then adds what the parameter file holds. current_ is a copy of a
 * record, so SetPassword() writes a new field to both. Rights are numbers in a tree of four
 * levels, and a grant on a node covers everything below it. Account operations change users_ and
 * grants_ in memory and then rewrite this object's entries through SaveConfig().
 */
#include "core/users/UserManagement.h"

#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace talvex {

namespace {

constexpr int kLogInfo = 19;    // level 3, user actions and files
constexpr int kLogVerbose = 20; // level 4, user actions and files
constexpr int kLogWarning = 0x12;

constexpr const char* kUserKey = "User";
constexpr const char* kGrantKey = "Secure";
constexpr const char* kLastUserKey = "LastUser";

// Grants name nodes of the right tree. 10000000, 11000000, 12000000 and 13000000 each cover a
// whole group, while 10020800 is group 10 with the levels 02, 08 and 00 and covers only that
// branch. The Default User has single menu rights but the whole of group 11; the logged-out record
// lacks that group, 10020800 and everything in group 13.
struct DefaultGrants {
    int userId;
    std::initializer_list<RightId> rights;
};

// The built-in users' grants at every start; they are never written to the file.
const DefaultGrants kDefaultGrants[] = {
    {kSuperuserId, {1000000, 10000000, 11000000, 12000000, 13000000}},
    {kAdministratorId, {10000000, 11000000, 12000000, 13000000}},
    {kClientAdminId, {10000000, 11000000, 12000000, 13000000}},
    {kDefaultUserId,
     {10010000, 10030000, 10040000, 10050000, 10060000, 10020200, 10020300, 10020400, 10020800, 10021000, 10021500,
      11000000, 13010000, 13020000, 13030000, 13040000, 13050000, 13060000, 13070000, 13080000, 13090000}},
    {kLoggedOutUserId,
     {10010000, 10030000, 10040000, 10050000, 10060000, 10020200, 10020300, 10020400, 10021000, 10021500}},
};

bool FitsRecord(std::string_view name)
{
    // A comma in a name would shift the password and the fail count behind it when SplitRecord()
    // takes the record apart.
    return name.find_first_of(",\r\n") == std::string_view::npos;
}

// A translated built-in name, or the English one when the translation could not be stored.
std::string BuiltInName(const char* english)
{
    std::string name = Translate(english);
    return FitsRecord(name) ? name : english;
}

// The fields of a record from the front; when no comma is left, every further field repeats
// the rest.
std::vector<std::string> SplitRecord(std::string_view text, int count)
{
    // For a user record "7,3,Op,--,0" the five fields come out one by one. "7,3,Op" gives "7",
    // "3", "Op", "Op", "Op": the missing fail count is then no number, and ReadUserdb() drops the
    // entry.
    std::vector<std::string> fields;
    for (int i = 0; i < count; ++i) {
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            fields.emplace_back(text);
        } else {
            fields.emplace_back(text.substr(0, comma));
            text.remove_prefix(comma + 1);
        }
    }
    return fields;
}

// "User_07", "Secure_123": the keys this object writes.
bool IsOwnKey(std::string_view key)
{
    if (key == kLastUserKey)
        return true;
    for (std::string_view base : {std::string_view(kUserKey), std::string_view(kGrantKey)}) {
        // At least two digits must follow the underscore: "User_07" and "User_123" count as own,
        // "User_7" and "UserX_01" do not, and SaveConfig() leaves such keys alone.
        if (key.size() < base.size() + 3 || !key.starts_with(base) || key[base.size()] != '_')
            continue;
        const std::string_view digits = key.substr(base.size() + 1);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return true;
    }
    return false;
}

// Decodes the entry; false for a damaged one.
bool Unscramble(const std::string& raw, std::string& text)
{
    // Decode() reports damage by returning one of two fixed texts in place of the content, so both
    // must be compared before the text is used.
    text = encryptions::Decode(raw);
    return text != encryptions::kLengthError && text != encryptions::kCrcError;
}

} // namespace

UserManagement::UserManagement(ParaFile& file) : file_(file)
{
    InitSecurity();
}

void UserManagement::SetHashCost(int cost)
{
    hashCost_ = std::clamp(cost, kMinHashCost, kMaxHashCost);
}

// --- current user --------------------------------------------------------------------------

std::string UserManagement::GetStatusText() const
{
    if (current_.id == kLoggedOutUserId)
        return Translate("User logged out");
    std::string text = Translate("User: ") + current_.name;
    if (current_.level == kLevelSuperuser)
        text += Translate(" (Superuser)");
    else if (current_.level == kLevelAdministrator)
        text += Translate(" (Admin)");
    return text;
}

// --- lookups ---------------------------------------------------------------------------------

UserRecord* UserManagement::FindUser(int id)
{
    // The pointer goes into users_ and is good only until the vector changes its size, as it does
    // in CopyUser() and DeleteUser().
    const int i = IndexOfUser(id);
    return i < 0 ? nullptr : &users_[i];
}

const UserRecord* UserManagement::FindUser(int id) const
{
    const int i = IndexOfUser(id);
    return i < 0 ? nullptr : &users_[i];
}

// The position is the index in users_, which the dialog also uses as its list line. With a
// repeated id the first record is found; -1 means none.
int UserManagement::IndexOfUser(int id) const
{
    for (std::size_t i = 0; i < users_.size(); ++i)
        if (users_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

std::string UserManagement::GetUserName(int id) const
{
    const UserRecord* u = FindUser(id);
    return u ? u->name : std::string();
}

// An unknown id gets the level with the fewest privileges, so a stale id is never taken for an
// administrator.
int UserManagement::GetUserLevel(int id) const
{
    const UserRecord* u = FindUser(id);
    return u ? u->level : kLevelLoggedOut;
}

int UserManagement::GetUserFailCount(int id) const
{
    const UserRecord* u = FindUser(id);
    return u ? u->failCount : 0;
}

int UserManagement::GetUserIdAt(int position) const
{
    return IsValidPosition(position) ? users_[position].id : -1;
}

bool UserManagement::IsValidPosition(int position) const
{
    return position >= 0 && position < GetUserCount();
}

// One above the largest id in use: with ids up to 9 the next is 10. When the account with the
// largest id was deleted, its number is given out again, which is why DeleteUser() also removes
// the grants and the failure time.
int UserManagement::NextUserId() const
{
    int largest = 1;
    for (const UserRecord& u : users_)
        largest = std::max(largest, u.id);
    // A hand-edited file may already hold the largest id there is.
    if (largest == std::numeric_limits<int>::max()) {
        LogMessage(kLogWarning, "UserManagement: no user id left above %d", largest);
        return -1;
    }
    return largest + 1;
}

bool UserManagement::IsNameFree(std::string_view name) const
{
    return std::none_of(users_.begin(), users_.end(), [&](const UserRecord& u) { return u.name == name; });
}

// Refuses a name that could not be stored, but does not look for duplicates; RenameUser() asks
// IsNameFree() before it.
bool UserManagement::SetUserName(int id, std::string_view name)
{
    UserRecord* u = FindUser(id);
    if (!u || !FitsRecord(name))
        return false;
    u->name = name;
    return true;
}

// Smaller numbers mean more power, with kLevelSuperuser the smallest. Accounts of the same level
// are not above, so one administrator may work on another, given the right.
bool UserManagement::IsAboveCurrentUser(int id) const
{
    return GetUserLevel(id) < current_.level;
}

// --- passwords -------------------------------------------------------------------------------

bool UserManagement::SetPassword(int id, std::string_view password)
{
    UserRecord* u = FindUser(id);
    if (!u || id == kSuperuserId)
        return false;
    // The empty text becomes the marker without hashing. HashPassword() answers an empty text on
    // failure, and then neither the record nor current_ has been touched.
    std::string field = password.empty() ? std::string(kNoPasswordMarker) : HashPassword(password, hashCost_);
    if (field.empty())
        return false;
    // current_ is a separate copy. It is updated before the move below gives field away.
    if (current_.id == id)
        current_.password = field;
    u->password = std::move(field);
    return true;
}

bool UserManagement::VerifyRecord(const UserRecord& user, std::string_view typed) const
{
    // The Superuser's record never opens, whatever it holds.
    return user.id != kSuperuserId && PasswordMatches(user.password, typed);
}

bool UserManagement::VerifyPassword(int id, std::string_view typed) const
{
    const UserRecord* u = FindUser(id);
    return u && VerifyRecord(*u, typed);
}

// A locked field does not count as having no password, so StartupLogin() shows the dialog for such
// an account.
bool UserManagement::HasNoPassword(int id) const
{
    const UserRecord* u = FindUser(id);
    return u && ClassifyPasswordField(u->password) == PasswordField::NoPassword;
}

// --- grants and rights -----------------------------------------------------------------------

bool UserManagement::HasGrant(RightId rightId, int userId) const
{
    return std::any_of(grants_.begin(), grants_.end(),
                       [&](const UserGrant& g) { return g.userId == userId && g.rightId == rightId; });
}

void UserManagement::RemoveGrantsOfUser(int userId)
{
    std::erase_if(grants_, [&](const UserGrant& g) { return g.userId == userId; });
}

// The Superuser level passes before the id is looked at. For others the node and then its
// ancestors are tried: 10020203 is tested as 10020203, 10020200, 10020000 and 10000000, as the
// integer division cuts off the lower levels. silent only suppresses the messages; the answer is
// the same.
bool UserManagement::CheckRight(RightId rightId, bool silent)
{
    if (current_.level == kLevelSuperuser)
        return true;
    if (rightId < kLowestRightId) {
        if (!silent)
            ShowMessageBox(Translate("Message"), Translate("Function not supported."));
        return false;
    }
    // The node itself, then its ancestors.
    for (RightId unit : {1, 100, 10000, 1000000})
        if (HasRight(rightId / unit * unit))
            return true;
    if (!silent)
        ShowMessageBox(Translate("User managment"),
                       Translate("You have no rights for this operation. Please tryto login as different user or "
                                 "administrator."));
    return false;
}

// --- login and logout ------------------------------------------------------------------------

bool UserManagement::Login(int preselectId)
{
    // Every path ends with current_ set and a save: to the chosen account after a correct
    // password, to the logged-out record after a refusal, a wrong password, or a cancelled or
    // missing dialog.
    std::vector<LoginOffer> offers;
    int preselected = -1;
    int defaultUser = 0;
    for (int p = 0; p < GetUserCount(); ++p) {
        // Neither the Superuser, nor the logged-out state, nor "Client-Admin".
        if (p == 0 || p == 3 || p == 4)
            continue;
        // offers is shorter than users_, so preselected and defaultUser are indexes into offers,
        // while each offer also carries its index into users_. With the Administrator at position
        // 1 and the Default User at 2, the Default User is offer 1.
        if (users_[p].id == preselectId && preselected < 0)
            preselected = static_cast<int>(offers.size());
        if (p == 2)
            defaultUser = static_cast<int>(offers.size());
        offers.push_back({users_[p].name, p});
    }
    if (preselected < 0)
        preselected = defaultUser;

    std::optional<LoginAnswer> answer;
    if (loginPort_)
        answer = loginPort_->AskLogin(offers, preselected);
    else
        LogMessage(kLogWarning, "Login: no login dialog");

    bool loggedIn = false;
    if (answer) {
        // Only an offered account may be chosen, whatever the dialog answers.
        const bool offered = std::any_of(offers.begin(), offers.end(),
                                         [&](const LoginOffer& o) { return o.position == answer->position; });
        // An answer outside the offers leaves user null and gets the same message as a wrong
        // password, but there is no account to count it for.
        UserRecord* user = offered ? &users_[answer->position] : nullptr;
        const int wait = user ? LoginWaitSeconds(user->id) : 0;
        if (wait > 0) {
            // Not even tested, so that guessing stays slow.
            LogMessage(kLogInfo, "Login refused, %d s to wait: %s", wait, user->name.c_str());
            ShowMessageBox(Translate("Message"),
                           FormatTranslated("Too many wrong passwords. Please wait %d seconds.", wait));
            Logout();
        } else if (user && VerifyRecord(*user, answer->password)) {
            current_ = *user;
            user->failCount = 0;
            lastFailure_.erase(user->id);
            loggedIn = true;
        } else {
            if (user) {
                // Counted before Logout(), whose SaveConfig() then writes the new fail count.
                CountWrongPassword(*user);
                LogMessage(kLogInfo, "Login failed: %s", user->name.c_str());
            }
            ShowMessageBox(Translate("Message"), Translate("Username or Password wrong. User was logged out."));
            Logout();
        }
        WipeText(answer->password);
    } else {
        Logout();
    }
    SaveConfig();
    return loggedIn;
}

void UserManagement::Logout()
{
    LogMessage(kLogInfo, "Logout");
    // Position 3 is the logged-out record, as AddBuiltInUsers() lays it down.
    current_ = users_[3];
    SaveConfig();
}

void UserManagement::StartupLogin()
{
    // Takes up the user that SaveConfig() noted under "LastUser". Administrators and accounts with
    // a password must log in again, a plain user without one continues at once, and a logged-out
    // state, an unknown id or a missing entry starts as the Default User at position 2.
    int lastId = 0;
    const bool hasEntry = file_.GetInt(kLastUserKey, lastId);
    const int position = hasEntry ? IndexOfUser(lastId) : -1;
    if (IsValidPosition(position)) {
        const UserRecord& last = users_[position];
        switch (last.level) {
        case kLevelSuperuser:
        case kLevelAdministrator: Login(last.id); break;
        case kLevelUser:
            if (HasNoPassword(last.id))
                current_ = last;
            else
                Login(last.id);
            break;
        case kLevelLoggedOut: current_ = users_[2]; break;
        default: break;
        }
    } else {
        current_ = users_[2];
    }
    if (mainFrame_)
        mainFrame_->OnUserChanged();
}

// --- wrong passwords -------------------------------------------------------------------------

namespace {

constexpr int kFailuresBeforeWait = 5;
constexpr int kFirstWaitSeconds = 2;
constexpr int kLongestWaitSeconds = 300;

} // namespace

std::chrono::steady_clock::time_point UserManagement::Now() const
{
    // A steady clock does not jump when the system time is set, so a wait can neither vanish nor
    // stretch by that; a set clock_ takes its place.
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void UserManagement::CountWrongPassword(UserRecord& user)
{
    if (user.failCount < std::numeric_limits<int>::max())
        ++user.failCount;
    lastFailure_[user.id] = Now();
}

// The wait runs from the last failure: 5 failures give 2 s, 6 give 4, 7 give 8, 12 give 256, and
// from 13 on the 512 is cut to 300. An answer of 0 means the account may be tried now, also when
// no failure time is recorded.
int UserManagement::LoginWaitSeconds(int id) const
{
    const UserRecord* user = FindUser(id);
    const auto last = lastFailure_.find(id);
    if (!user || user->failCount < kFailuresBeforeWait || last == lastFailure_.end())
        return 0;
    // 2 s after the fifth failure in a row, doubling with each further one.
    const int doublings = std::min(user->failCount - kFailuresBeforeWait, 16);
    const long long wait = std::min<long long>(static_cast<long long>(kFirstWaitSeconds) << doublings,
                                               kLongestWaitSeconds);
    const auto left = last->second + std::chrono::seconds(wait) - Now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounded up: with 0.3 s left the answer is 1, so a running wait is never reported as 0.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

// The old password question shares its count and its waits with Login(), so wrong tries in either
// place add up. The answer Wait means the text was not tested at all.
OldPasswordCheck UserManagement::CheckOldPassword(int id, std::string_view typed)
{
    UserRecord* user = FindUser(id);
    if (!user)
        return OldPasswordCheck::Wrong;
    if (const int wait = LoginWaitSeconds(id); wait > 0) {
        LogMessage(kLogInfo, "Old password refused, %d s to wait: %s", wait, user->name.c_str());
        ShowMessageBox(Translate("Message"),
                       FormatTranslated("Too many wrong passwords. Please wait %d seconds.", wait));
        return OldPasswordCheck::Wait;
    }
    if (VerifyRecord(*user, typed)) {
        user->failCount = 0;
        lastFailure_.erase(id);
        return OldPasswordCheck::Right;
    }
    CountWrongPassword(*user);
    LogMessage(kLogInfo, "Wrong old password: %s", user->name.c_str());
    return OldPasswordCheck::Wrong;
}

// --- account operations ----------------------------------------------------------------------

bool UserManagement::SaveOrTell()
{
    // False means only that the file was not written; the change stays in memory and in use until
    // the program ends.
    if (SaveConfig())
        return true;
    ShowMessageBox(Translate("Usermanagment"),
                   Translate("The user file could not be written. The change is lost when the program ends.") +
                       "\n" + file_.LastError());
    return false;
}

bool UserManagement::DeleteUser(int position)
{
    if (!IsValidPosition(position))
        return false;
    const int id = users_[position].id;
    // Logout() and StartupLogin() fetch built-in records by fixed position, so those records must
    // not be erased or moved.
    if (id <= kLoggedOutUserId) {
        ShowMessageBox(Translate("Usermanagment"), Translate("The default users can\u00b4t be deleted."));
        return false;
    }
    if (!CheckRight(Rights::UserManagmentDelete, false))
        return false;
    if (id == current_.id) {
        ShowMessageBox(Translate("Usermanagment"), Translate("The actual user can\u00b4t be deleted."));
        return false;
    }
    if (IsAboveCurrentUser(id))
        return false;
    users_.erase(users_.begin() + IndexOfUser(id));
    RemoveGrantsOfUser(id);
    lastFailure_.erase(id);
    LogMessage(kLogInfo, "User deleted");
    return SaveOrTell();
}

bool UserManagement::RenameUser(int position)
{
    if (!IsValidPosition(position))
        return false;
    const int id = users_[position].id;
    if (!CheckRight(Rights::UserManagmentEdit, false) || IsAboveCurrentUser(id))
        return false;
    if (!dialogs_) {
        LogMessage(kLogWarning, "RenameUser: no dialog");
        return false;
    }
    const std::optional<std::string> name = dialogs_->AskUserName(GetUserName(id));
    if (!name)
        return false;
    if (!FitsRecord(*name)) {
        ShowMessageBox(Translate("User managment"),
                       Translate("A user name must not contain a comma or a line break."));
        return false;
    }
    if (!IsNameFree(*name)) {
        ShowMessageBox(Translate("User managment"), Translate("Username exists already"));
        return false;
    }
    SetUserName(id, *name);
    return SaveOrTell();
}

bool UserManagement::CopyUser(int position)
{
    if (!IsValidPosition(position))
        return false;
    // A copy and not a reference: push_back() below may move the records.
    const UserRecord source = users_[position];
    if (!CheckRight(Rights::UserManagmentCopy, false) || IsAboveCurrentUser(source.id))
        return false;
    const int id = NextUserId();
    if (id < 0)
        return false;
    std::optional<std::string> password;
    if (source.level <= kLevelAdministrator) {
        // An administrator's copy must not open without a password.
        if (!dialogs_) {
            LogMessage(kLogWarning, "CopyUser: no dialog");
            return false;
        }
        password = dialogs_->AskPassword({true, false, {}});
        if (!password)
            return false;
    }
    UserRecord copy;
    copy.id = id;
    copy.name = source.name + Translate(" (Copy)");
    if (!FitsRecord(copy.name))
        copy.name = source.name + " (Copy)";
    // The logged-out level is no level for an account, so a copy of that record becomes a plain
    // user.
    copy.level = source.level == kLevelLoggedOut ? kLevelUser : source.level;
    // The password of the source is not copied. SetPassword() finds records by id, so the copy
    // must be in users_ first and is taken out again when the password cannot be set.
    copy.password = kNoPasswordMarker;
    users_.push_back(copy);
    if (password) {
        const bool set = SetPassword(id, *password);
        WipeText(*password);
        if (!set) {
            users_.pop_back();
            return false;
        }
    }
    // grants_ grows inside the loop, which would invalidate the iterators of a loop over grants_
    // itself. The default grants of a built-in source become ordinary grants of the copy, and
    // those the save does write.
    const std::vector<UserGrant> grants = grants_;
    for (const UserGrant& g : grants)
        if (g.userId == source.id)
            grants_.push_back({id, g.rightId});
    return SaveOrTell();
}

bool UserManagement::ChangePassword(int position)
{
    if (!IsValidPosition(position))
        return false;
    const int id = users_[position].id;
    if (IsAboveCurrentUser(id) || !CheckRight(Rights::UserManagmentChangePassword, false))
        return false;
    // The Superuser's account stays locked; created level-1 accounts may have passwords.
    if (id == kSuperuserId)
        return false;
    if (!dialogs_) {
        LogMessage(kLogWarning, "ChangePassword: no dialog");
        return false;
    }
    PasswordRequest request;
    // Someone else's password is reset without the old one. A user's own password change asks for
    // it through CheckOldPassword(), unless there is none to ask for. An empty new password is
    // allowed only for accounts below the administrator level.
    request.reset = id != current_.id;
    request.emptyAllowed = users_[position].level > kLevelAdministrator;
    if (!request.reset && !HasNoPassword(id))
        request.checkOld = [this, id](std::string_view typed) { return CheckOldPassword(id, typed); };
    std::optional<std::string> password = dialogs_->AskPassword(request);
    if (!password)
        return false;
    const bool set = SetPassword(id, *password);
    WipeText(*password);
    return set && SaveOrTell();
}

// --- the user management dialog --------------------------------------------------------------

void UserManagement::ShowDialog()
{
    // Hotkeys and scripts reach this without the menu.
    if (!CheckRight(Rights::MenuConfigUser, false))
        return;
    if (!dialogs_) {
        LogMessage(kLogWarning, "UserManagement::ShowDialog: no dialog");
        return;
    }
    std::unique_ptr<UserDialogView> view = dialogs_->MakeUserDialog();
    if (!view)
        return;
    // dialog_ points to the object that view owns and is set only while the dialog is in use;
    // methods that may run without one test it for null. The list is filled before a line is
    // selected in it.
    dialog_ = view.get();
    FillUserList();
    SelectUser(IndexOfUser(current_.id));
    if (view->RunModal())
        SaveChanges(false);
    dialog_ = nullptr;
}

void UserManagement::FillUserList()
{
    std::vector<std::string> names;
    for (UserRecord& u : users_) {
        // Names go out in the order of users_, so a list line is the position of its user.
        names.push_back(u.name);
        u.modified = false;
    }
    if (dialog_)
        dialog_->ShowUsers(names);
}

void UserManagement::SelectUser(int position)
{
    selected_ = position;
    if (dialog_)
        dialog_->SelectLine(position);
    BuildRightNodes();
    BuildRightsTree();
    UpdateDialogButtons(position);
}

UserDialogButtons UserManagement::DialogButtons(int position)
{
    UserDialogButtons b;
    if (!IsValidPosition(position))
        return b;
    const int id = users_[position].id;
    const bool builtIn = id <= kLoggedOutUserId;
    // The rights are asked silently, since only buttons are being set and no operation was tried.
    b.remove = !builtIn && CheckRight(Rights::UserManagmentDelete, true);
    b.rename = !builtIn && (id == current_.id || CheckRight(Rights::UserManagmentEdit, true));
    b.changePassword = id == current_.id || CheckRight(Rights::UserManagmentChangePassword, true);
    b.copy = CheckRight(Rights::UserManagmentCopy, true);
    return b;
}

void UserManagement::UpdateDialogButtons(int position)
{
    if (IsValidPosition(position) && dialog_)
        dialog_->EnableButtons(DialogButtons(position));
}

// Called for depth 2 and deeper, before node is in nodes_. ancestors is indexed by depth: for
// 10020800, at depth 3, slot 0 is the root, slot 1 the node 10000000 and slot 2 the node 10020000,
// which is the parent. Ancestors are looked up among the nodes made so far, so the catalogue must
// list a parent before its children.
void UserManagement::MakeRightNode(RightNode& node, const RightEntry& entry, int selectedId)
{
    node.ancestors[0] = 0;
    node.ancestors[1] = FindNodeByRight(MakeRightId(entry.group, 0, 0, 0));
    if (node.depth >= 3)
        node.ancestors[2] = FindNodeByRight(MakeRightId(entry.group, entry.level1, 0, 0));
    if (node.depth >= 4)
        node.ancestors[3] = FindNodeByRight(MakeRightId(entry.group, entry.level1, entry.level2, 0));
    const int parent = node.ancestors[node.depth - 1];
    if (parent < 0)
        return;
    nodes_[parent].hasChildren = true;
    // A checked parent covers the child whatever grants the child has. A grant of the child's own
    // marks the ancestors as partly checked instead.
    if (nodes_[parent].checked) {
        node.checked = true;
    } else if (HasGrant(node.rightId, selectedId)) {
        node.checked = true;
        for (int d = 1; d < node.depth; ++d)
            if (node.ancestors[d] >= 0)
                nodes_[node.ancestors[d]].partlyChecked = true;
    }
}

// Two passes: the first makes one node per catalogue entry in catalogue order, the second notes
// wasChecked and passes write protection down. Without a valid selection selectedId is -1, which
// matches no grant.
void UserManagement::BuildRightNodes()
{
    nodes_.clear();
    const int selectedId = GetUserIdAt(selected_);
    const bool mayEdit = CheckRight(Rights::UserManagmentEdit, true);
    for (const RightEntry& entry : catalogue_) {
        RightNode node;
        node.text = entry.text;
        node.rightId = entry.GetId();
        // The depth is the number of leading levels in use: 10000000 has depth 1, 10020000 depth
        // 2, 10020800 depth 3, a non-zero last level depth 4, and group 0 is the root.
        node.depth = entry.level1 == 0 ? (entry.group == 0 ? 0 : 1) : entry.level2 == 0 ? 2 : entry.level3 == 0 ? 3 : 4;
        if (node.depth == 0) {
            node.text = Translate("Security Rights");
            node.checked = true;
        } else {
            if (node.depth == 1) {
                node.ancestors[0] = 0;
                node.checked = HasGrant(node.rightId, selectedId);
                if (!nodes_.empty())
                    nodes_[0].hasChildren = true;
            } else {
                MakeRightNode(node, entry, selectedId);
            }
            // Protected are the built-in users unless the Superuser works here, rights the
            // operator does not hold, and everything below the root when the edit right is
            // missing.
            node.readOnly = (current_.id != kSuperuserId && selected_ < kBuiltInUserCount) ||
                            !CheckRight(node.rightId, true) || !mayEdit;
        }
        nodes_.push_back(std::move(node));
    }
    for (RightNode& node : nodes_) {
        // Remembers the state before editing; GrantCheckedBelow() uses it to tell an old grant
        // from a new one.
        node.wasChecked = node.checked;
        // A grant the operator may not change covers its children: he cannot take them away.
        for (int depth = 1; depth < node.depth; ++depth) {
            const int a = node.ancestors[depth];
            if (a >= 0 && nodes_[a].readOnly && nodes_[a].checked)
                node.readOnly = true;
        }
    }
}

void UserManagement::BuildRightsTree()
{
    if (!dialog_)
        return;
    dialog_->BuildTree(nodes_);
    RefreshCheckStates();
}

void UserManagement::RefreshCheckStates()
{
    if (!dialog_)
        return;
    for (std::size_t i = 1; i < nodes_.size(); ++i)
        if (nodes_[i].item != 0)
            dialog_->ShowCheckState(nodes_[i].item, nodes_[i].checked, nodes_[i].partlyChecked);
}

int UserManagement::FindNodeByRight(RightId rightId) const
{
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].rightId == rightId)
            return static_cast<int>(i);
    return -1;
}

int UserManagement::FindNodeByItem(TreeItemId item) const
{
    if (item == 0)
        return -1;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].item == item)
            return static_cast<int>(i);
    return -1;
}

namespace {

bool IsDescendant(const std::vector<RightNode>& nodes, int d, int a)
{
    // ancestors holds indexes by depth, so one comparison decides: a node at depth 4 is below a
    // node at depth 2 when its slot 2 names that node.
    return nodes[d].depth > nodes[a].depth && nodes[d].ancestors[nodes[a].depth] == a;
}

} // namespace

bool UserManagement::AnyDescendantChecked(int node) const
{
    if (node < 0 || node >= static_cast<int>(nodes_.size()) || !nodes_[node].hasChildren)
        return false;
    for (int d = 0; d < static_cast<int>(nodes_.size()); ++d)
        if (IsDescendant(nodes_, d, node) && nodes_[d].checked)
            return true;
    return false;
}

bool UserManagement::AllDescendantsChecked(int node) const
{
    if (node < 0 || node >= static_cast<int>(nodes_.size()) || !nodes_[node].hasChildren)
        return false;
    for (int d = 0; d < static_cast<int>(nodes_.size()); ++d)
        if (IsDescendant(nodes_, d, node) && !nodes_[d].checked)
            return false;
    return true;
}

void UserManagement::OnRightToggled(TreeItemId item, bool on)
{
    const int n = FindNodeByItem(item);
    if (n <= 0 || nodes_[n].readOnly || !IsValidPosition(selected_))
        return;
    users_[selected_].modified = true;
    nodes_[n].checked = on;
    nodes_[n].partlyChecked = false;
    if (nodes_[n].hasChildren)
        for (int d = 0; d < static_cast<int>(nodes_.size()); ++d)
            if (IsDescendant(nodes_, d, n)) {
                nodes_[d].checked = on;
                nodes_[d].partlyChecked = false;
            }
    // Goes from the nearest ancestor up to depth 1, because the test of a higher node includes the
    // states just set below it. If one of three checked siblings is switched off, their parent
    // changes from checked to partly checked, and the nodes above follow.
    for (int depth = nodes_[n].depth - 1; depth >= 1; --depth) {
        const int a = nodes_[n].ancestors[depth];
        if (a < 0)
            continue;
        const bool all = AllDescendantsChecked(a);
        nodes_[a].partlyChecked = AnyDescendantChecked(a) && !all;
        nodes_[a].checked = all;
    }
    RefreshCheckStates();
}

// Writes as few grants as will do: a checked child stands for its whole branch and is not entered,
// a partly checked one is entered instead. The first node no deeper than the start ends the
// search, so the catalogue must keep each branch together behind its head.
void UserManagement::GrantCheckedBelow(int node, int userId, std::vector<UserGrant>& out)
{
    for (int c = node + 1; c < static_cast<int>(nodes_.size()); ++c) {
        const RightNode& child = nodes_[c];
        if (child.depth <= nodes_[node].depth)
            break;
        if (child.depth != nodes_[node].depth + 1 || child.ancestors[nodes_[node].depth] != node)
            continue;
        // A node the operator does not hold becomes no new grant, even with all below it checked.
        const bool newUnheld = child.checked && !child.wasChecked && !CheckRight(child.rightId, true);
        // Suppose the operator holds both rights below 10020000 but not that node. Ticking both
        // makes the node checked, and the recursion then grants the two children instead of the
        // node.
        if (child.checked && !newUnheld)
            out.push_back({userId, child.rightId});
        else if ((child.partlyChecked || newUnheld) && child.hasChildren)
            GrantCheckedBelow(c, userId, out);
    }
}

void UserManagement::SaveChanges(bool ask)
{
    if (!IsValidPosition(selected_) || !users_[selected_].modified)
        return;
    if (ask && !AskYesNo(Translate("Save changes?"),
                         Translate("Selected user was modified. You want to save the changes?")))
        return;
    users_[selected_].modified = false;
    const int userId = users_[selected_].id;
    std::vector<UserGrant> grants;
    // Collected in a list of its own while the old grants are still in place, since CheckRight()
    // is asked on the way.
    if (!nodes_.empty())
        GrantCheckedBelow(0, userId, grants);
    RemoveGrantsOfUser(userId);
    grants_.insert(grants_.end(), grants.begin(), grants.end());
    SaveOrTell();
}

void UserManagement::OnUserSelected(int position)
{
    // Must come first: selected_ and nodes_ still belong to the user being left.
    SaveChanges(true);
    SelectUser(position);
}

void UserManagement::OnDeleteUser(int position)
{
    if (DeleteUser(position)) {
        FillUserList();
        if (dialog_)
            dialog_->ClearTree();
        nodes_.clear();
    }
}

void UserManagement::OnRenameUser(int position)
{
    if (RenameUser(position))
        FillUserList();
}

void UserManagement::OnCopyUser(int position)
{
    if (CopyUser(position))
        FillUserList();
}

// --- the file --------------------------------------------------------------------------------

void UserManagement::InitSecurity()
{
    LogMessage(kLogInfo, "UserManagement InitSecurity() start");
    catalogue_.clear();
    catalogue_.reserve(kRightCount);
    for (const RightDefinition& d : kRightDefinitions)
        catalogue_.push_back({Translate(d.text), std::string(d.name), d.group, d.level1, d.level2, d.level3});
    ReadUserdb();
    LogMessage(kLogInfo, "UserManagement ReadUserdb() completed");
    ReadSecuritydb();
    LogMessage(kLogInfo, "UserManagement ReadSecuritydb() completed");
    current_ = users_[2];
}

// The order is fixed: position 2 is used as the Default User and 3 as the logged-out record, and
// Login() leaves out 0, 3 and 4. Names go through BuiltInName() so that a translation with a comma
// cannot spoil the record.
void UserManagement::AddBuiltInUsers()
{
    const std::string none(kNoPasswordMarker), locked(kLockedMarker);
    // The Superuser has no password at all; "Client-Admin" is locked until one is set.
    users_.push_back({kSuperuserId, BuiltInName("Superuser"), kLevelSuperuser, locked, 0, false});
    users_.push_back({kAdministratorId, BuiltInName("Administrator"), kLevelAdministrator, none, 0, false});
    users_.push_back({kDefaultUserId, BuiltInName("Default User"), kLevelUser, none, 0, false});
    users_.push_back({kLoggedOutUserId, BuiltInName("User logged out"), kLevelLoggedOut, none, 0, false});
    users_.push_back({kClientAdminId, BuiltInName("Client-Admin"), kLevelAdministrator, locked, 0, false});
}

// Lays the file's entries over the built-in users. Reading ends at the first missing number, so
// entries must be numbered without a gap, as SaveConfig() does. An entry with the Superuser's id
// changes nothing: it gets no builtIn pointer and is not above kClientAdminId.
void UserManagement::ReadUserdb()
{
    users_.clear();
    AddBuiltInUsers();
    std::string raw, text;
    for (int n = 0; file_.GetStringIdx(kUserKey, n, raw); ++n) {
        if (!Unscramble(raw, text))
            continue;
        const std::vector<std::string> f = SplitRecord(text, 5);
        UserRecord r;
        if (!TextToIntClamped(f[0], r.id) || !TextToIntClamped(f[1], r.level) ||
            !TextToIntClamped(f[4], r.failCount)) {
            LogMessage(kLogWarning, "UserManagement: entry %s_%02d dropped: unreadable number", kUserKey, n);
            continue;
        }
        if (r.level < kLevelSuperuser || r.level > kLevelLoggedOut) {
            LogMessage(kLogWarning, "UserManagement: entry %s_%02d dropped: level %d", kUserKey, n, r.level);
            continue;
        }
        r.name = f[2];
        r.password = f[3];
        if (ClassifyPasswordField(r.password) == PasswordField::Invalid) {
            LogMessage(kLogWarning, "UserManagement: entry %s_%02d: password field unreadable, account locked",
                       kUserKey, n);
            // The account is kept but locked, so its id and grants survive until a new password is
            // set.
            r.password = kLockedMarker;
        }
        UserRecord* builtIn = r.id >= kAdministratorId && r.id <= kClientAdminId ? FindUser(r.id) : nullptr;
        if (r.id > kClientAdminId) {
            users_.push_back(std::move(r));
        } else if (builtIn) {
            // Id and level of a built-in user never come from the file, nor the names of 2 and 3.
            builtIn->password = std::move(r.password);
            builtIn->failCount = r.failCount;
            if (r.id == kLoggedOutUserId || r.id == kClientAdminId)
                builtIn->name = std::move(r.name);
        }
    }
}

void UserManagement::ReadSecuritydb()
{
    grants_.clear();
    for (const DefaultGrants& d : kDefaultGrants)
        for (RightId right : d.rights)
            grants_.push_back({d.userId, right});
    std::string raw, text;
    for (int n = 0; file_.GetStringIdx(kGrantKey, n, raw); ++n) {
        if (!Unscramble(raw, text))
            continue;
        const std::vector<std::string> f = SplitRecord(text, 2);
        UserGrant g;
        // An unreadable user id becomes 0 and is then dropped by the test against kClientAdminId,
        // so only the right needs a check of its own.
        g.userId = TextToIntOr0(f[0]);
        if (!TextToIntClamped(f[1], g.rightId)) {
            LogMessage(kLogWarning, "UserManagement: entry %s_%02d dropped: unreadable right", kGrantKey, n);
            continue;
        }
        // The built-in users have their default grants only, and the save writes none for them: a
        // hand-edited grant would give a right until the next save.
        if (g.userId <= kClientAdminId) {
            LogMessage(kLogWarning, "UserManagement: entry %s_%02d dropped: user %d %s", kGrantKey, n, g.userId,
                       g.userId >= kSuperuserId ? "is built in, its grants are the defaults" : "does not exist");
            continue;
        }
        grants_.push_back(g);
    }
}

// Removes the old numbered entries and writes new ones from 0 up without gaps, so deleted users
// leave nothing behind and the reading loops reach every entry. Grants of built-in users are left
// out because each start sets them anew.
bool UserManagement::SaveConfig()
{
    LogMessage(kLogVerbose, "UserManagement::SaveConfig() start");
    // Only this object's entries go: others ("SpecialGUIMode") live in the same file.
    std::vector<std::string> stale;
    // The keys are copied out first, since removing lines while counting through them could skip
    // some.
    for (std::size_t i = 0; i < file_.GetLineCount(); ++i) {
        const std::string& line = file_.GetLine(i);
        const std::string_view key = std::string_view(line).substr(0, line.find('='));
        if (IsOwnKey(key))
            stale.emplace_back(key);
    }
    for (const std::string& key : stale)
        file_.Remove(key);

    int n = 0;
    for (const UserRecord& u : users_) {
        const std::string record = FormatInt(u.id) + "," + FormatInt(u.level) + "," + u.name + "," + u.password +
                                   "," + FormatInt(u.failCount);
        file_.SetStringIdx(kUserKey, n++, Encode(record));
    }
    n = 0;
    for (const UserGrant& g : grants_)
        if (g.userId > kClientAdminId)
            file_.SetStringIdx(kGrantKey, n++, Encode(FormatInt(g.userId) + "," + FormatInt(g.rightId)));
    file_.SetInt(kLastUserKey, current_.id);
    if (!file_.Write()) {
        LogMessage(kLogWarning, "UserManagement::SaveConfig: %s", file_.LastError().c_str());
        return false;
    }
    LogMessage(kLogVerbose, "UserManagement::SaveConfig() completed");
    return true;
}

// --- export ----------------------------------------------------------------------------------

namespace {

constexpr std::size_t kNameColumns = 35;

void WriteLines(const std::filesystem::path& folder, const char* name, const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes.append(line).append("\n");
    // Written whole or not at all; nobody is told either way.
    WriteFileAtomically(folder.empty() ? std::filesystem::path(name) : folder / name, bytes);
}

} // namespace

std::string SecureIdConstantLine(const RightEntry& entry)
{
    // Tabs of four columns line the numbers up behind names of up to 35 characters.
    const std::size_t len = entry.name.size();
    // A name of 10 characters gets 1 + 25 / 4 = 7 tabs, one of 35 or more gets a single tab.
    const std::string tabs(1 + (len < kNameColumns ? (kNameColumns - len) / 4 : 0), '\t');
    return "const int " + entry.name + tabs + "=" + std::to_string(entry.GetId()) + ";";
}

std::string SecureIdListLine(const RightEntry& entry)
{
    // The deepest level in use picks the indent: 10020800 has a level2 but no level3 and gets "| |
    // |-".
    const char* prefix = entry.level3   ? "| | | |-"
                         : entry.level2 ? "| | |-"
                         : entry.level1 ? "| |-"
                         : entry.group  ? "|-"
                                        : "";
    std::string name = entry.name;
    if (name.size() < kNameColumns)
        name.resize(kNameColumns, ' ');
    char number[16];
    std::snprintf(number, sizeof number, "%8ld", static_cast<long>(entry.GetId()));
    return std::string(number) + " " + name + " " + prefix + entry.text;
}

void UserManagement::WriteSecureIdsHeader(const std::filesystem::path& folder) const
{
    // The group constants in this fixed text do not come from the catalogue; a new group has to be
    // added here by hand. The lines for the single rights follow in catalogue order.
    std::vector<std::string> lines = {
        "/***************************************************************",
        "* Name:      secure_ids.h",
        "* Purpose:   Definition von Konstanten für die Benutzerrechte",
        "* Author:    Talvex developers",
        "* Copyright: Talvex developers",
        "* Revision History:",
        "",
        "    WARNUNG!!!",
        "    Das ist ein automatisch erzeugtes Headerfile.",
        "    Änderungen in dieser Datei werden beim nächsten automatischen Erstellen",
        "    wirkungslos und überschrieben!",
        "**************************************************************/",
        "#ifndef __SECURE_IDS_H",
        "#define __SECURE_IDS_H",
        "",
        "",
        "namespace SECURITY {",
        "// Definition der Security Gruppen",
        "const int GLOBAL              =0;",
        "const int SUPERUSER           =1;",
        "const int MENUGROUP           =10;",
        "const int ACTIONGROUP         =11;",
        "const int USERMANAGMENTGROUP  =12;",
        "const int SPECIALGROUP        =13;",
        "",
        "",
    };
    for (const RightEntry& e : catalogue_)
        lines.push_back(SecureIdConstantLine(e));
    lines.emplace_back("");
    lines.emplace_back("} //namespace");
    lines.emplace_back("#endif //__SECURE_IDS_H");
    WriteLines(folder, "secure_ids.h", lines);
}

void UserManagement::WriteSecureIdList(const std::filesystem::path& folder) const
{
    std::vector<std::string> lines;
    for (const RightEntry& e : catalogue_)
        lines.push_back(SecureIdListLine(e));
    WriteLines(folder, "secureID.txt", lines);
}

UserManagement& GetUserManagement()
{
    // Built at the first call, which reads the user file; later calls return the same object for
    // the rest of the run.
    static UserManagement users(GetParameterFile(ParamFile::Users));
    return users;
}

} // namespace talvex
