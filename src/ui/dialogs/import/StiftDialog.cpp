/*
 * Builds the form for one pen and carries texts between its controls and an HpglPenEdit. The
 * constructor gives each number field a key filter and an entry in numbers_, which ties the field
 * to its range and its last kept text. Fill sets the controls and those kept texts together;
 * leaving a field or pressing OK lets its entry settle what the field shows. Read returns the
 * texts without checking them, so the opener should call it after OK.
 */
#include "ui/dialogs/import/StiftDialog.h"

#include "core/Translate.h"
#include "ui/dialogs/tools/PickTool.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <utility>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

std::string StiftUtf8(const wxTextCtrl* field)
{
    return field->GetValue().utf8_string();
}

} // namespace

StiftDialog::StiftDialog(wxWindow* parent, const HpglImportModel& model)
    : wxDialog(parent, wxID_ANY, UiText("Tool Settings"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      model_(model)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* path = new wxStaticBoxSizer(wxVERTICAL, this, UiText("Path settings"));
    // The controls in the frame are children of the static box, not of the dialog, as wxWidgets
    // advises for a static box sizer.
    wxWindow* box = path->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    enabled_ = new wxCheckBox(box, wxID_ANY, UiText("Layer enabled"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "ID_CHECKBOX1");
    enabled_->SetValue(true);
    grid->Add(enabled_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    // The grid has two columns and fills in the order of the Add calls, so the empty cell needs a
    // spacer; without it the button would move up beside the check box.
    grid->AddStretchSpacer();
    selectTool_ = new wxButton(box, wxID_ANY, UiText("Select Tool"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_BUTTON1");
    grid->Add(selectTool_, 0, wxALL | wxEXPAND, 4);
    tool_ = new myTextCtrl(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           "ID_TEXTCTRL1");
    grid->Add(tool_, 1, wxALL | wxEXPAND, 4);
    auto field = [&](const char* label, const char* labelName, const char* name) {
        grid->Add(
            new wxStaticText(box, wxID_ANY, UiText(label), wxDefaultPosition, wxDefaultSize, 0, labelName), 0,
            wxALL | wxALIGN_CENTER_VERTICAL, 4);
        auto* f =
            new myTextCtrl(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
        grid->Add(f, 1, wxALL | wxEXPAND, 4);
        return f;
    };
    zDepth_ = field("Z-depth", "ID_STATICTEXT2", "ID_TEXTCTRL2");
    spindle_ = field("Spindle speed", "ID_STATICTEXT1", "ID_TEXTCTRL3");
    xyFeed_ = field("XY-Feed", "ID_STATICTEXT3", "ID_TEXTCTRL4");
    zFeed_ = field("Z-Feed", "ID_STATICTEXT4", "ID_TEXTCTRL5");
    path->Add(grid, 1, wxALL | wxEXPAND, 2);
    column->Add(path, 1, wxALL | wxEXPAND, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK);
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizerAndFit(column);
    Centre();

    // The fields are brought into range here, not by their key filters: an emptied one keeps its
    // value, as the pen does.
    for (auto [f, field] : {std::pair{tool_, HpglField::Tool}, std::pair{zDepth_, HpglField::ZDepth},
                            std::pair{spindle_, HpglField::Spindle}, std::pair{xyFeed_, HpglField::XYFeed},
                            std::pair{zFeed_, HpglField::ZFeed}}) {
        // The rule is a copy, so a range that changes in the model later does not reach a dialog
        // already built.
        const EntryRule rule = model_.PenRule(field);
        if (rule.Kind() == EntryKind::Int)
            SetIntKeyFilter(f, static_cast<int>(rule.Minimum()), static_cast<int>(rule.Maximum()));
        else
            SetFloatKeyFilter(f, rule.Minimum(), rule.Maximum(), false);
        f->Bind(wxEVT_KILL_FOCUS, &StiftDialog::OnLeaveNumber, this);
        numbers_.push_back({f, rule, StiftUtf8(f)});
    }
    selectTool_->Bind(wxEVT_BUTTON, &StiftDialog::OnSelectTool, this);
    ok->Bind(wxEVT_BUTTON, &StiftDialog::OnOk, this);
}

void StiftDialog::Fill(const HpglPenEdit& e)
{
    enabled_->SetValue(e.active);
    // ChangeValue sends no text event, unlike SetValue, so filling the form does not look like
    // typing.
    tool_->ChangeValue(wxString::FromUTF8(e.tool));
    zDepth_->ChangeValue(wxString::FromUTF8(e.zDepth));
    spindle_->ChangeValue(wxString::FromUTF8(e.spindle));
    xyFeed_->ChangeValue(wxString::FromUTF8(e.xyFeed));
    zFeed_->ChangeValue(wxString::FromUTF8(e.zFeed));
    zDepth_->Enable(e.zDepthEnabled);
    xyFeed_->Enable(e.feedsEnabled);
    zFeed_->Enable(e.feedsEnabled);
    // One flag governs the tool field, the spindle speed and the button.
    tool_->Enable(e.toolEnabled);
    spindle_->Enable(e.toolEnabled);
    selectTool_->Enable(e.toolEnabled);
    // Has to follow the texts above: an emptied field goes back to its kept text, which would
    // otherwise still be the one from before this call.
    for (KeptNumberField& n : numbers_)
        n.kept = StiftUtf8(n.field);
}

HpglPenEdit StiftDialog::Read() const
{
    HpglPenEdit e;
    e.active = enabled_->GetValue();
    e.tool = StiftUtf8(tool_);
    e.zDepth = StiftUtf8(zDepth_);
    e.spindle = StiftUtf8(spindle_);
    e.xyFeed = StiftUtf8(xyFeed_);
    e.zFeed = StiftUtf8(zFeed_);
    // Each flag is read from one control that Fill switched with it: the XY feed speaks for both
    // feeds, the tool field for the spindle and the button too.
    e.zDepthEnabled = zDepth_->IsEnabled();
    e.feedsEnabled = xyFeed_->IsEnabled();
    e.toolEnabled = tool_->IsEnabled();
    return e;
}

void StiftDialog::OnSelectTool(wxCommandEvent&)
{
    // No choice gives an empty optional, and the field stays as it was.
    if (const std::optional<int> tool = PickTool(this)) {
        tool_->ChangeValue(wxString::Format("%d", *tool));
        // The picked number becomes the kept text too; otherwise emptying the field later would
        // bring back the tool from before the pick.
        for (KeptNumberField& n : numbers_)
            if (n.field == tool_)
                n.kept = StiftUtf8(tool_);
    }
}

void StiftDialog::OnLeaveNumber(wxFocusEvent& event)
{
    // Lets the native control see the loss of focus as well, which wxWidgets requires of focus
    // handlers.
    event.Skip();
    for (KeptNumberField& n : numbers_)
        if (n.field == event.GetEventObject())
            n.ShowTaken();
}

void StiftDialog::OnOk(wxCommandEvent& event)
{
    // What OK stores is what the fields show, each within its range, disabled ones too.
    for (KeptNumberField& n : numbers_)
        n.ShowTaken();
    // Passes the click on to wxDialog, whose own handling closes the dialog; without it OK would
    // only tidy the fields.
    event.Skip();
}

} // namespace talvex
