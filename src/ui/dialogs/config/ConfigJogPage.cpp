/*
 * Edits the jog speeds and step sizes, the handwheel boxes, the hotkeys and the related options. A
 * JogSettings, created on first use over the model's axis parameters, holds the lists and supplies
 * the texts shown. Adding, deleting, picking a hotkey and toggling rapid act on it at once, while
 * the remaining controls are read in Store. After a change to the lists FillLists and then
 * FillChoices must run, because the hotkey and handwheel choices are refilled from the same
 * object.
 */
#include "ui/dialogs/config/ConfigJogPage.h"

#include "machine/MachineSettings.h"
#include "ui/config/ConfigModel.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

namespace talvex {

namespace {

// Keeps the order of the texts, so a position in the control is also the position in the vector
// that JogSettings supplied.
wxArrayString JogEntries(const std::vector<std::string>& texts)
{
    wxArrayString entries;
    for (const std::string& text : texts)
        entries.Add(ConfigWx(text));
    return entries;
}

// Takes the common base class so that list boxes, choices and combo boxes can share it. Clearing
// also drops the selection, so callers that need one must set it again afterwards. With no texts
// the control is simply left empty.
void RefillJogItems(wxItemContainer& items, const std::vector<std::string>& texts)
{
    items.Clear();
    if (!texts.empty())
        items.Append(JogEntries(texts));
}

} // namespace

ConfigJogPage::ConfigJogPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL7")
{
    const int kLabel = wxALL | wxALIGN_CENTER_VERTICAL;
    // The helpers take the parent because the controls of a group are made children of its static
    // box, not of the page.
    const auto button = [](wxWindow* parent, const char* english, const char* name) {
        return new wxButton(parent, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, name);
    };
    const auto box = [](wxWindow* parent, const char* english, const char* name) {
        return new wxCheckBox(parent, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, name);
    };
    const auto label = [](wxWindow* parent, const char* english, const char* name = "wxStaticText") {
        return new wxStaticText(parent, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                                name);
    };

    auto* grid = new wxGridBagSizer();

    auto* speedSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Speed"));
    wxWindow* speedBox = speedSizer->GetStaticBox();
    speedList = new wxListBox(speedBox, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                              wxDefaultValidator, "ID_LISTBOX1");
    speedList->SetMinSize(ConvertDialogToPixels(wxSize(150, 70)));
    speedSizer->Add(speedList, 1, wxALL | wxEXPAND, 5);
    rapidBox = box(speedBox, "include rapid", "ID_CHECKBOX12");
    speedSizer->Add(rapidBox, 0, wxALL, 5);
    auto* speedButtons = new wxBoxSizer(wxHORIZONTAL);
    addSpeedButton = button(speedBox, "Add", "ID_BUTTON9");
    deleteSpeedButton = button(speedBox, "Delete", "ID_BUTTON10");
    speedButtons->Add(addSpeedButton, 0, wxALL, 5);
    speedButtons->Add(deleteSpeedButton, 0, wxALL, 5);
    speedSizer->Add(speedButtons, 0, 0, 0);
    grid->Add(speedSizer, {0, 0}, {1, 1}, wxALL | wxEXPAND, 5);

    auto* stepSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Step size"));
    wxWindow* stepBox = stepSizer->GetStaticBox();
    stepList = new wxListBox(stepBox, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                             wxDefaultValidator, "ID_LISTBOX2");
    stepList->SetMinSize(ConvertDialogToPixels(wxSize(120, 70)));
    stepSizer->Add(stepList, 1, wxALL | wxEXPAND, 5);
    // Blank space below the step list, where the speed group has its "include rapid" box.
    stepSizer->Add(-1, ConvertDialogToPixels(wxSize(-1, 10)).y);
    auto* stepButtons = new wxBoxSizer(wxHORIZONTAL);
    addStepButton = button(stepBox, "Add", "ID_BUTTON7");
    deleteStepButton = button(stepBox, "Delete", "ID_BUTTON8");
    stepButtons->Add(addStepButton, 0, wxALL, 5);
    stepButtons->Add(deleteStepButton, 0, wxALL, 5);
    stepSizer->Add(stepButtons, 0, 0, 0);
    grid->Add(stepSizer, {0, 1}, {1, 1}, wxALL | wxEXPAND, 5);

    auto* wheelSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Handwheel"));
    wxWindow* wheelBox = wheelSizer->GetStaticBox();
    auto* wheelGrid = new wxFlexGridSizer(2);
    // The position in both arrays is the box number used by JogSettings: speed and step size
    // alternate, with linear in 0 to 3 and rotary in 4 to 7. If kWheelBoxes became smaller the
    // arrays would not compile; if it became larger the added entries would be null pointers.
    static constexpr std::array<const char*, JogSettings::kWheelBoxes> kWheelLabels = {
        "Linear fast speed", "Step size", "Linear slow speed", "Step size",
        "Rotary fast speed", "Step size", "Rotary slow speed", "Step size"};
    static constexpr std::array<const char*, JogSettings::kWheelBoxes> kWheelNames = {
        "ID_COMBOBOX1", "ID_COMBOBOX2", "ID_COMBOBOX3", "ID_COMBOBOX4",
        "ID_COMBOBOX5", "ID_COMBOBOX6", "ID_COMBOBOX7", "ID_COMBOBOX8"};
    for (int b = 0; b < JogSettings::kWheelBoxes; ++b) {
        const auto i = static_cast<std::size_t>(b);
        wheelGrid->Add(label(wheelBox, kWheelLabels[i]), 0,
                       kLabel | (JogSettings::IsSpeedBox(b) ? wxALIGN_LEFT : wxALIGN_RIGHT), 5);
        // Editable combo boxes: the user can pick a list entry or type a value, and both Store and
        // FillChoices deal with the two cases.
        wheelBoxes[i] = new wxComboBox(wheelBox, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                       wxSize(ConvertDialogToPixels(wxSize(80, -1)).x, -1), 0, nullptr, 0,
                                       wxDefaultValidator, kWheelNames[i]);
        wheelGrid->Add(wheelBoxes[i], 1, kLabel | wxEXPAND, 5);
    }
    wheelSizer->Add(wheelGrid, 0, wxEXPAND, 0);
    // wxRB_GROUP starts a new group, and the next radio button joins it because it lacks the flag;
    // the two therefore exclude each other.
    positionModeRadio = new wxRadioButton(
        wheelBox, wxID_ANY, ConfigText("Position mode, allow delayed following"), wxDefaultPosition,
        wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "ID_RADIOBUTTON14");
    wheelSizer->Add(positionModeRadio, 0, wxALL, 5);
    velocityModeRadio =
        new wxRadioButton(wheelBox, wxID_ANY, ConfigText("Velocity mode, ignore overturning"),
                          wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON12");
    velocityModeRadio->Disable();
    wheelSizer->Add(velocityModeRadio, 0, wxALL, 5);
    auto* sliders = new wxFlexGridSizer(3);
    sliders->AddGrowableCol(1);
    sliders->Add(label(wheelBox, "Reduce Acceleration", "ID_STATICTEXT143"), 0, kLabel, 5);
    // One slider step stands for 5 %, so the start position 10 fits the label "50 %". The range 1
    // to 20 gives 5 to 100 % and cannot reach zero.
    accelSlider = new wxSlider(wheelBox, wxID_ANY, 10, 1, 20, wxDefaultPosition, wxDefaultSize,
                               wxSL_HORIZONTAL, wxDefaultValidator, "ID_SLIDER2");
    sliders->Add(accelSlider, 1, kLabel | wxEXPAND, 5);
    accelLabel = new wxStaticText(wheelBox, wxID_ANY, ConfigText("50 %"), wxDefaultPosition,
                                  wxSize(ConvertDialogToPixels(wxSize(30, -1)).x, -1), 0, "ID_STATICTEXT144");
    sliders->Add(accelLabel, 0, kLabel, 5);
    sliders->Add(label(wheelBox, "Smoothing filter", "ID_STATICTEXT145"), 0, kLabel, 5);
    // One step stands for 10 ms, so the range 0 to 25 covers 0 to 250 ms.
    filterSlider = new wxSlider(wheelBox, wxID_ANY, 0, 0, 25, wxDefaultPosition, wxDefaultSize,
                                wxSL_HORIZONTAL, wxDefaultValidator, "ID_SLIDER1");
    sliders->Add(filterSlider, 1, kLabel | wxEXPAND, 5);
    filterLabel =
        new wxStaticText(wheelBox, wxID_ANY, ConfigText("100 ms"), wxDefaultPosition,
                         wxSize(ConvertDialogToPixels(wxSize(30, -1)).x, -1), 0, "ID_STATICTEXT146");
    sliders->Add(filterLabel, 0, kLabel, 5);
    wheelSizer->Add(sliders, 0, wxEXPAND, 0);
    // The handwheel group takes all three rows of the third column. Beside it the hotkeys span
    // rows 1 and 2 of the first column, while the two option groups share those rows in the
    // second.
    grid->Add(wheelSizer, {0, 2}, {3, 1}, wxALL | wxEXPAND, 5);

    auto* hotkeySizer = new wxStaticBoxSizer(wxHORIZONTAL, this, ConfigText("Hotkeys"));
    wxWindow* hotkeyBox = hotkeySizer->GetStaticBox();
    auto* hotkeyGrid = new wxFlexGridSizer(2);
    // These three arrays share the hotkey number of JogSettings as index. The control names do not
    // follow in numeric order, so they must not be sorted.
    static constexpr std::array<const char*, JogSettings::kHotkeyCount> kHotkeyLabels = {
        "Linear fast speed", "Linear slow speed", "Rotary fast speed", "Rotary slow speed"};
    static constexpr std::array<const char*, JogSettings::kHotkeyCount> kHotkeyLabelNames = {
        "ID_STATICTEXT101", "ID_STATICTEXT100", "ID_STATICTEXT102", "ID_STATICTEXT99"};
    static constexpr std::array<const char*, JogSettings::kHotkeyCount> kHotkeyNames = {
        "ID_CHOICE5", "ID_CHOICE9", "ID_CHOICE10", "ID_CHOICE11"};
    for (int h = 0; h < JogSettings::kHotkeyCount; ++h) {
        const auto i = static_cast<std::size_t>(h);
        hotkeyGrid->Add(label(hotkeyBox, kHotkeyLabels[i], kHotkeyLabelNames[i]), 0, kLabel, 5);
        hotkeyChoices[i] = new wxChoice(hotkeyBox, wxID_ANY, wxDefaultPosition,
                                        wxSize(ConvertDialogToPixels(wxSize(80, -1)).x, -1), 0, nullptr, 0,
                                        wxDefaultValidator, kHotkeyNames[i]);
        hotkeyGrid->Add(hotkeyChoices[i], 1, kLabel | wxEXPAND, 5);
        // The hotkey number is captured by value, so each choice reports its own; a reference to
        // the loop variable would be dangling by the time the event arrives.
        hotkeyChoices[i]->Bind(wxEVT_CHOICE, [this, h](wxCommandEvent&) { OnHotkey(h); });
    }
    hotkeySizer->Add(hotkeyGrid, 1, wxEXPAND, 0);
    grid->Add(hotkeySizer, {1, 0}, {2, 1}, wxALL | wxEXPAND, 5);

    auto* optionsSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Options"));
    saveJogBox = box(optionsSizer->GetStaticBox(), "Save Jog settings on exit", "ID_CHECKBOX35");
    optionsSizer->Add(saveJogBox, 0, wxALL, 5);
    grid->Add(optionsSizer, {1, 1}, {1, 1}, wxALL | wxEXPAND, 5);

    auto* wheelOptionsSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Handwheel"));
    wxWindow* wheelOptions = wheelOptionsSizer->GetStaticBox();
    pitch4Box = box(wheelOptions, "Locking wheel, 1 pitch = 4 steps", "ID_CHECKBOX37");
    fovrOnStartBox = box(wheelOptions, "Auto activate feed override on program start", "ID_CHECKBOX38");
    enaAlwaysBox = box(wheelOptions, "Enable button always required", "ID_CHECKBOX39");
    hideIoBox = box(wheelOptions, "Hide IOs from Diagnosis tab", "ID_CHECKBOX49");
    for (wxCheckBox* b : {pitch4Box, fovrOnStartBox, enaAlwaysBox, hideIoBox})
        wheelOptionsSizer->Add(b, 0, wxALL, 5);
    grid->Add(wheelOptionsSizer, {2, 1}, {1, 1}, wxALL | wxEXPAND, 5);

    SetSizer(grid);
    grid->Fit(this);

    // Selecting an entry changes nothing but whether Delete is available.
    speedList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    stepList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    rapidBox->Bind(wxEVT_CHECKBOX, &ConfigJogPage::OnIncludeRapid, this);
    addSpeedButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddEntry(true); });
    addStepButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddEntry(false); });
    deleteSpeedButton->Bind(wxEVT_BUTTON, &ConfigJogPage::OnDeleteSpeed, this);
    deleteStepButton->Bind(wxEVT_BUTTON, &ConfigJogPage::OnDeleteStep, this);
    // Moving a slider only updates the text beside it; the value itself is taken over in Store.
    accelSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& event) {
        accelLabel->SetLabel(ConfigWx(AccelSliderLabel(event.GetInt())));
    });
    filterSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& event) {
        filterLabel->SetLabel(ConfigWx(FilterSliderLabel(event.GetInt())));
    });
}

// Creates the JogSettings on the first call, over the axis parameters of the model, and returns
// the same object from then on. The other methods must go through this function, since jog_ is
// null before that.
JogSettings& ConfigJogPage::Jog()
{
    if (!jog_)
        jog_ = std::make_unique<JogSettings>(Model().Axes());
    return *jog_;
}

// Fills the controls from the model's axis parameters and settings. The hotkeys and handwheel
// boxes get their entries and their selection together in FillChoices, so they need no further
// step here.
void ConfigJogPage::Load()
{
    const AxisParameters& axes = Model().Axes();
    FillLists();
    rapidBox->SetValue(axes.JogRapid);
    FillChoices();
    saveJogBox->SetValue(Model().Settings().SaveJogSettings);
    // The velocity mode cannot be picked here, but a stored one is kept.
    (axes.WheelVelMode ? velocityModeRadio : positionModeRadio)->SetValue(true);
    pitch4Box->SetValue(axes.WheelPitch4Steps);
    fovrOnStartBox->SetValue(axes.WheelFovrOnStart);
    enaAlwaysBox->SetValue(axes.WheelEnaAlways);
    hideIoBox->SetValue(axes.WheelHideIo);
    accelSlider->SetValue(AccelSliderPosition(axes.WheelAccFactor));
    // The label is made from the slider's position and not from the stored factor, so it shows the
    // step that Store would write back. The filter label below works the same way.
    accelLabel->SetLabel(ConfigWx(AccelSliderLabel(accelSlider->GetValue())));
    filterSlider->SetValue(FilterSliderPosition(axes.WheelFilterTime));
    filterLabel->SetLabel(ConfigWx(FilterSliderLabel(filterSlider->GetValue())));
}

// Writes straight into the model's axis parameters and settings. The speed and step lists are not
// collected, because adding and deleting have already changed them through Jog().
void ConfigJogPage::Store()
{
    AxisParameters& axes = Model().Axes();
    axes.JogRapid = rapidBox->GetValue();
    for (int h = 0; h < JogSettings::kHotkeyCount; ++h)
        Jog().HotkeyPosition(h) = hotkeyChoices[static_cast<std::size_t>(h)]->GetSelection();
    Model().Settings().SaveJogSettings = saveJogBox->GetValue();
    for (int b = 0; b < JogSettings::kWheelBoxes; ++b) {
        wxComboBox* combo = wheelBoxes[static_cast<std::size_t>(b)];
        // Both the selection and the text are passed, because a box may hold a list entry or a
        // typed value. The result goes into the wheel value of that box.
        ReadComboValue(combo->GetSelection(), combo->GetValue().utf8_string(), Jog().Wheel(b));
    }
    axes.WheelVelMode = velocityModeRadio->GetValue();
    axes.WheelPitch4Steps = pitch4Box->GetValue();
    axes.WheelFovrOnStart = fovrOnStartBox->GetValue();
    axes.WheelEnaAlways = enaAlwaysBox->GetValue();
    axes.WheelHideIo = hideIoBox->GetValue();
    // Turns slider steps back into units: position 10 becomes a factor of 50.0.
    axes.WheelAccFactor = accelSlider->GetValue() * 5.0;
    // Likewise position 25 becomes 250.
    axes.WheelFilterTime = filterSlider->GetValue() * 10;
}

// Refilling drops the selection in both lists, so the buttons have to be updated afterwards;
// Delete is then disabled until the user selects an entry again.
void ConfigJogPage::FillLists()
{
    RefillJogItems(*speedList, Jog().SpeedListTexts());
    RefillJogItems(*stepList, Jog().StepListTexts());
    UpdateButtons();
}

// Rebuilds the entries of the hotkeys and the handwheel boxes, then restores what each one shows
// from JogSettings. Linear and rotary controls get different texts.
void ConfigJogPage::FillChoices()
{
    for (int h = 0; h < JogSettings::kHotkeyCount; ++h)
        RefillJogItems(*hotkeyChoices[static_cast<std::size_t>(h)],
                       Jog().SpeedChoiceTexts(JogSettings::IsRotaryHotkey(h)));
    // Must follow the refill, which has removed the selections.
    ShowHotkeys();
    for (int b = 0; b < JogSettings::kWheelBoxes; ++b) {
        wxComboBox* combo = wheelBoxes[static_cast<std::size_t>(b)];
        const bool rotary = JogSettings::IsRotaryBox(b);
        RefillJogItems(*combo, JogSettings::IsSpeedBox(b) ? Jog().SpeedChoiceTexts(rotary)
                                                          : Jog().StepChoiceTexts(rotary));
        // A negative result means that the value matches no entry; it is then shown as free text.
        // ChangeValue is used there so that no text event is sent.
        const int entry = Jog().WheelEntry(b);
        if (entry >= 0)
            combo->SetSelection(entry);
        else
            combo->ChangeValue(ConfigWx(Jog().WheelText(b)));
    }
}

void ConfigJogPage::ShowHotkeys()
{
    for (int h = 0; h < JogSettings::kHotkeyCount; ++h) {
        wxChoice* choice = hotkeyChoices[static_cast<std::size_t>(h)];
        const int entry = Jog().SelectHotkey(h);
        // An entry beyond the end of the list is shown as no selection: with three entries, 2
        // selects the last one and 3 selects nothing.
        choice->SetSelection(entry < static_cast<int>(choice->GetCount()) ? entry : wxNOT_FOUND);
    }
}

// Add depends on JogSettings alone, Delete on both a stored entry and a selected line. It must run
// after each refill and each click in a list.
void ConfigJogPage::UpdateButtons()
{
    addSpeedButton->Enable(Jog().CanAddSpeed());
    deleteSpeedButton->Enable(Jog().SpeedCount() > 0 && speedList->GetSelection() != wxNOT_FOUND);
    addStepButton->Enable(Jog().CanAddStep());
    deleteStepButton->Enable(Jog().StepCount() > 0 && stepList->GetSelection() != wxNOT_FOUND);
}

// Serves both lists; speed chooses the texts, the check and the method called. The check is made
// before the dialog opens, so the user is not asked for a value that could not be added.
void ConfigJogPage::AddEntry(bool speed)
{
    if (speed ? !Jog().CanAddSpeed() : !Jog().CanAddStep())
        return;
    wxTextEntryDialog entry(
        &Dialog(), ConfigText(speed ? "Enter jog speed in mm/min" : "Enter jog step in mm"),
        ConfigText(speed ? "Jog Speeds" : "Jog Step Sizes"), wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
    if (entry.ShowModal() == wxID_OK) {
        const std::string text = entry.GetValue().utf8_string();
        // The text is handed over as typed, and JogSettings decides whether to accept it. On false
        // the lists stay as they are and need no refill.
        if (speed ? Jog().AddSpeed(text) : Jog().AddStep(text)) {
            FillLists();
            FillChoices();
        }
    }
    Model().SetModified();
}

void ConfigJogPage::OnDeleteSpeed(wxCommandEvent&)
{
    // Without a selection this passes wxNOT_FOUND. When nothing was deleted the page is not
    // refilled and the model is not marked as modified.
    if (!Jog().DeleteSpeed(speedList->GetSelection()))
        return;
    FillLists();
    // The choices are refilled as well, since they would otherwise still offer the deleted speed
    // and their positions would no longer match.
    FillChoices();
    Model().SetModified();
}

// Follows the same path as OnDeleteSpeed; here it is the step size boxes of the handwheel that
// need the new entries.
void ConfigJogPage::OnDeleteStep(wxCommandEvent&)
{
    if (!Jog().DeleteStep(stepList->GetSelection()))
        return;
    FillLists();
    FillChoices();
    Model().SetModified();
}

void ConfigJogPage::OnIncludeRapid(wxCommandEvent&)
{
    // The flag is set before the refill, so that the texts are already built with the new state.
    Jog().SetRapid(rapidBox->GetValue());
    FillLists();
    FillChoices();
}

// Passes the picked position to JogSettings and then shows every hotkey again from there, so the
// choices display what was kept and not merely what was clicked.
void ConfigJogPage::OnHotkey(int hotkey)
{
    const int entry = hotkeyChoices[static_cast<std::size_t>(hotkey)]->GetSelection();
    if (entry < 0)
        return;
    Jog().PickHotkey(hotkey, entry);
    ShowHotkeys();
    Model().SetModified();
}

} // namespace talvex
