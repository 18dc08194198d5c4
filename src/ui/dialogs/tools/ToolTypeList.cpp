/*
 * Turns the tool-type pictures into a toolkit image list and fills a list control with one named
 * row per type.
 */
#include "ui/dialogs/tools/ToolTypeList.h"

#include "machine/ToolTypes.h"

#include <wx/bitmap.h>
#include <wx/imaglist.h>

namespace talvex {

std::unique_ptr<wxImageList> MakeToolTypeImages()
{
    const ToolTypeImageList pictures = CreateToolTypeImageList();
    auto images = std::make_unique<wxImageList>(pictures.Width(), pictures.Height(), true, pictures.GetImageCount());
    // Added in index order, so a picture keeps the same number in both lists.
    for (int i = 0; i < pictures.GetImageCount(); ++i)
        images->Add(wxBitmap(pictures.Get(i).Xpm()));
    return images;
}

ToolTypeList::ToolTypeList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, validator, name)
{
    // The last argument is an index into the owner's image list, not the type itself.
    for (int type = 0; type < kToolTypeCount; ++type)
        InsertItem(type, wxString::FromUTF8(ToolTypeDisplayName(type)), ToolTypeOrDefault(type));
}

} // namespace talvex
