// Closes the program's main window from outside, as an operator and a window manager would on a
// display that runs none: waits for the top-level window of the given title, closes every other
// titled window that appears meanwhile (message boxes of the start-up), then sends the main
// window the close request (WM_DELETE_WINDOW). A box that opens later swallows the request (its
// owner is disabled meanwhile), so the request is sent again until the main window is gone.
// Exit status 0 once it is gone, 1 when it did not appear or did not go within the time given,
// 2 without a display.
//
//   talvex-xclose <title> [seconds]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string WindowTitle(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

struct TopWindow {
    Window window;
    std::string title;
};

// Mapped, titled top-level windows; without a window manager they are the root's children.
std::vector<TopWindow> TopWindows(Display* display)
{
    std::vector<TopWindow> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
            attributes.override_redirect)
            continue;
        std::string title = WindowTitle(display, children[i]);
        if (!title.empty())
            found.push_back({children[i], title});
    }
    if (children)
        XFree(children);
    return found;
}

void SendDelete(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0; // a window may go between listing and asking
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvex-xclose <title> [seconds]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "talvex-xclose: no display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    auto quietSince = Clock::time_point{};
    bool sent = false;
    while (Clock::now() < deadline) {
        Window main = 0;
        bool others = false;
        for (const TopWindow& top : TopWindows(display)) {
            if (top.title == wanted) {
                main = top.window;
                continue;
            }
            std::printf("talvex-xclose: closing \"%s\"\n", top.title.c_str());
            SendDelete(display, top.window);
            others = true;
        }
        if (!main && sent) {
            XCloseDisplay(display);
            return 0;
        }
        if (!main || others) {
            quietSince = Clock::time_point{};
        } else if (quietSince == Clock::time_point{}) {
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince >= std::chrono::seconds(sent ? 3 : 1)) {
            // The main window has stood alone for a while: the start-up is over, or the last
            // request was lost.
            std::printf("talvex-xclose: closing \"%s\"\n", wanted.c_str());
            SendDelete(display, main);
            sent = true;
            quietSince = Clock::time_point{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::fprintf(stderr, sent ? "talvex-xclose: window \"%s\" still open\n" : "talvex-xclose: no window \"%s\"\n",
                 wanted.c_str());
    XCloseDisplay(display);
    return 1;
}
