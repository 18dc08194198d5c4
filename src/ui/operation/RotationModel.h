#pragma once
// The rotation dialog without its window: the workpiece angle (the G68 rotation about Z) and the
// rotary axes A, B and C, both turned only in steps of 90 and 15 degrees. The workpiece angle and
// the chosen axis belong to the class and outlive a dialog; the axis angles and every changed
// flag start afresh with each one. GUI thread only.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

// The rotary axes by letter code (4 A, 5 B, 6 C): their position where the machine has them.
using RotaryPositions = std::array<std::optional<double>, 3>;

// A, B and C of the axis map, each at its position in the "Real" machine state view.
RotaryPositions MachineRotaryPositions();

class RotationModel {
public:
    static constexpr int kFirstCode = 4; // A; B 5, C 6
    static constexpr int kRotaryCount = 3;

    enum class Step { Plus90, Minus90, Plus15, Minus15 };
    static double Degrees(Step step);

    explicit RotationModel(const RotaryPositions& positions);

    // The angle handed in is kept as it is; the first step brings it into range once.
    void SetAngle(double angle);
    double GetAngle() const { return angle_; }
    bool IsAngleChanged() const { return angleChanged_; }
    // One step and a single correction into [0, 360).
    void StepAngle(Step step);
    // Back to 0; a change only from another angle (a flag set by earlier steps stays).
    void Reset();
    // The workpiece gauge: the angle truncated toward zero.
    int AngleGaugeValue() const;

    // The letters offered, "A" "B" "C" in this order where the machine has them, and the index
    // of the chosen one (-1 when none is offered).
    const std::vector<std::string>& Offered() const { return offered_; }
    int ChosenItem() const;
    bool HasAxes() const { return !offered_.empty(); }
    // The chosen axis: 0 A, 1 B, 2 C.
    static int SelectedAxis() { return selectedAxis_; }
    // By the letter of the chosen item: "B" is B, "C" is C, anything else A.
    void Choose(const std::string& letter);
    // The chosen axis turns by the step; its angle is not wrapped, so the axis turns by the steps
    // and never the long way back.
    void StepAxis(Step step);
    // The axis gauge: the chosen axis's angle modulo 360, then rounded.
    int AxisGaugeValue() const;

    // By letter code 4..6; an axis the machine does not have reads unchanged.
    bool IsAxisChanged(int code) const;
    double GetAxisAngle(int code) const;
    // The sum of the axis's steps.
    double GetAxisStep(int code) const;

private:
    static int Index(int code);

    // Class-wide: one for all dialogs.
    static inline double angle_ = 0;
    static inline int selectedAxis_ = 0;

    RotaryPositions positions_;
    std::array<double, kRotaryCount> step_{};
    std::array<bool, kRotaryCount> axisChanged_{};
    bool angleChanged_ = false;
    std::vector<std::string> offered_;
};

} // namespace talvex
