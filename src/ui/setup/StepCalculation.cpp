/*
 * Scales a resolution given as text by commanded over measured distance: 400 with 100 commanded
 * and 80 measured becomes 500.
 */
#include "ui/setup/StepCalculation.h"

#include "core/NumberText.h"

namespace talvex {

std::string CorrectedResolution(const std::string& current, const std::string& commanded,
                                const std::string& measured)
{
    double resolution = TextToDoubleOr0(current);
    const double wanted = TextToDoubleOr0(commanded);
    const double moved = TextToDoubleOr0(measured);
    // Negative distances are ignored like zero ones, and the division cannot meet a zero.
    if (wanted > 0 && moved > 0)
        resolution = wanted / moved * resolution;
    return FormatFixed(resolution, 9, true);
}

} // namespace talvex
