/*
 * Decodes bytes as UTF-8; an empty result from non-empty input means they were invalid and selects
 * the Latin-1 fallback.
 */
#include "views/DisplayText.h"

#include <wx/strconv.h>

namespace talvex {

wxString DisplayString(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

} // namespace talvex
