/*
 * Looks names up in one map without building a string, and calls wxNewId only for a name not yet
 * stored.
 */
#include "ui/main/registry/ControlIds.h"

#include <map>
#include <string>
#include <wx/utils.h>

namespace talvex {

wxWindowID ControlId(std::string_view name)
{
    static std::map<std::string, wxWindowID, std::less<>> ids;
    if (auto found = ids.find(name); found != ids.end())
        return found->second;
    const wxWindowID id = wxNewId();
    ids.emplace(std::string(name), id);
    return id;
}

} // namespace talvex
