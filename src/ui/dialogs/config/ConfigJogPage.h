#pragma once
// The "Jogspeed" page of the machine configuration dialog: the jog speed and step lists, the
// speeds of the jog hotkeys, the handwheel's speeds, steps and options, and whether jog settings
// are saved on exit. The lists and the hotkey choices change the working axis parameters at once
// (JogSettings); the rest is read at the save.
#include "ui/config/JogSettings.h"
#include "ui/dialogs/config/ConfigPage.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxCommandEvent;
class wxListBox;
class wxRadioButton;
class wxSlider;
class wxStaticText;

namespace talvex {

class ConfigJogPage : public ConfigPage {
public:
    ConfigJogPage(ConfigDialog& dialog, wxWindow* notebook);

    void Load() override;
    void Store() override;

    wxListBox* speedList = nullptr;
    wxCheckBox* rapidBox = nullptr;
    wxButton* addSpeedButton = nullptr;
    wxButton* deleteSpeedButton = nullptr;
    wxListBox* stepList = nullptr;
    wxButton* addStepButton = nullptr;
    wxButton* deleteStepButton = nullptr;
    // Linear fast, linear slow, rotary fast, rotary slow.
    std::array<wxChoice*, JogSettings::kHotkeyCount> hotkeyChoices{};
    // In JogSettings' box order.
    std::array<wxComboBox*, JogSettings::kWheelBoxes> wheelBoxes{};
    wxRadioButton* positionModeRadio = nullptr;
    wxRadioButton* velocityModeRadio = nullptr;
    wxSlider* accelSlider = nullptr;
    wxStaticText* accelLabel = nullptr;
    wxSlider* filterSlider = nullptr;
    wxStaticText* filterLabel = nullptr;
    wxCheckBox* saveJogBox = nullptr;
    wxCheckBox* pitch4Box = nullptr;
    wxCheckBox* fovrOnStartBox = nullptr;
    wxCheckBox* enaAlwaysBox = nullptr;
    wxCheckBox* hideIoBox = nullptr;

private:
    JogSettings& Jog();
    void FillLists();
    void FillChoices();
    void ShowHotkeys();
    void UpdateButtons();
    void AddEntry(bool speed);
    void OnDeleteSpeed(wxCommandEvent& event);
    void OnDeleteStep(wxCommandEvent& event);
    void OnIncludeRapid(wxCommandEvent& event);
    void OnHotkey(int hotkey);

    std::unique_ptr<JogSettings> jog_;
};

} // namespace talvex
