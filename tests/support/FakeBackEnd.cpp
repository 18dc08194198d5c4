/*
 * Stands in for a machine: commands become text lines that a test can compare, and state queries
 * answer from plain fields that the test sets beforehand. Record appends each line to one list
 * under a mutex, and Calls hands out a copy of that list, on which CallsStartingWith and Text
 * build. Some commands also change state that later calls see: the outputs, the overrides and bits
 * of runState. A stop takes effect only when Callback next runs, so the code under test has to
 * keep calling it.
 */
#include "support/FakeBackEnd.h"

#include "core/Error.h"
#include "support/RecordingFrontEnd.h"

namespace talvex::test {

namespace {

std::string Num(double value)
{
    return PipelineNumber(value);
}

std::string Flag(bool on)
{
    return on ? "1" : "0";
}

// Uses find rather than operator[], so asking for a key the test never set returns `absent` and
// adds nothing to the map. The type of `absent` fixes the return type, so a map of doubles needs
// 0.0: with 0, a stored 2.5 would come back as 2.
template <class Map, class Value> Value Lookup(const Map& map, int key, Value absent)
{
    const auto found = map.find(key);
    return found == map.end() ? absent : found->second;
}

} // namespace

void FakeBackEnd::Record(std::string line)
{
    // mutex_ covers calls_ alone; the public fields are read and written without it.
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
}

std::vector<std::string> FakeBackEnd::Calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

// A plain text match: "Jog" also finds the JogTwoAxes lines, and "SetOutput" those of SetOutputNow
// and SetOutputBuffered. A trailing space, as in "Jog ", keeps to the one command.
std::vector<std::string> FakeBackEnd::CallsStartingWith(std::string_view prefix) const
{
    std::vector<std::string> found;
    // The loop walks a copy with the lock already released, so lines recorded meanwhile do not
    // appear.
    for (const std::string& call : Calls())
        if (call.starts_with(prefix))
            found.push_back(call);
    return found;
}

std::string FakeBackEnd::Text() const
{
    std::string text;
    for (const auto& line : Calls())
        text += line + "\n";
    return text;
}

int FakeBackEnd::Callback(int line)
{
    // Recorded before the check, so the callback that throws is in the list too. The request bit
    // is not cleared here: later callbacks throw as well until SetRunState drops it.
    Record("Callback " + std::to_string(line));
    if (runState & kRunBreakRequested)
        throw Error_t(kErrUserBreak);
    return 0;
}

bool FakeBackEnd::Init()
{
    Record("Init");
    return true;
}

void FakeBackEnd::RunProgram()
{
    Record("RunProgram");
}

void FakeBackEnd::Stop(bool flag)
{
    // The flag shows only in the recorded line; the break is requested either way.
    Record("Stop " + Flag(flag));
    runState |= kRunBreakRequested;
}

void FakeBackEnd::Resume()
{
    Record("Resume");
    // Clears the hold bit alone, so a break requested by Stop outlasts a Resume.
    runState &= ~static_cast<std::uint32_t>(kRunHold);
}

void FakeBackEnd::Jog(int axis, bool positive, double step, double speed, bool snap)
{
    Record("Jog " + std::to_string(axis) + " " + (positive ? "+" : "-") + " step=" + Num(step) +
           " speed=" + Num(speed) + " snap=" + Flag(snap));
}

void FakeBackEnd::JogTwoAxes(int axis, bool positive, int axis2, bool positive2, double step, double speed,
                             bool snap)
{
    Record("JogTwoAxes " + std::to_string(axis) + " " + (positive ? "+" : "-") + " " + std::to_string(axis2) +
           " " + (positive2 ? "+" : "-") + " step=" + Num(step) + " speed=" + Num(speed) +
           " snap=" + Flag(snap));
}

void FakeBackEnd::MoveTo(const AxisVector& target, double feed, double safeZ, bool direct)
{
    Record("MoveTo " + PipelineAxes(target) + " F" + Num(feed) + " safeZ=" + Num(safeZ) +
           " direct=" + Flag(direct));
}

void FakeBackEnd::ExecuteMdi(const std::string& text)
{
    Record("ExecuteMdi \"" + text + "\"");
}
void FakeBackEnd::AcknowledgeEstop()
{
    Record("AcknowledgeEstop");
}

void FakeBackEnd::StopJog()
{
    Record("StopJog");
}
void FakeBackEnd::Flush()
{
    Record("Flush");
}
void FakeBackEnd::Home(int axisMask)
{
    // The mask is written in decimal: bits 0 and 2 set give "Home 5".
    Record("Home " + std::to_string(axisMask));
}

void FakeBackEnd::SetOutputNow(int signal, bool on)
{
    Record("SetOutputNow " + std::to_string(signal) + " " + Flag(on));
    outputs[signal] = on;
}

void FakeBackEnd::SetOutputBuffered(int signal, bool on)
{
    // Nothing is queued: GetOutput sees the new value at once, just as after SetOutputNow.
    Record("SetOutputBuffered " + std::to_string(signal) + " " + Flag(on));
    outputs[signal] = on;
}

void FakeBackEnd::SetAnalogOutput(int signal, double value)
{
    // Recorded only; analogInputs, which GetAnalogInput reads, stays as the test set it.
    Record("SetAnalogOutput " + std::to_string(signal) + " " + Num(value));
}

bool FakeBackEnd::GetInput(int signal)
{
    // Queries like this one leave no line, so polling does not change the list a test compares.
    return Lookup(inputs, signal, false);
}
double FakeBackEnd::GetAnalogInput(int signal)
{
    return Lookup(analogInputs, signal, 0.0);
}
bool FakeBackEnd::GetOutput(int signal)
{
    return Lookup(outputs, signal, false);
}

void FakeBackEnd::SetOutput(int signal, bool on, bool force)
{
    // `force` ends up in the text alone; the output is stored whatever its value.
    Record("SetOutput " + std::to_string(signal) + " " + Flag(on) + " force=" + Flag(force));
    outputs[signal] = on;
}

void FakeBackEnd::PollIdle()
{
    Record("PollIdle");
}

void FakeBackEnd::SetFeedOverride(double percent)
{
    // Stored unclamped as well as recorded, so after 250 GetFeedOverride answers 250.
    Record("SetFeedOverride " + Num(percent));
    feedOverride = percent;
}

void FakeBackEnd::SetSpindleOverride(double percent)
{
    Record("SetSpindleOverride " + Num(percent));
    spindleOverride = percent;
}

void FakeBackEnd::SetVoltageOverride(double percent)
{
    Record("SetVoltageOverride " + Num(percent));
}
void FakeBackEnd::ResetVoltageOverride()
{
    Record("ResetVoltageOverride");
}
void FakeBackEnd::SetThc(bool on)
{
    Record("SetThc " + Flag(on));
}

void FakeBackEnd::SetHandWheelPos(int counter, int stamp1, int stamp2)
{
    Record("SetHandWheelPos " + std::to_string(counter) + " " + std::to_string(stamp1) + " " +
           std::to_string(stamp2));
}

void FakeBackEnd::HandwheelJog(bool on, int axis, double step, double speed, bool mode)
{
    Record("HandwheelJog " + Flag(on) + " " + std::to_string(axis) + " step=" + Num(step) +
           " speed=" + Num(speed) + " mode=" + Flag(mode));
    // The bit follows `on`, so code that looks at the run state sees the handwheel jog begin and
    // end; the other bits stay as they are.
    if (on)
        runState |= kRunHandwheelJog;
    else
        runState &= ~static_cast<std::uint32_t>(kRunHandwheelJog);
}

void FakeBackEnd::SetHandwheelText(const std::string& text)
{
    Record("SetHandwheelText \"" + text + "\"");
}
void FakeBackEnd::SetHandwheelCode(int code)
{
    Record("SetHandwheelCode " + std::to_string(code));
}
double FakeBackEnd::GetFeedOverride()
{
    return feedOverride;
}
double FakeBackEnd::GetSpindleOverride()
{
    return spindleOverride;
}
void FakeBackEnd::GetActPos(AxisVector& position)
{
    position = actPos;
}
double FakeBackEnd::GetFeed()
{
    return feed;
}
double FakeBackEnd::GetSpindleSpeed()
{
    return spindleSpeed;
}
double FakeBackEnd::GetSpindleAnalog()
{
    return spindleAnalog;
}
int FakeBackEnd::GetCursor()
{
    return cursor;
}
int FakeBackEnd::GetBufferLevel()
{
    return bufferLevel;
}
int FakeBackEnd::GetState()
{
    return state;
}
int FakeBackEnd::GetStateFlags()
{
    return stateFlags;
}
int FakeBackEnd::GetMotionError()
{
    return motionError;
}
int FakeBackEnd::GetHomingError()
{
    return homingError;
}
bool FakeBackEnd::IsConnectionBad()
{
    return connectionBad;
}
void FakeBackEnd::ForceClose()
{
    Record("ForceClose");
}
void FakeBackEnd::UnlockDoor()
{
    Record("UnlockDoor");
}
bool FakeBackEnd::IsSpeedLimited()
{
    return speedLimited;
}
int FakeBackEnd::GetHandwheelCounter(int index)
{
    return Lookup(handwheelCounters, index, 0);
}
void FakeBackEnd::SetMaintenanceMode(bool on)
{
    Record("SetMaintenanceMode " + Flag(on));
}
void FakeBackEnd::SetPwmBias(double bias)
{
    Record("SetPwmBias " + Num(bias));
}
void FakeBackEnd::StartLubePulse()
{
    Record("StartLubePulse");
}

double FakeBackEnd::TakeTravelDistance()
{
    // Reading empties the field: with travel at 12.5 the first call returns 12.5 and the next one
    // 0.
    const double distance = travel;
    travel = 0;
    return distance;
}

void FakeBackEnd::EnableModbus(bool on)
{
    Record("EnableModbus " + Flag(on));
}
void FakeBackEnd::SetHomedMask(int axisMask)
{
    Record("SetHomedMask " + std::to_string(axisMask));
}

} // namespace talvex::test
