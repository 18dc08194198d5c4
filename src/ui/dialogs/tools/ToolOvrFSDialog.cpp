/*
 * Lets the operator choose whether one tool's own feed rate and speed replace those of the NC
 * program, and with which values. SetTool loads form_ for a tool number and shows it; it can be
 * called again for another tool. The dialog never writes the input back into form_: Form returns a
 * copy with the current input, and FeedEntry and SpeedEntry add whether each field was edited.
 */
#include "ui/dialogs/tools/ToolOvrFSDialog.h"

#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// The modified flag separates typing by the operator from a text set by ShowEntry.
FieldEntry EntryOf(wxTextCtrl* field)
{
    return {field->GetValue().utf8_string(), field->IsModified()};
}

// ChangeValue raises no text event, and DiscardEdits clears the modified flag, so a field just
// shown counts as unedited.
void ShowEntry(wxTextCtrl* field, const std::string& text)
{
    field->ChangeValue(wxString::FromUTF8(text));
    field->DiscardEdits();
}

} // namespace

ToolOvrFSDialog::ToolOvrFSDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    // The base class was default constructed, so the window exists only from here on and children
    // can be created only after this call.
    Create(parent, id, UiText("Tool Settings"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    const int kCell = wxALL | wxALIGN_CENTER_VERTICAL;
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* grid = new wxGridBagSizer(0, 0);
    toolLabel = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(form_.label));
    grid->Add(toolLabel, wxGBPosition(0, 0), wxDefaultSpan, kCell, 5);
    auto* explanation = new wxStaticText(
        panel, wxID_ANY, UiText("If enabled, individual tool settings override values in the NC-program"));
    // Spans both columns, as the sentence is much longer than the check box labels below it.
    grid->Add(explanation, wxGBPosition(1, 0), wxGBSpan(1, 2), kCell, 5);
    replaceFCheck = new wxCheckBox(panel, wxID_ANY, UiText("replace feed rate F by"));
    feedField = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    // The filter takes its range from the form's rule, and the speed field below does the same
    // with its own rule.
    SetFloatKeyFilter(feedField, form_.FeedRule().Minimum(), form_.FeedRule().Maximum());
    replaceSCheck = new wxCheckBox(panel, wxID_ANY, UiText("replace speed/power S by"));
    speedField = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    SetFloatKeyFilter(speedField, form_.SpeedRule().Minimum(), form_.SpeedRule().Maximum());
    grid->Add(replaceFCheck, wxGBPosition(2, 0), wxDefaultSpan, kCell, 5);
    grid->Add(feedField, wxGBPosition(2, 1), wxDefaultSpan, kCell, 5);
    grid->Add(replaceSCheck, wxGBPosition(3, 0), wxDefaultSpan, kCell, 5);
    grid->Add(speedField, wxGBPosition(3, 1), wxDefaultSpan, kCell, 5);
    panel->SetSizer(grid);
    grid->Fit(panel);
    main->Add(panel, 0, wxALL | wxEXPAND, 0);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    main->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(main);
    main->Fit(this);
    // Makes the fitted size the minimum size of the dialog.
    main->SetSizeHints(this);
}

// form_ is loaded first, since label, check marks and texts are all taken from it.
void ToolOvrFSDialog::SetTool(int number, bool replaceF, bool replaceS)
{
    form_.SetTool(number, replaceF, replaceS);
    toolLabel->SetLabel(wxString::FromUTF8(form_.label));
    replaceSCheck->SetValue(form_.replaceS);
    replaceFCheck->SetValue(form_.replaceF);
    ShowEntry(speedField, form_.speedText);
    ShowEntry(feedField, form_.feedText);
    // The new label may be wider or narrower than the last one, so the dialog is fitted again.
    GetSizer()->Fit(this);
}

// Starts from a copy of form_, so the label and other members stay as SetTool left them. With the
// feed box checked and 1200 typed, the copy has replaceF true and feedText "1200", while form_
// still has the loaded values. The texts are passed on as typed, without conversion or range
// check.
ToolOverrideForm ToolOvrFSDialog::Form() const
{
    ToolOverrideForm form = form_;
    form.replaceF = replaceFCheck->GetValue();
    form.replaceS = replaceSCheck->GetValue();
    form.feedText = feedField->GetValue().utf8_string();
    form.speedText = speedField->GetValue().utf8_string();
    return form;
}

// Needed beside Form, whose feedText alone does not show whether the operator changed it.
FieldEntry ToolOvrFSDialog::FeedEntry() const
{
    return EntryOf(feedField);
}

FieldEntry ToolOvrFSDialog::SpeedEntry() const
{
    return EntryOf(speedField);
}

} // namespace talvex
