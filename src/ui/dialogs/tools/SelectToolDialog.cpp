/*
 * Shows the tool list in a modal dialog and leaves the answer in the list. After OK the opener
 * asks toolList for the selected tool while the dialog still exists, as PickTool does. The type
 * pictures belong to the dialog and are only lent to the list.
 */
#include "ui/dialogs/tools/SelectToolDialog.h"

#include "core/Translate.h"
#include "ui/dialogs/tools/ToolSelectCtrl.h"
#include "ui/dialogs/tools/ToolTypeList.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace talvex {

SelectToolDialog::SelectToolDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : wxDialog(parent, id, UiText("Select Tool"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    // Sizer borders are in pixels, so five dialog units are converted once and used throughout.
    const int border = ConvertDialogToPixels(wxSize(5, 0)).x;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    toolList = new SelToolListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL,
                                   wxDefaultValidator, "ID_LISTCTRL1");
    toolList->SetMinSize(wxSize(400, 200));
    row->Add(toolList, 1, wxALL | wxEXPAND, border);
    panel->SetSizer(row);
    top->Add(panel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, border);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Use selected")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, border);
    SetSizerAndFit(top);
    Centre(wxBOTH);

    // SetImageList, unlike AssignImageList, does not pass ownership: imageList must outlive the
    // list's use of it, and the destructor ends that use.
    imageList = MakeToolTypeImages();
    toolList->SetImageList(imageList.get(), wxIMAGE_LIST_SMALL);
}

SelectToolDialog::~SelectToolDialog()
{
    // The list goes with the window, after the pictures it was lent.
    toolList->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

} // namespace talvex
