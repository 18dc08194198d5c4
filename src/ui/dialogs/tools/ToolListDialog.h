#pragma once
// "Tool List" ("Material List" on plasma and waterjet cutters): the whole tool table, edited in
// place through Add, Edit and Remove with the tool data dialog, exported as a ";"-separated
// file, and "Move ATC\nto tool", which has the main window run the tool changer's "M61" macro
// for the selected tool. "Save" and Cancel only end the dialog: the opener keeps or reloads the
// table.
#include "ui/tools/ToolListModel.h"

#include <memory>
#include <wx/dialog.h>

class wxButton;
class wxFileDialog;
class wxImageList;
class wxListEvent;

namespace talvex {

class ToolListCtrl;

class ToolListDialog : public wxDialog, private ToolListUi {
public:
    // `window` runs "M61" and says whether the machine runs; null offers nothing to run.
    // Position and size are not used.
    ToolListDialog(wxWindow* parent, ToolListWindowPort* window, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~ToolListDialog() override;

    // The tool data dialog on the record; true on OK with the edited values in it.
    bool EditTool(ToolRecord& record) override;

    ToolListCtrl* list = nullptr;
    wxButton* editButton = nullptr;
    wxButton* addButton = nullptr;
    wxButton* removeButton = nullptr;
    wxButton* csvButton = nullptr;
    wxButton* atcButton = nullptr;

    // The button handlers, also for tests.
    void OnAdd(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnSaveCsv(wxCommandEvent& event);
    void OnMoveAtc(wxCommandEvent& event);

private:
    Answer Ask(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;

    void Refill();
    void OnSelected(wxListEvent& event);
    void OnDeselected(wxListEvent& event);
    void OnActivated(wxListEvent& event);

    std::unique_ptr<wxImageList> images_;
    ToolListModel model_;
    std::unique_ptr<wxFileDialog> chooser_;
};

} // namespace talvex
