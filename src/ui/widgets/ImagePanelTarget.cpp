/*
 * Forwards size queries and new pictures to a borrowed panel; each picture becomes a bitmap that
 * the panel then repaints.
 */
#include "ui/widgets/ImagePanelTarget.h"

#include "ui/widgets/ImagePanel.h"

#include <wx/bitmap.h>

namespace talvex {

void ImagePanelTarget::MeasureSize(int& width, int& height) const
{
    const wxSize size = panel_->GetSize();
    width = size.x;
    height = size.y;
}

void ImagePanelTarget::ShowPicture(const wxImage& picture)
{
    panel_->SetBitmap(wxBitmap(picture));
}

} // namespace talvex
