#pragma once
// The pixel formats of the X display: its GLX frame-buffer configurations. A format's number is
// its configuration id; a slow configuration, or every one under a software renderer, counts as
// software; window and pixmap drawables stand for window and bitmap drawing. The display offers
// no driver-accelerated software formats.
#include "views/view3d/GraficModeTest.h"

#include <vector>

class wxGLCanvas;

namespace talvex {

std::vector<PixelFormatInfo> DescribeDisplayFormats(bool softwareRenderer);
// The configuration id the canvas was created with; 0 when unknown.
int CanvasFormatNumber(const wxGLCanvas& canvas);

} // namespace talvex
