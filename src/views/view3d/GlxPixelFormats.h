#pragma once
// The pixel formats of the X display: its GLX frame-buffer configurations. A format's number is
// its configuration id; a slow configuration, or every one under a software renderer, counts as
// software; window and pixmap drawables stand for window and bitmap drawing. The display offers
// no driver-accelerated software formats.
#include "views/view3d/GraficModeTest.h"

#include <vector>

class wxGLCanvas;
class wxGLAttributes;

namespace talvex {

std::vector<PixelFormatInfo> DescribeDisplayFormats(bool softwareRenderer);
// The configuration id the canvas was created with; 0 when unknown.
int CanvasFormatNumber(const wxGLCanvas& canvas);
// Asks for the display's format `mode` alone when it draws to a window with depth and double
// buffer (IsUsableGraficMode); false, the attributes untouched, otherwise.
bool AddStoredFormat(wxGLAttributes& attributes, int mode);

} // namespace talvex
