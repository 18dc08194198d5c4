#pragma once
// A named view of the modal machine state: the position in program coordinates, the coordinate
// system (G53, G54..G59) and the coordinate level through which positions reach the machine,
// the modal words in force, the loaded tool with its length and offset, and a full variable table
// of its own (#900-#950 mirror the state). Several views live at once: the interpreter works on a
// copy (".parser"), a back end plans ahead on another ("Lookahead"), and the view that shows the
// actual machine (ActiveState) only changes when executed motion reaches a queued change.
//
// A view has no lock: it is written by one thread at a time (its variables are guarded by the
// variable table's own lock). Its current level always belongs to the global levels of the axis
// parameters or to the view itself; copying and merging re-point it.
#include "core/AxisVector.h"
#include "core/Parameters.h"
#include "core/Vector3D.h"
#include "machine/Transformation.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talvex {

struct MachineCommand;

// Bits of the modal word set.
enum ModalBit : int {
    kModalSpindleCw = 0,    // M3
    kModalSpindleCcw = 1,   // M4
    kModalCoolantMist = 2,  // M7
    kModalCoolantFlood = 3, // M8
    kModalCompLeft = 4,     // G41
    kModalCompRight = 5,    // G42
    kModalToolLength = 6,   // G43
    kModalContinuous = 7,   // G62
    kModalKnifeDown = 10,   // M14
    kModalInch = 11,        // G20
    kModalIncremental = 12, // G91
    kModalG95 = 13,
    kModalG97 = 14,
    kModalNoFeedOverride = 15,    // M50
    kModalNoSpindleOverride = 16, // M51
    kModalTorchOn = 17,           // M46
    kModalThcEnabled = 18,
    kModalMapping = 19,  // L49
    kModalScaling = 20,  // G51 or a scaled level
    kModalRotation = 21, // G68 or a rotated level
    kModalNoStop = 22,   // M53
};

class MachineState : public Parameters {
public:
    static constexpr int kOwnLevelCount = 6;

    explicit MachineState(std::string name);
    // A copy of every field, variable and own level; named source name + suffix.
    MachineState(const MachineState& source, std::string_view suffix);
    MachineState(const MachineState&) = delete;
    MachineState& operator=(const MachineState&) = delete;

    // Continues from the source's state: position, arc start, direction, coordinate system,
    // tool, modal bits, backlash signs, tool offset, own levels and #100-#999; the changed marks
    // are or-ed. Keeps its own #0-#99, name, MDI flag, line reference and soft-limit switch.
    void Merge(const MachineState& source);

    // Coordinate systems: 0 = G53, 1..6 = G54..G59. A number outside 0..6 is reported and
    // refused.
    int GetCurrTransNum() const { return currTrans_; }
    void SetCurrTransNum(int n);
    // Points the current level at the level of the coordinate system; the machine position stays.
    void SelectCurrTransformation();
    void SetCurrTransLevel(bool mdi, bool reset);
    void ResetOwnTransformations();
    Transformation& GetCurrTransformation() { return *currLevel_; }
    const Transformation& GetCurrTransformation() const { return *currLevel_; }
    Transformation& GetOwnLevel(int i) { return ownLevels_[static_cast<std::size_t>(i)]; }
    bool GetMdiFlag() const { return mdi_; }

    // Offsets are total offsets (Transformation::SetOffset). G53 is never altered (reported).
    void SetCurrOffsetVec(const AxisVector& offset);
    // As SetCurrOffsetVec, and records the offset without the G43 tool length in #900-#908.
    void SetCurrOffsetGlobal(const AxisVector& offset);
    // Selects system n with its stored work offset (plus the tool length under G43).
    void SetCurrOffsetFromFile(int n);
    void UpdateOffset();
    // Stores the current level's offset (without the G43 tool length) as the work offset of the
    // current system, and writes the offsets into "ParameterTable.txt".
    void PutCurrOffsetToFile();
    double GetCurrAxisOffset(int axis) const;
    // The surface map switch of the current work coordinate system (none for G53).
    void SetSurfaceMapping(bool on);
    static bool GetSurfaceMappingSwitch(int n);

    // Persistence in the variable table.
    void SaveStateToVarFile();
    void SaveToolState();
    void LoadStateFromVarFile();

    // Tool.
    void SetCurrTool(int number, int place, double length);
    void UpdateToolOffset();
    // axisCode 1 U, 2 V, 3 W carries the tool instead of Z; anything else Z.
    void SetToolOffset(double x, double y, double z, int axisCode);
    void EnableToolOffset(bool on);
    bool IsToolOffsetEnabled() const { return toolOffsetEnabled_; }
    const Vector3D& GetToolOffset() const { return toolOffset_; }
    int GetAltToolAxis() const { return altToolAxis_; }
    // Drives -> program side: swap Z with the alternate axis, then add the offset.
    void ApplyToolOffset(AxisVector& position) const;
    // Program side -> drives: the exact inverse of ApplyToolOffset.
    void RemoveToolOffset(AxisVector& position) const;
    void SwapToolAxis(AxisVector& position) const;
    double GetAxisMinLimit(int axis) const;
    double GetAxisMaxLimit(int axis) const;
    double ClampToAxisLimits(int axis, double value) const;
    // The safe height measured from the work zero, within the Z soft limits.
    double GetSafeZLevel() const;

    // Position and motion fields.
    const AxisVector& GetPosition() const { return position_; }
    void SetPosition(const AxisVector& position) { position_ = position; }
    // The position in machine coordinates through the current level.
    AxisVector GetMachinePosition() const { return currLevel_->ToMachine(position_); }
    const Vector3D& GetArcStart() const { return arcStart_; }
    void SetArcStart(const Vector3D& start) { arcStart_ = start; }
    const AxisVector& GetLastDirection() const { return lastDirection_; }
    void SetLastDirection(const AxisVector& direction) { lastDirection_ = direction; }

    // Modal bits and the small accessors.
    void SetModalFlag(int bit, bool on);
    void ClearModalFlag(int bit);
    bool TestModalBit(int bit) const;
    std::int32_t GetModalBits() const { return modalBits_; }
    void SetModalBits(std::int32_t bits) { modalBits_ = bits; }
    int GetCurrToolNumber() const { return toolNumber_; }
    int GetCurrToolP() const { return toolPlace_; }
    double GetCurrToolLength() const { return toolLength_; }
    int GetLineRef() const { return lineRef_; }
    void SetLineRef(int line) { lineRef_ = line; }
    bool TestBacklashSign(int axis) const;
    void SetBacklashSigns(std::int32_t bits) { backlashSigns_ = bits; }
    std::int32_t GetBacklashSigns() const { return backlashSigns_; }
    void SetSoftLimits(bool on) { softLimits_ = on; }
    bool IsSoftLimits() const { return softLimits_; }
    std::uint32_t GetChangedOffsetMask() const { return changedOffsets_; }
    void ClearChangeFlags();
    void SetTransformChanged() { transformChanged_ = true; }
    bool IsTransformChanged() const { return transformChanged_; }
    bool IsTransformActive() const { return currLevel_->IsActive(); }
    const std::string& GetViewName() const { return name_; }
    void SetViewName(std::string name) { name_ = std::move(name); }

    // Applies one modal command to a view at once (the stages that simulate, and the queued
    // changes when the machine gets there). Takes no lock.
    static void ExecuteStateChange(MachineState& view, const MachineCommand& command);

    // The process-wide tool timer: minutes the spindle ran with the current tool, counted only
    // while #928 of ActiveState is non-zero.
    static void SetToolTimeBase(double minutes);
    static void StartToolTimer();
    static void StopToolTimer();
    static double GetToolTime();
    // Whole seconds of local time for the tool timer; an empty clock restores the system clock.
    using SecondsClock = std::function<std::int64_t()>;
    static SecondsClock SetToolTimerClock(SecondsClock clock);

    // A diagnostic line: the active back end's position in ActiveState's program coordinates.
    static void LogZ(const char* text);

private:
    void CopyFields(const MachineState& source);
    void CopyLevels(const MachineState& source);
    double AxisLimit(int axis, bool max) const;
    bool IsActiveState() const;

    AxisVector position_;
    Vector3D arcStart_;
    AxisVector lastDirection_;
    Transformation* currLevel_ = nullptr; // not owned: global or one of ownLevels_
    std::int32_t modalBits_ = 0;
    int currTrans_ = 0;
    int toolNumber_ = 0;
    int toolPlace_ = 0;
    std::uint32_t changedOffsets_ = 0;
    double toolLength_ = 0;
    int lineRef_ = 0;
    std::int32_t backlashSigns_ = 0;
    std::string name_;
    bool softLimits_ = true;
    bool transformChanged_ = false;
    bool mdi_ = true;
    bool toolOffsetEnabled_ = false;
    Vector3D toolOffset_;
    int altToolAxis_ = 2;
    std::array<Transformation, kOwnLevelCount> ownLevels_;
};

// The view named "Real": the actual machine while modules are connected.
MachineState& RealState();
// The view named "Sim": the actual machine in demo mode.
MachineState& SimState();
// The view that shows the actual machine; RealState until the main window says otherwise. The
// first use of any of the three installs the tool timer behind #929.
MachineState& ActiveState();
void SetActiveState(MachineState& view);

// The current tool is a tangential knife: set by the tool selection, read by the interpreter,
// the back ends and the 3-D view.
bool IsKnifeToolActive();
void SetTangentialToolActive(bool on);

} // namespace talvex
