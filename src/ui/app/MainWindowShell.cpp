/*
 * Builds a centred top-level frame whose single panel shows a translated notice and, when a name
 * is passed in, that name below it; the frame comes back hidden, so the caller has to show it.
 */
#include "ui/app/MainWindowShell.h"

#include "core/ProgramConstants.h"
#include "core/Translate.h"

#include <string>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

wxFrame* CreateMainWindow(const wxString& paramSetName)
{
    const std::string name(kProgramName);
    auto* frame = new wxFrame(nullptr, wxID_ANY,
                              wxString::FromUTF8(FormatTranslated("%s Main Screen", name.c_str())),
                              wxDefaultPosition, wxSize(1024, 700), wxDEFAULT_FRAME_STYLE, "Talvex2Frame");
    // The frame's only child, so the toolkit stretches it over the client area without a frame
    // sizer.
    auto* panel = new wxPanel(frame);
    wxString text = wxString::FromUTF8(Translate("The main window's pages are not built yet."));
    if (!paramSetName.empty())
        text << "\n" << paramSetName;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(new wxStaticText(panel, wxID_ANY, text), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 20);
    sizer->AddStretchSpacer();
    panel->SetSizer(sizer);
    frame->Centre();
    return frame;
}

} // namespace talvex
