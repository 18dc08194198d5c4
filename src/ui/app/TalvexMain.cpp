// Process entry of the Talvex controller.
#include "ui/app/Talvex2App.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // The 3-D view's canvas needs GLX: GTK starts on X11 unless the caller chose a back end.
    setenv("GDK_BACKEND", "x11", 0);
    wxApp::SetInitializerFunction(&talvex::CreateTalvex2App);
    return wxEntry(argc, argv);
}
