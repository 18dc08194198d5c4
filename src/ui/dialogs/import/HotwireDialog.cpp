/*
 * Builds a three-page notebook beside a preview canvas and handles the choice of a profile file
 * for each side. Pressing an open button clears that side's path, asks the chooser for a file of
 * the type picked in the radio box, stores and shows the path, then calls the loader for that
 * type. Each side's path is kept twice: whole in a string, which is what gets logged, and wrapped
 * to the column in a label. The canvas draws from the view and post-processor owned here, which
 * ties down when it is created and deleted.
 */
#include "ui/dialogs/import/HotwireDialog.h"

#include "core/Logging.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Maps the selection to a file type. The west box has "none" in front, so its index is shifted by
// one: selection 2 becomes 1, "dat", while "none" becomes -1 and gives the empty string that
// OpenProfile takes as nothing to open.
const char* TypeName(wxRadioBox* box, bool withNone)
{
    const int index = box->GetSelection() - (withNone ? 1 : 0);
    return index == 0 ? "dxf" : index == 1 ? "dat" : "";
}

wxStaticText* Label(wxWindow* parent, const char* english, const char* name)
{
    return new wxStaticText(parent, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name);
}

// The text in lines no wider than `width` as the window draws it, each broken after its last
// "/" that keeps it so, else where the width ends.
wxString BrokenPath(const wxWindow& window, const wxString& path, int width)
{
    wxString text, line;
    for (const wxUniChar c : path) {
        // Repeats because the rest carried over can still be too wide with the next character.
        // With room for 8 characters of equal width, "/home/a.dxf" breaks at the "d": the last
        // slash is at 5, so "/home/" is put out and "a." starts the next line. An empty line takes
        // its character whatever the width, so even a width of 1 ends, with one character per
        // line.
        while (!line.empty() && window.GetTextExtent(line + c).x > width) {
            const size_t slash = line.rfind('/');
            const size_t cut = slash != wxString::npos && slash + 1 < line.size() ? slash + 1 : line.size();
            text += line.substr(0, cut) + '\n';
            line = line.substr(cut);
        }
        line += c;
    }
    return text + line;
}

} // namespace

HotwireDialog::HotwireDialog(wxWindow* parent, std::unique_ptr<FileChooser> chooser)
    : wxDialog(parent, wxID_ANY, UiText("Hotwire cutting cam"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      chooser_(std::move(chooser))
{
    // Runs while canvas_ is still null, so this only resets the view and paints nothing.
    ResetView();
    if (!chooser_)
        chooser_ = std::make_unique<WxFileChooser>(this, UiText("Select file"));
    SetClientSize(800, 500);

    auto* top = new wxFlexGridSizer(0, 3, 0, 0);
    notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");
    auto page = [this](const char* name) {
        return new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
    };
    wxPanel* files = page("ID_PANEL2");
    wxPanel* sides = page("ID_PANEL3");
    wxPanel* workpiece = page("ID_PANEL4");
    BuildFilesPage(files);
    BuildSidesPage(sides);
    BuildWorkpiecePage(workpiece);
    notebook_->AddPage(files, UiText("Files"));
    notebook_->AddPage(sides, UiText("Setting sides"));
    notebook_->AddPage(workpiece, UiText("Workpiece"));
    top->Add(notebook_, 1, wxALL | wxEXPAND, 5);
    // Holds the preview's place as the second cell of the first row, since grid cells fill in the
    // order they are added but the canvas is created only after the buttons.
    auto* previewHost = new wxBoxSizer(wxHORIZONTAL);
    top->Add(previewHost, 1, wxEXPAND);
    // This spacer keeps the first row at least 400 high; the 600 wide one below, in the second
    // column, keeps the preview at least that wide.
    top->Add(10, 400, 0);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    top->Add(600, 10, 0);
    SetSizer(top);

    // The last child: gone before the rest of the dialog.
    canvas_ = new BasicDrawPane(this, *this);
    previewHost->Add(canvas_, 1, wxEXPAND);
    // The sizer was set before the canvas joined it, so the layout is computed again with the
    // canvas in place.
    Layout();

    westType_->Bind(wxEVT_RADIOBOX, &HotwireDialog::OnWestFileType, this);
    eastOpen_->Bind(wxEVT_BUTTON, &HotwireDialog::OnOpenEastFile, this);
    westOpen_->Bind(wxEVT_BUTTON, &HotwireDialog::OnOpenWestFile, this);
}

// Members are destroyed before the wxDialog base deletes its child windows. Left to the base, the
// canvas would outlive the view and post-processor it refers to.
HotwireDialog::~HotwireDialog()
{
    // The canvas reads this dialog's view and post-processor while it paints.
    delete canvas_;
    canvas_ = nullptr;
}

void HotwireDialog::BuildFilesPage(wxWindow* page)
{
    auto* stack = new wxBoxSizer(wxVERTICAL);
    // Builds one side's box and hands its controls back through the pointer references. The
    // controls are children of the static box, not of the page, and ShowFile counts on that depth
    // when it lays out the page again.
    auto side = [page, stack](const char* title, const char* typeName,
                              std::initializer_list<const char*> types, const char* buttonName,
                              const char* labelName, wxRadioBox*& type, wxButton*& open,
                              wxStaticText*& file) {
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, page, UiText(title));
        wxWindow* parent = box->GetStaticBox();
        wxArrayString choices;
        for (const char* t : types)
            choices.Add(t);
        type = new wxRadioBox(parent, wxID_ANY, UiText("File type"), wxDefaultPosition, wxDefaultSize,
                              choices, 1, wxRA_SPECIFY_COLS, wxDefaultValidator, typeName);
        box->Add(type, 0, wxALL, 5);
        auto* column = new wxBoxSizer(wxVERTICAL);
        open = new wxButton(parent, wxID_ANY, UiText("Open file"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, buttonName);
        column->Add(open, 0, wxALL, 5);
        file = Label(parent, "filename", labelName);
        file->Disable();
        column->Add(file, 0, wxALL, 5);
        box->Add(column, 1, wxEXPAND);
        stack->Add(box, 0, wxALL | wxEXPAND, 5);
    };
    side("East side", "ID_RADIOBOX1", {"dxf", "dat"}, "ID_BUTTON1", "ID_STATICTEXT1", eastType_, eastOpen_,
         eastFile_);
    side("West side", "ID_RADIOBOX2", {"none", "dxf", "dat"}, "ID_BUTTON2", "ID_STATICTEXT2", westType_,
         westOpen_, westFile_);
    westType_->SetToolTip(
        UiText("If \"none\" is selected, the same file as for East side was used for West side."));
    // The west box starts on "none", its first choice, for which there is no file to open;
    // OnWestFileType enables the button for the other two.
    westOpen_->Disable();
    page->SetSizer(stack);
}

void HotwireDialog::BuildSidesPage(wxWindow* page)
{
    auto* stack = new wxBoxSizer(wxVERTICAL);
    // Both counters run on across the two calls of the lambda and continue the names of the files
    // page: the east side gets labels 3 to 6 and fields 1 to 4, the west side labels 7 to 10 and
    // fields 5 to 8. The workpiece page goes on from 11 and 9, so a label or field added here
    // shifts names that are written out there.
    int number = 3;
    int field = 1;
    auto side = [&](const char* title, const char* hide, const char* hideName) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, page, UiText(title));
        wxWindow* parent = box->GetStaticBox();
        auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
        for (const char* label : {"Scale:", "Offset Z:", "Offset X:", "Rotation:"}) {
            const std::string labelName = "ID_STATICTEXT" + std::to_string(number++);
            const std::string fieldName = "ID_TEXTCTRL" + std::to_string(field++);
            grid->Add(Label(parent, label, labelName.c_str()), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
            grid->Add(new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, fieldName),
                      1, wxALL | wxEXPAND, 5);
        }
        // Fills the label column so that the check box lands under the fields.
        grid->AddSpacer(0);
        grid->Add(new wxCheckBox(parent, wxID_ANY, UiText(hide), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, hideName),
                  0, wxALL, 5);
        box->Add(grid, 1, wxEXPAND);
        stack->Add(box, 0, wxALL | wxEXPAND, 5);
    };
    side("East side", "Hide east side", "ID_CHECKBOX1");
    side("West side", "Hide west side", "ID_CHECKBOX2");
    page->SetSizer(stack);
}

void HotwireDialog::BuildWorkpiecePage(wxWindow* page)
{
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    struct Row {
        const char* label;
        const char* labelName;
        const char* fieldName;
        const char* tip;
    };
    for (const Row& row :
         {Row{"Offset from East side:", "ID_STATICTEXT11", "ID_TEXTCTRL9", nullptr},
          Row{"Offset from North side:", "ID_STATICTEXT12", "ID_TEXTCTRL10",
              "The offset from the origin of the machine, the north side."},
          Row{"Workpiece length:", "ID_STATICTEXT13", "ID_TEXTCTRL11",
              "Length beween east side and west side. The length of the finished workpiece."}}) {
        grid->Add(Label(page, row.label, row.labelName), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        auto* field = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, row.fieldName);
        if (row.tip)
            field->SetToolTip(UiText(row.tip));
        grid->Add(field, 1, wxALL | wxEXPAND, 5);
    }
    page->SetSizer(grid);
}

// The canvas check is needed because the constructor calls this before the canvas exists.
void HotwireDialog::ResetView()
{
    view_.ResetPanZoom();
    if (view_.drawn && canvas_)
        canvas_->PaintNow();
}

// A path chosen for the previous type no longer fits, so each change of type clears it.
void HotwireDialog::OnWestFileType(wxCommandEvent&)
{
    westOpen_->Enable(westType_->GetSelection() > 0);
    ShowFile(westFile_, {});
}

void HotwireDialog::OnOpenEastFile(wxCommandEvent&)
{
    // Cleared before the chooser opens, so cancelling leaves the side without a file instead of
    // with the previous one.
    ShowFile(eastFile_, {});
    OpenProfile("East", TypeName(eastType_, false), eastFile_);
}

void HotwireDialog::OnOpenWestFile(wxCommandEvent&)
{
    // A new west profile replaces whatever the preview held.
    pp_.Clear();
    ShowFile(westFile_, {});
    OpenProfile("West", TypeName(westType_, true), westFile_);
}

void HotwireDialog::OpenProfile(const std::string& side, const std::string& type, wxStaticText* label)
{
    if (type.empty())
        return;
    const std::optional<std::string> path = chooser_->ChooseFile("*." + type);
    if (!path)
        return;
    // Must come before the loader, which gets only the side's name and finds the path in the
    // string stored here.
    ShowFile(label, *path);
    if (type == "dxf")
        LoadDxfProfile(side);
    else
        LoadDatProfile(side);
}

void HotwireDialog::ShowFile(wxStaticText* label, const std::string& path)
{
    (label == westFile_ ? westPath_ : eastPath_) = path;
    // The column the label stands in, less the label's border.
    const int width = label->GetContainingSizer()->GetSize().x - 10;
    // The 10 taken off is the label's border of 5 on both sides: a column 210 wide leaves 200 for
    // the text. Before the first layout the column can be 0 wide, which would give -10, hence the
    // lower bound of 1.
    label->SetLabel(BrokenPath(*label, wxString::FromUTF8(path), std::max(width, 1)));
    // The label's parent is the static box and the box's parent is the page, whose layout must
    // follow the label's new number of lines.
    label->GetParent()->GetParent()->Layout();
}

// Only the exact name "West" picks the west path; any other name reads the east one.
void HotwireDialog::LogProfile(const std::string& side, const char* type)
{
    const std::string& path = side == "West" ? westPath_ : eastPath_;
    LogMessage(kLogImportFilter | 3, "Hotwire: %s side, %s profile %s", side.c_str(), type, path.c_str());
}

int HotwireDialog::LoadDxfProfile(const std::string& side)
{
    LogProfile(side, "dxf");
    return 0;
}

int HotwireDialog::LoadDatProfile(const std::string& side)
{
    LogProfile(side, "dat");
    return 0;
}

} // namespace talvex
