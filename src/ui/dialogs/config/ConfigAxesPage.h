#pragma once
// The "Axes Config" page of the machine configuration dialog: the record of one assigned axis,
// chosen in "Select Axis", in mm or degrees and per second or per minute (AxesConfigModel), and
// the drive and step calculators.
#include "ui/config/AxesConfigModel.h"
#include "ui/dialogs/config/ConfigPage.h"
#include "ui/widgets/AxisChoice.h"

#include <array>
#include <memory>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class ConfigAxesPage : public ConfigPage, private AxisPagePort {
public:
    ConfigAxesPage(ConfigDialog& dialog, wxWindow* notebook);

    void Load() override;
    void Store() override;

    AxesConfigModel& Axes() { return axes_; }
    wxTextCtrl* Field(AxisField field) const { return fields_[static_cast<std::size_t>(field)]; }

    wxChoice* selectAxisChoice = nullptr;
    wxChoice* unitChoice = nullptr;
    wxButton* calculatorButton = nullptr;
    wxButton* stepCalculatorButton = nullptr;
    wxCheckBox* inchingBox = nullptr;
    wxCheckBox* displayBox = nullptr;
    wxCheckBox* handwheelBox = nullptr;
    wxCheckBox* dirInvertedBox = nullptr;
    wxCheckBox* slaveInvertedBox = nullptr;
    wxCheckBox* homeExcludeBox = nullptr;
    wxChoice* homeSwitchChoice = nullptr;
    wxChoice* signalTypeChoice = nullptr;

private:
    // AxisPagePort: the controls.
    AxisPageValues Get() const override;
    void Put(const AxisPageValues& values) override;

    void OnSelectionChanged(wxCommandEvent& event);
    void OnInching(wxCommandEvent& event);
    void OnHomeSwitchMode(wxCommandEvent& event);
    // "Open Calculator": the drive calculator, nothing passed either way.
    void OnOpenCalculator(wxCommandEvent& event);
    // "Simple Step Calculator": its confirmed result replaces the text of "Resolution".
    void OnStepCalculator(wxCommandEvent& event);

    std::array<wxTextCtrl*, kAxisFieldCount> fields_{};
    // The unit labels beside the fields, by the quantity they name.
    std::vector<wxStaticText*> resolutionUnits_, distanceUnits_, velocityUnits_, accelerationUnits_;
    std::unique_ptr<WxAxisChoice> selectAxisList_;
    AxesConfigModel axes_;
};

} // namespace talvex
