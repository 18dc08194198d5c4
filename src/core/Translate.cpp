/*
 * Looks up texts through a replaceable translator and fills translated printf formats. Translate
 * asks the installed hook and falls back to the English key; FormatTranslated builds on it, but
 * first compares the conversions of both formats, because the arguments were passed to suit the
 * English one.
 */
#include "core/Translate.h"

#include "core/Hook.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace talvex {
namespace {

Hook<Translator>& TheTranslator()
{
    // Built on first use, so a translator can be installed even during static initialization.
    static Hook<Translator> hook;
    return hook;
}

// The conversions of a printf format as one text: each length modifier with its conversion
// letter; "%%" and the flags, widths and precisions do not count ("*" does).
std::string Conversions(const std::string& format)
{
    std::string kinds;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() &&
               std::string_view("-+ #0123456789.").find(format[i]) != std::string_view::npos)
            ++i;
        while (i < format.size()) {
            const char c = format[i];
            // "%5.2f of %ld%%" yields "f;ld;". A "*" is kept because it consumes an argument of
            // its own.
            kinds += c;
            if (std::string_view("hlLqjzt*").find(c) == std::string_view::npos)
                break;
            ++i;
        }
        kinds += ';';
    }
    return kinds;
}

} // namespace

std::string FormatTranslated(const char* englishFormat, ...)
{
    std::string format = Translate(englishFormat);
    if (Conversions(format) != Conversions(englishFormat))
        format = englishFormat;
    va_list args;
    va_start(args, englishFormat);
    // The measuring pass uses up its argument list, so the writing pass needs a separate one.
    va_list copy;
    va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::vsnprintf(nullptr, 0, format.c_str(), copy);
    va_end(copy);
    std::string text;
    // An empty result and a formatting error (negative length) both return an empty string.
    if (length > 0) {
        // vsnprintf also writes a terminating zero, which the second resize cuts off again.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format.c_str(), args);
        text.resize(static_cast<std::size_t>(length));
    }
#pragma GCC diagnostic pop
    va_end(args);
    return text;
}

std::string Translate(const char* english)
{
    const auto translator = TheTranslator().Get();
    return translator ? (*translator)(english) : std::string(english);
}

Translator SetTranslator(Translator translator)
{
    return TheTranslator().Set(std::move(translator));
}

} // namespace talvex
