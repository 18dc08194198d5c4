/*
 * Runs one wxFileDialog again and again, giving the chosen path as UTF-8.
 */
#include "ui/dialogs/common/FileChooser.h"

#include <wx/filedlg.h>

namespace talvex {

WxFileChooser::WxFileChooser(wxWindow* parent, const wxString& message)
    : dialog_(new wxFileDialog(parent, message, wxEmptyString, wxEmptyString,
                               wxFileSelectorDefaultWildcardStr, wxFD_DEFAULT_STYLE))
{
}

std::optional<std::string> WxFileChooser::ChooseFile(const std::string& wildcard)
{
    // Set on each call, since the shared dialog still holds the wildcard of the call before.
    dialog_->SetWildcard(wxString::FromUTF8(wildcard));
    if (dialog_->ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog_->GetPath().utf8_string();
}

} // namespace talvex
