/*
 * Assembles the notebook of configuration pages around one shared model and controls how the
 * dialog may end. The constructor builds the pages, lets each load from the model, and only then
 * starts watching events. While the dialog is open, an application-wide event filter tells the
 * model about operator changes. Saving has two stages: OnSave asks the pages for consent and
 * closes the dialog, and SaveConfiguration later stores the pages and commits. Cancel and the
 * close box both finish in EndCancelled.
 */
#include "ui/dialogs/config/ConfigDialog.h"

#include "core/NumberText.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "machine/MachineState.h"
#include "ui/config/ConfigFields.h"
#include "ui/dialogs/config/ConfigAssignAxesPage.h"
#include "ui/dialogs/config/ConfigAxesPage.h"
#include "ui/dialogs/config/ConfigExtrasPage.h"
#include "ui/dialogs/config/ConfigGeneralPage.h"
#include "ui/dialogs/config/ConfigIoPage.h"
#include "ui/dialogs/config/ConfigJogPage.h"
#include "ui/dialogs/config/ConfigMaintenancePage.h"
#include "ui/dialogs/config/ConfigSafetyPage.h"
#include "ui/dialogs/config/ConfigSpecialPage.h"
#include "ui/dialogs/config/ConfigText.h"
#include "ui/dialogs/config/ConfigVariablesPage.h"
#include "ui/dialogs/common/DontAnoyMsgBox.h"
#include "ui/widgets/EntryValidators.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace talvex {

namespace {

// The captions are matched to pages by index, so this list, the PageIndex enum and the pages_ list
// in the constructor must keep the same order.
constexpr std::array<const char*, ConfigDialog::kPageCount> kPageCaptions = {
    "General",  "Assign Axes", "Axes Config", "Extras",    "Input/Output",
    "Jogspeed", "Special",     "Safety",      "Variables", "Maintenance"};

// View switches: they show other values and change none.
constexpr std::array<std::string_view, 3> kViewSwitches = {
    "ID_CHOICE32",   // "Select Axis"
    "ID_CHOICE12",   // "Unit"
    "ID_CHECKBOX36", // "Show all Variables"
};
// The language counts only once its catalog has loaded (ConfigModel::PickLanguage).
constexpr std::string_view kLanguageChoice = "ID_CHOICE1";

// wxEVT_TEXT also arrives when code calls SetValue on a text field. Pages that merely show a value
// therefore need ChangeValue, or the dialog would count as changed.
bool IsChangeEvent(wxEventType type)
{
    return type == wxEVT_CHECKBOX || type == wxEVT_CHOICE || type == wxEVT_RADIOBUTTON ||
           type == wxEVT_SLIDER || type == wxEVT_COMBOBOX || type == wxEVT_TEXT;
}

} // namespace

ConfigDialog::ConfigDialog(wxWindow* parent, IoAssignEditorFactory ioEditors)
    : model_(*this, ActiveState()), ioEditors_(std::move(ioEditors))
{
    Create(parent, wxID_ANY,
           ConfigWx(FormatTranslated("%s Configuration", std::string(kProgramName).c_str())),
           wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    auto* outer = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* outerSizer = new wxBoxSizer(wxVERTICAL);
    notebook_ = new wxNotebook(outer, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");
    // The page constructors already use Model(), which works because model_ is initialised before
    // this body runs. The notebook owns the pages, and they are destroyed with the wxDialog base,
    // after model_ has gone, so a page's destructor must not use the model.
    pages_ = {new ConfigGeneralPage(*this, notebook_),   new ConfigAssignAxesPage(*this, notebook_),
              new ConfigAxesPage(*this, notebook_),      new ConfigExtrasPage(*this, notebook_),
              new ConfigIoPage(*this, notebook_),        new ConfigJogPage(*this, notebook_),
              new ConfigSpecialPage(*this, notebook_),   new ConfigSafetyPage(*this, notebook_),
              new ConfigVariablesPage(*this, notebook_), new ConfigMaintenancePage(*this, notebook_)};
    for (int i = 0; i < kPageCount; ++i)
        notebook_->AddPage(Page(i), ConfigText(kPageCaptions[static_cast<std::size_t>(i)]), false);
    outerSizer->Add(notebook_, 1, wxALL | wxEXPAND, 5);
    outer->SetSizer(outerSizer);
    dialogSizer->Add(outer, 1, wxEXPAND, 0);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, ConfigText("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxEmptyString));
    // Puts the buttons into the platform's usual order, so it has to follow the last AddButton.
    buttons->Realize();
    dialogSizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizer(dialogSizer);

    // The dialog is this chooser's parent window, but the unique_ptr deletes it first, since
    // members go before the base class destroys its children.
    folderChooser_ = std::make_unique<wxDirDialog>(this, ConfigText("Select directory"), wxEmptyString,
                                                   wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);

    // A separate loop, so that every page exists before the first one loads.
    for (ConfigPage* page : pages_)
        page->Load();
    notebook_->SetSelection(kGeneralPage);
    dialogSizer->Fit(this);
    SetMinSize(GetSize());

    Bind(wxEVT_BUTTON, &ConfigDialog::OnSave, this, wxID_OK);
    Bind(wxEVT_BUTTON, &ConfigDialog::OnCancelButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &ConfigDialog::OnClose, this);
    // Registered last, so events sent while the pages are built and loaded cannot mark the dialog
    // as changed.
    wxEvtHandler::AddFilter(this);
}

// The filter list belongs to the whole application. Without this call it would keep a pointer to a
// destroyed dialog and use it at the next event.
ConfigDialog::~ConfigDialog()
{
    wxEvtHandler::RemoveFilter(this);
}

void ConfigDialog::SaveConfiguration()
{
    for (ConfigPage* page : pages_)
        page->Store();
    model_.Commit();
}

// The edited flag picks the treatment, so code that fills a number field must leave that flag
// right, as ConfigAxesPage::Put does. A field without a filter has no limits to apply.
double ConfigDialog::ReadNumberField(wxTextCtrl* field)
{
    const std::string text = field->GetValue().utf8_string();
    if (const FloatKeyFilter* filter = GetFloatKeyFilter(field))
        return ReadNumberText(text, field->IsModified(), filter->Rule());
    return TextToDoubleOr0(text);
}

void ConfigDialog::KindChanged()
{
    for (ConfigPage* page : pages_)
        page->KindChanged();
}

void ConfigDialog::MapChanged()
{
    for (ConfigPage* page : pages_)
        page->MapChanged();
}

bool ConfigDialog::AskYesNo(const std::string& text, const std::string& caption)
{
    // Any result other than Yes, such as a box closed without an answer, counts as No.
    return wxMessageBox(ConfigWx(text), ConfigWx(caption), wxYES_NO, this) == wxYES;
}

void ConfigDialog::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageBox(ConfigWx(text), ConfigWx(caption), wxOK, this);
}

void ConfigDialog::ShowNotice(const std::string& text, const std::string& caption)
{
    wxMessageBox(ConfigWx(text), ConfigWx(caption), wxOK | wxCENTRE, nullptr);
}

void ConfigDialog::ShowDontAnoyNotice(const std::string& text, const std::string& caption, int number)
{
    ShowDontAnoyMsgBox(ConfigWx(text), ConfigWx(caption), number, wxOK | wxCENTRE, this);
}

// The toolkit calls this for events of the whole application, before their normal handlers, so the
// cheap type test comes first. Each path returns Event_Skip, which lets the event go on as usual:
// this code watches and never consumes.
int ConfigDialog::FilterEvent(wxEvent& event)
{
    if (!IsChangeEvent(event.GetEventType()))
        return Event_Skip;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    // A dialog opened from a page is a top-level window of its own, so typing in the step
    // calculator, for example, does not mark this dialog as changed.
    if (!window || wxGetTopLevelParent(window) != this)
        return Event_Skip;
    const std::string name = window->GetName().utf8_string();
    if (name == kLanguageChoice ||
        std::find(kViewSwitches.begin(), kViewSwitches.end(), name) != kViewSwitches.end())
        return Event_Skip;
    model_.SetModified();
    return Event_Skip;
}

// The first page that refuses is brought to the front and the dialog stays open; later pages are
// not asked. Nothing is stored here.
void ConfigDialog::OnSave(wxCommandEvent& event)
{
    for (int i = 0; i < kPageCount; ++i) {
        if (!Page(i)->CanSave()) {
            notebook_->SetSelection(static_cast<std::size_t>(i));
            return;
        }
    }
    event.Skip(); // the dialog's own OK: the fields' filters refuse nothing, then wxID_OK
}

void ConfigDialog::OnCancelButton(wxCommandEvent&)
{
    // Not skipped: the toolkit's Cancel would end the dialog whatever the answer.
    if (model_.ConfirmDiscard())
        EndCancelled();
}

void ConfigDialog::OnClose(wxCloseEvent& event)
{
    // Not skipped: the toolkit turns the close box into a Cancel click, which would ask again.
    if (!event.CanVeto()) {
        // The close cannot be refused, so asking would be pointless and the changes are dropped at
        // once.
        model_.Discard();
    } else if (!model_.ConfirmDiscard()) {
        event.Veto();
        return;
    }
    EndCancelled();
}

// EndModal is valid only while a modal loop runs. Shown without one, the dialog is just hidden,
// and destroying it is left to its owner.
void ConfigDialog::EndCancelled()
{
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        SetReturnCode(wxID_CANCEL);
        Hide();
    }
}

} // namespace talvex
