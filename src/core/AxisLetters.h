#pragma once
// The axis letter table shared by the parameter files and the axis map: index 0 "0" (no
// axis), 1..9 X Y Z A B C U V W, 10..27 the numbered letters A1..Z3.
#include <array>
#include <string_view>

namespace talvex {

inline constexpr std::array<std::string_view, 28> kAxisLetterNames = {
    "0",  "X",  "Y",  "Z",  "A",  "B",  "C",  "U",  "V",  "W",  "A1", "A2", "A3", "B1",
    "B2", "B3", "C1", "C2", "C3", "X1", "X2", "X3", "Y1", "Y2", "Y3", "Z1", "Z2", "Z3"};

// The index whose name equals `name`, or -1.
inline int AxisLetterIndex(std::string_view name)
{
    for (std::size_t i = 0; i < kAxisLetterNames.size(); ++i)
        if (kAxisLetterNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace talvex
