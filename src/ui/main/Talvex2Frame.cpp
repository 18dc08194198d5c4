/*
 * Builds the main window from the outside in: frame, root panel, notebook, then the four page
 * panels, whose contents the Build functions fill through a PageBuilder. The notebook takes the
 * pages and the outer sizers are attached last, once the pages are filled. Lookup by window name
 * goes through ControlId, the same mapping that gives the panels and notebook their ids.
 */
#include "ui/main/Talvex2Frame.h"

#include "ui/main/ControlIds.h"
#include "ui/main/PageBlocks.h"

#include <wx/artprov.h>
#include <wx/icon.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace talvex {

Talvex2Frame::Talvex2Frame(wxWindow* parent, const wxString&, wxWindowID)
{
    // The pages keep their alignment flags also where a box sizer ignores them.
    wxSizerFlags::DisableConsistencyChecks();
    // The base was default-constructed, so the window comes into being here; the panels below need
    // it as an existing parent.
    Create(parent, wxID_ANY, PageText("Talvex II Main Screen"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_FRAME_STYLE, "wxID_ANY");
    SetMinSize(wxSize(1024, 600));
    SetBackgroundColour(PageGrey());
    wxIcon icon;
    icon.CopyFromBitmap(wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_FRAME_ICON));
    SetIcon(icon);

    frameSizer = new wxBoxSizer(wxHORIZONTAL);
    panel1 = new wxPanel(this, ControlId("ID_PANEL1"), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                         "ID_PANEL1");
    panel1->SetBackgroundColour(PageGrey());
    rootSizer = new wxBoxSizer(wxHORIZONTAL);
    notebook1 = new wxNotebook(panel1, ControlId("ID_NOTEBOOK1"), wxDefaultPosition, wxDefaultSize, wxNB_RIGHT,
                               "ID_NOTEBOOK1");
    notebook1->SetBackgroundColour(PageGrey());

    // One picture log for the whole window: a file shared by several buttons is reported once.
    PagePictures pictures;
    // The notebook must be the parent of its pages, or AddPage cannot take them.
    auto pagePanel = [this](const char* name, long style) {
        auto* panel = new wxPanel(notebook1, ControlId(name), wxDefaultPosition, wxDefaultSize, style, name);
        panel->SetBackgroundColour(PageGrey());
        return panel;
    };
    panel2 = pagePanel("ID_PANEL2", 0);
    PageBuilder program(panel2, pictures);
    BuildProgramPage(program);
    panel3 = pagePanel("ID_PANEL3", wxTAB_TRAVERSAL);
    PageBuilder jog(panel3, pictures);
    BuildJogPage(jog);
    panel5 = pagePanel("ID_PANEL5", wxTAB_TRAVERSAL);
    PageBuilder diagnostics(panel5, pictures);
    BuildDiagnosticsPage(diagnostics);
    panel4 = pagePanel("ID_PANEL4", wxTAB_TRAVERSAL);
    PageBuilder custom(panel4, pictures);
    BuildCustomPage(custom);

    AssembleNotebook();
}

// The toolkit destroys the child windows and attached sizers with the frame, so the raw pointers
// are not deleted here.
Talvex2Frame::~Talvex2Frame() = default;

void Talvex2Frame::AssembleNotebook()
{
    // Tab order is the order of these calls, not of the panel numbers: panel5 comes before panel4.
    // True selects the Program page.
    notebook1->AddPage(panel2, PageText("Program"), true);
    notebook1->AddPage(panel3, PageText("Jog/Setup"), false);
    notebook1->AddPage(panel5, PageText("Diagnostics"), false);
    notebook1->AddPage(panel4, PageText("Custom"), false);
    rootSizer->Add(notebook1, 1, wxALL | wxEXPAND, 0);
    panel1->SetSizer(rootSizer);
    rootSizer->Fit(panel1);
    rootSizer->SetSizeHints(panel1);
    frameSizer->Add(panel1, 1, wxALL | wxEXPAND, 0);
    SetSizer(frameSizer);
}

wxWindow* Talvex2Frame::FindControlWindow(std::string_view name) const
{
    // Searches from this frame downwards, so an equal id in a window outside it is not found.
    return wxWindow::FindWindowById(ControlId(name), this);
}

} // namespace talvex
