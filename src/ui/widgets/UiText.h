#pragma once
// A text of the program's own, translated, as the toolkit's string.
#include "core/Translate.h"

#include <wx/string.h>

namespace talvex {

inline wxString UiText(const char* english)
{
    return wxString::FromUTF8(Translate(english));
}

} // namespace talvex
