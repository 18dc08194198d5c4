#pragma once
// Translation of user-visible texts. Texts stay English in the code and are the catalog keys;
// placeholders are filled after translation. Until a catalog is installed every text comes back
// unchanged.
#include <functional>
#include <string>

namespace talvex {

// The translated text of an English key; any thread.
std::string Translate(const char* english);

// Installs the catalog lookup (an empty one restores the identity); returns the previous one.
// The translator must answer the key itself when it has no translation.
using Translator = std::function<std::string(const char* english)>;
Translator SetTranslator(Translator translator);

// The translation of a printf format filled with the arguments. A translation whose
// conversions differ from the English ones (other kinds, order or count) is not trusted with
// the arguments: the English format is used instead.
std::string FormatTranslated(const char* englishFormat, ...) __attribute__((format(printf, 1, 2)));

} // namespace talvex
