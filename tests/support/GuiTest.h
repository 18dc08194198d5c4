#pragma once
// gui tests run with the toolkit started once by the gui test main, inside their own
// virtual X server. These helpers put a body in a real, shown window.
#include <functional>

class wxAppConsole;
class wxFrame;

namespace talvex::test {

// Lets the toolkit process pending events for about `ms` milliseconds.
void PumpEvents(int ms = 50);

// Creates and shows a top-level frame, waits until it is mapped, runs body, destroys it.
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
