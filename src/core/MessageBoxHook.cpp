/*
 * Sends a notice, a yes/no question or a fatal error to the handler installed for that kind, and
 * to the log and standard error when there is none. Each kind has a Hook of its own, fetched anew
 * on each call, so a handler set for one kind does not serve the others.
 */
#include "core/MessageBoxHook.h"

#include "core/Hook.h"
#include "core/Logging.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace talvex {

namespace {

// Built on first use, so a handler can be installed while other static objects are still being
// constructed.
Hook<MessageBoxHandler>& TheBox()
{
    static Hook<MessageBoxHandler> hook;
    return hook;
}

Hook<MessageBoxHandler>& TheFatal()
{
    static Hook<MessageBoxHandler> hook;
    return hook;
}

Hook<QuestionHandler>& TheQuestion()
{
    static Hook<QuestionHandler> hook;
    return hook;
}

void ToLogAndStderr(std::string_view caption, std::string_view text)
{
    // A string_view need not end in a null character, which %s relies on.
    const std::string c(caption), t(text);
    LogMessage(0x8011, "%s: %s", c.c_str(), t.c_str());
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
}

} // namespace

void ShowMessageBox(std::string_view caption, std::string_view text)
{
    if (const auto h = TheBox().Get())
        (*h)(caption, text);
    else
        ToLogAndStderr(caption, text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return TheBox().Set(std::move(handler));
}

bool AskYesNo(std::string_view caption, std::string_view text)
{
    if (const auto h = TheQuestion().Get())
        return (*h)(caption, text);
    ToLogAndStderr(caption, text);
    return false;
}

QuestionHandler SetQuestionHandler(QuestionHandler handler)
{
    return TheQuestion().Set(std::move(handler));
}

void FatalErrorExit(std::string_view caption, std::string_view text)
{
    if (const auto h = TheFatal().Get())
        (*h)(caption, text);
    else
        ToLogAndStderr(caption, text);
    // Also reached when the handler returns; static destructors and atexit functions do not run.
    std::_Exit(EXIT_FAILURE);
}

MessageBoxHandler SetFatalErrorHandler(MessageBoxHandler handler)
{
    return TheFatal().Set(std::move(handler));
}

} // namespace talvex
