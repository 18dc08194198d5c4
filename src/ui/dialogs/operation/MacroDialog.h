#pragma once
// "Macros": every macro with its name and description, its file opened in the G-code editor
// and written back, and the macro and icon folders, stored on "Save". The editing and storing
// live in MacroEditing; this is its window.
#include "ui/operation/MacroEditing.h"

#include <wx/dialog.h>

class wxButton;
class wxDirDialog;
class wxListEvent;

namespace talvex {

class Hotkeys;
class MacroListCtrl;
class myTextCtrl;

class MacroDialog : public wxDialog, private MacroEditPort {
public:
    // Position and size are not used: the dialog takes the size of its contents. The hotkeys
    // are switched off while the editor is open; null when there are none.
    MacroDialog(wxWindow* parent, Hotkeys* hotkeys, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~MacroDialog() override;

    // On "Save" the two folders are stored.
    int ShowModal() override;
    bool MacrosChanged() const { return model_.MacrosChanged(); }
    // The selected row's macro in the editor.
    void EditMacro();

    MacroListCtrl* List() const { return list_; }
    wxButton* EditButton() const { return edit_; }
    myTextCtrl* MacroFolderField() const { return macroField_; }
    myTextCtrl* IconFolderField() const { return iconField_; }
    wxButton* MacroFolderButton() const { return macroChooser_; }
    wxButton* IconFolderButton() const { return iconChooser_; }
    wxDirDialog* FolderChooser() const { return chooser_; }

private:
    // MacroEditPort
    bool RunEditor(std::string& text) override;
    std::optional<std::string> ChooseFolder(const std::string& start, const std::string& message) override;
    bool HotkeysEnabled() override;
    void EnableHotkeys(bool on) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;

    void OnSelected(wxListEvent& event);
    void OnDeselected(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnChooseMacroFolder(wxCommandEvent& event);
    void OnChooseIconFolder(wxCommandEvent& event);
    void ReadFields();

    Hotkeys* hotkeys_;
    MacroEditing model_;
    MacroListCtrl* list_ = nullptr;
    wxButton* edit_ = nullptr;
    myTextCtrl* macroField_ = nullptr;
    myTextCtrl* iconField_ = nullptr;
    wxButton* macroChooser_ = nullptr;
    wxButton* iconChooser_ = nullptr;
    wxDirDialog* chooser_ = nullptr;
};

} // namespace talvex
