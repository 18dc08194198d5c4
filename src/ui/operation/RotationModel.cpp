/*
 * Holds one angle of its own and the pending steps of the rotary axes A, B and C.
 * MachineRotaryPositions takes a snapshot of the machine, and the constructor offers the letters
 * that have a position in it. Axis steps add up beside the snapshot, so the turn asked for and the
 * resulting angle can be read separately; nothing here moves an axis.
 */
#include "ui/operation/RotationModel.h"

#include "core/Geometry.h"
#include "machine/AxisMap.h"
#include "machine/MachineState.h"

#include <cmath>

namespace talvex {

namespace {

constexpr double kFullTurn = 360;

const char* const kLetters[RotationModel::kRotaryCount] = {"A", "B", "C"};

// The single correction of a step: one turn added or taken away.
double CorrectOnce(double angle)
{
    // One turn is enough for an angle within 0 to 360, as a step is at most 90: 350 + 15 gives 5
    // and 10 - 15 gives 355.
    if (angle >= kFullTurn)
        return angle - kFullTurn;
    if (angle < 0)
        return angle + kFullTurn;
    return angle;
}

} // namespace

RotaryPositions MachineRotaryPositions()
{
    RotaryPositions positions;
    const AxisMap& map = GetAxisMap();
    const AxisVector& real = RealState().GetPosition();
    for (int i = 0; i < RotationModel::kRotaryCount; ++i) {
        // A letter that no axis carries leaves its position empty, which the model takes as not
        // available.
        const int code = RotationModel::kFirstCode + i;
        if (map.HasLetter(code))
            positions[static_cast<std::size_t>(i)] = real[map.AxisOfLetter(code)];
    }
    return positions;
}

double RotationModel::Degrees(Step step)
{
    switch (step) {
    case Step::Plus90: return 90;
    case Step::Minus90: return -90;
    case Step::Plus15: return 15;
    case Step::Minus15: return -15;
    }
    return 0;
}

RotationModel::RotationModel(const RotaryPositions& positions) : positions_(positions)
{
    // Tells whether the axis already selected is among those offered. If A is selected but just B
    // and C exist, the choice moves to B.
    bool kept = false;
    for (int i = 0; i < kRotaryCount; ++i) {
        if (!positions_[static_cast<std::size_t>(i)])
            continue;
        offered_.emplace_back(kLetters[i]);
        kept = kept || i == selectedAxis_;
    }
    if (offered_.empty())
        selectedAxis_ = 0;
    else if (!kept)
        Choose(offered_.front());
}

void RotationModel::SetAngle(double angle)
{
    // Stored as given, without correction to one turn and without setting angleChanged_, unlike a
    // step.
    angle_ = angle;
}

void RotationModel::StepAngle(Step step)
{
    angle_ = CorrectOnce(angle_ + Degrees(step));
    angleChanged_ = true;
}

void RotationModel::Reset()
{
    // A reset at 0 does not count as a change.
    if (angle_ != 0) {
        angleChanged_ = true;
        angle_ = 0;
    }
}

int RotationModel::AngleGaugeValue() const
{
    const double t = std::trunc(angle_);
    // Written as a negation so that NaN gives 0 too; the bound keeps the cast within a 32-bit int.
    if (!(std::fabs(t) < 2e9))
        return 0;
    return static_cast<int>(t);
}

int RotationModel::ChosenItem() const
{
    // An item's place differs from its axis index when letters are missing: with B and C offered,
    // C is item 1.
    for (std::size_t k = 0; k < offered_.size(); ++k)
        if (offered_[k] == kLetters[selectedAxis_])
            return static_cast<int>(k);
    return -1;
}

void RotationModel::Choose(const std::string& letter)
{
    // Any text other than B or C selects A.
    selectedAxis_ = letter == "B" ? 1 : (letter == "C" ? 2 : 0);
}

void RotationModel::StepAxis(Step step)
{
    const auto i = static_cast<std::size_t>(selectedAxis_);
    if (!positions_[i])
        return;
    // Not reduced to one turn: four steps of 90 stay 360. Stepping forth and back leaves the sum
    // unchanged, but the axis still counts as changed.
    step_[i] += Degrees(step);
    axisChanged_[i] = true;
}

int RotationModel::AxisGaugeValue() const
{
    double shown = GetAxisAngle(kFirstCode + selectedAxis_);
    if (!std::isfinite(shown))
        return 0;
    // fmod keeps the sign, so -450 becomes -90 and then 270.
    shown = std::fmod(shown, kFullTurn);
    if (shown < 0)
        shown += kFullTurn;
    return RoundToInt(shown);
}

int RotationModel::Index(int code)
{
    const int i = code - kFirstCode;
    return i >= 0 && i < kRotaryCount ? i : -1;
}

bool RotationModel::IsAxisChanged(int code) const
{
    const int i = Index(code);
    return i >= 0 && axisChanged_[static_cast<std::size_t>(i)];
}

double RotationModel::GetAxisAngle(int code) const
{
    const int i = Index(code);
    // Index gives -1 for a foreign code, so it is tested before it is used as a subscript.
    if (i < 0 || !positions_[static_cast<std::size_t>(i)])
        return 0;
    return *positions_[static_cast<std::size_t>(i)] + step_[static_cast<std::size_t>(i)];
}

double RotationModel::GetAxisStep(int code) const
{
    const int i = Index(code);
    // Needs no test for a position, because StepAxis adds nothing to an axis without one.
    return i < 0 ? 0 : step_[static_cast<std::size_t>(i)];
}

} // namespace talvex
