#pragma once
// A back end without a machine for tests: every command and setter is written as one line into
// `calls` (the number form of RecordingFrontEnd), the getters answer the public fields, and
// Stop requests the user break that the next Callback throws.
#include "core/AxisVector.h"
#include "machine/BackEnd.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace talvex::test {

class FakeBackEnd : public BackEnd {
public:
    // Throws Error_t -100 while a stop is requested (the break check of a real back end).
    int Callback(int line) override;
    bool Init() override;
    void RunProgram() override;
    void Stop(bool flag) override;
    void Resume() override;
    void Jog(int axis, bool positive, double step, double speed, bool snap) override;
    void JogTwoAxes(int axis, bool positive, int axis2, bool positive2, double step, double speed,
                    bool snap) override;
    void MoveTo(const AxisVector& target, double feed, double safeZ, bool direct) override;
    void ExecuteMdi(const std::string& text) override;
    void StopJog() override;
    void Flush() override;
    void Home(int axisMask) override;
    void SetOutputNow(int signal, bool on) override;
    void SetOutputBuffered(int signal, bool on) override;
    void SetAnalogOutput(int signal, double value) override;
    bool GetInput(int signal) override;
    double GetAnalogInput(int signal) override;
    bool GetOutput(int signal) override;
    void SetOutput(int signal, bool on, bool force) override;
    void PollIdle() override;
    void SetFeedOverride(double percent) override;
    void SetSpindleOverride(double percent) override;
    void SetVoltageOverride(double percent) override;
    void ResetVoltageOverride() override;
    void SetThc(bool on) override;
    void SetHandWheelPos(int counter, int stamp1, int stamp2) override;
    void HandwheelJog(bool on, int axis, double step, double speed, bool mode) override;
    void SetHandwheelText(const std::string& text) override;
    void SetHandwheelCode(int code) override;
    double GetFeedOverride() override;
    double GetSpindleOverride() override;
    void GetActPos(AxisVector& position) override;
    double GetFeed() override;
    double GetSpindleSpeed() override;
    double GetSpindleAnalog() override;
    int GetCursor() override;
    int GetBufferLevel() override;
    int GetState() override;
    int GetStateFlags() override;
    int GetMotionError() override;
    void AcknowledgeEstop() override;
    int GetHomingError() override;
    bool IsConnectionBad() override;
    void ForceClose() override;
    void UnlockDoor() override;
    bool IsSpeedLimited() override;
    int GetHandwheelCounter(int index) override;
    void SetMaintenanceMode(bool on) override;
    void SetPwmBias(double bias) override;
    void StartLubePulse() override;
    double TakeTravelDistance() override;
    void EnableModbus(bool on) override;
    void SetHomedMask(int axisMask) override;

    void SetRunState(std::uint32_t bits) { runState = bits; }
    std::uint32_t RunState() const { return runState; }
    std::vector<std::string> Calls() const;
    // The calls whose text starts with `prefix` ("ExecuteMdi" gives the MDI lines).
    std::vector<std::string> CallsStartingWith(std::string_view prefix) const;
    // The calls so far, each ended by "\n".
    std::string Text() const;

    // What the getters answer; outputs are also written by the output setters.
    std::map<int, bool> inputs;
    std::map<int, bool> outputs;
    std::map<int, double> analogInputs;
    AxisVector actPos;
    double feed = 0, spindleSpeed = 0, spindleAnalog = 0, travel = 0;
    double feedOverride = 100, spindleOverride = 100;
    int cursor = 0, bufferLevel = 0, state = 0, stateFlags = 0, motionError = 0, homingError = 0;
    bool connectionBad = false, speedLimited = false;
    std::map<int, int> handwheelCounters;

private:
    void Record(std::string line);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

} // namespace talvex::test
