#pragma once
// Texts of the configuration dialog's pages: translated captions and UTF-8 values as the toolkit's
// strings.
#include "ui/widgets/UiText.h"

#include <string>
#include <wx/string.h>

namespace talvex {

inline wxString ConfigText(const char* english)
{
    return UiText(english);
}

inline wxString ConfigWx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

} // namespace talvex
