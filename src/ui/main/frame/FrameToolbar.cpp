// The main window's toolbar, the switch between toolbar and menu bar, and the bindings the
// construction makes on single controls.
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/pages/PageBlocks.h"
#include "ui/main/registry/ControlIds.h"
#include "views/TextDisplay.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

namespace talvex {

namespace {

// Builds the toolbar from short tool descriptions, switches the window between toolbar and menu
// bar, and binds handlers to single controls. CreateToolBar1 turns each description into a tool
// and keeps the pointers in the window, where later toggles and picture changes need them, so it
// must run first. ShowToolbarMode swaps the bars and has FitFrame recompute the sizes before it
// restores the window's own size. Binding the code list goes through a flag that tells whether the
// handler is attached.
struct ToolSpec {
    const char* id;
    const char* label;
    const char* picture; // below images_tw/normal/
    wxItemKind kind;
    const char* shortHelp;
    const char* longHelp;
};

} // namespace

void Talvex2Frame::CreateToolBar1()
{
    toolBar1 = new wxToolBar(this, ControlId("ID_TOOLBAR1"), wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL,
                             "ID_TOOLBAR1");
    // Each tool starts with its normal picture here; pressed pictures come with
    // UpdateToolbarImages.
    PagePictures pictures;
    auto add = [&](const ToolSpec& spec) {
        wxBitmap picture = pictures.Load(std::string("images_tw/normal/") + spec.picture);
        // A missing picture leaves the tool blank, in the size of the others.
        if (!picture.IsOk())
            picture = wxBitmap(32, 32);
        return toolBar1->AddTool(ControlId(spec.id), PageText(spec.label), wxBitmapBundle(picture),
                                 wxBitmapBundle(), spec.kind, PageText(spec.shortHelp),
                                 *spec.longHelp ? PageText(spec.longHelp) : wxString(), nullptr);
    };
    auto separators = [this] {
        toolBar1->AddSeparator();
        toolBar1->AddSeparator();
    };
    // Neighbouring radio tools form one group in which one is pressed at a time. A separator or a
    // tool of another kind between these four would split the group.
    toolHome = add({"ID_TOOL_HOME", "Home", "tb_Home.png", wxITEM_RADIO, "Selects the main screen", ""});
    toolJog = add({"ID_TOOL_JOG", "Jog", "tb_jog.png", wxITEM_RADIO, "Selects the jog screen", ""});
    toolCustom = add({"ID_TOOL_CUSTOM", "Custom", "tb_custom.png", wxITEM_RADIO, "Selects the macro screen", ""});
    toolDiag = add({"ID_TOOL_DIAG", "Diag", "tb_diag.png", wxITEM_RADIO, "Selects the diagnose screen", ""});
    separators();
    toolGCode = add({"ID_TOOL_GCODE", "GCode", "tb_gcode.png", wxITEM_CHECK, "Shows/Hide the G-Code programm", ""});
    toolCam = add({"ID_TOOL_CAM", "Cam", "tb_cam.png", wxITEM_CHECK, "Enables or disabled the cam view window",
                   "Shows/Hides the camera window"});
    toolGrafic = add({"ID_TOOL_GRAFIC", "Grafic", "tb_3d.png", wxITEM_CHECK, "Shows/Hides the grafic window", ""});
    separators();
    toolImport = add({"ID_TOOL_IMPORT", "Import", "tb_import.png", wxITEM_NORMAL,
                      "Import a drawing and convert to NC-Code", ""});
    toolKeyb = add({"ID_TOOL_KEYB", "Keyb", "tb_keyb.png", wxITEM_NORMAL, "Calls a virtual keyboard", ""});
    separators();
    toolShowMenu = add({"ID_TOOL_SHOWMENU", "ShowMenu", "tb_menu.png", wxITEM_NORMAL,
                        "Hide the toolbar and shows the menu", ""});
    // Has to follow the last tool added, because the toolbar lays out its tools here.
    toolBar1->Realize();
    SetToolBar(toolBar1);
}

void Talvex2Frame::FitFrame()
{
    frameSizer->Fit(this);
    // Makes the sizer's minimum the window's minimum, which the next call replaces; in the reverse
    // order the larger minimum would win.
    frameSizer->SetSizeHints(this);
    // The pages' best size may exceed the screen; the window may still shrink to this.
    SetMinSize(wxSize(1024, 600));
}

void Talvex2Frame::ShowToolbarMode(bool toolbar)
{
    // FitFrame resizes the window to its contents, so the operator's size is remembered and set
    // again afterwards.
    const wxSize size = GetSize();
    if (toolbar) {
        // This detaches the menu bar without deleting it, so the same menuBar can be attached
        // again.
        SetMenuBar(nullptr);
        toolBar1->Show();
    } else {
        SetMenuBar(menuBar);
        toolBar1->Hide();
    }
    notebook1->Refresh();
    FitFrame();
    notebook1->Refresh();
    SetSize(size);
    Refresh();
}

void Talvex2Frame::OnShowMenu(wxCommandEvent&)
{
    ShowToolbarMode(false);
}

void Talvex2Frame::OnShowToolbar(wxCommandEvent&)
{
    ShowToolbarMode(true);
}

void Talvex2Frame::BindCodeListSelection(bool bind)
{
    // Binding twice would run OnCodeListLine twice for one selection, so a request for the present
    // state is ignored.
    if (bind == codeListSelectionBound_)
        return;
    if (bind)
        listCtrl4->Bind(wxEVT_LIST_ITEM_SELECTED, &Talvex2Frame::OnCodeListLine, this);
    else
        listCtrl4->Unbind(wxEVT_LIST_ITEM_SELECTED, &Talvex2Frame::OnCodeListLine, this);
    codeListSelectionBound_ = bind;
}

void Talvex2Frame::BindJogButton(wxWindow* button)
{
    // Leaving the button is reported along with press and release: once the pointer has left, the
    // release may go to another window.
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEAVE_WINDOW})
        button->Bind(wxEventTypeTag<wxMouseEvent>(type), &Talvex2Frame::OnJogMouse, this);
}

} // namespace talvex
