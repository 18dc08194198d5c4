#pragma once
// "Rotation": turns the workpiece coordinate system about Z and the rotary axes A, B and C in
// steps of 90 and 15 degrees, the workpiece angle shown on a gauge and as a picture rotated with
// it, the chosen axis on a second gauge. It changes nothing itself: the opener reads the angle,
// the axes and their changed flags after "Execute". The steps live in RotationModel.
#include "ui/operation/RotationModel.h"

#include <wx/dialog.h>
#include <wx/image.h>

#include <string>

class wxButton;
class wxChoice;
class wxStaticBitmap;

namespace talvex {

class kwxAngularMeter;

class RotateDialog : public wxDialog {
public:
    // Position and size are not used: the dialog takes the size of its contents.
    RotateDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~RotateDialog() override;

    // The picture turned with the workpiece: images/ABC.png below the resources.
    static std::string PictureFile();
    // The side of the square the picture turns in.
    static constexpr int kPictureSize = 64;

    void SetAngle(double angle);
    double GetAngle() const { return model_.GetAngle(); }
    bool IsAngleChanged() const { return model_.IsAngleChanged(); }
    // By letter code 4 (A) .. 6 (C).
    bool IsAxisChanged(int code) const { return model_.IsAxisChanged(code); }
    double GetAxisAngle(int code) const { return model_.GetAxisAngle(code); }
    double GetAxisStep(int code) const { return model_.GetAxisStep(code); }
    // The small picture under the preview.
    void SetIconPicture(const wxBitmap& picture);

    kwxAngularMeter* WorkpieceGauge() const { return workpieceGauge_; }
    kwxAngularMeter* AxisGauge() const { return axisGauge_; }
    wxStaticBitmap* Preview() const { return preview_; }
    wxStaticBitmap* IconPlace() const { return iconPlace_; }
    wxChoice* AxisChoice() const { return axisChoice_; }

private:
    kwxAngularMeter* MakeGauge(wxWindow* parent);
    void OnAngleStep(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnAxisStep(wxCommandEvent& event);
    void OnAxisChoice(wxCommandEvent& event);
    void UpdatePreview();
    void UpdateAxisGauge();
    void SelectAxis();

    RotationModel model_;
    wxImage picture_;
    kwxAngularMeter* workpieceGauge_ = nullptr;
    kwxAngularMeter* axisGauge_ = nullptr;
    wxStaticBitmap* preview_ = nullptr;
    wxStaticBitmap* iconPlace_ = nullptr;
    wxChoice* axisChoice_ = nullptr;
    wxButton* workpieceSteps_[4] = {};
    wxButton* reset_ = nullptr;
    wxButton* axisSteps_[4] = {};
};

} // namespace talvex
