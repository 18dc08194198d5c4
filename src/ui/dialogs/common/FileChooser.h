#pragma once
// An "open file" chooser as a dialog's buttons use it: one chooser for all of them, so that it
// keeps the folder last chosen. Tests put in their own answers.
#include <optional>
#include <string>
#include <wx/string.h>

class wxFileDialog;
class wxWindow;

namespace talvex {

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The full path chosen with that wildcard ("*.dxf"), or none on Cancel.
    virtual std::optional<std::string> ChooseFile(const std::string& wildcard) = 0;
};

// The toolkit's file dialog, made once over `parent` (which owns it) in open mode.
class WxFileChooser : public FileChooser {
public:
    WxFileChooser(wxWindow* parent, const wxString& message);
    std::optional<std::string> ChooseFile(const std::string& wildcard) override;

private:
    wxFileDialog* dialog_; // a child of the parent window
};

} // namespace talvex
