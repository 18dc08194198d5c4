#pragma once
// What the Gerber dispenser dialog does, without its window: its nine fields in display order
// with their labels, the texts they start with (always with "." as the point) and OK, which
// takes the texts into the filter's settings with the PCB height added to both Z heights. OK
// is refused, naming the field, for a text that is no number of the field's kind (a whole
// number for the int fields) and for a needle diameter or dot speed that is not above 0.
#include <array>
#include <cstddef>
#include <string>

namespace talvex {

class Gerber_RS274X;

enum class GerberField {
    PcbHeight,
    NeedleDiameter,
    ZDispense,
    ZTravel,
    DotSize,
    DotRetract,
    DotSpeed,
    Approach,
    Retract
};
inline constexpr std::size_t kGerberFieldCount = 9;

using GerberTexts = std::array<std::string, kGerberFieldCount>;

class GerberImportModel {
public:
    // The English label (the catalog key).
    static const char* Label(GerberField field);
    static bool IsWhole(GerberField field);

    // The filter's settings as the fields show them.
    static GerberTexts Texts(const Gerber_RS274X& filter);
    // OK: empty when the texts went into the filter; otherwise the reason, and the filter is
    // left as it was.
    static std::string Accept(const GerberTexts& texts, Gerber_RS274X& filter);
};

} // namespace talvex
