#pragma once
// "Firmware Update": the module's identity, the newest firmware file of the module proposed
// from the update folder, and "Update", which checks the file and sends it behind a progress
// window. A successful update ends the modal run with 4. The steps live in FirmwareFile.
#include "driver/DriverRecords.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>

#include <cstdint>
#include <string>

class wxButton;
class wxStaticText;

namespace talvex {

class myTextCtrl;

class BrikUpdate : public wxDialog {
public:
    static constexpr int kUpdated = 4;

    BrikUpdate(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    // The module to update; set before the modal run, not owned.
    void SetModule(const ModuleInfoRecord* record) { module_ = record; }

    wxStaticText* InfoText() const { return info_; }
    myTextCtrl* PathField() const { return path_; }
    wxButton* BrowseButton() const { return browse_; }
    wxButton* UpdateButton() const { return update_; }
    bool FileChosen() const { return fileChosen_; }

private:
    void OnInit(wxInitDialogEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnPathTyped(wxCommandEvent& event);
    void OnUpdate(wxCommandEvent& event);
    void ShowModuleInfo();
    void EnableUpdate();

    const ModuleInfoRecord* module_ = nullptr;
    std::uint32_t moduleId_ = 0;
    bool moduleValid_ = false;
    bool fileChosen_ = false;
    std::string fileMask_ = "*.rom";
    wxStaticText* info_ = nullptr;
    myTextCtrl* path_ = nullptr;
    wxButton* browse_ = nullptr;
    wxButton* update_ = nullptr;
    wxFileDialog fileDialog_;
};

} // namespace talvex
