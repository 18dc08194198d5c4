#pragma once
// "Export Parameters" / "Import Parameters": the settings dialog's window over ParaFileModel.
// Built for one use: SetupExport or SetupImport runs it, or LoadDefaults offers the machine
// presets without showing it.
#include "ui/setup/ParaFileModel.h"

#include <array>
#include <memory>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxFileDialog;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class ParaFileDialog : public wxDialog, private ParaFileDialogView {
public:
    ParaFileDialog(wxWindow* parent, SettingsTargets targets, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~ParaFileDialog() override;

    void SetupExport(int groups) { model_.SetupExport(groups); }
    void SetupImport() { model_.SetupImport(); }
    bool LoadDefaults() { return model_.LoadDefaults(); }
    std::string GetDefaultsFile() const { return model_.GetDefaultsFile(); }
    ParaFileModel& Model() { return model_; }

private:
    bool RunModal() override;
    bool ChooseFile(bool forExport, const std::string& start, std::string& path) override;
    bool ChoosePreset(std::string& path) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowState() override;
    void FocusIconName() override;

    void OnGroupChecked(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnFileChanged(wxCommandEvent& event); // typed, or Enter

    ParaFileModel model_;
    std::array<wxCheckBox*, ParaFileModel::kBoxCount> boxes_{};
    wxCheckBox* selectAll_ = nullptr;
    wxTextCtrl* file_ = nullptr;
    wxStaticText* checkFailure_ = nullptr;
    wxButton* restore_ = nullptr;
    wxButton* defaults_ = nullptr;
    wxStaticBoxSizer* iconFrame_ = nullptr;
    wxTextCtrl* iconName_ = nullptr;
    wxButton* ok_ = nullptr;
    std::unique_ptr<wxFileDialog> importChooser_, exportChooser_;
    bool showing_ = false; // ShowState while the controls are set
};

} // namespace talvex
