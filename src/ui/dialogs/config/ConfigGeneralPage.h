#pragma once
// The "General" page of the machine configuration dialog: the language (loaded at once when
// picked), the machine kind and a comment, the display units, automatic reload and the watched
// folder, the preview, reload and transformation-restore options, the tool-change mode and the
// G53 behaviour. Every value is a machine setting.
#include "ui/dialogs/config/ConfigPage.h"

#include <string>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;

namespace talvex {

class myTextCtrl;
struct GeneralValues;

class ConfigGeneralPage : public ConfigPage {
public:
    ConfigGeneralPage(ConfigDialog& dialog, wxWindow* notebook);

    void Load() override;
    void Store() override;

    wxChoice* languageChoice = nullptr;
    wxChoice* machineTypeChoice = nullptr;
    myTextCtrl* commentField = nullptr;
    wxChoice* displayUnitsChoice = nullptr;
    wxChoice* reloadChoice = nullptr;
    myTextCtrl* watchPathField = nullptr;
    wxButton* watchPathButton = nullptr;
    wxCheckBox* loadLastJobBox = nullptr;
    wxCheckBox* stopOnErrorBox = nullptr;
    wxCheckBox* ignoreZPreviewBox = nullptr;
    wxChoice* restoreChoice = nullptr;
    wxChoice* toolChangeChoice = nullptr;
    wxCheckBox* alwaysG79Box = nullptr;
    wxCheckBox* toolChangeIntBox = nullptr;
    wxChoice* g53Choice = nullptr;

private:
    GeneralValues Values() const;
    void OnLanguage(wxCommandEvent& event);
    void OnMachineType(wxCommandEvent& event);
    void OnBrowseWatchPath(wxCommandEvent& event);
    void OnG53ModeSelected(wxCommandEvent& event);

    std::vector<std::string> languages_;
    int languageEntry_ = -1; // the entry whose catalog is loaded
};

} // namespace talvex
