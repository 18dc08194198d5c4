/*
 * Builds the controls of the general settings page and moves values between them and the
 * configuration model. The constructor lays out two columns and binds four handlers; Load fills
 * the controls from a GeneralValues, and Store sends back one gathered by Values. Language,
 * machine type and G53 picks also go to the model at once from their handlers, while the other
 * settings wait for Store. languages_ and languageEntry_ tie positions in the language list to
 * catalog names, so Load has to run before a language pick can take effect.
 */
#include "ui/dialogs/config/ConfigGeneralPage.h"

#include "core/GuiParameters.h"
#include "core/Translate.h"
#include "core/lang/LanguageCatalog.h"
#include "machine/AxisConfig.h"
#include "ui/config/ConfigModel.h"
#include "ui/config/GeneralSettings.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigText.h"
#include "ui/widgets/myTextCtrl.h"

#include <initializer_list>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Translates the texts but keeps their order, because the position is the value: Load hands the
// numbers of GeneralValues straight to SetSelection and Values reads them back the same way. With
// {"manually", "automatic", "ignore"} a toolChange of 2 shows "ignore", so a new entry belongs at
// the end.
wxArrayString GeneralEntries(std::initializer_list<const char*> english)
{
    wxArrayString entries;
    for (const char* e : english)
        entries.Add(ConfigText(e));
    return entries;
}

} // namespace

// The controls are created as children of this page, so wxWidgets destroys them with it and the
// member pointers are never deleted here. No setting is read yet; the controls stay at their
// defaults until Load.
ConfigGeneralPage::ConfigGeneralPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL2")
{
    const auto label = [this](const char* english, const char* name) {
        return new wxStaticText(this, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                                name);
    };
    const auto choice = [this](const wxArrayString& entries, const char* name) {
        return new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, 0, wxDefaultValidator,
                            name);
    };
    const auto box = [this](const char* english, const char* name) {
        return new wxCheckBox(this, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, name);
    };
    const int kLabel = wxALL | wxALIGN_CENTER_VERTICAL;

    // Starts empty because the catalogs are scanned in Load, which fills the list anew on each
    // call.
    languageChoice = choice({}, "ID_CHOICE1");
    // Only the width is converted from dialog units; the height of -1 leaves the control at its
    // natural height.
    languageChoice->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(100, -1)).x, -1));
    wxArrayString kinds;
    // Entries are added in the order of the kind numbers, so the selected position is the kind
    // that OnMachineType passes to SetKind.
    for (int kind = 0; kind < AxisConfigCount(); ++kind)
        kinds.Add(ConfigWx(AxisConfigGroupName(kind)));
    machineTypeChoice = choice(kinds, "ID_CHOICE2");
    machineTypeChoice->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(100, -1)).x, -1));
    commentField = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE, wxDefaultValidator, "ID_TEXTCTRL1");
    commentField->SetMinSize(ConvertDialogToPixels(wxSize(200, 50)));
    commentField->SetToolTip(ConfigText("enter machine description here"));

    auto* options = new wxGridBagSizer();
    options->Add(label("Display Units", "ID_STATICTEXT117"), {0, 0}, {1, 1}, kLabel, 5);
    displayUnitsChoice = choice(GeneralEntries({"metric (mm)", "imperial (inch)"}), "ID_CHOICE30");
    options->Add(displayUnitsChoice, {0, 1}, {1, 1}, kLabel, 5);
    options->Add(label("Automatic reload", "ID_STATICTEXT118"), {1, 0}, {1, 1}, kLabel, 5);
    // The position becomes reloadMode, from 0 for "never" to 4 for "spool mode".
    reloadChoice = choice(GeneralEntries({"never", "ask if same file is modified", "ask for any new file",
                                          "always without asking", "spool mode"}),
                          "ID_CHOICE34");
    options->Add(reloadChoice, {1, 1}, {1, 2}, kLabel, 5);
    options->Add(label("watch path", "ID_STATICTEXT119"), {2, 0}, {1, 1}, kLabel | wxALIGN_RIGHT, 5);
    // Read-only, so the folder chooser behind the "..." button is the user's one way to change the
    // path.
    watchPathField = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL40");
    options->Add(watchPathField, {2, 1}, {1, 2}, kLabel | wxEXPAND, 5);
    watchPathButton = new wxButton(this, wxID_ANY, ConfigText("..."), wxDefaultPosition, wxDefaultSize,
                                   wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON12");
    options->Add(watchPathButton, {2, 3}, {1, 1}, kLabel, 5);
    loadLastJobBox = box("Reload last job at startup", "ID_CHECKBOX16");
    options->Add(loadLastJobBox, {3, 0}, {1, 2}, kLabel, 5);
    stopOnErrorBox = box("Stop preview at first error", "ID_CHECKBOX21");
    options->Add(stopOnErrorBox, {4, 0}, {1, 2}, kLabel, 5);
    ignoreZPreviewBox = box("Ignore Z range during preview", "ID_CHECKBOX26");
    options->Add(ignoreZPreviewBox, {5, 0}, {1, 2}, kLabel, 5);
    options->Add(label("Restore coordinate transformation from last session", "ID_STATICTEXT164"), {6, 0},
                 {1, 2}, kLabel, 5);
    restoreChoice = choice(GeneralEntries({"on request", "always", "never"}), "ID_CHOICE41");
    options->Add(restoreChoice, {6, 2}, {1, 2}, kLabel, 5);

    // Two columns filled from left to right: each label must be added directly before its control,
    // or all later rows shift by one cell.
    auto* left = new wxFlexGridSizer(2);
    left->Add(label("Language", "ID_STATICTEXT1"), 0, kLabel, 5);
    left->Add(languageChoice, 0, kLabel, 5);
    left->Add(label("Machine Type", "ID_STATICTEXT2"), 0, kLabel, 5);
    left->Add(machineTypeChoice, 0, kLabel, 5);
    left->Add(label("Comment", "ID_STATICTEXT3"), 0, kLabel, 5);
    left->Add(commentField, 1, wxALL | wxEXPAND, 5);
    left->Add(label("Options", "ID_STATICTEXT50"), 0, wxALL | wxALIGN_TOP, 5);
    left->Add(options, 1, wxALL | wxEXPAND, 0);

    auto* right = new wxGridBagSizer();
    right->Add(label("Tool change", "ID_STATICTEXT73"), {0, 0}, {1, 1}, kLabel, 5);
    toolChangeChoice = choice(GeneralEntries({"manually", "automatic", "ignore"}), "ID_CHOICE7");
    toolChangeChoice->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(60, -1)).x, -1));
    right->Add(toolChangeChoice, {0, 1}, {1, 1}, kLabel, 5);
    alwaysG79Box = box("Always measure tool length after manual toolchange", "ID_CHECKBOX43");
    right->Add(alwaysG79Box, {1, 0}, {1, 2}, kLabel, 5);
    toolChangeIntBox = box("Tool change is interruptible", "ID_CHECKBOX51");
    right->Add(toolChangeIntBox, {2, 0}, {1, 1}, kLabel, 5);
    right->Add(label("G53 behaviour", "ID_STATICTEXT151"), {3, 0}, {1, 1}, kLabel, 5);
    // As with the other lists, the position is the value: 0 is modal, 1 non-modal and 2 automatic.
    g53Choice = choice(GeneralEntries({"always modal", "always non-modal", "automatic"}), "ID_CHOICE36");
    g53Choice->SetToolTip(
        ConfigText("Modal means G53 stays active until a G54..G59 is invoked (compatible with older "
                   "Talvex versions).\nNon-modal means G53 is effective only for the current line of "
                   "code (compatible with the RS274 standard)."));
    right->Add(g53Choice, {3, 1}, {1, 1}, kLabel, 5);

    auto* page = new wxBoxSizer(wxHORIZONTAL);
    page->Add(left, 0, wxALL, 5);
    page->Add(ConvertDialogToPixels(wxSize(20, -1)).x, 0);
    page->Add(right, 0, wxALL, 5);
    SetSizer(page);
    page->Fit(this);

    // SetSelection on a wxChoice sends no event, so Load can fill these lists without entering the
    // handlers; they run for the user's picks alone.
    languageChoice->Bind(wxEVT_CHOICE, &ConfigGeneralPage::OnLanguage, this);
    machineTypeChoice->Bind(wxEVT_CHOICE, &ConfigGeneralPage::OnMachineType, this);
    watchPathButton->Bind(wxEVT_BUTTON, &ConfigGeneralPage::OnBrowseWatchPath, this);
    g53Choice->Bind(wxEVT_CHOICE, &ConfigGeneralPage::OnG53ModeSelected, this);
}

void ConfigGeneralPage::Load()
{
    std::vector<std::string> languages;
    LanguageScanCatalogs(languages);
    // The scanned names are moved into the call, so the local vector must not be used afterwards.
    // The list to show comes back in v.languages, and v.language is an index into that list.
    const GeneralValues v = LoadGeneralValues(Model().Settings(), std::move(languages));
    languages_ = v.languages;
    languageChoice->Clear();
    for (const std::string& name : languages_)
        languageChoice->Append(ConfigWx(name)); // catalog names are not translated
    languageChoice->SetSelection(v.language);
    // Remembers the loaded entry so that OnLanguage can go back to it when a pick is turned down.
    languageEntry_ = v.language;
    machineTypeChoice->SetSelection(v.machineType);
    // ChangeValue sends no text event, unlike SetValue, so loading does not look like typing by
    // the user.
    commentField->ChangeValue(ConfigWx(v.comment));
    stopOnErrorBox->SetValue(v.stopOnError);
    ignoreZPreviewBox->SetValue(v.ignoreZPreview);
    loadLastJobBox->SetValue(v.loadLastJob);
    restoreChoice->SetSelection(v.restoreTransformation);
    toolChangeChoice->SetSelection(v.toolChange);
    alwaysG79Box->SetValue(v.alwaysG79);
    toolChangeIntBox->SetValue(v.toolChangeInterruptible);
    g53Choice->SetSelection(v.g53Mode);
    displayUnitsChoice->SetSelection(v.displayUnits);
    reloadChoice->SetSelection(v.reloadMode);
    watchPathField->ChangeValue(ConfigWx(v.watchPath));
}

// Takes a snapshot of the controls without changing anything. A list with no selection gives -1
// (wxNOT_FOUND), which is passed on unchanged, so whoever receives the values has to cope with it.
// Texts are handed over as UTF-8.
GeneralValues ConfigGeneralPage::Values() const
{
    GeneralValues v;
    v.languages = languages_;
    v.language = languageChoice->GetSelection();
    v.machineType = machineTypeChoice->GetSelection();
    v.comment = commentField->GetValue().utf8_string();
    v.displayUnits = displayUnitsChoice->GetSelection();
    v.reloadMode = reloadChoice->GetSelection();
    v.watchPath = watchPathField->GetValue().utf8_string();
    v.loadLastJob = loadLastJobBox->GetValue();
    v.stopOnError = stopOnErrorBox->GetValue();
    v.ignoreZPreview = ignoreZPreviewBox->GetValue();
    v.restoreTransformation = restoreChoice->GetSelection();
    v.toolChange = toolChangeChoice->GetSelection();
    v.alwaysG79 = alwaysG79Box->GetValue();
    v.toolChangeInterruptible = toolChangeIntBox->GetValue();
    v.g53Mode = g53Choice->GetSelection();
    return v;
}

// Values that so far exist only in the controls, such as the comment or the check boxes, reach the
// settings here.
void ConfigGeneralPage::Store()
{
    StoreGeneralValues(Values(), Model().Settings());
}

// Asks the model to switch the language and keeps the list in step with the answer. If entry 2 is
// loaded and the user picks 4, a refusal puts the list back on 2 and languageEntry_ stays 2; on
// success languageEntry_ becomes 4.
void ConfigGeneralPage::OnLanguage(wxCommandEvent&)
{
    const int entry = languageChoice->GetSelection();
    // Covers both an empty selection (-1) and a position beyond languages_, either of which would
    // index outside the vector.
    if (entry < 0 || entry >= static_cast<int>(languages_.size()))
        return;
    if (!Model().PickLanguage(languages_[static_cast<std::size_t>(entry)])) {
        languageChoice->SetSelection(languageEntry_);
        return;
    }
    languageEntry_ = entry;
}

void ConfigGeneralPage::OnMachineType(wxCommandEvent&)
{
    const int kind = machineTypeChoice->GetSelection();
    if (kind < 0)
        return;
    // The model gets the new kind first, so that the dialog already finds it there when
    // KindChanged runs.
    Model().SetKind(kind);
    Dialog().KindChanged();
}

void ConfigGeneralPage::OnBrowseWatchPath(wxCommandEvent&)
{
    // The chooser belongs to the dialog and is only borrowed, so the start folder is set before
    // each use; otherwise it would open wherever it was last left. The folder is worked out from
    // the path now shown and the NC file path.
    wxDirDialog& chooser = Dialog().FolderChooser();
    chooser.SetPath(
        ConfigWx(WatchChooserStart(watchPathField->GetValue().utf8_string(), GetGuiParameters().ncFilePath)));
    // Cancelling leaves both the field and the modified state as they were.
    if (chooser.ShowModal() != wxID_OK)
        return;
    watchPathField->ChangeValue(ConfigWx(WatchPathOf(chooser.GetPath().utf8_string())));
    // The field is read-only and written without an event: the chosen folder is the change.
    Model().SetModified();
}

void ConfigGeneralPage::OnG53ModeSelected(wxCommandEvent&)
{
    // Tells the model at once; Store later passes the same selection again as g53Mode.
    Model().PickG53Mode(g53Choice->GetSelection());
}

} // namespace talvex
