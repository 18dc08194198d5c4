// "Logfile output filter" in a real window: its rows and entries, the stored mask and level as
// far as it can show them, and the operator's choice read back after OK.
#include "ui/dialogs/common/LogDialog.h"

#include "support/ModalScript.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listbox.h>

namespace talvex {
namespace {

using test::Do;
using test::Press;
using test::RunModal;

// The order is checked along with the wording, because the mask and the level used in the next
// tests depend on the position of a row or entry.
TEST(LogDialog, ShowsTheTenCategoriesAndTheEightPriorities)
{
    LogDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Logfile output filter");
    EXPECT_EQ(dialog.GetWindowStyleFlag() & wxRESIZE_BORDER, 0);
    const std::vector<std::string> rows = {
        "User actions",        "Trace buffer",  "Trajectory planning",
        "Position data",       "In/Output",     "3D graphics",
        "Network driver",      "Import filter", "Offsets and Transformations",
        "MODBUS communication"};
    std::vector<std::string> shown;
    for (unsigned row = 0; row < dialog.Categories()->GetCount(); ++row)
        shown.push_back(dialog.Categories()->GetString(row).utf8_string());
    EXPECT_EQ(shown, rows);
    const std::vector<std::string> entries = {
        "none",      "(6) Errors", "(5) Warnings", "(4) Messages", "(3) verbose iInfo",
        "(2) Trace", "(1) Debug",  "(0) All"};
    // The vector is used a second time, so the ten category names must go before the priorities
    // are collected.
    shown.clear();
    for (unsigned entry = 0; entry < dialog.Priorities()->GetCount(); ++entry)
        shown.push_back(dialog.Priorities()->GetString(entry).utf8_string());
    EXPECT_EQ(shown, entries);
    EXPECT_NE(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK)), nullptr);
    EXPECT_NE(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL)), nullptr);
}

TEST(LogDialog, ShowsWhatItCanOfTheStoredMaskAndLevel)
{
    LogDialog dialog(nullptr);
    // A case holds the mask to set, the rows it ticks and the mask read back. Rows do not follow
    // the order of the bits: 0x10 and 0x20 are rows 0 and 1, but 0x800 is row 2. The mask 0x3ff0
    // has ten bits set, one for each row. The second mask, 0x4807 in total, comes back as 0x800
    // because the rest has no row to hold it.
    const struct {
        int mask;
        std::vector<int> checked;
        int readBack;
    } masks[] = {
        {0x30, {0, 1}, 0x30},
        {0x800 | 0x4000 | 0x7, {2}, 0x800}, // bits of no row are not shown
        {0x3ff0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x3ff0},
        {0, {}, 0},
    };
    for (const auto& c : masks) {
        // The mask is printed in decimal on failure, so 0x30 appears as 48.
        SCOPED_TRACE(c.mask);
        // One dialog serves all cases, so setting a mask must also remove old ticks: after 0x3ff0
        // the mask 0 has to leave no row ticked.
        dialog.SetCategoryMask(c.mask);
        std::vector<int> checked;
        for (int row = 0; row < LogDialog::kCategoryCount; ++row)
            if (dialog.Categories()->IsChecked(row))
                checked.push_back(row);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(dialog.GetCategoryMask(), c.readBack);
    }
    for (const auto& [level, shown] :
         std::vector<std::pair<int, int>>{{0, 0}, {7, 7}, {3, 3}, {8, -1}, {-1, -1}}) {
        // The level equals the entry's index, 0 to 7. Both 8 and -1 lie outside and must read back
        // as -1, which means the 3 chosen before them may not stay selected.
        dialog.SetPriority(level);
        EXPECT_EQ(dialog.GetPriority(), shown) << level;
    }
}

TEST(LogDialog, TheOperatorsChoiceIsReadAfterOk)
{
    LogDialog dialog(nullptr);
    dialog.SetCategoryMask(0x30);
    dialog.SetPriority(3);
    const int result = RunModal(dialog, {Do([&] {
                                             dialog.Categories()->Check(0, false);
                                             dialog.Categories()->Check(9, true);
                                             dialog.Priorities()->SetSelection(7);
                                         }),
                                         Press(dialog, wxID_OK)});
    EXPECT_EQ(result, wxID_OK);
    // Row 0 takes 0x10 away from 0x30 and row 9 adds 0x2000, which leaves 0x2020.
    EXPECT_EQ(dialog.GetCategoryMask(), 0x2020);
    EXPECT_EQ(dialog.GetPriority(), 7);
    // The same object is run a second time and must give the new answer, not the OK of the first
    // run.
    EXPECT_EQ(RunModal(dialog, {Press(dialog, wxID_CANCEL)}), wxID_CANCEL);
}

} // namespace
} // namespace talvex
