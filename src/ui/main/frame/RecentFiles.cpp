/*
 * Keeps a menu and a list of paths in step: after each change to the list, Rebuild makes the entry
 * items again from it. Ids tie the two together: one consecutive block covers the entries and the
 * clear command, so a single range binding brings them all to OnItem, which turns the id back into
 * a path. The list is handed SaveRecentSlots, which writes its slots to the GUI settings file.
 */
#include "ui/main/frame/RecentFiles.h"

#include "core/GuiParameters.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"

#include <filesystem>
#include <wx/msgdlg.h>
#include <wx/window.h>

namespace talvex {

namespace {

void SaveRecentSlots(const RecentFileList::Slots& slots)
{
    GuiParameters& gui = GetGuiParameters();
    gui.recentFiles = slots;
    gui.Save(GetParameterFile(ParamFile::GuiSettings));
}

int AllocateRecentIds()
{
    // Consecutive ids, the same counter as the window's named controls: the events of the whole
    // range are bound at once.
    const int first = static_cast<int>(wxNewId());
    // wxNewId reserved only the first id; the rest are registered so that later calls do not hand
    // them out. With first 100 and ten entries, 101 to 110 are taken here, and 110 serves "Clear
    // history".
    for (int i = 1; i <= RecentFileList::kMaxEntries; ++i)
        wxRegisterId(first + i);
    return first;
}

} // namespace

RecentFiles::RecentFiles(wxWindow* owner)
    : wxMenu(0L), owner_(owner), firstId_(AllocateRecentIds()),
      list_(firstId_, GetGuiParameters().recentFiles, SaveRecentSlots), clearId_(firstId_ + RecentFileList::kMaxEntries)
{
    for (const RecentFileList::Entry& entry : list_.Entries())
        Append(entry.id, wxString::FromUTF8(MenuLabelOfPath(entry.path)));
    AppendSeparator();
    Append(clearId_, wxString::FromUTF8(Translate("Clear history")));
}

void RecentFiles::BindItem(OpenFile open)
{
    open_ = std::move(open);
    if (owner_)
        owner_->Bind(wxEVT_MENU, &RecentFiles::OnItem, this, firstId_, clearId_);
}

void RecentFiles::Rebuild()
{
    // The entries are the items above the separator.
    while (GetMenuItemCount() > 2)
        Destroy(FindItemByPosition(0));
    int position = 0;
    for (const RecentFileList::Entry& entry : list_.Entries())
        Insert(static_cast<size_t>(position++), entry.id, wxString::FromUTF8(MenuLabelOfPath(entry.path)));
}

void RecentFiles::AddFile(const std::string& path)
{
    list_.AddFile(path);
    Rebuild();
}

void RecentFiles::OnItem(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == clearId_) {
        list_.Clear();
        Rebuild();
        return;
    }
    // A copy of the path, so it stays valid when the loader called below comes back through
    // AddFile and changes the list.
    const std::optional<std::string> path = list_.PathOf(id);
    if (!path)
        return;
    std::error_code error;
    if (std::filesystem::is_regular_file(*path, error)) {
        if (open_)
            open_(*path, std::string());
        return;
    }
    wxMessageBox(wxString::FromUTF8(Translate("File does not exist or access denied:\n") + *path),
                 wxString::FromUTF8(Translate("Error loading file")), wxOK | wxCENTRE, nullptr);
    list_.Remove(id);
    Rebuild();
}

} // namespace talvex
