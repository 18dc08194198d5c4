#pragma once
// "CamSetup": names and sets up each camera of the camera model with its picture live beside the
// settings. Every control acts on the camera model at once; OK only lets the main window save.
// The dialog keeps the camera model it is given (not owned) and a display slot at it while a
// camera is selected. GUI thread only.
#include "ui/camera/CamPropertyRows.h"
#include "ui/camera/CamSetupModel.h"
#include "ui/dialogs/camera/VideoCamSettings.h"
#include "ui/ports/ConfigDialogPorts.h"
#include "ui/widgets/ImagePanelTarget.h"

#include <memory>
#include <vector>
#include <wx/dialog.h>

class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxRadioButton;
class wxScrollEvent;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class wxImagePanel;
class myTextCtrl;

class CamView : public wxDialog, public CamViewDialogPort {
public:
    CamView(wxWindow* parent, VideoCam& camera, wxWindowID id = wxID_ANY);
    ~CamView() override;

    // CamViewDialogPort
    void RestoreGeometry(int slot) override;
    void StoreGeometry(int slot) override;
    int ShowModal() override { return wxDialog::ShowModal(); }
    void CloseCamera() override;

    int SelectedCamera() const { return model_.Camera(); }
    int DisplaySlot() const { return slot_; }
    const CamPropertyRows& Rows() const { return rows_; }
    // The controls of a row: the slider (slider rows) or check box (check rows), the button.
    wxSlider* RowSlider(int row) const;
    wxCheckBox* RowCheck(int row) const;
    wxButton* RowDefaultButton(int row) const;

    // Read by tests.
    wxChoice* cameraChoice = nullptr;
    myTextCtrl* nameField = nullptr;
    wxButton* changeNameButton = nullptr;
    wxStaticText* deviceLabel = nullptr;
    wxButton* deactivateButton = nullptr;
    wxImagePanel* picturePanel = nullptr;
    wxNotebook* notebook = nullptr;
    wxPanel* picturePage = nullptr;
    wxChoice* resolutionChoice = nullptr;
    wxCheckBox* greyCheck = nullptr;
    wxRadioButton* rotationButtons[5] = {}; // in CamRotation's order
    wxTextCtrl* angleField = nullptr;
    wxRadioBox* mirrorBox = nullptr;
    wxSlider* frameRateSlider = nullptr;
    wxColourPickerCtrl* crossColour = nullptr;
    wxCheckBox* crossVisible = nullptr;
    wxTextCtrl* crossXField = nullptr;
    wxTextCtrl* crossYField = nullptr;
    wxColourPickerCtrl* circleColour = nullptr;
    wxCheckBox* circleVisible = nullptr;
    wxSlider* circleSlider = nullptr;
    wxButton* crossButtons[5] = {}; // in CrossMove's order: left, right, up, down, reset

private:
    struct RowControls {
        wxBoxSizer* layout = nullptr;
        wxSlider* slider = nullptr;
        wxButton* defaultButton = nullptr;
        wxCheckBox* check = nullptr;
        wxStaticText* label = nullptr;
    };

    void BuildControls();
    wxWindow* BuildPictureSettingsPage();
    wxWindow* BuildGeneralPage();
    wxWindow* BuildCrossPage();

    void OnCameraSelected(wxCommandEvent& event);
    void ShowCameraSettings();
    void ShowResolutions();
    void BuildPropertyRows();
    void ClearPropertyRows();
    void AddPropertyRow(const CamProperty& property);

    void OnPropertySlider(wxScrollEvent& event);
    void OnPropertyCheck(wxCommandEvent& event);
    void OnPropertyDefault(wxCommandEvent& event);
    void OnNameEnter(wxCommandEvent& event);
    void OnChangeName(wxCommandEvent& event);
    void OnCross(wxCommandEvent& event);
    void OnCircle(wxCommandEvent& event);
    void OnRotation(wxCommandEvent& event);
    void OnMirror(wxCommandEvent& event);
    void OnGrey(wxCommandEvent& event);
    void OnAngleEnter(wxCommandEvent& event);
    void OnFrameRate(wxCommandEvent& event);
    void OnResolution(wxCommandEvent& event);
    void OnDeactivateModule(wxCommandEvent& event);
    void OnMoveCross(wxCommandEvent& event);
    void OnCircleDiameter(wxScrollEvent& event);
    void OnOkCancel(wxCommandEvent& event);

    VideoCam& camera_;
    VideoCamSettings settings_;
    CamSetupModel model_;
    CamPropertyRows rows_;
    std::vector<RowControls> rowControls_;
    wxBoxSizer* rowsColumn_ = nullptr;
    std::unique_ptr<ImagePanelTarget> target_;
    int slot_ = -1;
    std::vector<CamResolution> resolutions_;
    int resolutionCount_ = 0;
};

} // namespace talvex
