/*
 * Asks how an interrupted program should go on and turns the answer into a code for the caller.
 * The constructor builds the controls, including both warnings; Run then shows the warnings its
 * flags call for, sizes the window, waits for the answer and lets the RunFromForm evaluate the two
 * entries. The form holds the chosen start and the state of the rapid box: the event handlers
 * report changes to it, and ShowRapidBox copies the box's state back from it. The dialog itself
 * neither moves the machine nor starts the program.
 */
#include "ui/dialogs/operation/RunFromDialog.h"

#include "core/Directories.h"
#include "core/NumberText.h"
#include "core/Translate.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/Pictures.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace talvex {
namespace {

// The file name is appended directly, so GetImagesDir() has to end in a separator.
wxBitmap AttentionPicture()
{
    const wxBitmap picture = LoadOwnPicture(GetImagesDir() + "attention.png");
    // A missing picture must not take the warning's weight away.
    return picture.IsOk() ? picture : wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX);
}

wxString NumberText(double value)
{
    return wxString::FromUTF8(FormatFixed(value, 9, true));
}

} // namespace

// The resume macro is looked for once, here. The form keeps the result, so a macro added while the
// dialog exists does not bring the approach option back.
RunFromDialog::RunFromDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, UiText("Resume Program"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "RunFromDialog"),
      form(RunFromForm::ResumeMacroFound())
{
    // One bitmap serves both warnings, so the file is loaded once.
    const wxBitmap attention = AttentionPicture();
    cautionPicture = new wxStaticBitmap(this, NewControlId(), attention, wxDefaultPosition, wxDefaultSize, 0,
                                        "ID_STATICBITMAP1");
    cautionText = new wxStaticText(
        this, NewControlId(),
        UiText("Caution! The machine has been moved since the program was\ninterrupted. "
               "Continuing bears the risk "
               "of a collision. Please make\nsure that the correct tool is inserted, workpiece "
               "offset and\nlength "
               "compensation has been set accordingly and no obstacles\nare in the way."),
        wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    cursorPicture = new wxStaticBitmap(this, NewControlId(), attention, wxDefaultPosition, wxDefaultSize, 0,
                                       "ID_STATICBITMAP2");
    cursorText =
        new wxStaticText(this, NewControlId(),
                         UiText("Warning! The cursor in the NC-Program has been set to a \ndifferent line "
                                "since the program last stopped. Are you sure that\nyou want to run from "
                                "this point?"),
                         wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2");
    auto* advice =
        new wxStaticText(this, NewControlId(),
                         UiText("If you are uncertain please choose \"Cancel\", double check position "
                                "and\nsettings and reduce the feed override to a small value before "
                                "continuing."),
                         wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT3");

    auto* safeZLabel = new wxStaticText(this, NewControlId(), UiText("Save Z level"), wxDefaultPosition,
                                        wxDefaultSize, 0, "ID_STATICTEXT7");
    // Starts with the stored level; Run reads the field's text again after OK.
    safeZField = new myTextCtrl(this, NewControlId(), NumberText(GetRunFromSafeZ()), wxDefaultPosition,
                                wxDefaultSize, wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL1");
    SetFloatValidator(safeZField, RunFromForm::kSafeZMin, RunFromForm::kSafeZMax, nullptr);
    auto* safeZUnit = new wxStaticText(this, NewControlId(), UiText("mm"), wxDefaultPosition, wxDefaultSize,
                                       0, "ID_STATICTEXT8");
    rapidBox = new wxCheckBox(this, NewControlId(), UiText("Use rapid XY feed at safe Z level"),
                              wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    auto* feedLabel = new wxStaticText(this, NewControlId(), UiText("Feed rate"), wxDefaultPosition,
                                       wxDefaultSize, 0, "ID_STATICTEXT9");
    feedField = new myTextCtrl(this, NewControlId(), NumberText(GetRunFromFeed()), wxDefaultPosition,
                               wxDefaultSize, wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL2");
    // The upper limit is fetched when the dialog is built and stays the same while it lives; the
    // lower limit is zero.
    SetFloatValidator(feedField, 0.0, RunFromForm::FeedMax(), nullptr);
    auto* feedUnit = new wxStaticText(this, NewControlId(), UiText("mm/min"), wxDefaultPosition,
                                      wxDefaultSize, 0, "ID_STATICTEXT10");

    // wxRB_GROUP starts a new group, and the two radio buttons made after it without the flag join
    // it, so exactly one of the three is on. Their own labels stay empty because the explanations
    // are separate texts beside them.
    retractButton = new wxRadioButton(this, NewControlId(), wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxRB_GROUP, wxDefaultValidator, "ID_RADIOBUTTON2");
    auto* retractText =
        new wxStaticText(this, NewControlId(),
                         UiText("Retract tool to save Z level, move XY to start position, then\n"
                                "plunge Z to final coordinate and continue with selected line."),
                         wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT5");
    immediateButton = new wxRadioButton(this, NewControlId(), wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        0, wxDefaultValidator, "ID_RADIOBUTTON3");
    auto* immediateText =
        new wxStaticText(this, NewControlId(),
                         UiText("Start immediately from the current position and line. (warning: "
                                "can\nresult in diagonal move of all axes suimultanously)"),
                         wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT6");
    cursorBackButton = new wxRadioButton(this, NewControlId(), wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON1");
    auto* cursorBackText =
        new wxStaticText(this, NewControlId(),
                         UiText("Set the cursor back to the line where the program was stopped\n"
                                "and do NOT start it immediately."),
                         wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT4");
    // SetValue sends no event, so OnChoice does not run and the form is not told. The form's own
    // initial choice therefore has to match the button switched on here.
    if (form.IsApproachAvailable()) {
        retractButton->SetValue(true);
    } else {
        // Greyed, saying why: the start would be refused without the macro.
        const wxString why = wxString::FromUTF8(ResumeMacroMissingText());
        // The button and its explanation are treated alike, so the whole option looks unavailable.
        for (wxWindow* window : {static_cast<wxWindow*>(retractButton), static_cast<wxWindow*>(retractText)}) {
            window->Disable();
            window->SetToolTip(why);
        }
        immediateButton->SetValue(true);
    }

    auto* main = new wxBoxSizer(wxVERTICAL);
    // Picture and text share a row of their own; the text takes the spare width. A row whose two
    // windows are hidden leaves no gap, as sizers pass over hidden items.
    auto addPictureRow = [main](wxWindow* picture, wxWindow* text) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(picture, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        row->Add(text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        main->Add(row, 0, wxALL | wxEXPAND, 0);
    };
    addPictureRow(cautionPicture, cautionText);
    addPictureRow(cursorPicture, cursorText);
    main->Add(advice, 0, wxALL | wxEXPAND, 5);

    // Three columns for label, field and unit, of which only the field's column grows.
    auto* values = new wxFlexGridSizer(0, 3, 0, 0);
    values->AddGrowableCol(1);
    values->Add(safeZLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    values->Add(safeZField, 1, wxALL | wxEXPAND, 5);
    values->Add(safeZUnit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    main->Add(values, 0, wxALL | wxEXPAND, 5);
    main->Add(rapidBox, 0, wxALL, 10);
    auto* feedRow = new wxFlexGridSizer(0, 3, 0, 0);
    feedRow->AddGrowableCol(1);
    feedRow->Add(feedLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    feedRow->Add(feedField, 1, wxALL | wxEXPAND, 5);
    feedRow->Add(feedUnit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    main->Add(feedRow, 0, wxALL | wxEXPAND, 5);

    auto* choices = new wxFlexGridSizer(0, 2, 0, 0);
    // The first pair names its type so that the braces after it can be read as the same pair. The
    // order here is the order on the screen.
    for (auto [button, text] : {std::pair<wxWindow*, wxWindow*>{retractButton, retractText},
                                {immediateButton, immediateText},
                                {cursorBackButton, cursorBackText}}) {
        choices->Add(button, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        choices->Add(text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    }
    main->Add(choices, 0, wxALL | wxEXPAND, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    main->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // The window is not fitted yet: its height depends on the warnings, which only Run knows.
    SetSizer(main);

    retractButton->Bind(wxEVT_RADIOBUTTON, &RunFromDialog::OnChoice, this);
    immediateButton->Bind(wxEVT_RADIOBUTTON, &RunFromDialog::OnChoice, this);
    cursorBackButton->Bind(wxEVT_RADIOBUTTON, &RunFromDialog::OnChoice, this);
    rapidBox->Bind(wxEVT_CHECKBOX, &RunFromDialog::OnRapidBox, this);
    // Brings the box in line with the form's initial state, since no event has done so yet.
    ShowRapidBox();
}

// Shows the dialog and returns RunFromForm::kCancel or whatever the form's Accept yields. A caller
// can pass runModal to take the place of ShowModal; it gets this dialog and must return a window
// id, of which only wxID_OK counts as consent.
int RunFromDialog::Run(std::uint32_t flags, const ModalRunner& runModal)
{
    const RunFromWarnings warnings = RunFromWarningsFor(flags);
    // Each picture has a flag apart from its text, so a warning may appear without its picture.
    // All four are set on every call, so nothing is left over from an earlier one.
    cautionPicture->Show(warnings.cautionPicture);
    cautionText->Show(warnings.caution);
    cursorPicture->Show(warnings.cursorPicture);
    cursorText->Show(warnings.cursorWarning);
    // Has to follow the Show calls, because hidden windows take no room and the needed height has
    // changed. Centring comes last since it depends on the final size.
    GetSizer()->SetSizeHints(this);
    GetSizer()->Fit(this);
    Centre();

    // The default OK handler asks the validators first, so both entries hold numbers in range.
    const int answer = runModal ? runModal(*this) : ShowModal();
    // Cancel and the close box end here, and the entries never reach the form. The radio choice
    // and the rapid box did reach it, as their handlers report each click at once.
    if (answer != wxID_OK)
        return RunFromForm::kCancel;
    // Both entries are passed as UTF-8 text, the safe Z level first and then the feed.
    return form.Accept(safeZField->GetValue().ToStdString(wxConvUTF8),
                       feedField->GetValue().ToStdString(wxConvUTF8));
}

// Answers from the form and not from the check box, so it reports the state the form settled on.
bool RunFromDialog::IsRapidXY() const
{
    return form.IsRapidChecked();
}

// One handler serves all three buttons and tells them apart by the event's source; the last branch
// stands for cursorBackButton. The form must learn the choice before the box is refreshed, because
// that reads its state.
void RunFromDialog::OnChoice(wxCommandEvent& event)
{
    if (event.GetEventObject() == immediateButton)
        form.Select(RunFromForm::kStartImmediately);
    else if (event.GetEventObject() == retractButton)
        form.Select(RunFromForm::kRetractMovePlunge);
    else
        form.Select(RunFromForm::kCursorBack); // only the choice; the box stays as it is
    ShowRapidBox();
}

// The click goes to the form first and the box is then redrawn from it, so the form has the last
// word on what is shown.
void RunFromDialog::OnRapidBox(wxCommandEvent& event)
{
    form.SetRapidChecked(event.IsChecked());
    ShowRapidBox();
}

// Both the tick and the enabled state come from the form. SetValue sends no check box event, so
// calling this from OnRapidBox does not set off another round.
void RunFromDialog::ShowRapidBox()
{
    rapidBox->SetValue(form.IsRapidChecked());
    rapidBox->Enable(form.IsRapidEnabled());
}

} // namespace talvex
