/*
 * Turns each pipeline call into one line of text, appended in the order of the calls, so that a
 * test can compare the whole sequence with a golden file. The helpers at the top give numbers,
 * points and command codes one fixed form in every line. Calls that ask for something are recorded
 * too and answered from values the test or an earlier call has set. Setting the line tag or the
 * machine state also goes on to the base class, and AddCmd can change the attached state.
 */
#include "support/RecordingFrontEnd.h"

#include "core/NumberText.h"
#include "machine/MachineState.h"

#include <cstdio>

namespace talvex::test {

namespace {

// Indexed by axis number without a check, so it needs a letter for each of the kAxisCount axes, in
// the order of AxisVector.
constexpr const char* kAxisNames = "XYZABCUVW";

const char* Direction(bool clockwise)
{
    return clockwise ? "cw" : "ccw";
}

std::string Point(const Vector3D& v)
{
    return "(" + PipelineNumber(v.x) + "," + PipelineNumber(v.y) + "," + PipelineNumber(v.z) + ")";
}

std::string Code(char code)
{
    // A space counts as unprintable here, as it would vanish among the separators of the line.
    if (code > ' ' && code <= '~')
        return std::string(1, code);
    char text[8];
    // The cast keeps a negative char to two digits: -1 gives \xFF, where sign extension would give
    // eight. The four characters and the terminator fit the buffer.
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned char>(code));
    return text;
}

} // namespace

std::string PipelineNumber(double value)
{
    std::string text = FormatFixed(value, 4, true);
    // A tiny negative such as -0.00001 can round to zero and keep its sign, so the rounded text is
    // tested, not the value.
    if (text == "-0.0")
        text = "0.0";
    return text;
}

std::string PipelineAxes(const AxisVector& position)
{
    std::string text;
    for (int i = 0; i < kAxisCount; ++i) {
        // The comparison is exact and comes before rounding: an A of 0.00001 is still written, as
        // "A0.0". With X 1, Z -2.5 and B 90 the result is "X1.0 Y0.0 Z-2.5 B90.0".
        if (i >= 3 && position[i] == 0.0)
            continue;
        if (!text.empty())
            text += ' ';
        text += kAxisNames[i];
        text += PipelineNumber(position[i]);
    }
    return text;
}

void RecordingFrontEnd::StartProgram(const std::string& fileName)
{
    lines.push_back("StartProgram \"" + fileName + "\"");
}

void RecordingFrontEnd::ClearBreak()
{
    lines.emplace_back("ClearBreak");
}

void RecordingFrontEnd::EndProgram()
{
    lines.emplace_back("EndProgram");
}

void RecordingFrontEnd::AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                                bool noTangentialTurn)
{
    std::string line = "AddLine " + PipelineAxes(target) + " F" + PipelineNumber(feed);
    if (rapid)
        line += " rapid";
    // Only the presence of a condition is recorded, so two different conditions give the same
    // line.
    if (until)
        line += " until";
    if (noTangentialTurn)
        line += " noturn";
    lines.push_back(std::move(line));
}

void RecordingFrontEnd::AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                               bool clockwise)
{
    // The normal axis appears as its index, not as a letter.
    lines.push_back("AddArc " + PipelineAxes(target) + " centre=" + Point(centre) + " F" +
                    PipelineNumber(feed) + " normal=" + std::to_string(normalAxis) + " " +
                    Direction(clockwise));
}

void RecordingFrontEnd::SetArcStart(const Vector3D& start, bool clockwise)
{
    // The start is a plain vector without rotary axes, so its letters are written here in the form
    // PipelineAxes uses.
    lines.push_back("SetArcStart X" + PipelineNumber(start.x) + " Y" + PipelineNumber(start.y) + " Z" +
                    PipelineNumber(start.z) + " " + Direction(clockwise));
}

void RecordingFrontEnd::SetRangeError(bool on)
{
    lines.push_back(std::string("SetRangeError ") + (on ? "on" : "off"));
}

void RecordingFrontEnd::BeginContour()
{
    lines.emplace_back("BeginContour");
}

void RecordingFrontEnd::ContourLine(const AxisVector& target)
{
    lines.push_back("ContourLine " + PipelineAxes(target));
}

void RecordingFrontEnd::ContourArc(const AxisVector& target, const Vector3D& centre, int normalAxis,
                                   bool clockwise)
{
    lines.push_back("ContourArc " + PipelineAxes(target) + " centre=" + Point(centre) +
                    " normal=" + std::to_string(normalAxis) + " " + Direction(clockwise));
}

void RecordingFrontEnd::EndContour()
{
    lines.emplace_back("EndContour");
}

void RecordingFrontEnd::AddCmd(const MachineCommand& command)
{
    std::string line = "AddCmd " + Code(command.code);
    if (command.number != -1)
        line += std::to_string(command.number);
    // The main value is written even when zero; the flag and the further values appear only when
    // they differ from zero, which keeps the usual line short.
    line += " value=" + PipelineNumber(command.value);
    if (command.flag != 0)
        line += " flag=" + std::to_string(command.flag);
    if (command.value2 != 0.0)
        line += " value2=" + PipelineNumber(command.value2);
    if (command.value3 != 0.0)
        line += " value3=" + PipelineNumber(command.value3);
    if (command.extra)
        line += " until";
    lines.push_back(std::move(line));
    // The line is complete before the state changes, so it shows the command as received. Without
    // an attached state the switch has no effect.
    if (applyCommands && attachedState)
        MachineState::ExecuteStateChange(*attachedState, command);
}

void RecordingFrontEnd::WaitForMachine()
{
    lines.emplace_back("WaitForMachine");
}

int RecordingFrontEnd::GetExecLevel()
{
    // Questions leave a line as well, so the golden text fixes when the interpreter asks, not only
    // what it sends.
    lines.emplace_back("GetExecLevel");
    return execLevel;
}

void RecordingFrontEnd::SetLineTag(int line)
{
    lines.push_back("SetLineTag " + std::to_string(line));
    FrontEnd::SetLineTag(line);
}

void RecordingFrontEnd::SetMachineState(MachineState* view)
{
    // A null view is valid: it is recorded as "none" and passed on to the base class.
    lines.push_back("SetMachineState " + (view ? "\"" + view->GetViewName() + "\"" : std::string("none")));
    FrontEnd::SetMachineState(view);
}

void RecordingFrontEnd::SetMaxRpm(double rpm)
{
    lines.push_back("SetMaxRpm " + PipelineNumber(rpm));
}

void RecordingFrontEnd::SetRunPhase(int phase)
{
    lines.push_back("SetRunPhase " + std::to_string(phase));
    // Kept for GetRunPhase, which answers 0 until a phase is set. Clear empties the lines but
    // leaves the phase as it is.
    runPhase_ = phase;
}

int RecordingFrontEnd::GetRunPhase()
{
    lines.emplace_back("GetRunPhase");
    return runPhase_;
}

void RecordingFrontEnd::ReadbackPosition(AxisVector& position)
{
    // The line carries no coordinates; what was read back shows only through the calls that follow
    // from it.
    lines.emplace_back("ReadbackPosition");
    if (readback)
        position = *readback;
}

std::string RecordingFrontEnd::Text() const
{
    // Without recorded calls the result is an empty string, not a single line break.
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

} // namespace talvex::test
