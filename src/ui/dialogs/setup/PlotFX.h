#pragma once
// The chart layer of one fitted pitch curve: the deviation of a table's fit in one direction,
// boxed by the stroke and the deviations of that fit; 0 everywhere without a table.
#include "ui/setup/SpindleMapEditor.h"
#include "ui/widgets/ChartWindow.h"

namespace talvex {

class PlotFX : public ChartFunction {
public:
    void SetTable(const SpindleMapping* table, bool forward) { curve_.SetTable(table, forward); }
    const PitchCurve& Curve() const { return curve_; }
    double Value(double x) const override { return curve_.Value(x); }
    ChartBox Box() const override;

private:
    PitchCurve curve_;
};

} // namespace talvex
