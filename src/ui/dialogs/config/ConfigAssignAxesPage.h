#pragma once
// The "Assign Axes" page of the machine configuration dialog: axis configuration, gantry, homing
// order, gantry homing mode, backlash mode, W axis, XY orientation and the eight channel rows
// with the fixed spindle row (AssignAxesModel). A row's "Advanced..." opens the advanced options
// of its channel, which save themselves.
#include "ui/dialogs/config/ConfigPage.h"
#include "ui/widgets/AxisChoice.h"

#include <array>
#include <memory>
#include <string>

class wxButton;
class wxChoice;
class wxCommandEvent;
class wxImageList;
class wxRadioButton;
class wxStaticBitmap;

namespace talvex {

class AssignAxesModel;

class ConfigAssignAxesPage : public ConfigPage {
public:
    ConfigAssignAxesPage(ConfigDialog& dialog, wxWindow* notebook);
    ~ConfigAssignAxesPage() override;

    void Load() override;
    void Store() override;
    void KindChanged() override;

    // The text of row 0..7's letter ("-" without one).
    std::string RowLetterText(int row) const;
    // The configuration applied again and the rows shown, the Axes Config page read back first.
    void UpdateAxisAssignment();
    // The orientation picture shown: 0..3, -1 none.
    int ShownPicture() const { return shownPicture_; }

    wxChoice* configurationChoice = nullptr;
    wxChoice* gantryChoice = nullptr;
    wxChoice* homingOrderChoice = nullptr;
    wxChoice* gantryHomeChoice = nullptr;
    wxChoice* backlashChoice = nullptr;
    wxChoice* treatWChoice = nullptr;
    // "ID_RADIO_DL", "ID_RADIO_DR", "ID_RADIO_UR", "ID_RADIO_UL": OrientXY 0..3.
    std::array<wxRadioButton*, 4> originButtons{};
    wxStaticBitmap* orientationPicture = nullptr;
    std::array<wxChoice*, 8> typeChoices{};
    std::array<wxChoice*, 8> letterChoices{};
    std::array<wxChoice*, 8> signalChoices{};
    std::array<wxButton*, 8> advancedButtons{};

private:
    void ShowModel();
    void ShowOrientation(int orientXY);

    void OnConfiguration(wxCommandEvent& event);
    void OnGantry(wxCommandEvent& event);
    void OnGantryHomeMode(wxCommandEvent& event);
    void OnBacklashMode(wxCommandEvent& event);
    void OnOrientation(wxCommandEvent& event);
    void OnRowType(wxCommandEvent& event);
    void OnRowLetter(wxCommandEvent& event);
    void OnAdvanced(wxCommandEvent& event);

    std::unique_ptr<wxImageList> orientationImages_;
    std::array<std::unique_ptr<WxAxisChoice>, 8> letterLists_;
    std::unique_ptr<AssignAxesModel> model_;
    int shownPicture_ = -1;
};

} // namespace talvex
