#include "core/Translate.h"

#include "core/Hook.h"

namespace talvex {
namespace {

Hook<Translator>& TheTranslator()
{
    static Hook<Translator> hook;
    return hook;
}

} // namespace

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
