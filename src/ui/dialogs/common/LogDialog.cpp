/*
 * Lets the user choose which log categories and which priority reach the log file. Two constant
 * tables supply the list texts, and a row's index links each list entry to its category bit or
 * priority level. The caller loads the current state with SetCategoryMask and SetPriority before
 * showing the dialog and reads it back with the matching getters; nothing here changes the logging
 * itself.
 */
#include "ui/dialogs/common/LogDialog.h"

#include "core/Logging.h"
#include "core/Translate.h"
#include "ui/widgets/UiText.h"

#include <array>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

struct LogCategoryRow {
    const char* text;
    int bit;
};

// The order here is the order on screen, and the setter and getter of the mask use the same index.
// A row moved here therefore takes its bit along.
constexpr std::array<LogCategoryRow, LogDialog::kCategoryCount> kLogCategoryRows = {{
    {"User actions", kLogUserActions},
    {"Trace buffer", kLogTraceBuffer},
    {"Trajectory planning", kLogTrajectory},
    {"Position data", kLogPositionData},
    {"In/Output", kLogInOutput},
    {"3D graphics", kLog3DGraphics},
    {"Network driver", kLogNetworkDriver},
    {"Import filter", kLogImportFilter},
    {"Offsets and Transformations", kLogTransformations},
    {"MODBUS communication", kLogModbus},
}};

// The index is the level that SetPriority and GetPriority use, not the number in the text. "none"
// is 0, "(6) Errors" is 1 and "(0) All" is 7, so the level is 7 less the printed number.
constexpr std::array<const char*, LogDialog::kPriorityCount> kLogPriorityTexts = {
    "none",      "(6) Errors", "(5) Warnings", "(4) Messages", "(3) verbose iInfo",
    "(2) Trace", "(1) Debug",  "(0) All",
};

} // namespace

// A row outside the table gives 0, a mask without any category.
int LogDialog::CategoryBit(int row)
{
    return row >= 0 && row < kCategoryCount ? kLogCategoryRows[row].bit : 0;
}

LogDialog::LogDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    Create(parent, id, UiText("Logfile output filter"), pos, size, wxDEFAULT_DIALOG_STYLE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY,
                                 UiText("Select the message categories that are to be output \nto the "
                                        "Logfile. Be careful, some options cause a lot of \nfilesystem "
                                        "traffic and might degrade performance.")),
                0, wxALL | wxEXPAND, 5);
    wxArrayString categories;
    for (const LogCategoryRow& row : kLogCategoryRows)
        categories.Add(UiText(row.text));
    categories_ = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, categories, 0,
                                     wxDefaultValidator, "ID_CHECKLISTBOX1");
    column->Add(categories_, 0, wxALL | wxEXPAND, 5);
    column->Add(new wxStaticText(this, wxID_ANY,
                                 UiText("All log messages with equal or higher priority are output.")),
                0, wxALL | wxEXPAND, 5);
    wxArrayString priorities;
    for (const char* text : kLogPriorityTexts)
        priorities.Add(UiText(text));
    priorities_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, priorities, wxLB_SINGLE,
                                wxDefaultValidator, "ID_LISTBOX1");
    column->Add(priorities_, 0, wxALL | wxEXPAND, 5);
    // Every row in sight without scrolling: a list's own best size cuts the priorities short.
    const int rowHeight = GetCharHeight() + 8;
    // With a character height of 16 a row counts 24 pixels, so a list of ten rows asks for 10 * 24
    // + 4 = 244. Both minimum sizes must be set before Fit measures the column.
    categories_->SetMinSize(wxSize(-1, kCategoryCount * rowHeight + 4));
    priorities_->SetMinSize(wxSize(-1, kPriorityCount * rowHeight + 4));
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxEXPAND, 5);
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);
    Center(wxBOTH);
}

// Every row is set or cleared, so nothing remains of an earlier mask. Bits that belong to no row
// are not kept and will be missing from GetCategoryMask.
void LogDialog::SetCategoryMask(int mask)
{
    for (int row = 0; row < kCategoryCount; ++row)
        categories_->Check(row, (mask & kLogCategoryRows[row].bit) != 0);
}

// Builds the mask from the ticked rows alone; with none ticked it is 0.
int LogDialog::GetCategoryMask() const
{
    int mask = 0;
    for (int row = 0; row < kCategoryCount; ++row)
        if (categories_->IsChecked(row))
            mask |= kLogCategoryRows[row].bit;
    return mask;
}

// A level outside the list, such as -1, clears the selection, and GetPriority then reports -1.
void LogDialog::SetPriority(int level)
{
    if (level >= 0 && level < kPriorityCount)
        priorities_->SetSelection(level);
    else
        priorities_->SetSelection(wxNOT_FOUND);
}

int LogDialog::GetPriority() const
{
    // The selected index is itself the level, so no table lookup is needed.
    const int selection = priorities_->GetSelection();
    return selection == wxNOT_FOUND ? -1 : selection;
}

} // namespace talvex
