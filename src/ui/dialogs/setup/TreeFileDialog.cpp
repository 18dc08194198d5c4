/*
 * Fills a modal tree with scanned preset folders and remembers the path of the file picked in it.
 * The opener constructs the dialog, calls ScanDir for each folder to offer and then shows it.
 * ScanDir hands the scan to AddItems, which hangs a path on file items only; the selection handler
 * reads that path back, and whether it finds one decides both filePath and the state of OK.
 */
#include "ui/dialogs/setup/TreeFileDialog.h"

#include "core/Translate.h"
#include "ui/setup/PresetScan.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

namespace talvex {

namespace {

// A file name as shown: one that is no UTF-8 still shows, byte for character.
wxString TreeName(const std::string& name)
{
    const wxString text = wxString::FromUTF8(name);
    // FromUTF8 gives an empty string for invalid bytes, so an empty text from a non-empty name
    // means that decoding failed. ISO 8859-1 has a character for every byte: a lone byte E4 shows
    // as a-umlaut.
    return text.empty() && !name.empty() ? wxString(name.c_str(), wxConvISO8859_1) : text;
}

// Only a file item carries data: its file's path as found.
class PresetPath : public wxTreeItemData {
public:
    explicit PresetPath(std::string path) : path(std::move(path)) {}
    std::string path;
};

} // namespace

TreeFileDialog::TreeFileDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : wxDialog(parent, id, UiText("Predefined parameters"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* prompt =
        new wxStaticText(panel, wxID_ANY,
                         UiText("Please select your machine type to load\na predefined parameter set or "
                                "select the\ndefault parameter file."),
                         wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL, "ID_STATICTEXT1");
    tree = new wxTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE,
                          wxDefaultValidator, "ID_TREECTRL1");
    tree->SetMinSize(panel->ConvertDialogToPixels(wxSize(150, 150)));
    auto* panelColumn = new wxBoxSizer(wxVERTICAL);
    panelColumn->Add(prompt, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    panelColumn->Add(tree, 1, wxALL | wxEXPAND, 5);
    panel->SetSizer(panelColumn);

    okButton = new wxButton(this, wxID_OK, UiText("OK"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_BUTTON1");
    // Nothing is selected yet; OnTreeSelChanged enables the button.
    okButton->Disable();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(okButton, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(panel, 1, wxALL | wxEXPAND, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);
    // The tree is still empty here, so its minimum size, not its contents, sets the dialog's first
    // size.
    column->Fit(this);
    column->SetSizeHints(this);
    Centre(wxBOTH);

    tree->Bind(wxEVT_TREE_SEL_CHANGED, &TreeFileDialog::OnTreeSelChanged, this);
    okButton->Bind(wxEVT_BUTTON, &TreeFileDialog::OnOkClick, this);
}

// The scanned folder gets no item of its own when a valid parent is given: its children go
// directly below that parent. A tree control holds a single root, so a further call must pass a
// valid item, such as the root.
void TreeFileDialog::ScanDir(const std::string& folder, const std::string& name, wxTreeItemId parent)
{
    const PresetItem scanned = ScanPresets(folder, name);
    if (!parent.IsOk())
        parent = tree->AddRoot(TreeName(name));
    AddItems(parent, scanned);
    // One scan with files is enough: a later empty scan does not reset the flag.
    hasFiles = hasFiles || HasPresetFile(scanned);
}

void TreeFileDialog::AddItems(wxTreeItemId parent, const PresetItem& folder)
{
    for (const PresetItem& child : folder.children) {
        // The tree owns the PresetPath and deletes it with the item. Name and path are copied, so
        // the scan result may go once the items exist.
        const wxTreeItemId item = tree->AppendItem(parent, TreeName(child.name), -1, -1,
                                                   child.isFile ? new PresetPath(child.path) : nullptr);
        AddItems(item, child);
    }
}

void TreeFileDialog::OnTreeSelChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    // A folder item has null data and the cast keeps it null. Selecting a file and then a folder
    // therefore disables OK but leaves filePath on the file.
    const auto* file = dynamic_cast<const PresetPath*>(tree->GetItemData(item));
    if (file)
        filePath = file->path;
    okButton->Enable(file != nullptr);
}

void TreeFileDialog::OnOkClick(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

} // namespace talvex
