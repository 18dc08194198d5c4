#pragma once
// The axis compensation matrix as the nine entry fields of its dialog hold it: each entry's
// range (0.99 to 1.01 on the diagonal, -0.01 to 0.01 elsewhere), its text form, and the matrix
// read back with every entry limited to its range, so no text can make an axis collapse.
#include "core/EntryRule.h"
#include "core/Matrix3x3.h"

#include <array>
#include <string>

namespace talvex {

inline constexpr int kMatrixEntryCount = 9;

// The key filter and reading rule of entry ix (row x 3 + column).
EntryRule MatrixEntryRule(int ix);
// The entry's text: nine decimals, trailing zeros trimmed down to one ("1.0").
std::string MatrixEntryText(double value);
std::array<std::string, kMatrixEntryCount> MatrixEntryTexts(const Matrix3x3& matrix);
// Unreadable text counts as 0 before it is limited to the entry's range.
Matrix3x3 MatrixFromEntryTexts(const std::array<std::string, kMatrixEntryCount>& texts);

} // namespace talvex
