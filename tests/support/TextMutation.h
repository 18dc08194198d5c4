#pragma once
// Seeded damage for the mutation tests of the file readers: a few bytes replaced, removed or
// inserted at random places, the same on every run.
#include <random>
#include <string>
#include <string_view>

namespace talvex::test {

// 1 to maxEdits edits; an edit replaces a byte by one of `alphabet`, removes 1 to maxErase bytes or
// inserts one of `alphabet`.
inline void MutateText(std::string& text, std::mt19937& rng, std::string_view alphabet, int maxEdits,
                       std::size_t maxErase)
{
    const int edits = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxEdits));
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = rng() % text.size();
        switch (rng() % 3) {
        case 0:
            text[at] = alphabet[rng() % alphabet.size()];
            break;
        case 1:
            text.erase(at, 1 + rng() % maxErase);
            break;
        default:
            text.insert(at, 1, alphabet[rng() % alphabet.size()]);
            break;
        }
    }
}

} // namespace talvex::test
