/*
 * Builds the controls for the settings of one machine axis and carries values between them and an
 * AxesConfigModel. The constructor creates the controls, many of them from a table, shows starting
 * values and binds the events. The model then works on the page through two calls: Get takes a
 * snapshot of the controls and Put shows a set of values. Operator actions travel the other way,
 * through short handlers that tell the model what happened. Load hands the model the axis list,
 * and Store has it read the page back before the dialog commits.
 */
#include "ui/dialogs/config/ConfigAxesPage.h"

#include "core/GuiParameters.h"
#include "ui/config/ConfigModel.h"
#include "ui/dialogs/setup/CalcDrive.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigText.h"
#include "ui/dialogs/setup/StepCalcDlg.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Decides which list of unit labels a row's label joins, and so which unit text Put writes into
// it. It has no effect on the number in the field.
enum class AxisQuantity { kResolution, kDistance, kVelocity, kAcceleration };

// One table row fills three neighbouring grid cells: label at `column`, field at `column + 1`,
// unit at `column + 2`. A row with column 3 therefore uses columns 3, 4 and 5. Each AxisField
// needs a row, because the constructor, Get and Put use every entry of fields_ without a null
// check.
struct AxisFieldPlace {
    AxisField field;
    // Null leaves the label cell empty for another control. The inching row does this, and its
    // cell {3, 3} later takes inchingBox.
    const char* label;
    const char* labelName;
    const char* fieldName;
    const char* unitName;
    AxisQuantity quantity;
    int row;
    int column; // 0 left, 3 right
};

// The label, field and unit of each number, where the grid holds them; "inching Velocity" has a
// check box for its label.
constexpr AxisFieldPlace kAxisAxisFieldPlaces[] = {
    {kResolutionField, "Resolution", "ID_STATICTEXT19", "ID_TEXTCTRL2", "ID_STATICTEXT20", AxisQuantity::kResolution, 0, 0},
    {kMaxVelocityField, "max. Velocity", "ID_STATICTEXT28", "ID_TEXTCTRL7", "ID_STATICTEXT26", AxisQuantity::kVelocity, 1, 0},
    {kWorkAccelField, "work Acceleration", "ID_STATICTEXT71", "ID_TEXTCTRL23", "ID_STATICTEXT70", AxisQuantity::kAcceleration, 2, 0},
    {kStopAccelField, "EStop Acceleration", "ID_STATICTEXT29", "ID_TEXTCTRL6", "ID_STATICTEXT25", AxisQuantity::kAcceleration, 3, 0},
    {kMaxJerkField, "max. Jerk", "ID_STATICTEXT31", "ID_TEXTCTRL8", "ID_STATICTEXT32", AxisQuantity::kVelocity, 4, 0},
    {kBacklashField, "Backlash", "ID_STATICTEXT97", "ID_TEXTCTRL33", "ID_STATICTEXT98", AxisQuantity::kDistance, 6, 0},
    {kMinPositionField, "min. Position", "ID_STATICTEXT21", "ID_TEXTCTRL3", "ID_STATICTEXT22", AxisQuantity::kDistance, 0, 3},
    {kMaxPositionField, "max. Position", "ID_STATICTEXT23", "ID_TEXTCTRL4", "ID_STATICTEXT27", AxisQuantity::kDistance, 1, 3},
    {kRefVelocityField, "homing Velocity", "ID_STATICTEXT30", "ID_TEXTCTRL5", "ID_STATICTEXT74", AxisQuantity::kVelocity, 2, 3},
    {kInchingField, nullptr, nullptr, "ID_TEXTCTRL16", "ID_STATICTEXT24", AxisQuantity::kVelocity, 3, 3},
    {kHomePositionField, "Home Switch Position", "ID_STATICTEXT106", "ID_TEXTCTRL35", "ID_STATICTEXT107", AxisQuantity::kDistance, 5, 3},
    {kToleranceField, "Home Switch Tolerance", "ID_STATICTEXT52", "ID_TEXTCTRL15", "ID_STATICTEXT54", AxisQuantity::kDistance, 6, 3},
    {kRefOffsetField, "Home Offset (master)", "ID_STATICTEXT51", "ID_TEXTCTRL24", "ID_STATICTEXT53", AxisQuantity::kDistance, 7, 3},
    {kSlaveOffsetField, "Home Offset (slave)", "ID_STATICTEXT115", "ID_TEXTCTRL39", "ID_STATICTEXT116", AxisQuantity::kDistance, 8, 3},
};

} // namespace

// The controls are created with plain `new` because the toolkit owns them: child windows belong to
// this page and the sizers to the page's sizer. The order of the later steps matters: fields, then
// their key filters, then the starting values, then the event bindings.
ConfigAxesPage::ConfigAxesPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL4"), axes_(dialog.Model(), *this)
{
    const auto label = [this](const char* english, const char* name) {
        return new wxStaticText(this, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                                name);
    };
    const auto box = [this](const char* english, const char* name) {
        return new wxCheckBox(this, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, name);
    };
    // The entries are added in the order given, and that order is the meaning of the index that
    // Get and Put exchange with the model. Inserting an entry in the middle would shift the
    // meaning of those after it.
    const auto choice = [this](std::initializer_list<const char*> english, const char* name) {
        wxArrayString entries;
        for (const char* e : english)
            entries.Add(ConfigText(e));
        return new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, 0, wxDefaultValidator,
                            name);
    };
    const int kLabel = wxALL | wxALIGN_CENTER_VERTICAL;

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(label("Select Axis", "ID_STATICTEXT18"), 0, kLabel, 5);
    // ConfigDialog::FilterEvent recognises this control and the unit choice by their window names.
    // If either name changes, kViewSwitches has to change with it, or merely switching the view
    // would mark the dialog as changed.
    selectAxisChoice = choice({}, "ID_CHOICE32");
    // The choice starts without entries, so it has no text to take a width from. Dialog units
    // follow the font size, which keeps the width in proportion.
    selectAxisChoice->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(36, -1)).x, -1));
    top->Add(selectAxisChoice, 0, kLabel, 5);
    top->Add(ConvertDialogToPixels(wxSize(20, -1)).x, 0);
    top->Add(label("Unit", "ID_STATICTEXT103"), 0, kLabel, 5);
    unitChoice = choice({"mm/s", "mm/min"}, "ID_CHOICE12");
    // Put renames the unit entries but never selects one, so the starting unit, entry 0, is chosen
    // here.
    unitChoice->SetSelection(0);
    top->Add(unitChoice, 0, kLabel, 5);
    top->AddStretchSpacer(1);
    calculatorButton = new wxButton(this, wxID_ANY, ConfigText("Open Calculator"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON11");
    top->Add(calculatorButton, 0, kLabel, 5);
    stepCalculatorButton = new wxButton(this, wxID_ANY, ConfigText("Simple Step Calculator"), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON14");
    top->Add(stepCalculatorButton, 0, kLabel, 5);

    auto* grid = new wxGridBagSizer();
    // The grid bag sizer does not accept two items on the same cell, so new rows must avoid the
    // cells used by the controls placed by hand after this loop.
    for (const AxisFieldPlace& p : kAxisAxisFieldPlaces) {
        if (p.label)
            grid->Add(label(p.label, p.labelName), {p.row, p.column}, {1, 1}, kLabel, 5);
        auto* field = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                     wxDefaultValidator, p.fieldName);
        // Stored under the enum value, not the table position, so the table can be reordered
        // freely. Field() and the arrays in AxisPageValues use the same index.
        fields_[static_cast<std::size_t>(p.field)] = field;
        grid->Add(field, {p.row, p.column + 1}, {1, 1}, kLabel | wxEXPAND, 5);
        // Wide enough for the longest unit, so relabelling moves nothing.
        auto* unit = new wxStaticText(this, wxID_ANY, ConfigText("steps/mm"), wxDefaultPosition, wxDefaultSize, 0,
                                      p.unitName);
        grid->Add(unit, {p.row, p.column + 2}, {1, 1}, kLabel, 5);
        switch (p.quantity) {
        case AxisQuantity::kResolution:
            resolutionUnits_.push_back(unit);
            break;
        case AxisQuantity::kDistance:
            distanceUnits_.push_back(unit);
            break;
        case AxisQuantity::kVelocity:
            velocityUnits_.push_back(unit);
            break;
        case AxisQuantity::kAcceleration:
            accelerationUnits_.push_back(unit);
            break;
        }
    }
    inchingBox = box("inching Velocity", "ID_CHECKBOX8");
    grid->Add(inchingBox, {3, 3}, {1, 1}, kLabel, 5);
    grid->Add(label("Home Switch at", "ID_STATICTEXT33"), {4, 3}, {1, 1}, kLabel, 5);
    homeSwitchChoice = choice({"none", "outside min. Position", "outside max. Position", "inside min. Position",
                               "inside max. Position"},
                              "ID_CHOICE33");
    grid->Add(homeSwitchChoice, {4, 4}, {1, 2}, kLabel | wxEXPAND, 5);
    displayBox = box("Enable Display", "ID_CHECKBOX1");
    grid->Add(displayBox, {5, 0}, {1, 1}, kLabel, 5);
    handwheelBox = box("Enable Handwheel and Hotkeys", "ID_CHECKBOX2");
    // Spans columns 1 and 2, which is possible because the table has no left-hand row 5.
    grid->Add(handwheelBox, {5, 1}, {1, 2}, kLabel, 5);
    grid->Add(label("Output Type", "ID_STATICTEXT35"), {7, 0}, {1, 1}, kLabel, 5);
    signalTypeChoice = choice({"step/dir", "quadrature"}, "ID_CHOICE35");
    grid->Add(signalTypeChoice, {7, 1}, {1, 1}, kLabel | wxEXPAND, 5);
    dirInvertedBox = box("Dir inverted (master)", "ID_CHECKBOX7");
    grid->Add(dirInvertedBox, {7, 2}, {1, 1}, kLabel, 5);
    slaveInvertedBox = box("Dir inverted (slave)", "ID_CHECKBOX28");
    grid->Add(slaveInvertedBox, {8, 2}, {1, 1}, kLabel, 5);
    homeExcludeBox = box("exclude from initial Homing Procedure", "ID_CHECKBOX42");
    grid->Add(homeExcludeBox, {9, 3}, {1, 4}, kLabel, 5);
    // Columns 1 and 4 hold the number fields, one to the right of label columns 0 and 3, so spare
    // width goes to the fields and not to the labels.
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(4);

    // As built, before the first axis is shown.
    homeSwitchChoice->SetSelection(1);
    // Put sets this selection but not the enabled state, so showing an axis leaves the choice
    // disabled.
    signalTypeChoice->SetSelection(0);
    signalTypeChoice->Disable();
    Field(kBacklashField)->SetToolTip(ConfigText("to be enabled in General Config"));
    // The filters must be attached before Put runs, because Put changes the limits of an existing
    // filter and skips the minimum when it finds none. Get likewise takes the ranges from the
    // filters.
    const AxisPageValues initial = AxesConfigModel::InitialValues();
    for (int f = 0; f < kAxisFieldCount; ++f) {
        wxTextCtrl* field = fields_[static_cast<std::size_t>(f)];
        SetFloatKeyFilter(field, initial.range[static_cast<std::size_t>(f)].minimum,
                          initial.range[static_cast<std::size_t>(f)].maximum);
        GetFloatKeyFilter(field)->RewriteEditedOnly();
    }
    Put(initial);

    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(top, 0, wxALL | wxEXPAND, 5);
    page->Add(grid, 0, wxALL | wxEXPAND, 5);
    SetSizer(page);
    page->Fit(this);

    // The page owns this wrapper and the model gets a bare pointer to it in Load. It is declared
    // before axes_, so it is destroyed after the model that uses it.
    selectAxisList_ = std::make_unique<WxAxisChoice>(selectAxisChoice);
    selectAxisChoice->Bind(wxEVT_CHOICE, &ConfigAxesPage::OnSelectionChanged, this);
    unitChoice->Bind(wxEVT_CHOICE, &ConfigAxesPage::OnSelectionChanged, this);
    inchingBox->Bind(wxEVT_CHECKBOX, &ConfigAxesPage::OnInching, this);
    homeSwitchChoice->Bind(wxEVT_CHOICE, &ConfigAxesPage::OnHomeSwitchMode, this);
    calculatorButton->Bind(wxEVT_BUTTON, &ConfigAxesPage::OnOpenCalculator, this);
    stepCalculatorButton->Bind(wxEVT_BUTTON, &ConfigAxesPage::OnStepCalculator, this);
}

// ConfigDialog calls this once its pages have all been built, so the selectAxisList_ made at the
// end of the constructor is in place.
void ConfigAxesPage::Load()
{
    axes_.Load(selectAxisList_.get());
}

// SaveConfiguration calls this on each page before it commits, so what the model reads back here
// is part of the same save.
void ConfigAxesPage::Store()
{
    axes_.ReadBack();
}

// Besides the texts, the snapshot holds each field's edited flag, enabled state and limits, so the
// model can judge a field without touching a control. The unit captions are not filled in, as they
// travel only from the model to the page. The selected axis is not part of it either; the model
// has selectAxisList_ for that.
AxisPageValues ConfigAxesPage::Get() const
{
    AxisPageValues v;
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        wxTextCtrl* field = fields_[f];
        v.text[f] = field->GetValue().utf8_string();
        v.edited[f] = field->IsModified();
        v.enabled[f] = field->IsEnabled();
        if (const FloatKeyFilter* filter = GetFloatKeyFilter(field))
            v.range[f] = {filter->Rule().Minimum(), filter->Rule().Maximum()};
    }
    v.inching = inchingBox->GetValue();
    v.display = displayBox->GetValue();
    v.handwheel = handwheelBox->GetValue();
    v.dirInverted = dirInvertedBox->GetValue();
    v.slaveInverted = slaveInvertedBox->GetValue();
    v.slaveEnabled = slaveInvertedBox->IsEnabled();
    v.homeExclude = homeExcludeBox->GetValue();
    // Index into the entries listed in the constructor: 0 is "none", 1 "outside min. Position", up
    // to 4 for "inside max. Position". With nothing selected the toolkit returns -1.
    v.homeSwitchMode = homeSwitchChoice->GetSelection();
    v.signalType = signalTypeChoice->GetSelection();
    v.unit = unitChoice->GetSelection();
    return v;
}

// Must not look like operator input. ChangeValue sends no text event, unlike SetValue, and setting
// a check box or a choice from code sends none either, so the dialog's event filter does not count
// a refresh as a change.
void ConfigAxesPage::Put(const AxisPageValues& v)
{
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        wxTextCtrl* field = fields_[f];
        const wxString text = ConfigWx(v.text[f]);
        // Text that is already right is not written again, which leaves the cursor where the
        // operator put it.
        if (field->GetValue() != text)
            field->ChangeValue(text);
        // Showing a value does not clear the toolkit's edited state by itself.
        if (v.edited[f])
            field->MarkDirty();
        else
            field->DiscardEdits();
        field->Enable(v.enabled[f]);
        if (FloatKeyFilter* filter = GetFloatKeyFilter(field))
            filter->SetMin(v.range[f].minimum);
        SetValidatorMax(field, v.range[f].maximum);
    }
    inchingBox->SetValue(v.inching);
    displayBox->SetValue(v.display);
    handwheelBox->SetValue(v.handwheel);
    dirInvertedBox->SetValue(v.dirInverted);
    slaveInvertedBox->SetValue(v.slaveInverted);
    slaveInvertedBox->Enable(v.slaveEnabled);
    homeExcludeBox->SetValue(v.homeExclude);
    homeSwitchChoice->SetSelection(v.homeSwitchMode);
    signalTypeChoice->SetSelection(v.signalType);
    // An empty first entry means the values bring no unit captions. The choice and the unit labels
    // then keep their present text instead of being blanked.
    if (!v.unitEntries[0].empty()) {
        // The entries are renamed in place. Clearing and refilling the list would lose the
        // operator's selection, which Put does not restore.
        for (unsigned entry = 0; entry < 2; ++entry)
            unitChoice->SetString(entry, ConfigWx(v.unitEntries[entry]));
        const auto relabel = [](const std::vector<wxStaticText*>& labels, const std::string& text) {
            for (wxStaticText* unit : labels)
                unit->SetLabel(ConfigWx(text));
        };
        relabel(resolutionUnits_, v.resolutionUnit);
        relabel(distanceUnits_, v.distanceUnit);
        relabel(velocityUnits_, v.velocityUnit);
        relabel(accelerationUnits_, v.accelerationUnit);
    }
}

// Serves both the axis choice and the unit choice, so the model is not told which of them moved.
// It can find the unit through Get and the axis through selectAxisList_.
void ConfigAxesPage::OnSelectionChanged(wxCommandEvent&)
{
    axes_.SelectionChanged();
}

void ConfigAxesPage::OnInching(wxCommandEvent&)
{
    axes_.InchingToggled(inchingBox->GetValue());
}

void ConfigAxesPage::OnHomeSwitchMode(wxCommandEvent&)
{
    axes_.HomeSwitchModeChanged();
}

void ConfigAxesPage::OnOpenCalculator(wxCommandEvent&)
{
    // A calculator only: the operator copies its results by hand.
    CalcDrive calculator(&Dialog(), wxID_ANY);
    calculator.ShowModal();
}

// The calculator starts from the present text of "Resolution", and its result is taken only on OK.
// The comparison is between texts, not numbers: "200" against "200.0" counts as a new value, while
// the same text again leaves the field and its edited flag untouched.
void ConfigAxesPage::OnStepCalculator(wxCommandEvent&)
{
    StepCalcDlg calculator(&Dialog(), wxID_ANY);
    GuiParameters& gui = GetGuiParameters();
    const WindowRestore restore = gui.LoadWindowPos(kStepCalcWindow, false);
    // Without a remembered position the toolkit's own placement stands.
    if (restore.move)
        calculator.Move(restore.x, restore.y);
    wxTextCtrl* resolution = Field(kResolutionField);
    calculator.SetResolution(resolution->GetValue());
    if (calculator.ShowModal() == wxID_OK && calculator.GetNewResolution() != resolution->GetValue()) {
        // Taken as typed: the field's filter and the read-back check it.
        resolution->SetValue(calculator.GetNewResolution());
        // Text set by the program does not count as edited, so the flag is set by hand after
        // SetValue. Get then reports the result like typed text. SetValue also sends a text event,
        // and through it the dialog is marked as changed.
        resolution->MarkDirty();
    }
    // Runs after Cancel too, so the window position is kept whatever the answer. The calculator is
    // a local object and still exists after ShowModal. The size is saved as well, though only the
    // position is used above.
    const wxRect rect = calculator.GetRect();
    gui.SaveWindowPosAndSize(kStepCalcWindow, rect.width, rect.height, rect.x, rect.y, false);
}

} // namespace talvex
