#pragma once
// Modal messages raised by the core services. The GUI installs handlers that show real
// message boxes; without one the message goes to the log and standard error, so that the
// core stays free of the GUI toolkit. Caption and text arrive translated.
#include <functional>
#include <string>
#include <string_view>

namespace talvex {

using MessageBoxHandler = std::function<void(std::string_view caption, std::string_view text)>;

// A box with an OK button; returns when it was closed. Any thread may call it: the handler
// decides how to reach the GUI thread.
void ShowMessageBox(std::string_view caption, std::string_view text);
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The box of an error the program cannot go on from, then the end of the process without
// cleanup. The handler shows the box; a handler that throws (tests) keeps the process alive.
[[noreturn]] void FatalErrorExit(std::string_view caption, std::string_view text);
MessageBoxHandler SetFatalErrorHandler(MessageBoxHandler handler);

} // namespace talvex
