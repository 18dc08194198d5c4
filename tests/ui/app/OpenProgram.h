#pragma once
// File-Open of the main window with the file chooser answered OK on a file.
#include "support/ModalAnswerer.h"
#include "ui/main/Talvex2Frame.h"

#include <vector>
#include <wx/filedlg.h>

namespace talvex::test {

inline void OpenThroughChooser(ModalAnswerer& answerer, Talvex2Frame& frame, const wxString& file)
{
    // The chooser is shown; it picks the file once it has read the folder. Its ShowModal
    // passes the hook twice (the chooser's own and the dialog's): the first goes on.
    answerer.Answer(wxID_NONE);
    answerer.Script([file](wxDialog& dialog) -> std::vector<ModalStep> {
        auto& chooser = static_cast<wxFileDialog&>(dialog);
        return {Do([&chooser, file] { chooser.SetPath(file); }),
                WaitFor([&chooser, file] { return chooser.GetPath() == file; }),
                Do([&chooser] { chooser.EndModal(wxID_OK); })};
    });
    wxCommandEvent open(wxEVT_MENU, frame.menuOpenNcFile->GetId());
    frame.OnMenuFileOpen(open);
}

} // namespace talvex::test
