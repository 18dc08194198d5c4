// Tool selection: a record of the tool table becomes the current tool of the parser's view, its
// values reach the tool variables and the chain, and its default feed and speed may take over the
// programmed F and S words. Tool life goes back to the table at a change and at the run end.
#include "interp/GCodeParser.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "interp/FrontEnd.h"
#include "machine/AxisConfig.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/ToolTable.h"

namespace talvex {

namespace {

constexpr int kLogTool = 0x8004;
constexpr int kLogToolVars = 0x22;
constexpr int kLogToolLife = 0x13;

bool IsKnifeToolType(int type)
{
    return type == 13 || type == 14;
}

// A failed write is only logged: the callers carry on with the changed table in memory, and the
// program does not stop for it.
void SaveToolTable()
{
    ParaFile& file = GetParameterFile(ParamFile::ToolTable);
    if (!GetToolTable().Save(file))
        LogMessage(kLogAlways | 1, "%s not written: %s", ParameterFileName(ParamFile::ToolTable),
                   file.LastError().c_str());
}

} // namespace

// Looks the tool up first, so a negative or unlisted number returns false before a variable,
// command or flag is changed. The record is a local copy that is merged with the D and L words of
// the line and then handed to the state, the # variables and the chain.
bool GCodeParser::TrySetTool(int number, int place, bool writeUsed, bool applyValues)
{
    LogMessage(kLogTool, "TrySetTool() T=%d", number);
    ToolRecord tool;
    if (number < 0 || !GetToolTable().GetTool(tool, number, place))
        return false;
    WaitForMachine();
    SetVar('T', number);
    const MachineSettings& settings = GetMachineSettings();
    // Tool types 13 and 14 count as a knife on a knife cutter alone; on another machine the same
    // type gives an ordinary tool. knifeUsed_ is not cleared here, so it still tells of a knife
    // after a change to another tool.
    const bool knife = settings.MachineType == kKnifeCutter && IsKnifeToolType(tool.type);
    SetTangentialToolActive(knife);
    knifeUsed_ = knifeUsed_ || knife;

    if (applyValues) {
        if (!knife && settings.MachineType != kPlasmaCutter)
            SetVar('P', tool.place);
        // A D or L word of the line changes the tool applied now, never the table.
        if (HasLetter('D'))
            tool.dia1 = GetLetter('D');
        else
            SetVar('D', tool.dia1);
        if (HasLetter('L'))
            tool.len1 = GetLetter('L');
        else
            SetVar('L', tool.len1);
    }

    // Needs the merged record: with L50 on the line and 42 in the table, both this call and #925
    // get 50.
    ownState_->SetCurrTool(number, tool.place, tool.len1);
    SetToolVariables(tool, writeUsed);
    ownState_->SetToolOffset(tool.offset.x, tool.offset.y, tool.offset.z, tool.altZaxis);
    // The tool offset applies in G54 to G59; system 0, which is G53, switches it off.
    ownState_->EnableToolOffset(ownState_->GetCurrTransNum() >= 1);
    SendToolOrientation(tool.orientation);

    toolMaxSpeed_ = tool.maxRpm;
    chain_->SetMaxRpm(toolMaxSpeed_);
    toolSkipLines_ = ExecLevel() >= kExecSimulation && GetToolTable().IsSkipped(number);

    // Set first and cleared in the last branch, so it stays true when a feed was imposed. The
    // general replacement wins over the tool's own default, and while the flag stands ApplyWord
    // drops the programmed F words.
    toolIgnoreF_ = true;
    if (settings.DoReplaceF)
        SetVar('F', settings.ReplaceFby);
    else if (tool.overrideF)
        SetVar('F', tool.defaultF);
    else
        toolIgnoreF_ = false;

    // Kept even when the tool does not override S, but ApplySWord takes it only while
    // toolFixedSpeed_ is true.
    toolSpeed_ = tool.defaultS;
    toolFixedSpeed_ = true;
    if (settings.DoReplaceS)
        SetVar('S', settings.ReplaceSby);
    else if (tool.overrideS)
        SetVar('S', toolSpeed_);
    else
        toolFixedSpeed_ = false;

    DebugToolVars();
    return true;
}

void GCodeParser::SetToolVariables(const ToolRecord& tool, bool writeUsed)
{
    const auto set = [this](int number, double value) { SetVarIndexed('#', number, value); };
    set(920, tool.number);
    set(921, tool.place);
    set(922, tool.type);
    set(923, tool.dia1);
    set(924, tool.dia2);
    set(925, tool.len1);
    set(926, tool.len2);
    set(927, tool.maxRpm);
    set(928, tool.maxLife);
    // Without writeUsed the time in #929 and its base stay as they are; SelectToolAfterChange
    // relies on this.
    if (writeUsed) {
        set(929, tool.useTime);
        MachineState::SetToolTimeBase(tool.useTime);
    }
    set(942, tool.defaultS);
    set(943, tool.defaultF);
    set(944, tool.pressure);
    set(945, tool.offset.x);
    set(946, tool.offset.y);
    set(947, tool.offset.z);
    // Comes after the last variable so that the file gets the whole set; at other levels the file
    // is not written here.
    if (ExecLevel() == kExecMachine)
        Parameters::WriteVariableFile(*ownState_);
}

// The number goes into #920 and #950 even if the table has no such tool. RunSubPrg passes 0 for a
// failed change when #940 is zero.
void GCodeParser::SelectToolAfterChange(int number)
{
    TrySetTool(number, -1, false, true);
    chain_->AddCmd(MachineCommand('M', 6));
    SetVarIndexed('#', 920, number);
    SetVarIndexed('#', 950, number);
}

void GCodeParser::StoreToolLife()
{
    const double used = ownState_->GetVar(929);
    const double life = ownState_->GetVar(928);
    // A rated life of 0 in #928 means that no tool time is stored.
    if (life == 0.0)
        return;
    ToolRecord tool;
    const int number = ownState_->GetCurrToolNumber();
    // Equal times skip the save: with 30 in the table and 42.5 in #929 the file is written, with
    // 30 in both it is not.
    if (number <= 0 || !GetToolTable().GetTool(tool, number, ownState_->GetCurrToolP()) || tool.useTime == used)
        return;
    LogMessage(kLogToolLife, "ToolLife=%0.2fmin used=%0.2fmin", tool.maxLife, used);
    tool.useTime = used;
    GetToolTable().Put(tool);
    SaveToolTable();
}

// L52: the tool as the variables describe it becomes the current tool and goes into the table.
void GCodeParser::RestoreToolFromVariables()
{
    const auto var = [this](int number) { return ownState_->GetVar(number); };
    const int number = IntegerPart(var(920));
    const int place = IntegerPart(var(921));
    ToolRecord tool;
    // Loaded first because some fields have no variable here, such as orientation, altZaxis,
    // overrideF and overrideS, and would otherwise be lost when the record is put back. A tool
    // missing from the table is no error: the result is not checked.
    GetToolTable().GetTool(tool, number, place);
    tool.number = number;
    tool.place = place;
    tool.type = IntegerPart(var(922));
    tool.dia1 = var(923);
    tool.dia2 = var(924);
    tool.len1 = var(925);
    tool.len2 = var(926);
    tool.maxRpm = var(927);
    tool.maxLife = var(928);
    tool.useTime = var(929);
    tool.defaultS = var(942);
    tool.defaultF = var(943);
    tool.pressure = var(944);
    tool.offset = {var(945), var(946), var(947)};
    SetVar('P', place);
    SetVar('D', tool.dia1);
    SetVar('L', tool.len1);
    ownState_->SetCurrTool(number, place, tool.len1);
    // Tool 0 is no tool: there is nothing to store for it.
    if (number > 0) {
        GetToolTable().Put(tool);
        SaveToolTable();
    }
    chain_->AddCmd(MachineCommand('M', 6));
}

// L53: the work offset stored in #900-#908 for the system #909 (G53..G59 only).
void GCodeParser::RestorePositionFromVariables()
{
    const double system = ownState_->GetVar(909);
    const int index = IntegerPart(system);
    // The last test refuses fractions: 2.5 differs from its integer part, so it raises the error
    // before any offset is changed.
    if (index < 0 || index > 6 || index != system)
        RaiseParserError(*this, kErrNumberOutOfRange);
    AxisVector offset;
    for (int axis = 0; axis < kAxisCount; ++axis)
        offset[axis] = ownState_->GetVar(900 + axis);
    ownState_->SetCurrTransNum(index);
    // The Z offset in use includes the tool length while length compensation is on, so it is added
    // to the stored value: #902 at 10 and a length of 42 give 52. System 0 gets no length.
    if (index > 0 && ownState_->TestModalBit(kModalToolLength))
        offset[2] += ownState_->GetCurrToolLength();
    ownState_->SetCurrOffsetGlobal(offset);
    ownState_->PutCurrOffsetToFile();
    SetOffset(53 + index);
}

void GCodeParser::DebugToolVars()
{
    if (!IsLogEnabled(kLogToolVars))
        return;
    // Both format strings passed below must take one string and three integers, in this order.
    const auto log = [](const char* format, const MachineState& view) {
        LogMessage(kLogToolVars, format, view.GetViewName().c_str(), IntegerPart(view.GetVar(920)),
                   IntegerPart(view.GetVar(950)), IntegerPart(view.GetVarByLetter('T')));
    };
    log("DebugToolVars view=%s #920=%d #950=%d T=%d", *ownState_);
    if (attachedState_)
        log("DebugToolVars target=%s #920=%d #950=%d T=%d", *attachedState_);
}

} // namespace talvex
