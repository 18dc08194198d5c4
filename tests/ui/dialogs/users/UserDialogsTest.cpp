/*
 * Drives the login, password, rename and user management dialogs with simulated keys and clicks,
 * and checks what reaches the accounts and their file. The fixture writes a small account file,
 * builds the user management over it and connects the ports that open the real dialogs. A test
 * queues a script and then makes the call that opens the dialog; the script's steps run while that
 * call blocks. Simulated input arrives later than it is sent, so steps wait for its effect before
 * going on. Users() has to run before LoginAt(), which works on the object it creates.
 */
#include "ui/dialogs/users/ChgPwdDialog.h"
#include "ui/dialogs/users/ChgUsrnameDialog.h"
#include "ui/dialogs/users/LoginDialog.h"
#include "ui/dialogs/users/UserDialog.h"

#include "core/GuiParameters.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"
#include "ui/widgets/CheckTreeCtrl.h"
#include "ui/widgets/myTextCtrl.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;
using test::PressKey;
using test::TypeKeys;
using test::WaitFor;

// Asks for the focus each time the step is run and reports success once the field really has it.
// Keys typed before that would go to another control.
ModalStep FocusOn(wxWindow* field)
{
    return [field] {
        field->SetFocus();
        return wxWindow::FindFocus() == field;
    };
}

// Accounts over a private "Users.txt": 0..4 built in, 5 Chief (level 2), 6 Plain (level 3).
class UserDialogsTest : public ::testing::Test {
protected:
    UserDialogsTest()
    {
        // Collects the texts of message boxes in boxes_ in place of showing them, so a refusal can
        // be checked without another window to answer.
        SetMessageBoxHandler([this](std::string_view, std::string_view text) { boxes_.emplace_back(text); });
    }
    // The handler holds `this`, so it has to be replaced before the fixture is gone; a later
    // message box would otherwise write into a destroyed vector.
    ~UserDialogsTest() override { SetMessageBoxHandler({}); }
    // Builds the objects from the bottom up: file on disk, ParaFile, user management, dialogs.
    // `extra` is appended after the two user records and holds further plain entries, such as
    // "LastUser=7\r\n".
    UserManagement& Users(const std::string& extra = "")
    {
        std::string text;
        int n = 0;
        // The first number of a record is the user id, which is one more than the position in the
        // account list: Chief has id 6 at position 5, Plain id 7 at position 6. Some calls below
        // take the id and others the position.
        for (const char* r : {"6,2,Chief,--,0", "7,3,Plain,--,0"})
            text += ParaFile::IndexedKey("User", n++) + "=" + encryptions::Encode(r) + "\r\n";
        path_ = dir_.Write("config/Users.txt", text + extra);
        file_ = std::make_unique<ParaFile>(ParaFile::kUpdate);
        EXPECT_TRUE(file_->Open(path_));
        users_ = std::make_unique<UserManagement>(*file_);
        // A low cost keeps the password hashing short in tests that set a password and log in with
        // it.
        users_->SetHashCost(1);
        users_->SetLoginPort(&login_);
        // The callback supplies the parent window. It returns null here, so the dialogs open
        // without one.
        dialogs_ = std::make_unique<AccountDialogs>(*users_, [] { return static_cast<wxWindow*>(nullptr); });
        // Passes a plain pointer; dialogs_ keeps the ownership, so it must stay alive while the
        // user management may still open a dialog.
        users_->SetAccountDialogs(dialogs_.get());
        return *users_;
    }
    // Logs in the user at `position` through the real dialog.
    void LoginAt(int position, const char* password = "")
    {
        answerer_.Script([position, password](wxDialog& d) {
            auto& dialog = dynamic_cast<LoginDialog&>(d);
            std::vector<ModalStep> steps;
            steps.push_back(Do([&dialog, position] {
                // A list index is not an account position, because some accounts are not offered.
                // Plain is entry 3 but carries 6, so the entry is found by the position stored in
                // its client data.
                for (unsigned i = 0; i < dialog.Choice1->GetCount(); ++i)
                    if (reinterpret_cast<std::intptr_t>(dialog.Choice1->GetClientData(i)) == position)
                        dialog.Choice1->SetSelection(static_cast<int>(i));
            }));
            steps.push_back(FocusOn(dialog.TextCtrl2));
            steps.push_back(Do([password] { TypeKeys(password); }));
            // Return must not overtake the typed characters, so the field has to hold the whole
            // password first. For an empty password this is true at once.
            steps.push_back(WaitFor([&dialog, password] { return dialog.TextCtrl2->GetValue() == password; }));
            steps.push_back(Do([] { PressKey(WXK_RETURN); }));
            return steps;
        });
        // Returns after the scripted dialog has closed. The outcome is not checked here, so tests
        // that depend on it compare GetCurrentUserId() themselves.
        users_->Login(-1);
    }

    // Dialogs made here go through the answerer too.
    int Run(wxDialog& dialog, std::vector<ModalStep> steps)
    {
        // The steps are copied into the script because it is called later, from inside
        // ShowModal(). Its dialog argument is ignored, as the steps already refer to the caller's
        // dialog.
        answerer_.Script([steps](wxDialog&) { return steps; });
        return dialog.ShowModal();
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the file
    // object and the user management that work in it.
    test::TempConfigDir dir_;
    std::filesystem::path path_;
    std::unique_ptr<ParaFile> file_;
    std::unique_ptr<UserManagement> users_;
    LoginDialogPort login_{[] { return static_cast<wxWindow*>(nullptr); }};
    std::unique_ptr<AccountDialogs> dialogs_;
    ModalAnswerer answerer_;
    // Texts in the order they came up, kept for the whole test. Waiting for a size of 1 and later
    // 2 thus tells a second message from the first.
    std::vector<std::string> boxes_;
};

TEST_F(UserDialogsTest, LoginOffersTheAccountsInOrderAndEnterInAnEmptyFieldLogsIn)
{
    UserManagement& u = Users();
    answerer_.Script([](wxDialog& d) {
        auto& dialog = dynamic_cast<LoginDialog&>(d);
        return std::vector<ModalStep>{
            Do([&dialog] {
                EXPECT_EQ(dialog.GetTitle(), "Login");
                std::vector<std::string> names;
                std::vector<std::intptr_t> positions;
                for (unsigned i = 0; i < dialog.Choice1->GetCount(); ++i) {
                    names.push_back(dialog.Choice1->GetString(i).utf8_string());
                    positions.push_back(reinterpret_cast<std::intptr_t>(dialog.Choice1->GetClientData(i)));
                }
                EXPECT_EQ(names, (std::vector<std::string>{"Administrator", "Default User", "Chief", "Plain"}));
                // Positions 0, 3 and 4 are not offered. The client data keeps the gap, so a chosen
                // entry still leads to the right account.
                EXPECT_EQ(positions, (std::vector<std::intptr_t>{1, 2, 5, 6}));
                EXPECT_EQ(dialog.Choice1->GetStringSelection(), "Default User");
            }),
            WaitFor([&dialog] { return wxWindow::FindFocus() == dialog.TextCtrl2; }),
            Do([] { PressKey(WXK_RETURN); })};
    });
    EXPECT_TRUE(u.Login(-1));
    // The preselected "Default User" is at position 2, which is id 3.
    EXPECT_EQ(u.GetCurrentUserId(), 3);
    EXPECT_EQ(answerer_.Pending(), 0u);
}

TEST_F(UserDialogsTest, ChoosingAnotherUserKeepsTheTypedTextAndTheCloseBoxCancels)
{
    LoginDialog dialog(nullptr);
    // AddUser() returns the index of the new entry, while its second argument is the value
    // GetSelection() hands back. Two entries of the same name stay apart through that value.
    EXPECT_EQ(dialog.AddUser("Same", 7), 0);
    EXPECT_EQ(dialog.AddUser("Same", 9), 1);
    dialog.Choice1->SetSelection(0);
    const int result = Run(dialog, {FocusOn(dialog.TextCtrl2), Do([] { TypeKeys("typed"); }),
                                         WaitFor([&] { return dialog.TextCtrl2->GetValue() == "typed"; }),
                                         FocusOn(dialog.Choice1), Do([&] {
                                             dialog.Choice1->SetSelection(1);
                                             // Setting the selection sends no event in wxWidgets,
                                             // so it is sent by hand. The dialog's answer is to
                                             // move the focus back to TextCtrl2, which the next
                                             // step waits for, without touching the typed text.
                                             wxCommandEvent event(wxEVT_CHOICE, dialog.Choice1->GetId());
                                             event.SetEventObject(dialog.Choice1);
                                             event.SetInt(1);
                                             dialog.Choice1->ProcessWindowEvent(event);
                                         }),
                                         WaitFor([&] { return wxWindow::FindFocus() == dialog.TextCtrl2; }),
                                         Do([&] { dialog.Close(); })});
    EXPECT_EQ(result, wxID_CANCEL);
    int index = -1;
    std::string password;
    // The fields can still be read after the dialog has closed, because the object lives on the
    // stack. The result is 9, the value of the second entry, and not its list index 1.
    dialog.GetSelection(index, password);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(password, "typed");
}

TEST_F(UserDialogsTest, StartupLoginLogsInAUserWithPassword)
{
    UserManagement& u = Users("LastUser=7\r\n");
    // Has to happen before StartupLogin(), so that the account has a password to ask for. Both
    // LastUser and this call use the id 7, not position 6.
    ASSERT_TRUE(u.SetPassword(7, "pw"));
    answerer_.Script([](wxDialog& d) {
        auto& dialog = dynamic_cast<LoginDialog&>(d);
        return std::vector<ModalStep>{
            Do([&dialog] { EXPECT_EQ(dialog.Choice1->GetStringSelection(), "Plain"); }),
            FocusOn(dialog.TextCtrl2), Do([] { TypeKeys("pw"); }),
            WaitFor([&dialog] { return dialog.TextCtrl2->GetValue() == "pw"; }),
            Do([] { PressKey(WXK_RETURN); })};
    });
    u.StartupLogin();
    EXPECT_EQ(u.GetCurrentUserId(), 7);
}

TEST_F(UserDialogsTest, ChangePasswordNeedsTheOldOneAndARepeatThatMatches)
{
    // Counts the calls, so the wait for exactly 1 below fails if the old password were checked on
    // each typed letter and not once on Return.
    int checks = 0;
    PasswordRequest request;
    request.checkOld = [&](std::string_view typed) {
        ++checks;
        return typed == "old" ? OldPasswordCheck::Right : OldPasswordCheck::Wrong;
    };
    ChgPwdDialog dialog(nullptr, request);
    EXPECT_EQ(dialog.GetTitle(), "Change Password");
    // Yields four steps that enter one field: take the focus, type, wait until the text has
    // arrived, press Return. The text is a literal, so keeping only its pointer in the steps is
    // enough.
    auto type = [&](myTextCtrl* field, const char* text) {
        return std::vector<ModalStep>{FocusOn(field), Do([text] { TypeKeys(text); }),
                                      WaitFor([field, text] { return field->GetValue() == text; }),
                                      Do([] { PressKey(WXK_RETURN); })};
    };
    std::vector<ModalStep> steps;
    // The two new-password fields stay locked until checkOld accepts the old password, so nothing
    // can be typed there first.
    steps.push_back(Do([&] {
        EXPECT_FALSE(dialog.TextCtrl2->IsEnabled());
        EXPECT_FALSE(dialog.TextCtrl3->IsEnabled());
    }));
    for (auto& s : type(dialog.TextCtrl1, "wrong"))
        steps.push_back(s);
    // Waits for the check and its message together, since the next step reads boxes_[0].
    steps.push_back(WaitFor([&] { return checks == 1 && boxes_.size() == 1; }));
    steps.push_back(Do([&] {
        EXPECT_EQ(boxes_[0], "The entered password is wrong.");
        EXPECT_EQ(dialog.TextCtrl1->GetValue(), "");
        EXPECT_FALSE(dialog.TextCtrl2->IsEnabled());
    }));
    for (auto& s : type(dialog.TextCtrl1, "old"))
        steps.push_back(s);
    // A right old password unlocks the second field and moves the focus there. Both are awaited,
    // as a disabled field cannot take the keys that follow.
    steps.push_back(WaitFor([&] { return dialog.TextCtrl2->IsEnabled() && wxWindow::FindFocus() == dialog.TextCtrl2; }));
    for (auto& s : type(dialog.TextCtrl2, "New"))
        steps.push_back(s);
    steps.push_back(WaitFor([&] { return wxWindow::FindFocus() == dialog.TextCtrl3; }));
    // Differs from "New" only in the case of its first letter, which must count as a mismatch.
    for (auto& s : type(dialog.TextCtrl3, "new"))
        steps.push_back(s);
    steps.push_back(WaitFor([&] { return boxes_.size() == 2; }));
    steps.push_back(Do([&] {
        // The comparison is exact, so the spelling and the accent sign U+00B4 have to match the
        // dialog's own text.
        EXPECT_EQ(boxes_[1], "The new passwort don\u00b4t match.");
        // A mismatch clears both fields, so the new password has to be entered twice again from
        // TextCtrl2 on. The old password is not asked for again.
        EXPECT_EQ(dialog.TextCtrl2->GetValue(), "");
        EXPECT_EQ(dialog.TextCtrl3->GetValue(), "");
    }));
    for (auto& s : type(dialog.TextCtrl2, "New"))
        steps.push_back(s);
    for (auto& s : type(dialog.TextCtrl3, "New"))
        steps.push_back(s);
    EXPECT_EQ(Run(dialog, steps), wxID_OK);
    // Taking the password also empties the field, as the next check shows, so a second call would
    // not return it again. Read it once, after the dialog has ended with OK.
    EXPECT_EQ(dialog.TakePassword(), "New");
    EXPECT_EQ(dialog.TextCtrl2->GetValue(), "");
}

TEST_F(UserDialogsTest, ResetAsksNoOldPasswordAndRefusesAnEmptyOneWhereNotAllowed)
{
    // The first flag makes this a reset and the second disallows an empty password. No callback
    // for the old password is given, and its field is hidden.
    ChgPwdDialog dialog(nullptr, PasswordRequest{true, false, {}});
    EXPECT_EQ(dialog.GetTitle(), "Reset Password");
    EXPECT_FALSE(dialog.TextCtrl1->IsShown());
    // Return in the last field tries to save the empty password. The refusal leaves the dialog
    // open, so the script has to close it or ShowModal() would not return.
    const int result = Run(dialog, {FocusOn(dialog.TextCtrl3), Do([] { PressKey(WXK_RETURN); }),
                                         WaitFor([&] { return boxes_.size() == 1; }), Do([&] { dialog.Close(); })});
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(boxes_[0], "The passwort must not be empty.");
}

TEST_F(UserDialogsTest, TabMovesToTheNextPasswordFieldAndOkSavesLikeEnter)
{
    PasswordRequest request;
    request.checkOld = [](std::string_view typed) {
        return typed == "old" ? OldPasswordCheck::Right : OldPasswordCheck::Wrong;
    };
    ChgPwdDialog dialog(nullptr, request);
    // Looked up by the standard id. A missing button stops the test here, before the script would
    // try to press it.
    auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(dialog.FindWindow(wxID_CANCEL), nullptr);
    // Makes a wait condition for one field. The pointer is copied into the inner function, which
    // runs long after this call has returned.
    const auto focusIs = [](wxWindow* field) { return [field] { return wxWindow::FindFocus() == field; }; };
    // Leaving the first field with Tab must check the old password just as Return does, because
    // the second field is locked until then. The last field is confirmed with OK and no Return,
    // yet the password has to be saved without any message.
    const int result = Run(
        dialog, {FocusOn(dialog.TextCtrl1), Do([] { TypeKeys("old"); }),
                 WaitFor([&] { return dialog.TextCtrl1->GetValue() == "old"; }), Do([] { PressKey(WXK_TAB); }),
                 WaitFor(focusIs(dialog.TextCtrl2)), Do([] { TypeKeys("New"); }),
                 WaitFor([&] { return dialog.TextCtrl2->GetValue() == "New"; }), Do([] { PressKey(WXK_TAB); }),
                 WaitFor(focusIs(dialog.TextCtrl3)), Do([] { TypeKeys("New"); }),
                 WaitFor([&] { return dialog.TextCtrl3->GetValue() == "New"; }), Press(dialog, wxID_OK)});
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(dialog.TakePassword(), "New");
}

TEST_F(UserDialogsTest, RenameShowsTheOldNameAndRefusesTheUnchangedOne)
{
    UserManagement& u = Users();
    LoginAt(1); // Administrator
    // Position 1 is id 2. Stops the test if the login failed, since the renaming below is done as
    // administrator.
    ASSERT_EQ(u.GetCurrentUserId(), 2);
    answerer_.Script([](wxDialog& d) {
        auto& dialog = dynamic_cast<ChgUsrnameDialog&>(d);
        // The new name starts out as the old one. Pressing OK at once therefore submits "Plain"
        // for Plain, which is refused as a name already in use.
        return std::vector<ModalStep>{Do([&dialog] {
                                          EXPECT_FALSE(dialog.TextCtrl1->IsEnabled());
                                          EXPECT_EQ(dialog.TextCtrl1->GetValue(), "Plain");
                                          EXPECT_EQ(dialog.GetNewName(), "Plain");
                                      }),
                                      test::Press(dialog, wxID_OK)};
    });
    // Takes the position in the list, not the id: 6 is Plain, whereas id 6 would be Chief.
    EXPECT_FALSE(u.RenameUser(6));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Username exists already"});
    // The second round leaves with Escape once the dialog has the focus in its input field. It
    // must report failure without a message, so boxes_ stays at one entry.
    answerer_.Script([](wxDialog& d) {
        auto& dialog = dynamic_cast<ChgUsrnameDialog&>(d);
        return std::vector<ModalStep>{WaitFor([&dialog] { return wxWindow::FindFocus() == dialog.TextCtrl2; }),
                                      Do([] { PressKey(WXK_ESCAPE); })};
    });
    EXPECT_FALSE(u.RenameUser(6));
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(answerer_.Pending(), 0u);
}

// Clicks an item's check box as the operator would; done once the tree has had the click (one
// still on its way would land on the next user's tree). The item is looked up when the click
// is made: choosing another user builds the tree anew, and an item taken before is gone.
ModalStep ClickBox(CheckTreeCtrl* tree, std::function<wxTreeItemId()> itemNow)
{
    return test::AfterRelease([tree, itemNow] {
        const wxTreeItemId item = itemNow();
        // A failed ASSERT leaves just this function, so no click is made at a point worked out
        // from an invalid item.
        ASSERT_TRUE(item.IsOk());
        // Opens closed parents and scrolls as needed; an item out of view has no usable rectangle.
        tree->EnsureVisible(item);
        wxRect rect;
        // The last argument asks for the rectangle of the label alone, so its left edge is where
        // the box ends.
        ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
        // The box is drawn left of the label. With a label starting at x = 60 and an image 16
        // wide, the click goes to 60 - 8 - 2 = 50, near the middle of the box; the height is the
        // middle of the row.
        const wxPoint box(rect.x - tree->GetStateImageList()->GetSize().x / 2 - 2, rect.y + rect.height / 2);
        wxUIActionSimulator sim;
        sim.MouseMove(tree->ClientToScreen(box));
        sim.MouseClick();
    });
}

TEST_F(UserDialogsTest, UserDialogOpensOnTheCurrentUserAndSavesTheTree)
{
    UserManagement& u = Users();
    LoginAt(1); // Administrator
    // Looks the node up again on each call and returns a copy, so the wait conditions below see
    // the present `checked` value and not one from the time the script was written.
    auto node = [&u](RightId id) { return u.GetRightNodes().at(u.FindNodeByRight(id)); };
    answerer_.Script([&](wxDialog& d) {
        auto& dialog = dynamic_cast<UserDialog&>(d);
        return std::vector<ModalStep>{
            Do([&] {
                EXPECT_EQ(dialog.GetTitle(), "User Management");
                // The dialog opens on the logged-in account, position 1. Button1 and Button3 are
                // disabled for it, while they become enabled for Plain further down.
                EXPECT_EQ(dialog.ListBox2->GetSelection(), 1);
                EXPECT_TRUE(dialog.Button4->IsEnabled());
                EXPECT_FALSE(dialog.Button1->IsEnabled());
                EXPECT_TRUE(dialog.Button2->IsEnabled());
                EXPECT_FALSE(dialog.Button3->IsEnabled());
                dialog.Tree->ExpandAll();
            }),
            ClickBox(dialog.Tree, [&] { return dialog.ItemOf(node(10010100).item); }), // read-only here
            Do([&] {
                // The click on the box must have had no effect: the right is still ticked and the
                // account at position 1 does not count as changed.
                EXPECT_TRUE(dialog.Tree->IsChecked(dialog.ItemOf(node(10010100).item)));
                EXPECT_FALSE(u.IsModified(1));
                dialog.ListBox2->SetSelection(6);
                // The selection set above sends no event, so the dialog would go on showing the
                // first account. The event makes it load position 6 and rebuild the tree, which is
                // why the tree is expanded a second time.
                wxCommandEvent event(wxEVT_LISTBOX, dialog.ListBox2->GetId());
                event.SetEventObject(dialog.ListBox2);
                event.SetInt(6);
                dialog.ListBox2->ProcessWindowEvent(event);
                dialog.Tree->ExpandAll();
            }),
            WaitFor([&] { return u.GetSelectedPosition() == 6; }),
            Do([&] {
                EXPECT_TRUE(dialog.Button1->IsEnabled());
                EXPECT_TRUE(dialog.Button3->IsEnabled());
            }),
            ClickBox(dialog.Tree, [&] { return dialog.ItemOf(node(10010101).item); }),
            WaitFor([&] { return node(10010101).checked; }),
            Do([&] {
                const wxTreeItemId parent = dialog.ItemOf(node(10010100).item);
                // Ticking 10010101 makes its group read as checked too. The label is red while not
                // all rights of the group are granted; 10010103 is still missing at the end.
                EXPECT_TRUE(dialog.Tree->IsChecked(parent));
                EXPECT_EQ(dialog.Tree->GetItemTextColour(parent), *wxRED);
                EXPECT_TRUE(u.IsModified(6));
                // Space toggles the focused item as a click on its box does.
                dialog.Tree->SetFocus();
                // Sets the focused item directly, without a click that might toggle something.
                // Space then acts on 10010102, next to the right ticked by mouse.
                dialog.Tree->SetFocusedItem(dialog.ItemOf(node(10010102).item));
            }),
            // The key goes where the X server has the focus: the tree must have it first.
            WaitFor([&] {
                return dialog.Tree->HasFocus() &&
                       dialog.Tree->GetFocusedItem() == dialog.ItemOf(node(10010102).item);
            }),
            Do([] { PressKey(WXK_SPACE); }),
            WaitFor([&] { return node(10010102).checked; }),
            test::Press(dialog, wxID_OK)};
    });
    u.ShowDialog();
    EXPECT_EQ(answerer_.Pending(), 0u);
    EXPECT_TRUE(boxes_.empty());
    // Saved: a fresh object over the file sees the grant.
    ParaFile again(ParaFile::kUpdate);
    // Opens the same path with a second object, so the grants are read from disk and not from the
    // memory of `u`.
    ASSERT_TRUE(again.Open(path_));
    UserManagement reread(again);
    // Grants are asked for by id, so 7 is the Plain account edited at position 6. The untouched
    // 10010103 shows that ticking two rights did not grant the whole group.
    EXPECT_TRUE(reread.HasGrant(10010101, 7));
    EXPECT_TRUE(reread.HasGrant(10010102, 7));
    EXPECT_FALSE(reread.HasGrant(10010103, 7));
    EXPECT_TRUE(GetGuiParameters().LoadWindowPosAndSize(kUserManagementWindow, false).resize);
}

// The middle of the item's expand button as the tree sees it, found by asking the tree along
// the row: where the toolkit puts the arrow is its own. None when the row shows no button.
std::optional<wxPoint> ButtonOf(CheckTreeCtrl& tree, const wxTreeItemId& item)
{
    tree.EnsureVisible(item); // also lays out a tree just built
    wxRect row;
    // Without the text-only argument the rectangle spans the row and not just the label, so the
    // scan below also covers the button to the left of it.
    if (!item.IsOk() || !tree.GetBoundingRect(item, row))
        return std::nullopt;
    const int y = row.y + row.height / 2;
    // Empty until the first hit, which separates "no button" from a button that starts at x = 0.
    std::optional<int> first;
    int last = 0;
    for (int x = row.GetLeft(); x <= row.GetRight(); ++x) {
        int flags = 0;
        // Both parts are needed: the label belongs to the same item, and only the flag tells the
        // button from it.
        if (tree.HitTest(wxPoint(x, y), flags) == item && (flags & wxTREE_HITTEST_ONITEMBUTTON)) {
            // Keeps the first hit and moves `last` along with later ones. Hits from x = 20 to 31
            // give (20 + 31) / 2 = 25 as the middle.
            first = first.value_or(x);
            last = x;
        }
    }
    if (!first)
        return std::nullopt;
    return wxPoint((*first + last) / 2, y);
}

// Gives the middle of the item's name, well away from the arrow and the box. A label at x = 60
// with a width of 80 yields x = 100. There is no point for an invalid item or one without a
// rectangle.
std::optional<wxPoint> LabelOf(CheckTreeCtrl& tree, const wxTreeItemId& item)
{
    tree.EnsureVisible(item);
    wxRect text;
    if (!item.IsOk() || !tree.GetBoundingRect(item, text, true))
        return std::nullopt;
    return wxPoint(text.x + text.width / 2, text.y + text.height / 2);
}

// Clicks, or double-clicks, the tree at the point `where` gives when the click is made; done once
// the tree has had the (first) release. Without a point the test fails and the dialog ends.
ModalStep ClickTreeAt(CheckTreeCtrl* tree, std::function<std::optional<wxPoint>()> where, bool twice = false)
{
    // The point is worked out when the step runs, because expanding, scrolling or rebuilding the
    // tree moves the rows after the script has been written.
    return test::AfterRelease([tree, where, twice] {
        const std::optional<wxPoint> at = where();
        if (!at) {
            ADD_FAILURE() << "the tree shows no such point";
            // The test is blocked in the dialog's modal loop, so the failure alone would leave it
            // waiting for a click that does not come. Ending the dialog lets the blocked call
            // return.
            if (auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(tree)))
                dialog->EndModal(wxID_ABORT);
            return;
        }
        wxUIActionSimulator sim;
        sim.MouseMove(tree->ClientToScreen(*at));
        if (twice)
            sim.MouseDblClick();
        else
            sim.MouseClick();
    });
}

// The arrow of a group, and a double click on its name, only open or close it: its box and the
// account's rights stay as they were. The box beside the arrow still toggles the group.
TEST_F(UserDialogsTest, AGroupsArrowAndADoubleClickOnItOnlyOpenOrCloseIt)
{
    UserManagement& u = Users();
    LoginAt(1); // Administrator
    auto node = [&u](RightId id) { return u.GetRightNodes().at(u.FindNodeByRight(id)); };
    const RightId group = 10010000; // "File menu"
    answerer_.Script([&](wxDialog& d) {
        auto& dialog = dynamic_cast<UserDialog&>(d);
        CheckTreeCtrl* tree = dialog.Tree;
        // Finds the item anew on each use, since choosing Plain rebuilds the tree. The helpers
        // below copy what they need, because the steps run after this script function has returned
        // and its local variables are gone.
        const std::function<wxTreeItemId()> item = [&dialog, node] {
            return dialog.ItemOf(node(group).item);
        };
        const auto arrow = [tree, item] { return ButtonOf(*tree, item()); };
        const auto label = [tree, item] { return LabelOf(*tree, item()); };
        // Makes a checking step: the group is open or closed as stated, while its box, its right
        // and the account are all unchanged. Used after the arrow clicks and the double click, it
        // catches a click that toggled the box as well.
        const auto shows = [&u, tree, item, node](bool expanded) {
            return Do([&u, tree, item, node, expanded] {
                EXPECT_EQ(tree->IsExpanded(item()), expanded);
                EXPECT_FALSE(tree->IsChecked(item()));
                EXPECT_FALSE(node(group).checked);
                EXPECT_FALSE(u.IsModified(6));
            });
        };
        // The group starts closed, the arrow opens it, a single click on the name changes nothing,
        // the arrow closes it and a double click on the name opens it again. The box is clicked
        // last, because from then on the account counts as changed and shows() would fail.
        return std::vector<ModalStep>{
            Do([&dialog] {
                dialog.ListBox2->SetSelection(6); // Plain, whose rights may change
                wxCommandEvent event(wxEVT_LISTBOX, dialog.ListBox2->GetId());
                event.SetEventObject(dialog.ListBox2);
                event.SetInt(6);
                dialog.ListBox2->ProcessWindowEvent(event);
            }),
            WaitFor([&u] { return u.GetSelectedPosition() == 6; }),
            shows(false),
            ClickTreeAt(tree, arrow),
            shows(true),
            // A click elsewhere between, so that the next one on the arrow makes no double click.
            ClickTreeAt(tree, label),
            ClickTreeAt(tree, arrow),
            shows(false),
            ClickTreeAt(tree, label, true),
            WaitFor([tree, item] { return tree->IsExpanded(item()) || tree->IsChecked(item()); }),
            shows(true),
            ClickBox(tree, item),
            Do([&u, tree, item, node] {
                // The box does what the arrow and the name did not: it grants the group and marks
                // the account as changed, and it leaves the group open.
                EXPECT_TRUE(node(group).checked);
                EXPECT_TRUE(tree->IsChecked(item()));
                EXPECT_TRUE(tree->IsExpanded(item()));
                EXPECT_TRUE(u.IsModified(6));
            }),
            test::Press(dialog, wxID_CANCEL)};
    });
    u.ShowDialog();
    EXPECT_EQ(answerer_.Pending(), 0u);
}

} // namespace
} // namespace talvex
