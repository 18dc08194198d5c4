#pragma once
// "Logfile output filter": the log's categories as a check list and its level as a list of
// priorities. The caller presets both, shows it modally and reads them after OK; the standard
// buttons end it.
#include <wx/dialog.h>

class wxCheckListBox;
class wxListBox;

namespace talvex {

class LogDialog : public wxDialog {
public:
    // The category rows in display order and their mask bits.
    static constexpr int kCategoryCount = 10;
    // Priority entries; an entry's index is the level it stands for.
    static constexpr int kPriorityCount = 8;
    static int CategoryBit(int row);

    LogDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

    // Row r is checked exactly when its bit is set; bits of no row are ignored.
    void SetCategoryMask(int mask);
    // The OR of the checked rows' bits.
    int GetCategoryMask() const;
    // Selects the entry of the level; a level outside the list selects none.
    void SetPriority(int level);
    // The selected entry's index, -1 when none is selected.
    int GetPriority() const;

    wxCheckListBox* Categories() const { return categories_; }
    wxListBox* Priorities() const { return priorities_; }

private:
    wxCheckListBox* categories_ = nullptr;
    wxListBox* priorities_ = nullptr;
};

} // namespace talvex
