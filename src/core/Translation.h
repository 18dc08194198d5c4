#pragma once
// The translation lookup every user-visible text passes through when it is shown: the English
// text is the key. Until a catalog is installed (the language catalogs do that) texts stay
// English. Placeholders are filled after translation.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvex {

// The active catalog's translation of `english`, or `english` itself. Any thread.
std::string Translate(std::string_view english);

// Installs the lookup (nullopt: no entry); an empty function removes it.
using Translator = std::function<std::optional<std::string>(std::string_view english)>;
void SetTranslator(Translator translator);

} // namespace talvex
