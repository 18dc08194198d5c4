/*
 * Keeps each view's position, coordinate system, tool and modal bits in step with its coordinate
 * level and its numbered variables. Commands arrive through ExecuteStateChange, which routes them
 * to the offset, tool and flag methods. Most of these end in SetCurrOffsetFromFile or
 * SelectCurrTransformation, where the level is chosen and the program position is recomputed so
 * that the machine position stays put. A tool length or G43 flag must therefore be set before the
 * offset is refreshed. Axis parameters, surface-map switches, the knife flag and the tool timer
 * are shared by the whole process, while levels, variables and flags belong to one view.
 */
#include "machine/MachineState.h"

#include "core/Assert.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineCommand.h"
#include "machine/ToolTable.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

namespace talvex {

namespace {

constexpr int kLogState = kLogTransformations;
constexpr int kLogChanges = kLogTraceBuffer;

// A variable read as a count: truncated, NaN as 0, beyond the int range at its limit.
int TruncToInt(double value)
{
    // NaN fails every comparison, so it would slip past both range tests below and reach the cast.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    // Casting a double outside the int range is undefined, hence the tests above. The cast drops
    // the fraction: 3.9 gives 3 and -2.7 gives -2.
    return static_cast<int>(value);
}

bool ValidBit(int bit)
{
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, so callers test
    // the bit here before they build a mask.
    return TALVEX_REPORT_ASSERT(bit >= 0 && bit < 32, "modal bit outside 0..31");
}

std::uint32_t BitMask(int bit)
{
    // The shift is done unsigned so that bit 31 is an ordinary mask and not a sign bit.
    return std::uint32_t{1} << static_cast<unsigned>(bit);
}

// One switch per work coordinate system G54..G59; G53 has none.
std::array<std::atomic<bool>, 6>& SurfaceSwitches()
{
    // Slot n - 1 belongs to system n, so G54 is slot 0. The switches belong to the process: a map
    // switched on through one view is picked up by any other view that next loads that system's
    // offset.
    static std::array<std::atomic<bool>, 6> switches{};
    return switches;
}

std::atomic<bool>& KnifeTool()
{
    static std::atomic<bool> knife{false};
    return knife;
}

// The mutex guards every other field. Total time is base plus, while running, the seconds since
// start divided by 60.
struct ToolTimer {
    std::mutex mutex;
    double base = 0.0; // minutes
    std::int64_t start = 0;
    bool running = false;
    MachineState::SecondsClock clock;

    // Call with the mutex held, since it reads the clock that SetToolTimerClock swaps. An
    // installed clock runs under that lock and must not call back into the tool timer, because the
    // mutex is not recursive.
    std::int64_t Now() const
    {
        if (clock)
            return clock();
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

ToolTimer& Timer()
{
    // Allocated once and not deleted, so a thread that still reads the time during process exit
    // does not meet a destroyed mutex.
    static ToolTimer* const timer = new ToolTimer;
    return *timer;
}

// #929 of every view reads the tool timer; loading #929 sets its base.
class ViewToolClock : public ToolTimeClock {
public:
    // Both overrides forward to static methods, so #929 shows the same time whichever view's table
    // is asked.
    double GetToolTime() override { return MachineState::GetToolTime(); }
    void SetToolTimeBase(double minutes) override { MachineState::SetToolTimeBase(minutes); }
};

struct Views {
    MachineState real{"Real"};
    MachineState sim{"Sim"};
    // Declared after the two views, because members are initialised in declaration order and this
    // one takes the address of real.
    std::atomic<MachineState*> active{&real};

    Views() { SetToolTimeClock(std::make_shared<ViewToolClock>()); }
};

// Never destroyed: views may be read by other threads until the process ends.
Views& TheViews()
{
    // Building this object runs the MachineState constructor. Nothing on that path may call
    // ActiveState, because re-entering the initialisation of a function static is undefined.
    static Views* const views = new Views;
    return *views;
}

} // namespace

MachineState& RealState()
{
    return TheViews().real;
}

MachineState& SimState()
{
    return TheViews().sim;
}

MachineState& ActiveState()
{
    return *TheViews().active.load(std::memory_order_acquire);
}

void SetActiveState(MachineState& view)
{
    // Only the address is kept, so the view must outlive its time as the active one. The release
    // store pairs with the acquire load in ActiveState: a thread that sees the new pointer also
    // sees what was written to the view before the switch.
    TheViews().active.store(&view, std::memory_order_release);
}

bool IsKnifeToolActive()
{
    return KnifeTool().load();
}

void SetTangentialToolActive(bool on)
{
    KnifeTool().store(on);
}

// ---- construction -------------------------------------------------------------------------

MachineState::MachineState(std::string name) : name_(std::move(name))
{
    // Global level 0 matches the initial currTrans_ of 0 (G53). The pointer has to be valid from
    // here on, since the position and offset methods dereference it without a test.
    currLevel_ = &GetAxisParameters().Level(0);
    ResetOwnTransformations();
}

MachineState::MachineState(const MachineState& source, std::string_view suffix) : Parameters(source)
{
    // Leaves currLevel_ pointing at the source's level for the moment; CopyLevels at the end moves
    // it. It must come last because it also needs mdi_ and the copied position.
    CopyFields(source);
    mdi_ = source.mdi_;
    lineRef_ = source.lineRef_;
    softLimits_ = source.softLimits_;
    name_ = source.name_ + std::string(suffix);
    CopyLevels(source);
}

// The fields a merge takes as well as a copy.
void MachineState::CopyFields(const MachineState& source)
{
    position_ = source.position_;
    arcStart_ = source.arcStart_;
    lastDirection_ = source.lastDirection_;
    currTrans_ = source.currTrans_;
    // Possibly a level owned by the source. Each caller must go on to CopyLevels, otherwise this
    // view would change, or outlive, another view's level.
    currLevel_ = source.currLevel_;
    toolNumber_ = source.toolNumber_;
    toolPlace_ = source.toolPlace_;
    toolLength_ = source.toolLength_;
    modalBits_ = source.modalBits_;
    backlashSigns_ = source.backlashSigns_;
    toolOffsetEnabled_ = source.toolOffsetEnabled_;
    toolOffset_ = source.toolOffset_;
    altToolAxis_ = source.altToolAxis_;
    changedOffsets_ = source.changedOffsets_;
    transformChanged_ = source.transformChanged_;
}

// The source's own levels, then the current level re-pointed into this view's levels.
void MachineState::CopyLevels(const MachineState& source)
{
    for (int i = 0; i < kOwnLevelCount; ++i)
        ownLevels_[i].Copy(source.ownLevels_[i]);
    // The copied position is still in the source level's program coordinates. The selection
    // converts it to machine coordinates through that level and back through this view's own, so
    // the machine position survives even where the two views differ in their MDI flag.
    SelectCurrTransformation();
}

void MachineState::Merge(const MachineState& source)
{
    // Merging a view into itself would copy its levels and variables onto themselves.
    if (&source == this)
        return;
    LogMessage(kLogState | 4, "Merge() target=%s from=%s start=(%f,%f,%f)", name_.c_str(),
               source.name_.c_str(), source.arcStart_.x, source.arcStart_.y, source.arcStart_.z);
    LogMessage(kLogState | 5, "Backlash Merge old %x", static_cast<unsigned>(backlashSigns_));
    if (backlashSigns_ != source.backlashSigns_)
        LogMessage(kLogState | 5, "Backlash Merge Change!!!");
    // Saved first because CopyFields overwrites both marks. Or-ing them back keeps changes that
    // nobody has collected yet: a pending 0x2 (G54) and a source mark of 0x8 (G56) give 0xA.
    const std::uint32_t changedOffsets = changedOffsets_;
    const bool transformChanged = transformChanged_;
    CopyFields(source);
    changedOffsets_ |= changedOffsets;
    transformChanged_ = transformChanged_ || transformChanged;
    LogMessage(kLogState | 5, "Backlash Merge new %x", static_cast<unsigned>(backlashSigns_));
    CopyVars(source, MinGlobal, MinGlobal);
    // Comes after the variables so that #909 ends up naming the system actually selected, whatever
    // the source's table held.
    CopyLevels(source);
}

// ---- coordinate systems -------------------------------------------------------------------

void MachineState::SetCurrTransNum(int index)
{
    if (!TALVEX_REPORT_ASSERT(index >= 0 && index <= 6, "no such coordinate system"))
        return;
    // Choosing the system already in force does no recalculation. Use SelectCurrTransformation
    // directly when the level itself or the MDI flag has changed.
    if (index == currTrans_)
        return;
    currTrans_ = index;
    SelectCurrTransformation();
}

void MachineState::SelectCurrTransformation()
{
    // Taken through the old level before the pointer moves. With plain offsets, program X 70 under
    // an offset of 30 is machine 100; after a switch to an offset of 50 the program position
    // becomes 50.
    const AxisVector machine = currLevel_->ToMachine(position_);
    AxisParameters& axes = GetAxisParameters();
    // G53 uses the global level in either mode. For G54..G59 an MDI view works directly on the
    // shared global level, while another view gets its own level, so its changes stay out of the
    // other views.
    if (currTrans_ == 0)
        currLevel_ = &axes.Level(0);
    else if (mdi_)
        currLevel_ = &axes.Level(currTrans_);
    else
        currLevel_ = &ownLevels_[static_cast<std::size_t>(currTrans_ - 1)];
    LogMessage(kLogState | 5, "SetCurrTransNum tag=%d", currLevel_->GetTag());
    // Must precede the flag queries and FromMachine, which rely on the level being up to date.
    currLevel_->Recalculate();
    // The three flags are taken from the level and replace whatever a G68, G51 or L49 command or a
    // copied bit set left there.
    SetModalFlag(kModalRotation, currLevel_->IsRotated());
    SetModalFlag(kModalScaling, currLevel_->IsScaled());
    SetModalFlag(kModalMapping, currLevel_->IsMappingActive());
    position_ = currLevel_->FromMachine(machine);
    SetVar(909, currTrans_);
    LogMessage(kLogState | 4, "SetCurrTransNum view=%s G%d MDI=%d", name_.c_str(), 53 + currTrans_,
               mdi_ ? 1 : 0);
}

void MachineState::SetCurrTransLevel(bool mdi, bool reset)
{
    LogZ("### SetCurrTransLevel 1");
    mdi_ = mdi;
    if (reset)
        ResetOwnTransformations();
    LogZ("### SetCurrTransLevel 2");
    // Needed even when the system number is unchanged, because mdi_ decides between the global
    // level and the view's own.
    SelectCurrTransformation();
    LogZ("### SetCurrTransLevel 3");
    // The global level is then loaded with the stored work offset, including the tool length under
    // G43. Without MDI the own level keeps the offset it has.
    if (mdi)
        SetCurrOffsetFromFile(currTrans_);
    LogZ("### SetCurrTransLevel 4");
}

void MachineState::ResetOwnTransformations()
{
    AxisParameters& axes = GetAxisParameters();
    for (int i = 0; i < kOwnLevelCount; ++i) {
        Transformation& level = ownLevels_[static_cast<std::size_t>(i)];
        level.ClearOperations();
        // Own level i hangs below the global level of the same system: index 0 belongs to G54 and
        // has global level 1 as its outer level. Its tag is 7, so the own levels carry tags 7 to
        // 12 in the log.
        level.SetOuter(&axes.Level(i + 1));
        level.SetTag(i + 7);
    }
}

// ---- offsets ------------------------------------------------------------------------------

void MachineState::SetCurrOffsetVec(const AxisVector& offset)
{
    LogMessage(kLogState | 3, "SetCurrOffsetVec view=%s G%d X%1.3f Y%1.3f Z%1.3f", name_.c_str(),
               53 + currTrans_, offset[0], offset[1], offset[2]);
    if (!TALVEX_REPORT_ASSERT(currTrans_ > 0, "G53 must not be altered"))
        return;
    const AxisVector before = position_;
    // The same hold-the-machine-position pattern as in SelectCurrTransformation: convert out with
    // the old offset, change it, convert back. Setting the offset first would make the tool appear
    // to have moved.
    const AxisVector machine = currLevel_->ToMachine(position_);
    currLevel_->SetOffset(offset);
    position_ = currLevel_->FromMachine(machine);
    LogMessage(kLogState | 4, "SetCurrOffsetVec currPos= X%1.3f Y%1.3f Z%1.3f", before[0], before[1],
               before[2]);
    LogMessage(kLogState | 4, "SetCurrOffsetVec newPos= X%1.3f Y%1.3f Z%1.3f", position_[0], position_[1],
               position_[2]);
    const MachineState& active = ActiveState();
    LogMessage(kLogState | 4, "SetCurrOffsetVec ###ActToolLen=%1.3f", active.toolLength_);
    LogMessage(kLogState | 4, "SetCurrOffsetVec ###OffsetZ=%1.3f", active.currLevel_->GetTotalOffset()[2]);
}

void MachineState::SetCurrOffsetGlobal(const AxisVector& offset)
{
    SetCurrOffsetVec(offset);
    // SetCurrOffsetVec refuses G53 without returning a result, so the test is repeated here to
    // keep the variables and the change mask untouched.
    if (currTrans_ > 0) {
        AxisVector shown = offset;
        // The level holds the tool length but the variables do not. With a total Z of -40 and a
        // length of 10, #902 shows -50.
        if (TestModalBit(kModalToolLength))
            shown[2] -= toolLength_;
        // The bit number is the system number, so G54 sets bit 1 and bit 0 stays unused.
        changedOffsets_ |= BitMask(currTrans_);
        for (int i = 0; i < kAxisCount; ++i)
            SetVar(900 + i, shown[i]);
    }
    LogMessage(kLogState | 3, "SetCurrOffsetGlobal G%d X%1.3f Y%1.3f Z%1.3f", 53 + currTrans_, offset[0],
               offset[1], offset[2]);
}

void MachineState::SetCurrOffsetFromFile(int index)
{
    if (!TALVEX_REPORT_ASSERT(index >= 0 && index <= 6, "no such coordinate system"))
        return;
    SetCurrTransNum(index);
    AxisVector offset;
    if (index >= 1)
        offset = GetAxisParameters().Offsets[static_cast<std::size_t>(index - 1)];
    const int act = IsActiveState() ? 1 : 0;
    LogMessage(kLogState | 3, "SetCurrOffsetFromFile G%d act=%d X%1.3f Y%1.3f Z%1.3f", 53 + index, act,
               offset[0], offset[1], offset[2]);
    LogMessage(kLogState | 4, "SetCurrOffsetFromFile trans tag=%d act=%d", currLevel_->GetTag(), act);
    // Published before the tool length is added below, so #900-#908 hold the bare work offset, as
    // they do after SetCurrOffsetGlobal.
    for (int i = 0; i < kAxisCount; ++i)
        SetVar(900 + i, offset[i]);
    if (index >= 1) {
        if (TestModalBit(kModalToolLength)) {
            // A stored Z of -50 and a length of 10 give a total of -40. PutCurrOffsetToFile
            // subtracts the length again, so saving and reloading does not add it twice.
            offset[2] += toolLength_;
            LogMessage(kLogState | 4, "  +G43 offset len=%1.3f Z=%1.3f", toolLength_, offset[2]);
        }
        SetCurrOffsetVec(offset);
    }
    // The tool offset applies in a work coordinate system only; G53 turns it off.
    EnableToolOffset(index >= 1);
    const bool wanted = index >= 1 && GetSurfaceMappingSwitch(index);
    currLevel_->SetMapping(wanted);
    // Follows what the level reports, which can differ from what was wanted.
    SetModalFlag(kModalMapping, currLevel_->IsMappingActive());
    LogMessage(kLogState | 4, "  Mapping mapIsEnable=%d flag=%d", wanted ? 1 : 0,
               currLevel_->IsMappingActive() ? 1 : 0);
}

void MachineState::UpdateOffset()
{
    LogMessage(kLogState | 5, "MachineState::UpdateOffset()");
    // Reloads the stored work offset. An offset set on the level but not yet stored with
    // PutCurrOffsetToFile is lost here.
    SetCurrOffsetFromFile(currTrans_);
}

void MachineState::PutCurrOffsetToFile()
{
    LogMessage(kLogState | 3, "PutCurrOffsetToFile G%d", 53 + currTrans_);
    AxisParameters& axes = GetAxisParameters();
    // Under G53 there is no work offset to take over, yet the offsets are still written to the
    // parameter table below.
    if (currTrans_ > 0) {
        AxisVector offset = currLevel_->GetTotalOffset();
        if (TestModalBit(kModalToolLength))
            offset[2] -= toolLength_;
        axes.Offsets[static_cast<std::size_t>(currTrans_ - 1)] = offset;
        SaveStateToVarFile();
    }
    ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
    axes.SaveOffsets(file);
    // A failed write is only logged. The new offset stays in force in memory.
    if (!file.Write())
        LogMessage(kLogAlways | 1, "PutCurrOffsetToFile: %s not written: %s",
                   ParameterFileName(ParamFile::ParameterTable), file.LastError().c_str());
}

double MachineState::GetCurrAxisOffset(int axis) const
{
    // A rotated, scaled or mapped level is reported but the value is returned all the same. The
    // total offset describes the whole level only when it is a plain shift.
    TALVEX_REPORT_ASSERT(!IsTransformActive(), "the current level is rotated, scaled or mapped");
    return currLevel_->GetTotalOffset()[axis];
}

void MachineState::SetSurfaceMapping(bool on)
{
    LogMessage(kLogState | 3, "SetSurfaceMapping G%d on=%d", 53 + currTrans_, on ? 1 : 0);
    if (currTrans_ >= 1 && currTrans_ <= 6)
        SurfaceSwitches()[static_cast<std::size_t>(currTrans_ - 1)].store(on);
}

bool MachineState::GetSurfaceMappingSwitch(int n)
{
    // The range tests come first and keep the index within the six switches, so G53 and bad
    // numbers read as off.
    return n >= 1 && n <= 6 && SurfaceSwitches()[static_cast<std::size_t>(n - 1)].load();
}

// ---- persistence --------------------------------------------------------------------------

void MachineState::SaveStateToVarFile()
{
    LogMessage(kLogState | 3, "SaveStateToVarFile G%d T%d", 53 + currTrans_, toolNumber_);
    // The G92 offset goes into #910-#918, from where LoadStateFromVarFile fetches it.
    const AxisVector& g92 = GetAxisParameters().Offsets[AxisParameters::kG92];
    for (int i = 0; i < kAxisCount; ++i)
        SetVar(910 + i, g92[i]);
    WriteVariableFile(*this);
}

void MachineState::SaveToolState()
{
    // The fields are mirrored into the variables first, because the file is written from the
    // table.
    SetVar(909, currTrans_);
    SetVar(920, toolNumber_);
    SetVar(921, toolPlace_);
    SaveStateToVarFile();
}

void MachineState::LoadStateFromVarFile()
{
    AxisVector& g92 = GetAxisParameters().Offsets[AxisParameters::kG92];
    const AxisMap& map = GetAxisMap();
    for (int i = 0; i < kAxisCount; ++i)
        if (map.IsAxisUsed(i))
            g92[i] = GetVar(910 + i);
    toolNumber_ = TruncToInt(GetVar(920));
    toolPlace_ = TruncToInt(GetVar(921));
    // Has to be read before SetCurrOffsetFromFile below, which adds it to Z under G43.
    toolLength_ = GetVar(925);
    const double stored = GetVar(909);
    int n = 0;
    // The comparison also turns away NaN. A value of 6.9 is truncated to 6 (G59), while 7 or -1
    // falls back to G53 and resets #909.
    if (stored >= 0.0 && stored < 7.0) {
        n = static_cast<int>(stored);
    } else {
        SetVar(909, 0);
    }
    SetCurrOffsetFromFile(n);
    UpdateToolOffset();
    SetVarByLetter('T', toolNumber_);
    LogMessage(kLogState | 3, "LoadStateFromVarFile G%d T%d", 53 + currTrans_, toolNumber_);
}

// ---- tool ---------------------------------------------------------------------------------

void MachineState::SetCurrTool(int number, int place, double length)
{
    LogMessage(kLogState | 3, "SetCurrTool view=%s T=%d", name_.c_str(), number);
    toolNumber_ = number;
    toolPlace_ = place;
    toolLength_ = length;
    // Replaces the old tool's length in the Z offset: with a stored Z of -50, a change from length
    // 10 to 25 moves the total from -40 to -25. The tool's X, Y, Z offset is not touched here;
    // that takes UpdateToolOffset.
    UpdateOffset();
}

void MachineState::UpdateToolOffset()
{
    ToolRecord tool;
    // A tool that the table does not know leaves the previous offset and alternate axis in force.
    if (!GetToolTable().GetTool(tool, toolNumber_, toolPlace_))
        return;
    SetToolOffset(tool.offset.x, tool.offset.y, tool.offset.z, tool.altZaxis);
    EnableToolOffset(currTrans_ > 0);
    LogMessage(kLogState | 4, "### UpdateToolOffset tool=%f", static_cast<double>(toolNumber_));
}

void MachineState::SetToolOffset(double x, double y, double z, int axisCode)
{
    toolOffset_ = {x, y, z};
    // Z is axis index 2 and remains the tool axis when the code is outside 1..3 or the machine has
    // no axis with that letter.
    altToolAxis_ = 2;
    if (axisCode >= 1 && axisCode <= 3) {
        // Letter codes 7, 8, 9 are U, V, W.
        const AxisMap& map = GetAxisMap();
        const int letter = 6 + axisCode;
        if (map.HasLetter(letter))
            altToolAxis_ = map.AxisOfLetter(letter);
        LogMessage(kLogState | 5, "SetToolOffset W");
    } else {
        LogMessage(kLogState | 5, "SetToolOffset Z");
    }
}

void MachineState::EnableToolOffset(bool on)
{
    toolOffsetEnabled_ = on;
    LogMessage(kLogState | 5, "EnableToolOffset ena=%d", on ? 1 : 0);
}

void MachineState::ApplyToolOffset(AxisVector& position) const
{
    if (!toolOffsetEnabled_)
        return;
    // The swap comes first so that the Z offset lands on the axis that carries the tool. With
    // alternate axis 5 at 30, Z at 0 and an offset of 2, Z becomes 32 and axis 5 becomes 0.
    SwapToolAxis(position);
    position[0] += toolOffset_.x;
    position[1] += toolOffset_.y;
    position[2] += toolOffset_.z;
}

void MachineState::RemoveToolOffset(AxisVector& position) const
{
    if (!toolOffsetEnabled_)
        return;
    // Undoes the steps in reverse order. Z at 32 goes back to 30 and is then swapped onto the
    // alternate axis; swapping first would take the offset from the wrong axis.
    position[0] -= toolOffset_.x;
    position[1] -= toolOffset_.y;
    position[2] -= toolOffset_.z;
    SwapToolAxis(position);
}

void MachineState::SwapToolAxis(AxisVector& position) const
{
    if (!toolOffsetEnabled_ || altToolAxis_ == 2)
        return;
    std::swap(position[2], position[altToolAxis_]);
}

double MachineState::AxisLimit(int axis, bool max) const
{
    // A bad axis gets 0 for both limits, so ClampToAxisLimits returns 0 for it.
    if (!TALVEX_REPORT_ASSERT(axis >= 0 && axis < kAxisCount, "axis outside 0..8"))
        return 0.0;
    // Limits belong to drives, while callers ask in program-side axes. When another axis carries
    // the tool, Z and that axis therefore exchange records, as their positions do in SwapToolAxis.
    int record = axis;
    if (toolOffsetEnabled_) {
        if (axis == 2)
            record = altToolAxis_;
        else if (axis == altToolAxis_)
            record = 2;
    }
    const AxisRecord& r = GetAxisParameters().Axes[static_cast<std::size_t>(record)];
    double limit = max ? r.MaxPosition : r.MinPosition;
    // Shifted like the positions in ApplyToolOffset: a Z range of -100..0 with an offset of 2
    // becomes -98..2. Only X, Y and Z have an offset.
    if (toolOffsetEnabled_ && axis <= 2)
        limit += toolOffset_.AtConst(axis);
    return limit;
}

double MachineState::GetAxisMinLimit(int axis) const
{
    return AxisLimit(axis, false);
}

double MachineState::GetAxisMaxLimit(int axis) const
{
    return AxisLimit(axis, true);
}

double MachineState::ClampToAxisLimits(int axis, double value) const
{
    const double low = GetAxisMinLimit(axis);
    const double high = GetAxisMaxLimit(axis);
    if (value > high)
        value = high;
    // Tested last, so the lower limit wins if the two ever cross.
    if (value < low)
        value = low;
    return value;
}

double MachineState::GetSafeZLevel() const
{
    const double z0 = currLevel_->GetTotalOffset()[2];
    // Clamped as an absolute height, then turned back into a distance from the work zero. With a
    // safe height of 10 and Z limits -100..0, an offset of -50 gives 10, but an offset of -5 would
    // reach 5, is cut to 0 and gives 5.
    return ClampToAxisLimits(2, z0 + GetAxisParameters().SafeZLevel) - z0;
}

// ---- modal bits ---------------------------------------------------------------------------

void MachineState::SetModalFlag(int bit, bool on)
{
    if (!ValidBit(bit))
        return;
    auto bits = static_cast<std::uint32_t>(modalBits_);
    bits = on ? bits | BitMask(bit) : bits & ~BitMask(bit);
    modalBits_ = static_cast<std::int32_t>(bits);
}

void MachineState::ClearModalFlag(int bit)
{
    if (bit == kModalMapping)
        LogMessage(kLogState | 5, "Clear L49!!!");
    SetModalFlag(bit, false);
}

bool MachineState::TestModalBit(int bit) const
{
    // A bit outside 0..31 is reported and reads as off.
    return ValidBit(bit) && (static_cast<std::uint32_t>(modalBits_) & BitMask(bit)) != 0;
}

bool MachineState::TestBacklashSign(int axis) const
{
    return axis >= 0 && axis < 32 && (static_cast<std::uint32_t>(backlashSigns_) & BitMask(axis)) != 0;
}

void MachineState::ClearChangeFlags()
{
    // Until this is called the marks only accumulate, through merges as well.
    changedOffsets_ = 0;
    transformChanged_ = false;
}

bool MachineState::IsActiveState() const
{
    return this == &ActiveState();
}

// ---- modal commands -----------------------------------------------------------------------

namespace {

void ExecuteG(MachineState& view, const MachineCommand& command)
{
    const bool on = command.flag != 0;
    const int n = command.number;
    if (n == 2 || n == 3 || n == -1) {
        LogMessage(kLogChanges | 4, "ExecuteStateChange target=%s %lX G=%d a=%f", view.GetViewName().c_str(),
                   static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&view)), n, command.value);
        // Motion words touch nothing but the G register. Number -1 stands for no fixed word, so
        // the command's value is stored as it is.
        view.SetVarByLetter('G', n == -1 ? command.value : n);
        return;
    }
    if (n == 69) {
        // The flag selects MDI or own levels. The own levels are kept, and the G register is left
        // alone.
        view.SetCurrTransLevel(on, false);
        return;
    }
    if (n == 60) {
        // Only G53..G59 name a coordinate system: G60 would read past the stored offsets.
        LogMessage(kLogAlways | 1, "ExecuteStateChange target=%s G%d refused: no such coordinate system",
                   view.GetViewName().c_str(), n);
        return;
    }
    if (n >= 53 && n <= 59) {
        view.SetCurrOffsetFromFile(n - 53);
    } else if (n == 43) {
        // The flag must be set before the refresh, which reads it to decide whether the tool
        // length belongs in Z. With the flag off, the same refresh takes the length out again.
        view.SetModalFlag(kModalToolLength, on);
        view.UpdateOffset();
    } else {
        int bit = -1;
        switch (n) {
        case 20:
            bit = kModalInch;
            break;
        case 51:
            bit = kModalScaling;
            break;
        case 62:
            bit = kModalContinuous;
            break;
        case 68:
            bit = kModalRotation;
            break;
        case 91:
            bit = kModalIncremental;
            break;
        case 95:
            bit = kModalG95;
            break;
        case 97:
            bit = kModalG97;
            break;
        default:
            // A G word with no state here is recorded as -1.
            view.SetVarByLetter('G', -1);
            return;
        }
        // For 51 and 68 this sets the bit alone, without altering the level. The next
        // SelectCurrTransformation replaces it with the level's own answer.
        view.SetModalFlag(bit, on);
    }
    view.SetVarByLetter('G', command.value);
}

void ExecuteM(MachineState& view, const MachineCommand& command)
{
    const bool on = command.flag != 0;
    LogMessage(kLogChanges | 4, "Execute MCode %d", command.number);
    switch (command.number) {
    case 3:
    case 4:
    case 5:
        // Writing both bits keeps the directions exclusive: 3 clears the counter-clockwise bit, 4
        // the clockwise one, and 5 clears both.
        view.SetModalFlag(kModalSpindleCw, command.number == 3);
        view.SetModalFlag(kModalSpindleCcw, command.number == 4);
        break;
    case 6:
    case 66:
        // The new tool is taken from #920, #921 and #925, which must be set before this command
        // runs. SetCurrTool goes first because UpdateToolOffset looks up the table by the number
        // and place it stores.
        view.SetCurrTool(TruncToInt(view.GetVar(920)), TruncToInt(view.GetVar(921)), view.GetVar(925));
        view.UpdateToolOffset();
        break;
    case 7:
        // Mist and flood are independent bits and can both be on; 9 clears the two together.
        view.SetModalFlag(kModalCoolantMist, true);
        break;
    case 8:
        view.SetModalFlag(kModalCoolantFlood, true);
        break;
    case 9:
        view.SetModalFlag(kModalCoolantMist, false);
        view.SetModalFlag(kModalCoolantFlood, false);
        break;
    case 14:
        view.SetModalFlag(kModalKnifeDown, true);
        break;
    case 15:
        view.SetModalFlag(kModalKnifeDown, false);
        break;
    case 50:
        view.SetModalFlag(kModalNoFeedOverride, on);
        break;
    case 51:
        view.SetModalFlag(kModalNoSpindleOverride, on);
        break;
    case 53:
        view.SetModalFlag(kModalNoStop, on);
        break;
    default:
        break;
    }
}

// L49: the surface map, only in a work coordinate system.
void ExecuteMapping(MachineState& view, bool on)
{
    Transformation& level = view.GetCurrTransformation();
    const int system = view.GetCurrTransNum();
    // A request to switch the map on under G53 becomes a request to switch it off.
    level.SetMapping(on && system >= 1 && system <= 6);
    // Read back from the level, so the modal bit and the switch record what took effect. The
    // switch lets SetCurrOffsetFromFile restore the map when this system is selected again.
    const bool active = level.IsMappingActive();
    view.SetModalFlag(kModalMapping, active);
    view.SetSurfaceMapping(active);
    view.SetTransformChanged();
}

} // namespace

void MachineState::ExecuteStateChange(MachineState& view, const MachineCommand& command)
{
    const int n = command.number;
    switch (command.code) {
    case '#':
        view.SetVarByWord('#', n, command.value);
        if (n > 900 && n <= 950)
            LogMessage(kLogChanges | 4, "ExecuteStateChange target=%s #=%d val=%f", view.name_.c_str(), n,
                       command.value);
        break;
    case 'G':
        ExecuteG(view, command);
        break;
    case 'M':
        ExecuteM(view, command);
        break;
    case 'T':
        view.SetVarByLetter('T', command.value);
        LogMessage(kLogChanges | 4, "ExecuteStateChange target=%s T=%f", view.name_.c_str(), command.value);
        break;
    case 'L':
        if (n == 49)
            ExecuteMapping(view, command.flag != 0);
        break;
    case 'P':
        // A negative number means no index was given, and the plain P register is set instead.
        if (n >= 0)
            view.SetVarByWord('P', n, command.value);
        else
            view.SetVarByLetter('P', command.value);
        break;
    default:
        // Every other address letter sets its register; other codes ('m', '\0' ...) have none.
        if ((command.code >= 'A' && command.code <= 'Z') || command.code == 'z')
            view.SetVarByLetter(command.code, command.value);
        break;
    }
}

// ---- tool timer ---------------------------------------------------------------------------

void MachineState::SetToolTimeBase(double minutes)
{
    ToolTimer& t = Timer();
    std::lock_guard lock(t.mutex);
    // The start time is left alone, so a running timer goes on adding the time since its start to
    // the new base.
    t.base = minutes;
}

void MachineState::StartToolTimer()
{
    ToolTimer& t = Timer();
    std::lock_guard lock(t.mutex);
    // Starting again while running moves the start without adding the time so far to base;
    // StopToolTimer is what carries it over.
    t.start = t.Now();
    t.running = true;
}

void MachineState::StopToolTimer()
{
    // Fetched before the lock, because GetToolTime takes the same non-recursive mutex. If #928 is
    // zero at this moment it returns the bare base, and the time since the start is not added.
    const double time = GetToolTime();
    ToolTimer& t = Timer();
    std::lock_guard lock(t.mutex);
    t.base = time;
    t.running = false;
}

double MachineState::GetToolTime()
{
    // Read before the timer's lock: the variable table has its own.
    const bool gated = ActiveState().GetVar(928) != 0.0;
    ToolTimer& t = Timer();
    std::lock_guard lock(t.mutex);
    if (!gated || !t.running)
        return t.base;
    // The clock counts whole seconds and base is in minutes: a base of 12.5 and 90 seconds give
    // 14.0.
    return t.base + static_cast<double>(t.Now() - t.start) / 60.0;
}

MachineState::SecondsClock MachineState::SetToolTimerClock(SecondsClock clock)
{
    ToolTimer& t = Timer();
    std::lock_guard lock(t.mutex);
    // The swap hands the previous clock back, so a caller can restore it. A start time taken from
    // the old clock is kept, so both clocks need the same origin if the timer is running.
    std::swap(t.clock, clock);
    return clock;
}

// ---- diagnostics --------------------------------------------------------------------------

void MachineState::LogZ(const char* text)
{
    AxisVector machine;
    // Without a back end the position stays as constructed, and the line is logged from that.
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->GetActPos(machine);
    const MachineState& active = ActiveState();
    const AxisVector program = active.currLevel_->FromMachine(machine);
    LogMessage(kLogAlways | kLogState | 4, "LogZ %s %f", text, program[2]);
    LogMessage(kLogState | 4, "LogZ ###OffsetZ=%1.3f", active.currLevel_->GetTotalOffset()[2]);
}

} // namespace talvex
