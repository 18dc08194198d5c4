#pragma once
// "Predefined parameters": the operator picks one machine preset among the settings files under
// the configuration folder's "defaults", shown as a tree of machine kinds (ScanPresets). OK is
// enabled only while a file is selected and answers its path; Cancel and the close box answer
// Cancel. The dialog reads no file itself.
#include <string>
#include <wx/dialog.h>
#include <wx/treebase.h>

class wxButton;
class wxTreeCtrl;
class wxTreeEvent;

namespace talvex {

struct PresetItem;

class TreeFileDialog : public wxDialog {
public:
    // Empty tree, OK disabled; centred on the screen. Position and size are not used.
    TreeFileDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    // Adds the presets of folder/name below the parent item; an invalid parent first makes the
    // hidden root item, named `name`.
    void ScanDir(const std::string& folder, const std::string& name, wxTreeItemId parent);
    // The path of the file item selected last; empty until one was.
    std::string GetFilePath() const { return filePath; }
    // The scans found at least one file.
    bool HasFiles() const { return hasFiles; }

    wxButton* okButton = nullptr;
    wxTreeCtrl* tree = nullptr;

private:
    void AddItems(wxTreeItemId parent, const PresetItem& folder);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnOkClick(wxCommandEvent& event);

    std::string filePath;
    bool hasFiles = false;
};

} // namespace talvex
