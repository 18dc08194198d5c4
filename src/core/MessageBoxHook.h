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

// A Yes/No question; true for Yes. Without a handler nobody can answer: the question goes to
// the log and standard error and the answer is No.
using QuestionHandler = std::function<bool(std::string_view caption, std::string_view text)>;
bool AskYesNo(std::string_view caption, std::string_view text);
QuestionHandler SetQuestionHandler(QuestionHandler handler);

// The box of an error the program cannot go on from, then the end of the process without
// cleanup. The handler shows the box; a handler that throws (tests) keeps the process alive.
[[noreturn]] void FatalErrorExit(std::string_view caption, std::string_view text);
MessageBoxHandler SetFatalErrorHandler(MessageBoxHandler handler);

} // namespace talvex
