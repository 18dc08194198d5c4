#include "core/MessageBoxHook.h"

#include "core/Logging.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace talvex {

namespace {

std::mutex g_mutex;
MessageBoxHandler g_box;
MessageBoxHandler g_fatal;

void ToLogAndStderr(std::string_view caption, std::string_view text)
{
    const std::string c(caption), t(text);
    LogMessage(0x8011, "%s: %s", c.c_str(), t.c_str());
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
}

MessageBoxHandler Get(const MessageBoxHandler& h)
{
    std::lock_guard lock(g_mutex);
    return h;
}

} // namespace

void ShowMessageBox(std::string_view caption, std::string_view text)
{
    const MessageBoxHandler h = Get(g_box);
    if (h)
        h(caption, text);
    else
        ToLogAndStderr(caption, text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_box, handler);
    return handler;
}

void FatalErrorExit(std::string_view caption, std::string_view text)
{
    const MessageBoxHandler h = Get(g_fatal);
    if (h)
        h(caption, text);
    else
        ToLogAndStderr(caption, text);
    std::_Exit(EXIT_FAILURE);
}

MessageBoxHandler SetFatalErrorHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_fatal, handler);
    return handler;
}

} // namespace talvex
