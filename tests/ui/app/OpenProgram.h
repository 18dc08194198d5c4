#pragma once
// File-Open of the main window with the file chooser answered OK on a file.
#include "support/ModalAnswerer.h"
#include "ui/main/frame/Talvex2Frame.h"

#include <memory>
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
        // GTK's chooser can lose a path set while it still reads the folder: set it again now
        // and then until it shows.
        auto ticks = std::make_shared<int>(0);
        // It ends in the same step that saw the path: the window reads the path from the chooser
        // after it ended, and events handled in between may still change it.
        return {Do([&chooser, file] { chooser.SetPath(file); }),
                WaitFor([&chooser, file, ticks] {
                    if (chooser.GetPath() == file) {
                        chooser.EndModal(wxID_OK);
                        return true;
                    }
                    if (++*ticks % 25 == 0)
                        chooser.SetPath(file);
                    return false;
                })};
    });
    wxCommandEvent open(wxEVT_MENU, frame.menuOpenNcFile->GetId());
    frame.OnMenuFileOpen(open);
}

} // namespace talvex::test
