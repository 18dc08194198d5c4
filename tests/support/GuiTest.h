#pragma once
// gui tests run with the toolkit started once by the gui test main, inside their own
// virtual X server. These helpers put a body in a real, shown window.
#include <functional>

class wxFrame;

namespace talvex::test {

// Lets the toolkit process pending events for about `ms` milliseconds.
void PumpEvents(int ms = 50);

// Creates and shows a top-level frame, waits until it is mapped, runs body, destroys it.
void RunInWindow(const std::function<void(wxFrame&)>& body);

} // namespace talvex::test
