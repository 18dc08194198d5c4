#pragma once
// The "Recent files" submenu of the File menu: the last ten programs, newest first, then a
// separator and "Clear history". Choosing an entry loads its file again through the owner's
// loader, which reports every loaded file back through AddFile. The history lives in the GUI
// settings' "recentFiles" slots. GUI thread only.
#include "ui/main/control/roads/RecentFileList.h"

#include <functional>
#include <string>
#include <wx/menu.h>

class wxWindow;

namespace talvex {

class RecentFiles : public wxMenu {
public:
    using OpenFile = std::function<void(const std::string& path, const std::string& source)>;

    // Built from the GUI settings' slots; `owner` receives the menu events once bound.
    explicit RecentFiles(wxWindow* owner);

    // Binds the entries' and "Clear history"'s events on the owner to OnItem.
    void BindItem(OpenFile open);
    void AddFile(const std::string& path);
    void OnItem(wxCommandEvent& event);

    const RecentFileList& List() const { return list_; }
    int ClearId() const { return clearId_; }

private:
    // The entries' items again from the list: labels show the paths, lookups use the list.
    void Rebuild();

    wxWindow* owner_;
    int firstId_;
    RecentFileList list_;
    int clearId_;
    OpenFile open_;
};

} // namespace talvex
