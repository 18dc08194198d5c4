#pragma once
// Where the loaded program stands for the operator: ready, running, interrupted at a line,
// moved or re-positioned since, completed. Every change updates the run controls at once, and
// the start command reads it to decide whether to warn before resuming. GUI thread only.
#include <cstdint>

namespace talvex {

// The main window's run controls (start, stop, resume) as the execution state drives them.
class RunControls {
public:
    virtual ~RunControls() = default;
    // Mode 1 ready, 2 running, 3 another line selected, 4 interrupted; enable says whether the
    // mode's control may be used.
    virtual void UpdateOperatingMode(int mode, bool enable) = 0;
};

class PrgExecState {
public:
    static constexpr std::uint32_t kReady = 0x01;
    static constexpr std::uint32_t kRunning = 0x02;
    static constexpr std::uint32_t kInterrupted = 0x04;
    static constexpr std::uint32_t kMoved = 0x08;
    static constexpr std::uint32_t kLineChanged = 0x10;
    static constexpr std::uint32_t kCompleted = 0x20;
    static constexpr std::uint32_t kDirectMovePending = 0x40;
    static constexpr std::uint32_t kSuspended = 0x80;

    // The controls are not owned and may be null (nothing to update).
    explicit PrgExecState(RunControls* controls);
    virtual ~PrgExecState() = default;

    PrgExecState(const PrgExecState&) = delete;
    PrgExecState& operator=(const PrgExecState&) = delete;

    void SetReady();
    // Ready, keeping the stop line (a run from a line was prepared).
    void SetReadyAtLine();
    void SetRunning();
    void SetInterrupted(int line);
    void SetCompleted();
    // A start from the stop line waits for a direct move to end.
    void SetDirectMovePending();
    // A macro or dialog command runs on top: the flags are saved until Resume. Suspending
    // again while suspended keeps the flags saved first.
    void Suspend();
    void Resume();
    // The machine moved; counts only while interrupted.
    void MarkMoved();
    // The operator selected another line: interrupted there, keeping a moved mark; ignored
    // while running.
    void MarkLineChanged();
    // No program state: the stop line goes too.
    void Clear();
    // No program state, the stop line kept (a failed preview or run from a line).
    void Reset();

    bool NeedsResumeWarning() const { return (flags & (kMoved | kLineChanged)) != 0; }
    // A start is possible.
    bool IsActive() const { return (flags & (kReady | kInterrupted)) != 0; }
    bool IsRunning() const { return (flags & kRunning) != 0; }
    std::uint32_t GetFlags() const { return flags; }
    int GetStopLine() const { return stopLine; }

private:
    void UpdateIndicators();

    std::uint32_t flags = 0;
    std::uint32_t savedFlags = 0;
    int stopLine = 0;
    RunControls* controls;
};

} // namespace talvex
