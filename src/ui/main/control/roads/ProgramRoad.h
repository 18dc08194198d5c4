#pragma once
// The road of one NC program through the main window, without the toolkit: loading and closing,
// the preview run-through into the 3-D view ("rebuild") with its progress window, the start
// checks and the run from a line, the follow-up of a run and its end, and the status-bar texts.
// The window fills ProgramWindowPort; everything here runs in the GUI thread.
#include "core/ProgressEstimate.h"
#include "core/Rights.h"
#include "machine/BackEnd.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvex {

class AxisVector;
class FileParser;
class FrontEnd;
class GCodeParser;
class MachineState;
class PrgExecState;
class PreviewStage;

// The fields of the program road that several commands share.
struct ProgramRoadState {
    int RunFromLine = 0;                // 0: the whole program
    double ResumeFeed = 0;              // F at the run-from line; 0 keeps the programmed feed
    std::int64_t EstimatedRunTime = 0;  // seconds, from the last rebuild that read the whole program
    std::int64_t PartialRunTime = -1;   // seconds of what a rebuild that broke off read; -1: none
    std::int64_t ProgramStartTime = 0;  // wall seconds of the last start
    bool StartAllowed = false;          // kept by EnableJogging
    bool JoggingEnabled = false;        // kept by EnableJogging: nothing blocks a jog
    bool RebuildActive = false;
    bool RebuildRequested = false;
};

// The progress window as the road sees it: disables its owner while it exists.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // Moves the gauge, lets pending events run; false once Abort has been pressed.
    virtual bool Update(int value) = 0;
};
using ProgressViewFactory = std::function<std::unique_ptr<ProgressView>(int total)>;

// The interpreter's hook during a rebuild or a fast-forward. The window opens at the first call
// when the program is long, or once the run-through has taken a second, so a short program
// that loops long can be aborted too; Abort becomes the user break on the interpreter.
class ProgressUpdate : public CallBackHook {
public:
    static constexpr int kShowAfterSeconds = 1;

    ProgressUpdate(int totalLines, FileParser* owner, ProgressViewFactory factory, WallSeconds clock,
                   bool showAtOnce);
    int Callback(int line) override;
    int GetLastLine() const { return lastLine_; }
    bool IsShown() const { return view_ != nullptr; }

private:
    int totalLines_;
    FileParser* owner_;
    ProgressViewFactory factory_;
    WallSeconds clock_;
    std::int64_t start_;
    bool showAtOnce_;
    int lastLine_ = 0;
    std::unique_ptr<ProgressView> view_;
};

// What the road needs of the main window.
class ProgramWindowPort {
public:
    virtual ~ProgramWindowPort() = default;
    // Program list: attached to the interpreter's text store, or to none.
    virtual void AttachProgramList(bool attach) = 0;
    virtual void SetListMode(int mode) = 0;
    virtual void SelectListLine(int line) = 0;
    virtual int SelectedListLine() = 0;
    virtual void SetErrorMark(int line, int column, int length) = 0;
    // Lines of the file range the list shows.
    virtual int ShownLineCount() = 0;
    virtual void BindCodeListSelection(bool bind) = 0;
    // Control registry.
    virtual void EnableControl(int key, bool on) = 0;
    virtual void SetControlState(int key, bool on) = 0;
    virtual bool IsControlEnabled(int key) = 0;
    // Status bar field and window title.
    virtual void SetStatusText(int field, const std::string& text) = 0;
    virtual std::string UserStatusText() = 0;
    virtual void SetWindowTitle(const std::string& title) = 0;
    // A right, with the no-rights message unless silent.
    virtual bool CheckRight(RightId right, bool silent) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // The resume dialog: 0 cancel, 1 start immediately, 2 retract-move-plunge, 3 cursor back.
    virtual int RunResumeDialog(std::uint32_t flags, double& feed, bool& rapidXY) = 0;
    // The pending operator prompt of a held program; true when the program is to go on.
    virtual bool AskProgramPrompt() = 0;
    virtual std::unique_ptr<ProgressView> OpenProgress(int total) = 0;
    // Guards and the rest of the window.
    virtual bool CheckHoming(bool proceed) = 0;
    virtual bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) = 0;
    virtual void EnableJogging() = 0;
    virtual void StartTimer1() = 0;
    virtual void StopTimer1() = 0;
    virtual void SuspendInputDevices() = 0;
    virtual void ResumeInputDevices() = 0;
    virtual void UpdateOffset(bool init) = 0;
    virtual void RefreshMessageList() = 0;
    // The preview or the coordinate system changed: the 3-D view draws them again.
    virtual void PreviewChanged() = 0;
    // The run made the machine green.
    virtual void SetTrafficLight(int light) = 0;
    virtual int TrafficLight() = 0;
    // The handwheel module's panel back to idle before a start, and told once a run began.
    virtual void ResetHandWheel() = 0;
    virtual void HandWheelRunStarted() = 0;
};

// How a program run ended. Only a completed run is done for the job queue: one from the top of
// a program without a "%" line ran none of its lines.
enum class RunEnd { kCompleted, kRanNoLine, kNotCompleted };

// What the road drives besides the window.
struct ProgramRoadParts {
    GCodeParser* parser = nullptr;
    PreviewStage* preview = nullptr; // the 3-D view's stage
    PrgExecState* exec = nullptr;
    ProgramWindowPort* window = nullptr;
    // The active back end and its pipeline stage.
    std::function<BackEnd*()> backEnd;
    std::function<FrontEnd*()> machineStage;
    WallSeconds clock;
    int* actionState = nullptr; // the window's ActionState
    // The window's OutputsSwitchedOff: what a stop switched off since the last start.
    int* outputsSwitchedOff = nullptr;
    // Every program loaded, with the drawing it was made from (empty when none), or with the
    // converted file loaded in its place: the recent files and the watched folder follow it.
    std::function<void(const std::string& name, const std::string& source)> fileLoaded;
    // The end of every program run (the job queue goes on after a completed one).
    std::function<void(RunEnd end)> runEnded;
    // The running MDI line or macro ended (the back end's run flags): true when the next queued
    // line was started, else the action's state is closed. Without it the line's end resumes the
    // program's flags.
    std::function<bool(std::uint32_t runFlags)> directActionEnded;
    // The MDI-state action has ended and the window is idle again (ActionState 0), with the
    // run flags of its last line: the MDI window and what waited on the action follow.
    std::function<void(std::uint32_t runFlags)> directActionClosed;
};

class ProgramRoad {
public:
    // Programs longer than this show the progress window from the start of a rebuild.
    static constexpr int kRebuildDialogLines = 2000;
    // A fast-forward longer than this shows it.
    static constexpr int kRunFromDialogLines = 1000;
    static constexpr int kUserBreak = -100;
    static constexpr int kArcLost = -107;

    ProgramRoad(ProgramRoadState& state, ProgramRoadParts parts);

    // ---- loading ---------------------------------------------------------------------------
    // False, with a message and nothing changed, when the file cannot be read or its
    // pre-filter's conversion failed. A converted program is loaded in the file's place.
    bool LoadNcFile(const std::string& name, const std::string& sourceName);
    void CloseNcFile();
    bool HasProgram() const;
    // Folds requests made while one runs into one further pass.
    void RebuildToolpath(bool newFile);
    int RebuildPasses() const { return passes_; }
    // The last pass's hook had shown its window.
    bool LastPassShowedProgress() const { return lastPassShown_; }
    // n / the hook's last line when the hook heard a line, else 1.
    static double EstimateFactor(int lines, int lastHookLine);
    // "Offsets used: ..." for the used-offset bits; currentSystem 0 = G53 .. 6 = G59.
    static std::string UsedOffsetsText(std::uint32_t bits, int currentSystem);

    // ---- start and stop --------------------------------------------------------------------
    // The start sequence; true when the back end was told to run.
    bool Start();
    void Stop();
    // The fast-forward to RunFromLine; true when the start may go on. The approach needs the
    // "PrgResume" macro: without its file nothing happens but a message naming it.
    bool PrepareRunFrom(double feed, bool approach, bool rapidXY);
    static void SetStartVariables(MachineState& view, const AxisVector& position, std::int32_t modalBefore,
                                  std::int32_t modalAfter, bool approach, bool rapidXY);
    // A line picked in the program list (row + 1).
    void SelectLine(int line);

    // ---- follow-up ---------------------------------------------------------------------------
    // One tick while the program runs; true when it started the next queued MDI line (the
    // tick ends there).
    bool FollowProgram();
    void ShowProgramError();
    void RewindProgram();
    void UpdateProgress(int line, int total, int mode);
    // Every text of the time field that UpdateProgress writes, for a span of `seconds`.
    static std::vector<std::string> TimeStatusTexts(std::int64_t seconds);
    // The line field's text: "Line 11734/49995 = 23.47% ".
    static std::string LineStatusText(int line, int total);
    // "G21 • G90 • G61 • G50 • G69" and so on, from the modal bits.
    static std::string ModalStatusText(std::int32_t modalBits);
    // The user in the status bar after a login or logout; the line and time fields stay.
    void ShowUser();

private:
    void RunPass(bool newFile, MachineState& temp);
    // False, with a message saying why and what to do, when the run would go on with a laser
    // beam or a plasma or water jet that a stop switched off and nothing is to start it again.
    bool MayRestore(std::int32_t owed);
    // Switches off the surface map that a run of the program switched on and that outlived it
    // (the run ended early), and says so.
    void EndRunsMap();
    // The one end of a program run, an MDI line or a macro: "Completed at" only for one that
    // reached its end (a failed or stopped one has told its error), then the window and whoever
    // waits on the end are told.
    void EndAction(bool programRan, std::uint32_t runFlags, bool completed, bool rewound);
    // The time field's estimate, said to be partial after a rebuild that stopped early.
    std::string EstimateText() const;

    ProgramRoadState& state_;
    ProgramRoadParts parts_;
    int passes_ = 0;
    bool lastPassShown_ = false;
    bool runsNoLine_ = false; // the running program was started without a "%" line
    std::int32_t runFromOwed_ = 0; // what the last run-through found owed to the run
};

} // namespace talvex
