/*
 * Converts the matrix to nine texts and back, entry by entry through a flat index. Only reading
 * back applies the ranges, so a matrix outside them is shown as it is but returns limited.
 */
#include "ui/operation/MatrixFields.h"

#include "core/NumberText.h"

namespace talvex {

namespace {

constexpr double kScaleDeviation = 0.01;

} // namespace

EntryRule MatrixEntryRule(int ix)
{
    // In a 3 x 3 matrix the diagonal has the indices 0, 4 and 8.
    const bool diagonal = ix % 4 == 0;
    return diagonal ? EntryRule::Float(1.0 - kScaleDeviation, 1.0 + kScaleDeviation)
                    : EntryRule::Float(-kScaleDeviation, kScaleDeviation);
}

std::string MatrixEntryText(double value)
{
    return FormatFixed(value, 9, true);
}

std::array<std::string, kMatrixEntryCount> MatrixEntryTexts(const Matrix3x3& matrix)
{
    std::array<std::string, kMatrixEntryCount> texts;
    for (int ix = 0; ix < kMatrixEntryCount; ++ix)
        texts[static_cast<std::size_t>(ix)] = MatrixEntryText(matrix.GetEntry(ix));
    return texts;
}

Matrix3x3 MatrixFromEntryTexts(const std::array<std::string, kMatrixEntryCount>& texts)
{
    Matrix3x3 matrix;
    // Unreadable text on the diagonal therefore ends as 0.99, not as 1.
    for (int ix = 0; ix < kMatrixEntryCount; ++ix)
        matrix.SetEntry(ix, MatrixEntryRule(ix).ReadClamped(texts[static_cast<std::size_t>(ix)]));
    return matrix;
}

} // namespace talvex
