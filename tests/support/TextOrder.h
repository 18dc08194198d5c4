#pragma once
// Whether the texts occur in the text in this order, each after the end of the one before.
#include <string>
#include <vector>

namespace talvex::test {

inline bool InOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos)
            return false;
        at += part.size();
    }
    return true;
}

} // namespace talvex::test
