#pragma once
// Bytes from programs and messages as text for the toolkit.
#include <string_view>
#include <wx/string.h>

namespace talvex {

// UTF-8 when the bytes are valid UTF-8, else each byte as its Latin-1 character: a line is never
// lost for its encoding.
wxString DisplayString(std::string_view bytes);

} // namespace talvex
