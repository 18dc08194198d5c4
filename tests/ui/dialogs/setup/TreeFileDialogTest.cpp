// "Predefined parameters" in a real window over a temporary "defaults" folder, played as its
// opener plays it: scan, show modally, take the chosen path.
#include "ui/dialogs/setup/TreeFileDialog.h"

#include "support/ModalScript.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/treectrl.h>

namespace talvex {
namespace {

using test::Do;
using test::Press;
using test::RunModal;
using test::TempConfigDir;
using test::WaitFor;

// Holds a small "defaults" tree and a dialog that has scanned it. The dialog is built with the
// fixture but scanned in SetUp, once the files exist. As dir is declared before dialog, the folder
// outlives the window.
class TreeFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One file sits in a subfolder, one at the top with its extension in capitals, and one
        // folder stays empty. The paths are kept for comparing with what the dialog answers.
        mill = dir.Write("config/defaults/Router/Mill.small.ini", "[x]\n").string();
        lathe = dir.Write("config/defaults/Lathe.INI", "[x]\n").string();
        std::filesystem::create_directories(dir.Config() / "defaults" / "Empty");
        // An invalid parent item makes the scanned folder the root of the tree.
        dialog.ScanDir(dir.Config().string(), "defaults", wxTreeItemId());
    }

    // The item with that text below parent (the hidden root when invalid).
    wxTreeItemId Item(const wxString& text, wxTreeItemId parent = wxTreeItemId()) const
    {
        if (!parent.IsOk())
            parent = dialog.tree->GetRootItem();
        // The cookie carries the place in the walk: GetFirstChild sets it, and GetNextChild must
        // get the same one.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = dialog.tree->GetFirstChild(parent, cookie); child.IsOk();
             child = dialog.tree->GetNextChild(parent, cookie))
            if (dialog.tree->GetItemText(child) == text)
                return child;
        // ADD_FAILURE marks the test as failed but lets it run on with an invalid item. Passed on
        // as a parent, such an item stands for the root again.
        ADD_FAILURE() << "no item " << text;
        return {};
    }
    // Keeps the tree's own order, so that a test can check the sorting too.
    std::vector<std::string> TopTexts() const
    {
        std::vector<std::string> texts;
        wxTreeItemIdValue cookie;
        const wxTreeItemId root = dialog.tree->GetRootItem();
        for (wxTreeItemId child = dialog.tree->GetFirstChild(root, cookie); child.IsOk();
             child = dialog.tree->GetNextChild(root, cookie))
            texts.emplace_back(dialog.tree->GetItemText(child).utf8_str());
        return texts;
    }
    // SelectItem raises the tree's selection event, just as a click does, and the dialog sets its
    // OK button and path from that.
    void Select(wxTreeItemId item) { dialog.tree->SelectItem(item); }

    TempConfigDir dir;
    TreeFileDialog dialog{nullptr};
    std::string mill;
    std::string lathe;
};

TEST_F(TreeFileDialogTest, AFileItemEnablesOkAndAFolderItemDisablesIt)
{
    EXPECT_EQ(dialog.GetTitle(), "Predefined parameters");
    EXPECT_TRUE(dialog.HasFiles());
    EXPECT_EQ(dialog.tree->GetItemText(dialog.tree->GetRootItem()), "defaults");
    // Folders come before files, each group by name, so "Router" stands ahead of "Lathe". Files
    // show without their extension.
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"Empty", "Router", "Lathe"}));
    EXPECT_FALSE(dialog.okButton->IsEnabled());

    const wxTreeItemId router = Item("Router");
    Select(Item("Mill.small", router));
    EXPECT_TRUE(dialog.okButton->IsEnabled());
    EXPECT_EQ(dialog.GetFilePath(), mill);

    Select(router);
    EXPECT_FALSE(dialog.okButton->IsEnabled());
    // Selecting a folder keeps the last file's path. A path alone therefore doesn't mean that a
    // file is selected now; the disabled OK button shows that.
    EXPECT_EQ(dialog.GetFilePath(), mill);

    // Found as written, whatever the letter case of its extension.
    Select(Item("Lathe"));
    EXPECT_TRUE(dialog.okButton->IsEnabled());
    EXPECT_EQ(dialog.GetFilePath(), lathe);

    // A folder with nothing in it is still a folder.
    Select(Item("Empty"));
    EXPECT_FALSE(dialog.okButton->IsEnabled());
    EXPECT_EQ(dialog.GetFilePath(), lathe);
}

TEST_F(TreeFileDialogTest, OkAnswersTheChosenFilesPath)
{
    // The selection is made while the dialog is up, so OK is enabled by the time it is pressed.
    const int result = RunModal(dialog, {WaitFor([this] { return dialog.IsShownOnScreen(); }),
                                         Do([this] { Select(Item("Mill.small", Item("Router"))); }),
                                         Press(dialog, wxID_OK)});
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetFilePath(), mill);
}

TEST_F(TreeFileDialogTest, CancelAndTheCloseBoxAnswerCancel)
{
    EXPECT_TRUE(dialog.HasFlag(wxCLOSE_BOX));
    EXPECT_EQ(
        RunModal(dialog, {WaitFor([this] { return dialog.IsShownOnScreen(); }), Press(dialog, wxID_CANCEL)}),
        wxID_CANCEL);
    // The same dialog is shown a second time, now with a file selected. Closing the window still
    // answers cancel, so the opener must go by the result and not by the path.
    EXPECT_EQ(RunModal(dialog, {WaitFor([this] { return dialog.IsShownOnScreen(); }),
                                Do([this] { Select(Item("Lathe")); }), Do([this] { dialog.Close(); })}),
              wxID_CANCEL);
}

TEST(TreeFileDialog, NamesThatAreNoUtf8StillShow)
{
    TempConfigDir dir;
    // The byte E4 is a Latin-1 letter and no valid UTF-8 by itself, so a plain conversion from
    // UTF-8 can't read this name.
    const std::string odd = dir.Write("config/defaults/Fr\xe4se.ini", "[x]\n").string();
    TreeFileDialog dialog(nullptr);
    dialog.ScanDir(dir.Config().string(), "defaults", wxTreeItemId());
    wxTreeItemIdValue cookie;
    const wxTreeItemId item = dialog.tree->GetFirstChild(dialog.tree->GetRootItem(), cookie);
    ASSERT_TRUE(item.IsOk());
    // The label shows the same letter, here written as its two UTF-8 bytes C3 A4.
    EXPECT_EQ(dialog.tree->GetItemText(item), wxString::FromUTF8("Fr\xc3\xa4se"));
    dialog.tree->SelectItem(item);
    // The path must keep the bytes as they are on disk. One built from the label would have C3 A4
    // in place of E4 and name another file.
    EXPECT_EQ(dialog.GetFilePath(), odd);
}

TEST(TreeFileDialog, AnEmptyDefaultsFolderFindsNoFile)
{
    TempConfigDir dir;
    std::filesystem::create_directories(dir.Config() / "defaults" / "Empty");
    TreeFileDialog dialog(nullptr);
    dialog.ScanDir(dir.Config().string(), "defaults", wxTreeItemId());
    // The folder appears in the tree but doesn't count as a file.
    EXPECT_FALSE(dialog.HasFiles());
    wxTreeItemIdValue cookie;
    const wxTreeItemId empty = dialog.tree->GetFirstChild(dialog.tree->GetRootItem(), cookie);
    ASSERT_TRUE(empty.IsOk());
    dialog.tree->SelectItem(empty);
    EXPECT_FALSE(dialog.okButton->IsEnabled());
    // No file was ever selected, so the path is still empty.
    EXPECT_EQ(dialog.GetFilePath(), "");
}

} // namespace
} // namespace talvex
