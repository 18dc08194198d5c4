#pragma once
// Jogging without the toolkit: the jog speed and step with their lists, the press-and-hold rule
// of the jog buttons, the start and stop of a jog through the active back end, handwheel jog
// mode and the stop of a direct action. The main window fills JogPort with its lists, guards
// and message list; the jog state itself lives here. GUI thread only.
#include "core/Rights.h"

#include <array>
#include <string>
#include <vector>

namespace talvex {

class AxisMap;
class BackEnd;
class GuiParameters;
struct JogListOrder;

// The 22 jog buttons of the Jog/Setup page. The first eight are the XY arrows counted
// counter-clockwise in steps of 45 degrees from X+.
enum class JogButton : int {
    XUp,
    XUpYUp,
    YUp,
    XDownYUp,
    XDown,
    XDownYDown,
    YDown,
    XUpYDown,
    ZUp,
    ZDown,
    ACcw,
    ACw,
    BCcw,
    BCw,
    CCcw,
    CCw,
    UUp,
    UDown,
    VUp,
    VDown,
    WUp,
    WDown,
};

// The logical axes a press moves; axis2 -1 for a single axis. axis -1: the button's letter is not
// configured.
struct JogMotion {
    int axis = -1;
    bool positive = true;
    int axis2 = -1;
    bool positive2 = true;
};

// The machine motion of a button: the XY arrows turned back by "OrientXY" quarter turns, U, V
// and W through the map's letters.
JogMotion MotionOfJogButton(JogButton button, int orientXY, const AxisMap& map);

// The right to jog a logical axis: by the letter the map gives it (X .. W; axes 0..5 are X .. C
// also without one); 0 for any other axis, which no user holds.
RightId JogRightOfAxis(int axis, const AxisMap& map);

// Where a jog start comes from. A button is disabled without its right, so a refusal there may
// show a box; every other road (keys, handwheel keys, remote controls, the camera window) has
// no control of its own and reports into the message list, once per press.
enum class JogRoad { Button, Other };

// What jogging needs of the main window.
class JogPort {
public:
    virtual ~JogPort() = default;
    // The speed and step lists: items replace the list; position -1 selects nothing.
    virtual void SetSpeedList(const std::vector<std::string>& items) = 0;
    virtual void SelectSpeedItem(int position) = 0;
    virtual void SetStepList(const std::vector<std::string>& items) = 0;
    virtual void SelectStepItem(int position) = 0;
    // The custom-step box and its text field (changed without a text event).
    virtual void SetCustomStepBox(bool checked) = 0;
    virtual void ClearCustomStepText() = 0;
    virtual std::string CustomStepText() = 0;
    // Speed in length units per second.
    virtual void ShowJogSpeed(double speed, bool rapid) = 0;
    virtual bool RoundPosition() = 0;
    virtual void SetRoundPosition(bool on) = 0;
    virtual int OnlyXYChoice() = 0;
    virtual void SetOnlyXYChoice(int choice) = 0;

    virtual bool CheckRight(RightId right, bool silent) = 0;
    virtual bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) = 0;
    virtual bool CheckHoming(bool proceed) = 0;
    virtual void PrintMessage(const std::string& text) = 0;
    virtual void ResetHandWheel() = 0;
    virtual void StartTimer1() = 0;
    // The program execution state: a later resume warns about the move.
    virtual void MarkMoved() = 0;
    virtual void EnableJogging() = 0;
};

class Jogging {
public:
    // Jogs faster than this (length units per second, 996 per minute) ask for homing first.
    static constexpr double kUnhomedJogLimit = 16.6;
    static constexpr double kMinJogSpeed = 0.01;
    static constexpr int kTableSize = 5;

    // The action state is the main window's ActionState (MainWindowState.h).
    Jogging(JogPort& port, int& actionState) : port_(port), actionState_(actionState) {}

    // --- the tables (process-wide axis parameters) ---------------------------------------
    // Rebuilds both lists from the tables: "rapid" (with "JogRapid") and "continous" on top,
    // then the positive entries from the highest table index down. Each list position selects
    // the value it shows; an empty entry between positive ones is left out of the counting.
    void FillJogSpeedLists();
    int JogSpeedCount() const { return static_cast<int>(speeds_.size()); }
    int JogStepCount() const { return static_cast<int>(steps_.size()); }
    // Length units per second for a count of positive entries; the index equal to the count is
    // the rapid entry (0) with "JogRapid". Any other index outside the entries gives the
    // highest entry and a log line.
    double JogSpeedOfIndex(int index) const;
    // Length units, the same counting; no rapid entry.
    double JogStepOfIndex(int index) const;

    // --- speed ---------------------------------------------------------------------------
    // -1: the next lower entry, wrapping to the top.
    void SelectJogSpeed(int index);
    // 0 the rapid entry, n >= 1 the n-th speed from the top; nothing for an entry that is not there.
    void SelectJogSpeedByIndex(int n);
    void OnSpeedListSelection(int position);
    void IncJogSpeed();
    void DecJogSpeed();
    // A remote speed knob, length units per second; a value that is not finite changes nothing.
    void SetJogSpeed(double speed);

    // --- step ----------------------------------------------------------------------------
    // List position: 0 continuous, k >= 1 the k-th step from the top; -1 the next one, wrapping.
    void SelectJogStep(int position);
    void OnStepListSelection(int position);
    // The custom-step field's text changed.
    void OnCustomStepText(const std::string& text);
    void OnCustomStepBox(bool checked);
    // A remote control's step; a value that is not finite changes nothing, below 0 is 0.
    void SetJogStep(double step);

    // --- jogs ----------------------------------------------------------------------------
    // direction 1 positive, 0 negative; speedIndex -1 the current speed; axis2 -1 none. True
    // when the jog started.
    bool JogStart(int axis, bool positive, int speedIndex, int axis2, bool positive2, JogRoad road);
    // cause: the error a stop for the door or an alarm input is told with; 0 the operator's.
    void JogStop(int cause = 0);
    // A left-button press inside a jog button (also when the start is refused: the release
    // then stops whatever direct move runs).
    void ButtonPressed(JogButton button);
    // A release, the pointer leaving, or a pointer found outside the button.
    void ButtonReleased();
    bool MouseJogActive() const { return mouseJogActive_; }
    // Called before the jog buttons are set for the machine as it is now; `jogAllowed`: a new
    // jog could start. A jog held by its button ends when it no longer could (an alarm, an open
    // door, a lost link or enable, the e-stop): greyed, the button would never get its release.
    // True while a jog held by its button goes on: its buttons stay as for a new jog.
    // stopCause: what a jog that can no longer go on is ended for (see JogStop).
    bool KeepHeldJog(bool jogAllowed, int stopCause = 0);

    // --- handwheel mode ------------------------------------------------------------------
    bool HandwheelMode(bool on);
    // Leaves the mode and, when it was on, switches the back end's handwheel jog off.
    void EndHandwheelMode();

    // --- settings across runs ------------------------------------------------------------
    void LoadJogSettings(const GuiParameters& settings);
    void SaveJogSettings(GuiParameters& settings);

    double ActJogSpeed() const { return actJogSpeed_; }
    double ActJogStep() const { return actJogStep_; }
    int JogSpeedIndex() const { return jogSpeedIndex_; }
    int JogStepIndex() const { return jogStepIndex_; }
    // The largest "MaxVelocity" times 2/3: faster jogs are rapid or capped.
    static double SpeedLimit();

private:
    bool RapidListed() const;
    void ShowSpeed();
    void ApplyCustomStep(const std::string& text);
    bool HasJogRights(const JogMotion& motion, JogRoad road);

    JogPort& port_;
    int& actionState_;
    std::vector<double> speeds_; // positive "JogSpeed" entries by table index, per minute
    std::vector<double> steps_;  // positive "JogStep" entries by table index
    double actJogSpeed_ = 100.0 / 60.0;
    double actJogStep_ = 0;
    int jogSpeedIndex_ = -1;
    int jogStepIndex_ = 0;
    int speedItems_ = 0;
    bool mouseJogActive_ = false;
    bool refusalReported_ = false;
};

// The saved jog choice ("JogSpeedIndex", "JogStepIndex") moved with its value where loading put
// the jog lists in order.
void MoveSavedJogChoice(GuiParameters& settings, const JogListOrder& order);

// The one stop of a direct action from the stop key or Esc: an MDI line or macro (2) only asks
// the back end to stop, its follow-up ends the action; homing (3) stops and ends at once. False
// when no such action runs.
bool StopDirectAction(int& actionState, BackEnd* backEnd);

} // namespace talvex
