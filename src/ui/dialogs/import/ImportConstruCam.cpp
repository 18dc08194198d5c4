/*
 * Asks how the F and S words of a ConstruCAM program are to be taken and hands the answer back as
 * options. AskConstruCamOptions builds a model from the initial options and runs the dialog on it;
 * OnOk writes the radio choices into that model and lets it judge the two texts. An accepted
 * answer is stored and ends the modal run, while a refusal leaves the window open. The dialog
 * works on the caller's model by reference, so the model must outlive it.
 */
#include "ui/dialogs/import/ImportConstruCam.h"

#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

ImportConstruCam::ImportConstruCam(wxWindow* parent, ConstruCamModel& model)
    : wxDialog(parent, wxID_ANY, UiText("ConstruCam Import Filter"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      model_(model)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* stack = new wxBoxSizer(wxVERTICAL);

    auto radio = [](wxWindow* parent, const char* label, const char* name, long style = 0) {
        return new wxRadioButton(parent, wxID_ANY, UiText(label), wxDefaultPosition, wxDefaultSize, style,
                                 wxDefaultValidator, name);
    };
    // The key filter takes its limits from the model's rule, so a changed range needs no change
    // here.
    auto field = [](wxWindow* parent, const std::string& text, const EntryRule& rule, const char* name) {
        auto* f = new myTextCtrl(parent, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxDefaultSize,
                                 wxTE_RIGHT, wxDefaultValidator, name);
        SetFloatKeyFilter(f, rule.Minimum(), rule.Maximum());
        return f;
    };
    // The unit text is made a child of the static box, like the field beside it, because the box
    // is the parent of what its sizer lays out.
    auto fieldRow = [](wxStaticBoxSizer* group, wxTextCtrl* f, const char* unit, const char* name) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(f, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        row->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, UiText(unit), wxDefaultPosition,
                                  wxDefaultSize, 0, name),
                 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        group->Add(row, 0, wxEXPAND);
    };

    auto* feed = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Feedrate"));
    wxWindow* fp = feed->GetStaticBox();
    // wxRB_GROUP opens a new set of exclusive buttons, and the two made after it join that set.
    // The order of creation therefore matters.
    leaveF_ = radio(fp, "Leave F unchanged", "ID_RADIOBUTTON1", wxRB_GROUP);
    mmPerSecond_ = radio(fp, "Replace F in mm/s by mm/min", "ID_RADIOBUTTON2");
    constantF_ = radio(fp, "Ignore F, set constant feed", "ID_RADIOBUTTON3");
    for (wxRadioButton* b : {leaveF_, mmPerSecond_, constantF_})
        feed->Add(b, 0, wxALL, 5);
    feedField_ = field(fp, model_.FeedText(), model_.FeedRule(), "ID_TEXTCTRL1");
    fieldRow(feed, feedField_, "mm/min", "ID_STATICTEXT1");
    stack->Add(feed, 1, wxALL | wxEXPAND, 5);

    auto* speed = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Spindle Speed"));
    wxWindow* sp = speed->GetStaticBox();
    leaveS_ = radio(sp, "Leave S unchanged", "ID_RADIOBUTTON5", wxRB_GROUP);
    constantS_ = radio(sp, "Ignore S, set constant speed", "ID_RADIOBUTTON4");
    for (wxRadioButton* b : {leaveS_, constantS_})
        speed->Add(b, 0, wxALL, 5);
    speedField_ = field(sp, model_.SpeedText(), model_.SpeedRule(), "ID_TEXTCTRL2");
    fieldRow(speed, speedField_, "1/min", "ID_STATICTEXT2");
    stack->Add(speed, 0, wxALL | wxEXPAND, 5);
    panel->SetSizer(stack);
    top->Add(panel, 1, wxALL | wxEXPAND, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(top);
    // Fits the window to its contents and makes that its smallest size, so it has to follow the
    // last Add.
    top->SetSizeHints(this);

    using Feed = ConstruCamOptions::Feed;
    leaveF_->SetValue(model_.feed == Feed::kLeave);
    mmPerSecond_->SetValue(model_.feed == Feed::kMmPerSecond);
    constantF_->SetValue(model_.feed == Feed::kConstant);
    leaveS_->SetValue(!model_.constantSpeed);
    constantS_->SetValue(model_.constantSpeed);
    // Bound on the dialog, this runs ahead of wxDialog's own OK handling. OnOk does not skip the
    // event, so a refused entry cannot close the window.
    Bind(wxEVT_BUTTON, &ImportConstruCam::OnOk, this, wxID_OK);
}

void ImportConstruCam::OnOk(wxCommandEvent&)
{
    using Feed = ConstruCamOptions::Feed;
    // kLeave is the fallback when neither of the other two feed buttons is set.
    model_.feed = constantF_->GetValue()     ? Feed::kConstant
                  : mmPerSecond_->GetValue() ? Feed::kMmPerSecond
                                             : Feed::kLeave;
    model_.constantSpeed = constantS_->GetValue();
    // Accept is given just the two texts, so the radio choices must already be in the model.
    const ConstruCamModel::Answer answer =
        model_.Accept(feedField_->GetValue().utf8_string(), speedField_->GetValue().utf8_string());
    if (!answer.options) {
        wxMessageBox(wxString::FromUTF8(answer.refusal), UiText("ConstruCam Import Filter"),
                     wxOK | wxICON_ERROR, this);
        speedField_->SetFocus();
        return;
    }
    // Stored before the modal run ends, so Answer() is filled by the time ShowModal returns.
    answer_ = answer.options;
    EndModal(wxID_OK);
}

std::optional<ConstruCamOptions> AskConstruCamOptions(wxWindow* parent, const ConstruCamOptions& initial)
{
    // Declared before the dialog and so destroyed after it, which keeps the dialog's reference
    // valid.
    ConstruCamModel model = ConstruCamModel::ForMachine(initial);
    ImportConstruCam dialog(parent, model);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    // Answer() refers to a member of the local dialog; returning by value copies it before the
    // dialog goes.
    return dialog.Answer();
}

} // namespace talvex
