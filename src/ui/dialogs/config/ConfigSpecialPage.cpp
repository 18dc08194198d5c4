/*
 * Builds the page's controls and moves values between them and a plain SpecialValues struct, which
 * the LoadSpecialValues and StoreSpecialValues functions fill from and write to the model's
 * settings and axes. The constructor creates the controls and lays them out in two columns, Load
 * shows the model's values, and Store gathers them back through Values. Which controls can be
 * edited is worked out in one place, ApplyEnableState, from the dialog's machine kind, the voltage
 * box and the chosen turning axis. It runs at the end of Load, when the kind changes and when the
 * operator clicks one of the controls it depends on.
 */
#include "ui/dialogs/config/ConfigSpecialPage.h"

#include "ui/config/ConfigModel.h"
#include "ui/config/SpecialSettings.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigPageControls.h"
#include "ui/dialogs/config/ConfigText.h"
#include "ui/widgets/myTextCtrl.h"

#include <initializer_list>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// A labelled field with its unit (none for an empty text) in row `row` of a box's grid.
myTextCtrl* GridField(wxWindow* box, wxGridBagSizer* grid, int row, const char* label, const char* labelName,
                      const char* name, double minimum, double maximum, const char* unit = "",
                      const char* unitName = "")
{
    // The label takes column 0, the field column 1 and the unit column 2. Controls that the caller
    // adds to the same grid must use other rows, because wxGridBagSizer does not accept two items
    // in one cell.
    grid->Add(PageLabel(box, label, labelName), {row, 0}, {1, 1}, kPageCell, 5);
    myTextCtrl* field = NumberField(box, name, minimum, maximum);
    grid->Add(field, {row, 1}, {1, 1}, kPageCell, 5);
    // Looks at the first character, so the default "" leaves column 2 empty, as for the THC
    // divider, which has no unit.
    if (*unit)
        grid->Add(PageLabel(box, unit, unitName), {row, 2}, {1, 1}, kPageCell, 5);
    return field;
}

} // namespace

// Controls inside a group have that group's static box as parent, not the page. Creation order
// matters as well as layout: it sets the tab order, and a radio button joins the group begun by
// the last one created with the group style.
ConfigSpecialPage::ConfigSpecialPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL8")
{
    auto* drumSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Drum Engraving"));
    wxWindow* drum = drumSizer->GetStaticBox();
    auto* drumGrid = new wxGridBagSizer();
    rotDiaField = GridField(drum, drumGrid, 0, "Workpiece Diameter", "ID_STATICTEXT84", "ID_TEXTCTRL12", 1,
                            2000, "mm", "ID_STATICTEXT109");
    // The first radio buttons of the page: one group.
    drumXRadio = PageRadio(drum, "X-axis is projected onto B-axis", "ID_RADIOBUTTON9", true);
    drumGrid->Add(drumXRadio, {1, 0}, {1, 3}, kPageCell, 5);
    drumPosXField = GridField(drum, drumGrid, 2, "X-position of B-axis", "ID_STATICTEXT111", "ID_TEXTCTRL37",
                              -9999.999, 9999.999, "mm", "ID_STATICTEXT110");
    // Created without the group argument, so it joins the group begun by drumXRadio, and so does
    // noDrumRadio below. Selecting one of the three clears the other two.
    drumYRadio = PageRadio(drum, "Y-axis is projected onto A-axis", "ID_RADIOBUTTON8");
    drumGrid->Add(drumYRadio, {3, 0}, {1, 3}, kPageCell, 5);
    noDrumRadio = PageRadio(drum, "No turning Axis", "ID_RADIOBUTTON10");
    drumGrid->Add(noDrumRadio, {4, 0}, {1, 1}, kPageCell, 5);
    drumPosYField = GridField(drum, drumGrid, 5, "Y-position of A-axis", "ID_STATICTEXT127", "ID_TEXTCTRL36",
                              -9999.999, 9999.999, "mm", "ID_STATICTEXT114");
    drumPosZField = GridField(drum, drumGrid, 6, "Z-position of A-axis", "ID_STATICTEXT113", "ID_TEXTCTRL38",
                              -9999.999, 9999.999, "mm", "ID_STATICTEXT112");
    autoDrumPosBox = PageBox(drum, "Position is calculated from current offset", "ID_CHECKBOX34");
    drumGrid->Add(autoDrumPosBox, {7, 0}, {1, 3}, kPageCell, 5);
    drumSizer->Add(drumGrid, 0, wxEXPAND, 0);

    // The one-line counterpart of GridField for the horizontal boxes: label, field and unit are
    // simply added from left to right, so the order of the Add calls is the order on screen. The
    // unit is added without a test, so callers have to pass one.
    const auto row = [](wxStaticBoxSizer* sizer, const char* label, const char* labelName, const char* name,
                        double minimum, double maximum, const char* unit, const char* unitName) {
        wxWindow* box = sizer->GetStaticBox();
        sizer->Add(PageLabel(box, label, labelName), 0, kPageCell, 5);
        myTextCtrl* field = NumberField(box, name, minimum, maximum);
        sizer->Add(field, 0, kPageCell, 5);
        sizer->Add(PageLabel(box, unit, unitName), 0, kPageCell, 5);
        return field;
    };
    auto* laserSizer = new wxStaticBoxSizer(wxHORIZONTAL, this, ConfigText("Laser cutting / engraving"));
    laserBiasField = row(laserSizer, "Laser power bias level", "ID_STATICTEXT83", "ID_TEXTCTRL48", 0, 100,
                         "%", "ID_STATICTEXT68");
    auto* wireSizer = new wxStaticBoxSizer(wxHORIZONTAL, this, ConfigText("Styro-foam Wire Cutting"));
    foamWireLenField = row(wireSizer, "Wire length", "ID_STATICTEXT105", "ID_TEXTCTRL34", 1, 100000, "mm",
                           "ID_STATICTEXT129");

    auto* plasmaSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Plasma Cutting"));
    wxWindow* plasma = plasmaSizer->GetStaticBox();
    auto* plasmaGrid = new wxGridBagSizer();
    thcDividerField = GridField(plasma, plasmaGrid, 0, "THC Voltage Divider 1/", "ID_STATICTEXT90",
                                "ID_TEXTCTRL27", 1, 100);
    thcGainField = GridField(plasma, plasmaGrid, 1, "THC Gain", "ID_STATICTEXT91", "ID_TEXTCTRL28", 1, 100,
                             "mm/Vs", "ID_STATICTEXT104");
    thcUseLimitsBox = PageBox(plasma, "use min/max Voltage instead of ArcGood signal", "ID_CHECKBOX45");
    plasmaGrid->Add(thcUseLimitsBox, {2, 0}, {1, 3}, kPageCell, 5);
    thcMinVoltField = GridField(plasma, plasmaGrid, 3, "THC min. Voltage", "ID_STATICTEXT85", "ID_TEXTCTRL49",
                                0, 300, "V", "ID_STATICTEXT128");
    thcMaxVoltField = GridField(plasma, plasmaGrid, 4, "THC max. Voltage", "ID_STATICTEXT161",
                                "ID_TEXTCTRL56", 0, 300, "V", "ID_STATICTEXT162");
    thcDeadbandField = GridField(plasma, plasmaGrid, 5, "THC Deadband", "ID_STATICTEXT159", "ID_TEXTCTRL55",
                                 0, 10, "V", "ID_STATICTEXT160");
    thcJogSpeedField = GridField(plasma, plasmaGrid, 6, "Z Jog Speed", "ID_STATICTEXT138", "ID_TEXTCTRL50", 1,
                                 100, "mm/s", "ID_STATICTEXT139");
    plasmaGrid->Add(PageLabel(plasma, "Auto volt activation", "ID_STATICTEXT163"), {7, 0}, {1, 1}, kPageCell,
                    5);
    // The position in this list is the value that Load selects and Values reads back: 0 for
    // "manually", 1 for "first cut", 2 for "always". Reordering the texts or inserting one would
    // change the meaning of values already stored.
    thcAutoModeChoice = PageChoice(plasma, {"manually", "first cut", "always"}, "ID_CHOICE40");
    plasmaGrid->Add(thcAutoModeChoice, {7, 1}, {1, 2}, kPageCell, 5);
    plasmaSizer->Add(plasmaGrid, 0, wxEXPAND, 0);

    auto* knifeSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Tangential Knife"));
    wxWindow* knife = knifeSizer->GetStaticBox();
    auto* knifeGrid = new wxGridBagSizer();
    tanStopAngleField = GridField(knife, knifeGrid, 0, "Max. continous Angle", "ID_STATICTEXT86",
                                  "ID_TEXTCTRL21", 0, 180, "^0", "ID_STATICTEXT87");
    tanSkipAngleField = GridField(knife, knifeGrid, 1, "Retract if Angle >", "ID_STATICTEXT88",
                                  "ID_TEXTCTRL22", 0, 180, "^0", "ID_STATICTEXT89");
    knifeGrid->Add(PageLabel(knife, "Pierce and retract mode", "ID_STATICTEXT165"), {2, 0}, {1, 1}, kPageCell,
                   5);
    // As with the activation choice, the index is the value itself: 0 for automatic, 1 for custom
    // control. New entries belong at the end.
    tangentialModeChoice = PageChoice(knife, {"automatic (2D only)", "custom control (3D)"}, "ID_CHOICE42");
    knifeGrid->Add(tangentialModeChoice, {2, 1}, {1, 2}, kPageCell, 5);
    knifeSizer->Add(knifeGrid, 0, wxEXPAND, 0);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(drumSizer, 0, wxALL | wxEXPAND, 5);
    left->Add(laserSizer, 0, wxALL | wxEXPAND, 5);
    left->Add(wireSizer, 0, wxALL | wxEXPAND, 5);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(plasmaSizer, 0, wxALL | wxEXPAND, 5);
    right->Add(knifeSizer, 0, wxALL | wxEXPAND, 5);
    auto* page = new wxBoxSizer(wxHORIZONTAL);
    page->Add(left, 0, wxALL, 5);
    page->Add(right, 0, wxALL, 5);
    // The page takes ownership of the sizer tree here. Fit then sizes the page to the minimum that
    // the finished tree asks for, so it has to follow the last Add.
    SetSizer(page);
    page->Fit(this);

    // A radio event comes only from the button that becomes selected, so all three are bound.
    // SetValue sends no such event, which is why Load applies the enable state itself.
    for (wxRadioButton* radio : {drumXRadio, drumYRadio, noDrumRadio})
        radio->Bind(wxEVT_RADIOBUTTON, &ConfigSpecialPage::OnControlChanged, this);
    thcUseLimitsBox->Bind(wxEVT_CHECKBOX, &ConfigSpecialPage::OnControlChanged, this);
}

void ConfigSpecialPage::Load()
{
    // The drum axis selects one radio button: 1 is drumXRadio, 0 is drumYRadio and every other
    // value falls to noDrumRadio. ApplyEnableState has to stay last in this method, because it
    // reads the radio buttons and the voltage box back from the screen.
    const SpecialValues v = LoadSpecialValues(Model().Settings(), Model().Axes());
    (v.drumAxis == 1 ? drumXRadio : v.drumAxis == 0 ? drumYRadio : noDrumRadio)->SetValue(true);
    ShowNumber(rotDiaField, v.rotDia);
    ShowNumber(drumPosXField, v.drumPosX);
    ShowNumber(drumPosYField, v.drumPosY);
    ShowNumber(drumPosZField, v.drumPosZ);
    autoDrumPosBox->SetValue(v.autoDrumPos);
    ShowNumber(laserBiasField, v.laserBias);
    ShowNumber(foamWireLenField, v.foamWireLen);
    ShowNumber(thcDividerField, v.thcDivider);
    ShowNumber(thcGainField, v.thcGain);
    thcUseLimitsBox->SetValue(v.thcUseLimits);
    ShowNumber(thcMinVoltField, v.thcMinVolt);
    ShowNumber(thcMaxVoltField, v.thcMaxVolt);
    ShowNumber(thcDeadbandField, v.thcDeadband);
    ShowNumber(thcJogSpeedField, v.thcJogSpeed);
    thcAutoModeChoice->SetSelection(v.thcAutoMode);
    ShowNumber(tanStopAngleField, v.tanStopAngle);
    ShowNumber(tanSkipAngleField, v.tanSkipAngle);
    tangentialModeChoice->SetSelection(v.tangentialMode);
    ApplyEnableState();
}

// The reverse of the mapping in Load: 1 for drumXRadio, 0 for drumYRadio, -1 for no turning axis.
// An unknown axis value shown by Load as "No turning Axis" is therefore read back as -1.
int ConfigSpecialPage::DrumAxis() const
{
    return drumXRadio->GetValue() ? 1 : drumYRadio->GetValue() ? 0 : -1;
}

// Reads disabled controls just like enabled ones, so groups that do not belong to the current kind
// keep their numbers when the page is stored. A new member of SpecialValues that this page edits
// needs a line here and one in Load.
SpecialValues ConfigSpecialPage::Values() const
{
    const auto number = &ConfigDialog::ReadNumberField;
    SpecialValues v;
    v.rotDia = number(rotDiaField);
    v.drumAxis = DrumAxis();
    v.drumPosX = number(drumPosXField);
    v.drumPosY = number(drumPosYField);
    v.drumPosZ = number(drumPosZField);
    v.autoDrumPos = autoDrumPosBox->GetValue();
    v.laserBias = number(laserBiasField);
    v.foamWireLen = number(foamWireLenField);
    v.thcDivider = number(thcDividerField);
    v.thcGain = number(thcGainField);
    v.thcUseLimits = thcUseLimitsBox->GetValue();
    v.thcMinVolt = number(thcMinVoltField);
    v.thcMaxVolt = number(thcMaxVoltField);
    v.thcDeadband = number(thcDeadbandField);
    v.thcJogSpeed = number(thcJogSpeedField);
    v.thcAutoMode = thcAutoModeChoice->GetSelection();
    v.tanStopAngle = number(tanStopAngleField);
    v.tanSkipAngle = number(tanSkipAngleField);
    v.tangentialMode = tangentialModeChoice->GetSelection();
    return v;
}

void ConfigSpecialPage::Store()
{
    StoreSpecialValues(Values(), Model().Settings(), Model().Axes());
}

// Only the enabling changes. The fields are not loaded again, so numbers typed before the switch
// to another machine kind stay on the page.
void ConfigSpecialPage::KindChanged()
{
    ApplyEnableState();
}

void ConfigSpecialPage::ApplyEnableState()
{
    // Takes the box and the radio buttons as they are on screen now, not the stored values, so a
    // click takes effect before anything is saved.
    const SpecialEnables e = SpecialEnableState(Model().Kind(), thcUseLimitsBox->GetValue(), DrumAxis());
    laserBiasField->Enable(e.laser);
    // The list type is spelled out because the controls have different classes, from which the
    // compiler could not deduce a common element type. The X and Y positions are left out as each
    // has its own flag below, while the Z position follows the whole drum group.
    for (wxWindow* w : std::initializer_list<wxWindow*>{rotDiaField, drumXRadio, drumYRadio, noDrumRadio,
                                                        drumPosZField, autoDrumPosBox})
        w->Enable(e.drum);
    drumPosXField->Enable(e.drumPosX);
    drumPosYField->Enable(e.drumPosY);
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{thcDividerField, thcGainField, thcUseLimitsBox, thcDeadbandField,
                                          thcJogSpeedField, thcAutoModeChoice})
        w->Enable(e.plasma);
    thcMinVoltField->Enable(e.thcVolts);
    thcMaxVoltField->Enable(e.thcVolts);
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{tanStopAngleField, tanSkipAngleField, tangentialModeChoice})
        w->Enable(e.knife);
    foamWireLenField->Enable(e.wire);
}

void ConfigSpecialPage::OnControlChanged(wxCommandEvent&)
{
    ApplyEnableState();
}

} // namespace talvex
