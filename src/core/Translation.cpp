/*
 * Keeps one process-wide lookup under a mutex and falls back to the English text when it is unset
 * or has no entry.
 */
#include "core/Translation.h"

#include <mutex>

namespace talvex {

namespace {

std::mutex g_mutex;
Translator g_translator;

} // namespace

std::string Translate(std::string_view english)
{
    // The lock is held while the lookup runs, so the lookup must not call Translate or
    // SetTranslator itself.
    std::lock_guard lock(g_mutex);
    if (g_translator)
        if (std::optional<std::string> t = g_translator(english))
            return *std::move(t);
    return std::string(english);
}

void SetTranslator(Translator translator)
{
    std::lock_guard lock(g_mutex);
    g_translator = std::move(translator);
}

} // namespace talvex
