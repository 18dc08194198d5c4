// gtest main for gui tests: starts the toolkit before the tests and stops it after.
#include "support/GuiTest.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace talvex::test {

void PumpEvents(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        // Outside a running event loop Pending sees nothing: the toolkit's own events (keys,
        // focus, mouse from the virtual display) are handled through a temporary loop.
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    } while (std::chrono::steady_clock::now() < until);
}

namespace {

GdkWindow* TopLevelGdkWindow(const wxWindow& window)
{
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(&window));
    auto* widget = top ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
    return widget ? gtk_widget_get_window(widget) : nullptr;
}

void CountFrame(GdkFrameClock*, gpointer frames)
{
    ++*static_cast<int*>(frames);
}

} // namespace

bool PumpUntil(const std::function<bool()>& condition, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        PumpEvents(5);
    }
    return true;
}

bool IsShownByServer(const wxWindow& window)
{
    if (!window.IsShownOnScreen())
        return false;
    GdkWindow* gdkWindow = TopLevelGdkWindow(window);
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow))
        return false;
    // The server's own answer, asked on a connection of our own: a round trip on the toolkit's
    // would read its events behind its back.
    static Display* const own = XOpenDisplay(nullptr);
    if (!own)
        return false;
    gdk_display_flush(gdk_window_get_display(gdkWindow));
    XWindowAttributes attributes;
    return XGetWindowAttributes(own, gdk_x11_window_get_xid(gdkWindow), &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool WaitForDrawing(const wxWindow& window)
{
    GdkWindow* gdkWindow = TopLevelGdkWindow(window);
    GdkFrameClock* clock = gdkWindow ? gdk_window_get_frame_clock(gdkWindow) : nullptr;
    if (!clock)
        return false;
    // A frame's layout may ask for another (a size event that lays out again): two frames.
    int frames = 0;
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(CountFrame), &frames);
    const bool drawn = PumpUntil([&] {
        if (frames < 2)
            gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
        return frames >= 2;
    });
    g_signal_handler_disconnect(clock, handler);
    if (Display* display = wxGetX11Display())
        XSync(display, False);
    PumpEvents(5); // the size events the frames sent
    return drawn;
}

bool WaitUntilDrawn(const wxWindow& window)
{
    return PumpUntil([&window] { return IsShownByServer(window); }) && WaitForDrawing(window);
}

wxImage ScreenPixels(const wxRect& rect)
{
    // Read on a connection of our own, as IsShownByServer asks. (A screen device context of the
    // toolkit may give back a window as it was drawn before.)
    static Display* const own = XOpenDisplay(nullptr);
    if (!own || rect.IsEmpty())
        return {};
    XImage* shown = XGetImage(own, DefaultRootWindow(own), rect.x, rect.y, static_cast<unsigned>(rect.width),
                              static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (!shown)
        return {};
    wxImage image(rect.width, rect.height);
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            const unsigned long p = XGetPixel(shown, x, y);
            image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    XDestroyImage(shown);
    return image;
}

namespace {

AppFactory& TestAppFactory()
{
    static AppFactory factory = nullptr;
    return factory;
}
bool g_appStarted = false;

} // namespace

bool UseAppForTests(AppFactory factory)
{
    TestAppFactory() = factory;
    return true;
}

bool StartApp()
{
    g_appStarted = wxTheApp->CallOnInit();
    return g_appStarted;
}

void StopApp()
{
    if (g_appStarted)
        wxTheApp->OnExit();
    g_appStarted = false;
}

void RunInWindow(const std::function<void(wxFrame&)>& body)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Talvex test", wxDefaultPosition, wxSize(640, 480));
    frame->Show();
    if (WaitUntilDrawn(*frame)) {
        body(*frame);
    } else {
        ADD_FAILURE() << "the test window was never shown";
    }
    frame->Destroy();
    PumpEvents(10);
}

} // namespace talvex::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    const talvex::test::AppFactory factory = talvex::test::TestAppFactory();
    wxApp::SetInstance(factory ? factory() : new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "gui tests: cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    if (!factory)
        wxTheApp->CallOnInit();
    // Toolkit log messages go to stderr: a log window flushed at exit would wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const int rc = RUN_ALL_TESTS();
    if (!factory || talvex::test::g_appStarted)
        wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
