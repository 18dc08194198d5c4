/*
 * Builds sixty palette entries from a forty-row table when a GcgMaterial is constructed, and
 * answers lookups by number or by position. AddEntry turns a material number into a table row,
 * adds an alpha to each of the three colours and derives the opaque swatch from the diffuse one.
 * Select counts from 1 and Colour from 0, and both fall back to the first entry when the input is
 * out of range. ToolPathPalettePosition yields a 0-based position, so it fits Colour directly and
 * needs 1 added for Select.
 */
#include "views/preview/Material.h"

#include <cstdint>

namespace talvex {

namespace {

// Ambient, diffuse and specular red, green, blue, then shininess 0..1, for entries 1..40;
// entries 41..60 repeat 1..20.
constexpr int kTableRows = 40;
// The row index is the entry number less 1. Inserting or removing a row shifts the later materials
// and parts entries 28 to 30 from their alphas in DiffuseAlpha.
constexpr float kTable[kTableRows][10] = {
    {0.0215f, 0.1745f, 0.0215f, 0.07568f, 0.61424f, 0.07568f, 0.633f, 0.727811f, 0.633f, 0.6f}, // 1 emerald
    {0.135f, 0.2225f, 0.1575f, 0.54f, 0.89f, 0.63f, 0.316228f, 0.316228f, 0.316228f, 0.1f},     // 2 jade
    {0.117f, 0.117f, 0.117f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.2f}, // 3 tool shapes
    {0.25f, 0.20725f, 0.20725f, 1.0f, 0.829f, 0.829f, 0.296648f, 0.296648f, 0.296648f, 0.088f}, // 4 pearl
    {0.1745f, 0.01175f, 0.01175f, 0.61424f, 0.04136f, 0.04136f, 0.727811f, 0.626959f, 0.626959f,
     0.6f}, // 5 ruby
    {0.1f, 0.18725f, 0.1745f, 0.396f, 0.74151f, 0.69102f, 0.297254f, 0.30829f, 0.306678f,
     0.1f}, // 6 turquoise
    {0.329412f, 0.223529f, 0.027451f, 0.780392f, 0.568627f, 0.113725f, 0.992157f, 0.941176f, 0.807843f,
     0.21794872f},                                                                                // 7 brass
    {0.2125f, 0.1275f, 0.054f, 0.714f, 0.4284f, 0.18144f, 0.393548f, 0.271906f, 0.166721f, 0.2f}, // 8 bronze
    {0.25f, 0.25f, 0.25f, 0.4f, 0.4f, 0.4f, 0.774597f, 0.774597f, 0.774597f, 0.6f},               // 9 chrome
    {0.19125f, 0.0735f, 0.0225f, 0.7038f, 0.27048f, 0.0828f, 0.256777f, 0.137622f, 0.086014f,
     0.1f}, // 10 copper
    {0.24725f, 0.1995f, 0.0745f, 0.75164f, 0.60648f, 0.22648f, 0.628281f, 0.555802f, 0.366065f,
     0.4f}, // 11 gold
    {0.19225f, 0.19225f, 0.19225f, 0.50754f, 0.50754f, 0.50754f, 0.508273f, 0.508273f, 0.508273f,
     0.4f},                                                           // 12 silver
    {0.02f, 0.02f, 0.02f, 0.1f, 0.1f, 0.1f, 0.5f, 0.5f, 0.5f, 0.25f}, // 13 dark plastic
    {0.0f, 0.1f, 0.06f, 0.0f, 0.509804f, 0.509804f, 0.501961f, 0.501961f, 0.501961f,
     0.25f},                                                                        // 14 cyan plastic
    {0.0f, 0.0f, 0.0f, 0.1f, 0.35f, 0.1f, 0.45f, 0.55f, 0.45f, 0.25f},              // 15 green plastic
    {0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.7f, 0.6f, 0.6f, 0.25f},                  // 16 workpiece
    {0.0f, 0.0f, 0.0f, 0.55f, 0.55f, 0.55f, 0.7f, 0.7f, 0.7f, 0.25f},               // 17 white plastic
    {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.6f, 0.6f, 0.5f, 0.25f},                  // 18 yellow plastic
    {0.05f, 0.05f, 0.05f, 0.2f, 0.2f, 0.2f, 0.4f, 0.4f, 0.4f, 0.078125f},           // 19 dark rubber
    {0.0f, 0.05f, 0.05f, 0.4f, 0.5f, 0.5f, 0.04f, 0.7f, 0.7f, 0.078125f},           // 20 cyan rubber
    {0.0f, 0.05f, 0.0f, 0.4f, 0.5f, 0.4f, 0.04f, 0.7f, 0.04f, 0.078125f},           // 21 green rubber
    {0.05f, 0.0f, 0.0f, 0.5f, 0.4f, 0.4f, 0.7f, 0.04f, 0.04f, 0.078125f},           // 22 red rubber
    {0.05f, 0.05f, 0.05f, 0.5f, 0.5f, 0.5f, 0.7f, 0.7f, 0.7f, 0.078125f},           // 23 white rubber
    {0.05f, 0.05f, 0.0f, 0.5f, 0.5f, 0.4f, 0.7f, 0.7f, 0.04f, 0.078125f},           // 24 yellow rubber
    {0.2f, 0.0f, 0.0f, 0.75f, 0.0f, 0.0f, 0.75f, 0.0f, 0.0f, 0.8f},                 // 25 X arrow
    {0.0f, 0.0f, 0.2f, 0.0f, 0.0f, 0.75f, 0.0f, 0.0f, 0.75f, 0.8f},                 // 26 Z arrow
    {0.0f, 0.2f, 0.0f, 0.0f, 0.75f, 0.0f, 0.0f, 0.75f, 0.0f, 0.8f},                 // 27 Y arrow
    {0.25f, 0.25f, 0.25f, 0.4f, 0.4f, 0.4f, 0.774597f, 0.774597f, 0.774597f, 0.6f}, // 28 see-through walls
    {0.2f, 0.2f, 0.3f, 0.75f, 0.75f, 0.75f, 0.4f, 0.1f, 0.1f, 0.8f},                // 29 surface grid
    {0.3f, 0.2f, 0.0f, 0.75f, 0.75f, 0.0f, 0.4f, 0.1f, 0.0f, 0.8f},                 // 30 steep cells
    {0.0f, 0.0f, 0.0f, 0.0f, 0.7f, 0.0f, 0.45f, 0.55f, 0.45f, 0.25f},               // 31 tool colour 0
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.8f, 0.5f, 0.5f, 0.55f, 0.25f},                 // 32 tool colours 1..9
    {0.0f, 0.0f, 0.0f, 0.65f, 0.0f, 0.55f, 0.5f, 0.5f, 0.5f, 0.25f},
    {0.0f, 0.0f, 0.0f, 0.35f, 0.35f, 0.0f, 0.5f, 0.5f, 0.5f, 0.25f},
    {0.0f, 0.0f, 0.0f, 0.3f, 0.3f, 0.3f, 0.5f, 0.5f, 0.5f, 0.25f},
    {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f},
    {0.0f, 0.0f, 0.0f, 0.35f, 0.8f, 0.2f, 0.5f, 0.5f, 0.5f, 0.25f},
    {0.0f, 0.0f, 0.0f, 0.4f, 0.4f, 0.9f, 0.5f, 0.5f, 0.5f, 0.25f},
    {0.0f, 0.0f, 0.0f, 0.9f, 0.3f, 0.2f, 0.5f, 0.5f, 0.5f, 0.25f},
    {0.0f, 0.0f, 0.0f, 0.9f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f},
};

// Diffuse alpha of the see-through entries.
float DiffuseAlpha(int n)
{
    // Tests the entry number, not the table row. Entries 41..60 reuse rows of 1..20, none of which
    // is see-through, so the default covers them.
    switch (n) {
    case 28:
        return 0.5f;
    case 29:
        return 0.25f;
    case 30:
        return 0.33f;
    default:
        return 1.0f;
    }
}

std::uint8_t Channel(float value)
{
    // Truncates instead of rounding: 0.61424 gives 156.63 and so 156. The input must lie in 0..1,
    // because a larger value would wrap in the 8-bit cast.
    return static_cast<std::uint8_t>(static_cast<int>(255.0 * static_cast<double>(value)));
}

} // namespace

GcgMaterial::GcgMaterial()
{
    // The entries are appended in rising order, so number n lands at position n - 1, which Select
    // relies on.
    entries_.reserve(kEntryCount);
    for (int n = 1; n <= kEntryCount; ++n)
        AddEntry(n);
}

void GcgMaterial::AddEntry(int n)
{
    // Examples: n 16 reads row 15, n 41 gives (41 - 40 - 1) % 20 = row 0, and n 60 reads row 19.
    // An n below 1 reads row 0.
    const int row = n < 1 ? 0 : (n <= kTableRows ? n - 1 : (n - kTableRows - 1) % 20);
    const float* r = kTable[row];
    MaterialEntry e;
    // Keeps the number as passed in, even where the row was clamped or repeated.
    e.number = n;
    e.ambient = {r[0], r[1], r[2], 1.0f};
    e.diffuse = {r[3], r[4], r[5], DiffuseAlpha(n)};
    e.specular = {r[6], r[7], r[8], 1.0f};
    e.shininess = r[9];
    e.colour = {Channel(r[3]), Channel(r[4]), Channel(r[5])};
    entries_.push_back(e);
}

const MaterialEntry& GcgMaterial::Select(int n) const
{
    // The limit is the current number of entries, so entries appended later through AddEntry can
    // be selected too.
    if (n < 1 || n > Count())
        n = 1;
    return entries_[static_cast<std::size_t>(n - 1)];
}

Rgb GcgMaterial::Colour(int i) const
{
    if (i < 0 || i >= Count())
        i = 0;
    return entries_[static_cast<std::size_t>(i)].colour;
}

int ToolPathPalettePosition(int index)
{
    // With 60 entries and a start of 30, index 1 gives position 31, which is material number 32,
    // and index 29 gives 59, the last one. Index 30 would run past the end, so it gives 0. From
    // index 10 on, the position falls among the entries that repeat the start of the table.
    return index > 0 && index < GcgMaterial::kEntryCount - kToolPathPaletteStart ? kToolPathPaletteStart + index : 0;
}

} // namespace talvex
