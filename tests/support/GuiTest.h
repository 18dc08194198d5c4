#pragma once
// gui tests run with the toolkit started once by the gui test main, inside their own
// virtual X server. These helpers put a body in a real, shown window.
#include <functional>

class wxAppConsole;
class wxFrame;
class wxImage;
class wxRect;
class wxWindow;

namespace talvex::test {

// Lets the toolkit process pending events for about `ms` milliseconds: enough for events already
// queued, never a wait for something that comes later (a timer, a thread, the X server).
void PumpEvents(int ms = 50);

// Pumps events until the condition holds and says whether it came. The limit only catches a
// hang: a busy machine may take many times an idle one's time for any step.
bool PumpUntil(const std::function<bool()>& condition, int seconds = 60);

// Whether the X server shows the window: shown, and its top-level window mapped and viewable
// there (showing it only asks the server, which maps it later).
bool IsShownByServer(const wxWindow& window);

// Waits until the toolkit has laid out and drawn the window's top-level window twice more and the
// X server holds the result: sizes and pixels asked for before the call are there. The window
// must be viewable; false when no frame came.
bool WaitForDrawing(const wxWindow& window);

// Both: waits until the X server shows the (shown) window and the toolkit has drawn it.
bool WaitUntilDrawn(const wxWindow& window);

// The pixels the X server shows in a rectangle of the screen (after WaitForDrawing, what the
// window drew last); an empty image when they cannot be read.
wxImage ScreenPixels(const wxRect& rect);

// Creates and shows a top-level frame, waits until the X server shows it, runs body, destroys it.
void RunInWindow(const std::function<void(wxFrame&)>& body);

// Makes the gui main start the toolkit with this application instead of a plain one, and leave
// OnInit to the test: a test runs the real start-up with StartApp once its folders are ready
// (its program's cases each run in a process of their own: OWN_PROCESS in its CMakeLists). Call
// it from a static initialiser of the test file.
using AppFactory = wxAppConsole* (*)();
bool UseAppForTests(AppFactory factory);
// Runs the application's OnInit; OnExit follows at the end of the process when it succeeded.
bool StartApp();
// Runs its OnExit now (once), while the test's folders still exist.
void StopApp();

} // namespace talvex::test
