/*
 * Shows a PwmCalibration model and lets the user change it; the limits, the output values and the
 * slider positions are kept in the model, not in the controls. The handlers that change a value or
 * limit go the same way: PassFields hands the typed texts to the model, one model call makes the
 * change, and ShowState writes the result back to the controls. That order matters, because
 * ShowState replaces a field's text with the model's. Finish is the common way out, and
 * SaveCalibration is a separate step that still works on the ended dialog.
 */
#include "ui/dialogs/setup/CalibPwmDialog.h"

#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// The ids tell the shared handlers which control sent an event. Of the arrows, 1 and 2 step the
// coarse slider down and up, 3 and 4 the fine one; 5 and 6 insert the present PWM as the lower and
// the upper limit. NewControlId keeps them from clashing with each other and with the standard
// ids.
const wxWindowID ID_SLIDER1 = wxWindow::NewControlId();
const wxWindowID ID_SLIDER2 = wxWindow::NewControlId();
const wxWindowID ID_BITMAPBUTTON1 = wxWindow::NewControlId();
const wxWindowID ID_BITMAPBUTTON2 = wxWindow::NewControlId();
const wxWindowID ID_BITMAPBUTTON3 = wxWindow::NewControlId();
const wxWindowID ID_BITMAPBUTTON4 = wxWindow::NewControlId();
const wxWindowID ID_BITMAPBUTTON5 = wxWindow::NewControlId();
const wxWindowID ID_BITMAPBUTTON6 = wxWindow::NewControlId();
const wxWindowID ID_CHECKBOX1 = wxWindow::NewControlId();
const wxWindowID ID_CHECKBOX2 = wxWindow::NewControlId();
const wxWindowID ID_TEXTCTRL7 = wxWindow::NewControlId();
const wxWindowID ID_TEXTCTRL8 = wxWindow::NewControlId();
const wxWindowID ID_TEXTCTRL9 = wxWindow::NewControlId();
// min. S, max. S, min. PWM, max. PWM, max. V
const wxWindowID kFieldIds[] = {wxWindow::NewControlId(), wxWindow::NewControlId(), wxWindow::NewControlId(),
                                wxWindow::NewControlId(), wxWindow::NewControlId()};
// In the same order as kFieldIds. The position in both arrays is also the numeric value of the
// PwmCalibration::Limit, so the enum and the two arrays can only be reordered together.
const char* const kFieldNames[] = {"ID_TEXTCTRL1", "ID_TEXTCTRL3", "ID_TEXTCTRL2", "ID_TEXTCTRL4",
                                   "ID_TEXTCTRL6"};

wxBitmapButton* Arrow(wxWindow* parent, wxWindowID id, const wxArtID& art, const char* name)
{
    return new wxBitmapButton(parent, id, wxArtProvider::GetBitmapBundle(art, wxART_BUTTON),
                              wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, name);
}

wxStaticText* Label(wxWindow* parent, const char* text)
{
    return new wxStaticText(parent, wxID_ANY, UiText(text));
}

// Writes only when the text differs, because a write would move the caret and clear the control's
// modified mark. ChangeValue, unlike SetValue, sends no text event.
void ShowText(wxTextCtrl* field, const std::string& text)
{
    const wxString shown = wxString::FromUTF8(text);
    if (field->GetValue() != shown)
        field->ChangeValue(shown);
}

} // namespace

// The model is built first, from the back end and state active at this moment, since the controls
// take their first values from it. The window itself is made by Create in the body.
CalibPwmDialog::CalibPwmDialog(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
    : model_(ActiveBackEnd(), ActiveState())
{
    Create(parent, wxID_ANY, UiText("PWM Output Calibration"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX);
    const int kCenter = wxALL | wxALIGN_CENTER_VERTICAL;
    auto* main = new wxBoxSizer(wxVERTICAL);

    auto* output = new wxStaticBoxSizer(wxVERTICAL, this, UiText("Output setting"));
    wxWindow* box = output->GetStaticBox();
    auto* sliders = new wxFlexGridSizer(0, 4, 0, 0);
    // Column 2, counted from zero, holds the sliders between their two arrows, so extra width goes
    // to them alone.
    sliders->AddGrowableCol(2);
    const wxSize sliderSize(133, -1);
    coarse_ = new wxSlider(box, ID_SLIDER1, 0, 0, PwmCalibration::kCoarseMax, wxDefaultPosition, sliderSize,
                           wxSL_HORIZONTAL | wxSL_AUTOTICKS, wxDefaultValidator, "ID_SLIDER1");
    coarse_->SetTickFreq(100);
    fine_ = new wxSlider(box, ID_SLIDER2, 0, PwmCalibration::kFineMin, PwmCalibration::kFineMax,
                         wxDefaultPosition, sliderSize, wxSL_HORIZONTAL | wxSL_AUTOTICKS, wxDefaultValidator,
                         "ID_SLIDER2");
    fine_->SetTickFreq(20);
    sliders->Add(Label(box, "Coarse"), 0, kCenter, 5);
    sliders->Add(Arrow(box, ID_BITMAPBUTTON1, wxART_GO_BACK, "ID_BITMAPBUTTON1"), 0, kCenter, 5);
    sliders->Add(coarse_, 1, wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL, 5);
    sliders->Add(Arrow(box, ID_BITMAPBUTTON2, wxART_GO_FORWARD, "ID_BITMAPBUTTON2"), 0, kCenter, 5);
    sliders->Add(Label(box, "Fine"), 0, kCenter, 5);
    sliders->Add(Arrow(box, ID_BITMAPBUTTON3, wxART_GO_BACK, "ID_BITMAPBUTTON3"), 0, kCenter, 5);
    sliders->Add(fine_, 1, wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL, 5);
    sliders->Add(Arrow(box, ID_BITMAPBUTTON4, wxART_GO_FORWARD, "ID_BITMAPBUTTON4"), 0, kCenter, 5);
    output->Add(sliders, 0, wxEXPAND, 0);

    auto display = [box](wxWindowID id, const char* name) {
        return new myTextCtrl(box, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY | wxTE_RIGHT | wxBORDER_STATIC, wxDefaultValidator, name);
    };
    auto* values = new wxBoxSizer(wxHORIZONTAL);
    speed_ = display(ID_TEXTCTRL7, "ID_TEXTCTRL7");
    pwm_ = display(ID_TEXTCTRL9, "ID_TEXTCTRL9");
    volt_ = display(ID_TEXTCTRL8, "ID_TEXTCTRL8");
    values->Add(Label(box, "S"), 0, kCenter, 5);
    values->Add(speed_, 1, kCenter, 5);
    values->Add(Label(box, "PWM"), 0, kCenter, 5);
    values->Add(pwm_, 1, kCenter, 5);
    values->Add(Label(box, "Voltage"), 0, kCenter, 5);
    values->Add(volt_, 1, kCenter, 5);
    values->AddSpacer(30);
    m3_ = new wxCheckBox(box, ID_CHECKBOX1, UiText("M3 Output"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, "ID_CHECKBOX1");
    values->Add(m3_, 0, kCenter, 5);
    output->Add(values, 0, wxEXPAND, 0);
    main->Add(output, 0, wxALL | wxEXPAND, 5);

    auto* limits = new wxStaticBoxSizer(wxVERTICAL, this, UiText("Limits"));
    box = limits->GetStaticBox();
    // Seven columns: two label and field pairs, the insert arrow, and two more cells that hold the
    // inversion box in the first row and the voltage pair in the second.
    auto* grid = new wxFlexGridSizer(0, 7, 0, 0);
    for (int i = 0; i < PwmCalibration::kLimitCount; ++i) {
        const auto limit = static_cast<PwmCalibration::Limit>(i);
        fields_[limit] = new myTextCtrl(box, kFieldIds[i], wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxTE_RIGHT | wxTE_PROCESS_ENTER, wxDefaultValidator, kFieldNames[i]);
        const EntryRule rule = PwmCalibration::Rule(limit);
        SetFloatKeyFilter(fields_[limit], rule.Minimum(), rule.Maximum());
        // The event comes only from fields created with wxTE_PROCESS_ENTER.
        fields_[limit]->Bind(wxEVT_TEXT_ENTER, &CalibPwmDialog::OnEnter, this);
    }
    fields_[PwmCalibration::kMinPwm]->SetToolTip(UiText("PWM duty % at min S"));
    fields_[PwmCalibration::kMaxPwm]->SetToolTip(UiText("PWM duty % at max S"));
    fields_[PwmCalibration::kMaxVolt]->SetToolTip(UiText("full scale voltage"));
    wxBitmapButton* insertMin = Arrow(box, ID_BITMAPBUTTON5, wxART_GO_BACK, "ID_BITMAPBUTTON5");
    wxBitmapButton* insertMax = Arrow(box, ID_BITMAPBUTTON6, wxART_GO_BACK, "ID_BITMAPBUTTON6");
    insertMin->SetToolTip(UiText("insert curent value here"));
    insertMax->SetToolTip(UiText("insert curent value here"));
    invert_ = new wxCheckBox(box, ID_CHECKBOX2, UiText("PWM inverted"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "ID_CHECKBOX2");
    grid->Add(Label(box, "min. S"), 0, kCenter, 5);
    grid->Add(fields_[PwmCalibration::kMinS], 1, kCenter, 5);
    grid->Add(Label(box, "min. PWM"), 0, kCenter, 5);
    grid->Add(fields_[PwmCalibration::kMinPwm], 1, kCenter, 5);
    grid->Add(insertMin, 0, kCenter, 5);
    // Fills the sixth cell of the first row. Without it the inversion box would move one column
    // left and "max. S" would end up as the last cell of that row.
    grid->AddSpacer(0);
    grid->Add(invert_, 0, kCenter, 5);
    grid->Add(Label(box, "max. S"), 0, kCenter, 5);
    grid->Add(fields_[PwmCalibration::kMaxS], 1, kCenter, 5);
    grid->Add(Label(box, "max. PWM"), 0, kCenter, 5);
    grid->Add(fields_[PwmCalibration::kMaxPwm], 1, kCenter, 5);
    grid->Add(insertMax, 0, kCenter, 5);
    grid->Add(Label(box, "max. V"), 0, kCenter, 5);
    grid->Add(fields_[PwmCalibration::kMaxVolt], 1, kCenter, 5);
    limits->Add(grid, 0, wxEXPAND, 0);
    main->Add(limits, 0, wxALL | wxEXPAND, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    // Puts the buttons into the platform's usual order, so it has to follow the last AddButton.
    // "Save" takes the place of the OK button because of its id.
    buttons->Realize();
    main->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(main);
    main->Fit(this);
    main->SetSizeHints(this);

    coarse_->Bind(wxEVT_SLIDER, &CalibPwmDialog::OnCoarse, this);
    fine_->Bind(wxEVT_SLIDER, &CalibPwmDialog::OnFine, this);
    // The arrows are children of the static box, but button clicks travel up the window chain, so
    // the dialog can catch them by id.
    for (wxWindowID id : {ID_BITMAPBUTTON1, ID_BITMAPBUTTON2, ID_BITMAPBUTTON3, ID_BITMAPBUTTON4})
        Bind(wxEVT_BUTTON, &CalibPwmDialog::OnStep, this, id);
    Bind(wxEVT_BUTTON, &CalibPwmDialog::OnInsert, this, ID_BITMAPBUTTON5);
    Bind(wxEVT_BUTTON, &CalibPwmDialog::OnInsert, this, ID_BITMAPBUTTON6);
    invert_->Bind(wxEVT_CHECKBOX, &CalibPwmDialog::OnInvert, this);
    m3_->Bind(wxEVT_CHECKBOX, &CalibPwmDialog::OnM3, this);
    // These handlers do not skip their events, so the default closing of wxDialog does not run and
    // Finish decides how the dialog ends. Escape arrives as a click on Cancel.
    Bind(wxEVT_BUTTON, &CalibPwmDialog::OnSave, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CalibPwmDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CalibPwmDialog::OnClose, this);

    // ShowState leaves both check boxes alone, so they get their first state here. SetValue sends
    // no check box event, so showing M3 as on does not switch anything.
    invert_->SetValue(model_.Inverted());
    m3_->SetValue(model_.M3());
    ShowState();
}

// Passes the fields once more, so that what is written matches what they show, and then displays
// what the model has made of them. Ending the dialog does not destroy the controls, so they can
// still be read afterwards.
bool CalibPwmDialog::SaveCalibration()
{
    PassFields();
    const bool written = model_.SaveCalibration();
    ShowState();
    return written;
}

// Hands over each text together with the control's modified mark, which tells the model whether
// the user typed it or ShowState put it there. A handler that left this out before ShowState would
// lose text typed but not yet passed.
void CalibPwmDialog::PassFields()
{
    for (int i = 0; i < PwmCalibration::kLimitCount; ++i) {
        const auto limit = static_cast<PwmCalibration::Limit>(i);
        model_.SetField(limit, fields_[limit]->GetValue().utf8_string(), fields_[limit]->IsModified());
    }
}

// Brings the limit fields, the three displays and both sliders in line with the model. Setting a
// slider from code sends no wxEVT_SLIDER, so this does not call OnCoarse or OnFine again.
void CalibPwmDialog::ShowState()
{
    for (int i = 0; i < PwmCalibration::kLimitCount; ++i) {
        const auto limit = static_cast<PwmCalibration::Limit>(i);
        ShowText(fields_[limit], model_.FieldText(limit));
        // ShowText leaves an equal text untouched, and with it the modified mark. It is cleared
        // here once the model no longer counts the field as edited; otherwise the next PassFields
        // would report it as typed again.
        if (!model_.FieldEdited(limit))
            fields_[limit]->DiscardEdits();
    }
    ShowText(speed_, model_.SpeedText());
    ShowText(pwm_, model_.PwmText());
    ShowText(volt_, model_.VoltText());
    coarse_->SetValue(model_.Coarse());
    fine_->SetValue(model_.Fine());
}

void CalibPwmDialog::OnCoarse(wxCommandEvent&)
{
    PassFields();
    model_.SetCoarse(coarse_->GetValue());
    ShowState();
}

void CalibPwmDialog::OnFine(wxCommandEvent&)
{
    PassFields();
    model_.SetFine(fine_->GetValue());
    ShowState();
}

void CalibPwmDialog::OnStep(wxCommandEvent& event)
{
    PassFields();
    const int id = event.GetId();
    // Only the four stepping arrows are bound to this handler. Button 3, for example, gives -1 and
    // falls to the else branch, so the fine value goes one step down; button 2 gives +1 for the
    // coarse one.
    const int delta = id == ID_BITMAPBUTTON1 || id == ID_BITMAPBUTTON3 ? -1 : 1;
    if (id == ID_BITMAPBUTTON1 || id == ID_BITMAPBUTTON2)
        model_.StepCoarse(delta);
    else
        model_.StepFine(delta);
    ShowState();
}

// All five texts are passed, but only the limit whose field sent the event is entered: the id at
// kFieldIds[2] calls Enter with limit 2.
void CalibPwmDialog::OnEnter(wxCommandEvent& event)
{
    PassFields();
    for (int i = 0; i < PwmCalibration::kLimitCount; ++i)
        if (event.GetId() == kFieldIds[i])
            model_.Enter(static_cast<PwmCalibration::Limit>(i));
    ShowState();
}

void CalibPwmDialog::OnInsert(wxCommandEvent& event)
{
    PassFields();
    // True means the upper limit. Only buttons 5 and 6 are bound here, so anything but 6 is the
    // lower one.
    model_.InsertCurrentPwm(event.GetId() == ID_BITMAPBUTTON6);
    ShowState();
}

void CalibPwmDialog::OnInvert(wxCommandEvent&)
{
    PassFields();
    model_.SetInverted(invert_->GetValue());
    ShowState();
}

// Only switches the output: the fields are neither passed nor redrawn, and a half-typed limit
// stays as it is until another handler passes it.
void CalibPwmDialog::OnM3(wxCommandEvent&)
{
    model_.SetM3(m3_->GetValue());
}

// Every way out stops the spindle and gives the laser bias back; the dialog is ended, never
// destroyed from inside its own modal loop.
void CalibPwmDialog::Finish(int result)
{
    // The texts go in before Exit, so that the model ends with what the user last typed. Exit gets
    // true only for "Save".
    PassFields();
    model_.Exit(result == wxID_OK);
    // Both boxes are set by hand since ShowState does not cover them. The inversion is read back
    // from the model after Exit, so the box shows what is in force then.
    m3_->SetValue(false);
    invert_->SetValue(model_.Inverted());
    // EndModal is only allowed while a modal loop runs; a dialog opened with Show is hidden
    // instead.
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

void CalibPwmDialog::OnSave(wxCommandEvent&)
{
    Finish(wxID_OK);
}

void CalibPwmDialog::OnCancel(wxCommandEvent&)
{
    Finish(wxID_CANCEL);
}

// The event is not skipped, so the window survives its close box and remains for its owner to
// delete.
void CalibPwmDialog::OnClose(wxCloseEvent&)
{
    Finish(wxID_CANCEL);
}

} // namespace talvex
