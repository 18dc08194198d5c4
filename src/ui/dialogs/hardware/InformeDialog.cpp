/*
 * Shows a fixed warning with one button and turns a press of that button into a flag. The button
 * handler leaves the window open, so the owner has to read the flag and take the window down
 * itself. Close requests are refused as long as they can be, and Escape is routed to the button,
 * so both end in the same flag or in nothing.
 */
#include "ui/dialogs/hardware/InformeDialog.h"

#include "core/Translate.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// The notice's control ids, taken once for the life of the program.
struct InformeIds {
    wxWindowID heading = wxWindow::NewControlId();
    wxWindowID message = wxWindow::NewControlId();
    wxWindowID panel = wxWindow::NewControlId();
    wxWindowID cancel = wxWindow::NewControlId();
};

// The ids are taken on the first call and then shared by later dialogs. Handlers are bound on each
// dialog object, so equal ids do not mix up two windows.
const InformeIds& Ids()
{
    static const InformeIds ids;
    return ids;
}

constexpr const char* kInformeMessage =
    "The system has detected a problem with the communication\n"
    "to the machine hardware. The software continues trying to \n"
    "re-establish the connection. This warning will dissapear \n"
    "automatically as soon as the problem is gone. Press the \n"
    "cancel button below, only if you want to abort.";

} // namespace

InformeDialog::InformeDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, UiText("Connection Problem"), pos, size, wxCAPTION | wxSYSTEM_MENU | wxSTAY_ON_TOP,
               "InformeDialog")
{
    const InformeIds& ids = Ids();
    auto* main = new wxBoxSizer(wxVERTICAL);
    panel = new wxPanel(this, ids.panel, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* texts = new wxBoxSizer(wxVERTICAL);
    heading = new wxStaticText(panel, ids.heading, UiText("Attention!"), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT1");
    heading->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    texts->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    message = new wxStaticText(panel, ids.message, UiText(kInformeMessage), wxDefaultPosition, wxDefaultSize,
                               0, "ID_STATICTEXT2");
    texts->Add(message, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    panel->SetSizer(texts);
    // The panel is sized before the dialog, because the outer sizer's Fit below builds on the
    // panel's size.
    texts->Fit(panel);
    texts->SetSizeHints(panel);
    main->Add(panel, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    cancelButton = new wxButton(this, ids.cancel, UiText("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON1");
    main->Add(cancelButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(main);
    main->Fit(this);
    main->SetSizeHints(this);
    Centre(wxBOTH);

    Bind(wxEVT_BUTTON, &InformeDialog::OnCancel, this, ids.cancel);
    // Escape means the button; the window manager's close request changes nothing.
    SetEscapeId(ids.cancel);
    Bind(wxEVT_CLOSE_WINDOW, &InformeDialog::OnClose, this);
    cancelled = false;
}

// The event is not skipped. The button carries the escape id, so wxDialog's own button handler
// would end the dialog if the event reached it.
void InformeDialog::OnCancel(wxCommandEvent&)
{
    cancelled = true;
}

void InformeDialog::OnClose(wxCloseEvent& event)
{
    // A forced close cannot be vetoed, so the window must go. Destroy defers the deletion until
    // pending events are handled, which a plain delete inside a handler would not do.
    if (event.CanVeto())
        event.Veto();
    else
        Destroy();
}

} // namespace talvex
