/*
 * Tests the rights tree of the user dialog: how check marks spread, which nodes an operator may
 * change, and which grants are saved in the end. InDialog logs an operator in and runs a script
 * while the dialog is open; the script toggles nodes by right id and reads their state. Its save
 * flag stands for closing with "Save" or "Cancel", after which the grants on disk are compared.
 * The operator's own rights matter as much as the selected user's, since a node the operator does
 * not hold is read-only.
 */
#include "AccountsFixture.h"

namespace talvex {
namespace {

class RightsTreeTest : public test::AccountsFixture {
protected:
    // Opens the dialog as the user at `operatorAt`, selects `position` and runs `script` in it.
    void InDialog(int operatorAt, int position, const std::function<void(UserManagement&)>& script,
                  bool save = false)
    {
        LoginAt(operatorAt);
        // The dialog calls this while ShowDialog runs. It refers to the arguments of this InDialog
        // call, so it must not be run after the call returns; the next call installs a new one.
        dialogs_.run = [&, position] {
            users_->OnUserSelected(position);
            script(*users_);
            return save;
        };
        users_->ShowDialog();
    }
    const RightNode& Node(RightId id) const
    {
        // The node is looked up anew on every call, so a test never keeps a reference across a
        // toggle. An index outside the list throws.
        return users_->GetRightNodes().at(users_->FindNodeByRight(id));
    }
    void Toggle(RightId id, bool on) { users_->OnRightToggled(Node(id).item, on); }
    // "c" checked, "p" partly checked, "-" neither.
    std::string State(RightId id) const
    {
        const RightNode& n = Node(id);
        return n.checked ? "c" : n.partlyChecked ? "p" : "-";
    }
};

// Checking a node checks everything below it, and unchecking a leaf leaves its ancestors partly
// checked. Once all children are checked again the parent becomes checked too, level by level.
TEST_F(RightsTreeTest, ChecksFollowTheTreeAndSaveTheTopmostNodes)
{
    Start();
    InDialog(6, 7, [&](UserManagement&) {
        Toggle(10010000, true); // "File menu"
        for (RightId id : {10010100, 10010101, 10010104, 10010200, 10010700})
            EXPECT_EQ(State(id), "c") << id;
        Toggle(10010101, false); // "Open NC-File"
        EXPECT_EQ(State(10010100), "p");
        EXPECT_EQ(State(10010000), "p");
        EXPECT_EQ(State(10000000), "p");
        EXPECT_EQ(State(10010102), "c");
        Toggle(10010101, true);
        EXPECT_EQ(State(10010100), "c");
        EXPECT_EQ(State(10010000), "c");
        // The group still has other, unchecked branches, so it stays partly checked.
        EXPECT_EQ(State(10000000), "p");
    }, true);
    // Only the topmost checked node is stored, as it covers its subtree.
    EXPECT_EQ(GrantsOnDisk(8), std::vector<RightId>{10010000});

    InDialog(6, 8, [&](UserManagement&) {
        Toggle(10010101, true);
        Toggle(10010200, true);
    }, true);
    EXPECT_EQ(GrantsOnDisk(9), (std::vector<RightId>{10010101, 10010200}));
    InDialog(6, 8, [&](UserManagement&) {
        EXPECT_EQ(State(10010100), "p");
        Toggle(10010101, false);
        Toggle(10010200, false);
        Toggle(10000000, true);
    }, true);
    // The group replaces the two single grants saved before.
    EXPECT_EQ(GrantsOnDisk(9), std::vector<RightId>{10000000});
}

// The parent looks checked because all its leaves are, but the operator does not hold it. Saving
// it would hand out more than the operator has, so the four leaves are stored instead.
TEST_F(RightsTreeTest, AnUnheldParentNeverBecomesAGrant)
{
    // "Other" may edit users and holds the four leaves of "NC-File-Options", not the node.
    Start(Grants({"9,10020800", "9,12040000", "9,10010101", "9,10010102", "9,10010103", "9,10010104"}));
    InDialog(8, 7, [&](UserManagement&) {
        EXPECT_TRUE(Node(10010100).readOnly);
        for (RightId id : {10010101, 10010102, 10010103, 10010104})
            Toggle(id, true);
        EXPECT_EQ(State(10010100), "c");
        Toggle(10010100, false); // read-only: ignored
        EXPECT_EQ(State(10010101), "c");
    }, true);
    EXPECT_EQ(GrantsOnDisk(8), (std::vector<RightId>{10010101, 10010102, 10010103, 10010104}));
}

// Dropping one leaf would mean splitting the grant on 10010100, which the operator does not hold.
// The leaf is therefore locked although the operator holds the leaf itself.
TEST_F(RightsTreeTest, AGrantTheOperatorMayNotChangeKeepsItsChildren)
{
    // "Other" holds one leaf of "NC-File-Options"; "Plain" holds the whole node.
    Start(Grants({"9,10020800", "9,12040000", "9,10010101", "8,10010100"}));
    InDialog(8, 7, [&](UserManagement&) {
        EXPECT_TRUE(Node(10010101).readOnly);
        Toggle(10010101, false); // would drop the node's grant: ignored
        EXPECT_EQ(State(10010101), "c");
        EXPECT_EQ(State(10010100), "c");
    }, true);
    EXPECT_EQ(GrantsOnDisk(8), std::vector<RightId>{10010100});
}

TEST_F(RightsTreeTest, ReadOnlyNodesAndButtons)
{
    struct Row {
        int operatorAt, position;
        const char* editable; // "all", "none", "all but 1000000"
        UserDialogButtons buttons;
    };
    const Row rows[] = {
        {1, 1, "none", {true, false, true, false}},            // Administrator on itself
        {1, 7, "all but 1000000", {true, true, true, true}},   // on a created user
        {2, 7, "none", {false, false, false, false}},           // "Default User": no 12040000
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.position);
        Start();
        InDialog(r.operatorAt, r.position, [&](UserManagement& u) {
            int editable = 0;
            // The root at depth 0 is left out here and in the total below, so the two numbers can
            // be compared.
            for (const RightNode& node : u.GetRightNodes())
                editable += node.depth > 0 && !node.readOnly;
            const int all = static_cast<int>(u.GetRightNodes().size()) - 1;
            const std::string kind = editable == all ? "all" : editable == 0 ? "none" : "";
            // The count shows that exactly one node is locked, and the check on 1000000 shows
            // which one.
            if (std::string(r.editable) == "all but 1000000") {
                EXPECT_EQ(editable, all - 1);
                EXPECT_TRUE(Node(1000000).readOnly);
            } else {
                EXPECT_EQ(kind, r.editable);
            }
            const UserDialogButtons b = u.DialogButtons(r.position);
            EXPECT_EQ(b.changePassword, r.buttons.changePassword);
            EXPECT_EQ(b.rename, r.buttons.rename);
            EXPECT_EQ(b.copy, r.buttons.copy);
            EXPECT_EQ(b.remove, r.buttons.remove);
        });
    }
}

// Marks live only in the dialog until saved. Selecting another user asks first, "Save" stores
// without asking, and "Cancel" discards.
TEST_F(RightsTreeTest, ChangedMarksAreSavedOnlyWhenTheOperatorSaysSo)
{
    Start(Grants({"8,11000000"}));
    // Another user selected, answered No: the old grants stay.
    InDialog(1, 7, [&](UserManagement& u) {
        Toggle(10000000, true);
        u.OnUserSelected(8);
        EXPECT_EQ(questions_, std::vector<std::string>{"Selected user was modified. You want to save the changes?"});
        EXPECT_EQ(u.GetSelectedPosition(), 8);
    });
    EXPECT_EQ(GrantsOnDisk(8), std::vector<RightId>{11000000});
    // Answered Yes.
    answerYes_ = true;
    // The dialog is closed with Cancel here, but the Yes was given when the user was switched, so
    // that save stands.
    InDialog(1, 7, [&](UserManagement& u) {
        Toggle(10000000, true);
        u.OnUserSelected(8);
    });
    EXPECT_EQ(GrantsOnDisk(8), (std::vector<RightId>{10000000, 11000000}));
    // "Save" without a question; "Cancel" drops.
    questions_.clear();
    InDialog(1, 7, [&](UserManagement&) { Toggle(13000000, true); }, true);
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(GrantsOnDisk(8), (std::vector<RightId>{10000000, 11000000, 13000000}));
    // Questions would still be answered Yes at this point, yet closing with Cancel must leave the
    // grants as they are.
    InDialog(1, 7, [&](UserManagement&) { Toggle(10000000, false); });
    EXPECT_EQ(GrantsOnDisk(8), (std::vector<RightId>{10000000, 11000000, 13000000}));
}

TEST_F(RightsTreeTest, TheDialogNeedsTheUserMenuRight)
{
    Start();
    LoginAt(3); // logged out lacks 10020800
    // Cleared after the login, so the one box counted below comes from ShowDialog.
    boxes_.clear();
    bool ran = false;
    dialogs_.run = [&] { return ran = true; };
    users_->ShowDialog();
    EXPECT_FALSE(ran);
    ASSERT_EQ(boxes_.size(), 1u);
}

} // namespace
} // namespace talvex
