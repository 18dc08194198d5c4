#pragma once
// What a gui test sees of a text on the screen: the dark pixels ("ink") in a rectangle, read back
// from the screen itself, so that a clipped or covered text shows.
#include <utility>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

namespace talvex::test {

// The first and last columns (from the rectangle's left) with a dark pixel in the screen's
// rectangle `rect`, -1 without any.
inline std::pair<int, int> InkColumns(const wxRect& rect)
{
    wxBitmap shot(rect.width, rect.height);
    {
        wxMemoryDC memory(shot);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const wxImage image = shot.ConvertToImage();
    int first = -1, last = -1;
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return {first, last};
}

// The width from the first column with a dark pixel to the last, 0 without any.
inline int InkWidth(const wxRect& rect)
{
    const auto [first, last] = InkColumns(rect);
    return first < 0 ? 0 : last - first + 1;
}

} // namespace talvex::test
