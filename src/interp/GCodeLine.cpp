// Executing one line after its words have been applied: its keyword, its motion code with a
// permitted M word, a move in the modal motion code, or its M or L action.
#include "interp/GCodeParser.h"

#include "core/Logging.h"
#include "interp/FrontEnd.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/SurfaceMapping.h"

#include <cmath>

namespace talvex {

namespace {

constexpr int kLogG53 = 0x803;

bool IsSpindleM(int m)
{
    return m >= 3 && m <= 5;
}

bool IsCoolantM(int m)
{
    return m >= 7 && m <= 9;
}

} // namespace

void GCodeParser::ExecuteLine()
{
    ownState_->SetPosition(target_);
    if (toolSkipLines_) {
        const bool keeps = HasLetter('M') && (lineM_ == 2 || lineM_ == 6 || lineM_ == 30 || lineM_ == 66);
        if (!keeps)
            return;
    }
    ClearLetter('N');

    if ((lineKeywords_ & ~(std::uint32_t{1} << kKeyUntil)) != 0) {
        ExecuteKeyword();
    } else if (HasLetter('G')) {
        RunLineInMotion(true);
    } else if (HasAxisWord()) {
        RunLineInMotion(false);
    } else if (lineLetters_ != 0) {
        RunLetterLine();
    }

    if (nonModalG53_)
        EndNonModalG53AtLineEnd();
    lastPosition_ = target_;
}

// A line with a motion-column G word (hasG), or with axis words that move in the modal motion
// code. The M word of such a line runs before the move; only the spindle and coolant words may
// stand with a move.
void GCodeParser::RunLineInMotion(bool hasG)
{
    if (!hasG && motionG_ == -1)
        RaiseParserError(*this, kErrAmbiguousModalG);
    bool deferredFinish = false;
    int finishM = 0;
    if (HasLetter('M')) {
        const int g = motionG_;
        const int m = lineM_;
        const AxisVector kept = target_;
        if (IsSpindleM(m)) {
            ExecuteM(m);
            if (g == 0) {
                deferredFinish = true;
                finishM = m;
            } else {
                RunMFinishMacro(m);
            }
        } else if (IsCoolantM(m)) {
            ExecuteM(m);
        } else {
            RaiseParserError(*this, kErrMultipleMCodes);
        }
        motionG_ = g;
        target_ = kept;
        ownState_->SetPosition(target_);
    }

    const int g = motionG_;
    const bool cycle = IsDrillCycle(g);
    if (hasG) {
        if (g <= 4 || cycle)
            SetVar('G', g);
        if (cycle) {
            cycleZ_ = ownState_->GetVarByLetter('Z');
            SetVar('z', cycleZ_);
        }
    } else if (cycle) {
        // A repeated cycle: a Z word gives the new depth, otherwise the last depth holds.
        if (HasLetter('Z'))
            cycleZ_ = ownState_->GetVarByLetter('Z');
        ClearLetter('Z');
        SetAxisWord('Z', cycleZ_ / unitFactor_);
        ClearLetter('Z');
    }

    ExecuteGCode(g);

    if (hasG) {
        if (cycle) {
            ClearLetter('Z');
            SetAxisWord('Z', cycleZ_ / unitFactor_);
            motionG_ = g;
        }
        if (!(g <= 4 || cycle)) {
            motionG_ = -1;
            SetVar('G', -1);
        }
    }
    if (deferredFinish)
        RunMFinishMacro(finishM);
}

// A line without G and without axis words: it ends the modal motion, then runs its M or L word.
void GCodeParser::RunLetterLine()
{
    motionG_ = -1;
    SetVar('G', -1);
    if (HasLetter('M')) {
        const int m = lineM_;
        switch (m) {
        case 2:
            stopState_ = nestLevel_ == 0 ? kStopReturn : kStopSubEnd;
            break;
        case 3:
        case 4:
        case 5:
            ExecuteM(m);
            RunMFinishMacro(m);
            break;
        case 30:
            stopState_ = kStopM30;
            break;
        case 98:
            ExecuteSubPrg(GetFileName(), std::string(),
                          "O" + std::to_string(static_cast<long long>(GetLetter('P'))), false);
            break;
        case 99:
            if (nestLevel_ == 0)
                RaiseParserError(*this, kErrReturnInMain);
            stopState_ = kStopReturn;
            break;
        default: {
            ExecuteM(m);
            const MachineSettings& settings = GetMachineSettings();
            if (m == 6 && ToolChangeMode() == 0 && settings.AlwaysG79)
                ExecuteGCode(79);
            break;
        }
        }
    } else if (HasLetter('L')) {
        // The preview checks the map's words as the run will, on its outline of the map.
        if (lineL_ == 51 || ExecLevel() > kExecPreview || (lineL_ >= 47 && lineL_ <= 49))
            RunLAction();
    }
}

void GCodeParser::RunLAction()
{
    // A map the program cannot have meant is an error here: the run never moves on another.
    const auto fail = [this](int column, int code) {
        SetMark(column);
        RaiseParserError(*this, code);
    };
    SurfaceMapping& map = GetSurfaceMapping();
    const bool preview = ExecLevel() <= kExecPreview;
    if (!preview)
        previewMap_ = {map.IsValid(), map.IsActive(), map.Columns(), map.Rows()};
    MapOutline& outline = previewMap_;
    switch (lineL_) {
    case 47: {
        // New boundaries empty the grid: under a map in force Z would drop by its height.
        if (outline.active)
            fail(lineLColumn_, kErrSurfaceMapInUse);
        const auto p = [this](int i) { return ownState_->GetVarByWord('P', i); };
        const int columns = IntegerPart(p(4));
        const int rows = IntegerPart(p(5));
        if (preview) {
            outline.valid = SurfaceMapping::AcceptsBoundaries(p(0), p(1), p(2), p(3), columns, rows);
            outline.columns = outline.valid ? columns : 0;
            outline.rows = outline.valid ? rows : 0;
        } else {
            map.SetBoundaries(p(0), p(1), p(2), p(3), columns, rows);
        }
        break;
    }
    case 48: {
        // A height of a map in force would reach the correction only at its next switching on.
        if (outline.active)
            fail(lineLColumn_, kErrMapPointWhileOn);
        const auto index = [&](char letter, int count) {
            if (!HasLetter(letter))
                fail(lineLColumn_, kErrMapPointOutsideGrid);
            const double v = GetLetter(letter);
            if (!(v >= 0) || v != std::floor(v) || v >= count)
                fail(lineMapColumns_[static_cast<std::size_t>(letter - 'I')], kErrMapPointOutsideGrid);
            return static_cast<int>(v);
        };
        // Without a grid no point lies within it.
        const int ix = index('I', outline.valid ? outline.columns : 0);
        const int iy = index('J', outline.valid ? outline.rows : 0);
        if (!lineMapHeight_)
            fail(lineLColumn_, kErrMapHeightMissing);
        if (!preview)
            map.SetValue(ix, iy, *lineMapHeight_);
        break;
    }
    case 49: {
        MachineCommand command('L', 49);
        command.flag = GetLetter('K') != 0.0 ? 1 : 0;
        if (command.flag != 0 && !outline.valid)
            fail(lineLColumn_, kErrNoSurfaceMap);
        if (command.flag != 0 && ownState_->GetCurrTransNum() == 0)
            fail(lineLColumn_, kErrSurfaceMapInG53);
        if (preview) {
            outline.active = command.flag != 0;
            break;
        }
        chain_->AddCmd(command);
        ownState_->SetTransformChanged();
        attachedState_->SetTransformChanged();
        Sync();
        runMapOn_ = command.flag != 0;
        break;
    }
    case 51:
        if (!TrySetTool(ownState_->GetCurrToolNumber(), ownState_->GetCurrToolP(), false, true) &&
            !TrySetTool(ownState_->GetCurrToolNumber(), -1, false, true))
            RaiseParserError(*this, kErrToolNotFound);
        break;
    case 52:
        RestoreToolFromVariables();
        break;
    case 53:
        RestorePositionFromVariables();
        break;
    default:
        break;
    }
}

void GCodeParser::EndNonModalG53AtLineEnd()
{
    LogMessage(kLogG53, "ExecuteLine nonmodalG53");
    if (GetMachineSettings().ModalG53 == 1) {
        if (!g53MotionDone_)
            RaiseParserError(*this, kErrG53WithoutMove);
        LogMessage(kLogG53, "ExecuteLine Set prevOffset");
        SetOffset(g53RestoreCode_);
        ReadbackPos();
    }
    nonModalG53_ = false;
}

} // namespace talvex
