/*
 * Works out the table positions first, then fills two tables of lengths and offsets while the
 * texts collect in one string, and joins the pieces at the end.
 */
#pragma once
// A gettext catalog in the binary ".mo" form, built from pairs of English and translated text.
#include <cstdint>
#include <map>
#include <string>

namespace talvex::test {

inline std::string MoFile(std::map<std::string, std::string> entries)
{
    // The entry with the empty key carries the catalog's metadata; it replaces one passed in and
    // counts in n.
    entries[""] = "Content-Type: text/plain; charset=UTF-8\n";
    const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    // Seven 4-byte words make 28; with n = 2 the tables start at 28 and 44, the texts at 60.
    const std::uint32_t origTable = 28, transTable = origTable + 8 * n;
    std::uint32_t offset = transTable + 8 * n;
    std::string header, tables, strings;
    auto put = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    for (std::uint32_t v : {0x950412deu, 0u, n, origTable, transTable, 0u, offset})
        put(header, v);
    std::string orig, trans;
    for (const auto& [key, value] : entries) { // std::map: sorted by the English text
        // The stored length leaves out the closing NUL, but the offset steps over it.
        put(orig, static_cast<std::uint32_t>(key.size()));
        put(orig, offset);
        strings += key + '\0';
        offset += static_cast<std::uint32_t>(key.size() + 1);
    }
    for (const auto& [key, value] : entries) {
        put(trans, static_cast<std::uint32_t>(value.size()));
        put(trans, offset);
        strings += value + '\0';
        offset += static_cast<std::uint32_t>(value.size() + 1);
    }
    return header + orig + trans + strings;
}

} // namespace talvex::test
