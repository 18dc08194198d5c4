#pragma once
// The codes of the axis letters X .. W in the letter table (core/AxisLetters.h), for tests.

namespace talvex::test::letters {

inline constexpr int X = 1, Y = 2, Z = 3, A = 4, B = 5, C = 6, U = 7, V = 8, W = 9;

} // namespace talvex::test::letters
