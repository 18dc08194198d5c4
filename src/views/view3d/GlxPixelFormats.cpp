/*
 * Turns the GLX frame-buffer configurations of the X display into the records that the
 * graphics-mode scoring reads, and puts a chosen configuration back into a canvas's attribute
 * list. The configuration id links the two directions: it is the number scored, and the number
 * asked for when a window is created. Without a display the results are an empty list, 0 or false.
 */
#include "views/view3d/GlxPixelFormats.h"

#include <wx/glcanvas.h>
#include <wx/utils.h>

#include <GL/glx.h>

namespace talvex {

std::vector<PixelFormatInfo> DescribeDisplayFormats(bool softwareRenderer)
{
    std::vector<PixelFormatInfo> formats;
    Display* display = wxGetX11Display();
    if (!display)
        return formats;
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    if (!configs)
        return formats;
    for (int i = 0; i < count; ++i) {
        const auto attribute = [&](int name) {
            int value = 0;
            // GLX returns 0 for success here; a failed query reads as 0, like an attribute with no
            // bits set.
            return glXGetFBConfigAttrib(display, configs[i], name, &value) == 0 ? value : 0;
        };
        PixelFormatInfo f;
        f.number = attribute(GLX_FBCONFIG_ID);
        const int drawables = attribute(GLX_DRAWABLE_TYPE);
        const int renderTypes = attribute(GLX_RENDER_TYPE);
        f.openGLWindow = (drawables & GLX_WINDOW_BIT) != 0 && (renderTypes & GLX_RGBA_BIT) != 0;
        f.bitmap = (drawables & GLX_PIXMAP_BIT) != 0;
        f.colourIndex = (renderTypes & GLX_RGBA_BIT) == 0;
        f.generic = softwareRenderer || attribute(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
        f.doubleBuffer = attribute(GLX_DOUBLEBUFFER) != 0;
        f.colourBits = attribute(GLX_BUFFER_SIZE);
        f.depthBits = attribute(GLX_DEPTH_SIZE);
        formats.push_back(f);
    }
    // The caller owns the array GLX returned; the records hold copied values, so they outlive it.
    XFree(configs);
    return formats;
}

int CanvasFormatNumber(const wxGLCanvas& canvas)
{
    Display* display = wxGetX11Display();
    const GLXFBConfig* config = canvas.GetGLXFBConfig();
    int value = 0;
    if (!display || !config || glXGetFBConfigAttrib(display, *config, GLX_FBCONFIG_ID, &value) != 0)
        return 0;
    return value;
}

bool AddStoredFormat(wxGLAttributes& attributes, int mode)
{
    // Passing false is enough: the flag only changes `generic`, which affects none of the three
    // bits a usable mode needs.
    if (mode == 0 || !IsUsableGraficMode(DescribeDisplayFormats(false), mode))
        return false;
    // GLX ignores other attributes once an id is given, so this pair is the whole list and nothing
    // may follow EndList.
    attributes.AddAttribute(GLX_FBCONFIG_ID);
    attributes.AddAttribute(mode);
    attributes.EndList();
    return true;
}

} // namespace talvex

// Xlib's macros stay out of the sources compiled after this one in a batch.
#undef None
#undef Bool
#undef Status
#undef Success
#undef Always
#undef True
#undef False
