#include "ui/dialogs/setup/PlotFX.h"

namespace talvex {

ChartBox PlotFX::Box() const
{
    // Without a table the curve is not drawn from anything: it takes no part in the fit.
    if (!curve_.Table())
        return {};
    return {curve_.MinX(), curve_.MaxX(), curve_.MinY(), curve_.MaxY(), false};
}

} // namespace talvex
