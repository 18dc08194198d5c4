/*
 * Turns jog button presses, hotkeys and remote controls into jog commands for the active back end,
 * and keeps the chosen speed and step in line with the lists on screen. The axis tables are
 * filtered into two vectors ordered by table index, while the lists show them from the highest
 * index down, so most selection code converts between the two countings. Speeds are held per
 * second although the tables are per minute; a speed of 0 stands for rapid and a step of 0 for
 * continuous motion. The action state is shared with the main window by reference: a jog starts
 * from the idle state, and a stop acts on a running jog alone. Saved choices have to be loaded
 * before the lists are filled, because filling checks and applies them.
 */
#include "ui/main/control/Jogging.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "ui/main/control/MainWindowState.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr int kLogJog = kLogAlways | 3;
constexpr int kLogJogUser = kLogUserActions | 3;
constexpr int kLogHandwheel = kLogUserActions | 2;

// Letter codes of U, V and W in the axis map.
constexpr int kLetterU = 7;

// The logical axis of U, V, W (6..8) through the map; the others as they are.
int MappedJogAxis(int axis, const AxisMap& map)
{
    return axis >= 6 ? map.AxisOfLetter(kLetterU + axis - 6) : axis;
}

// Dropping entries closes the gaps, so an index here is not a table slot: {500, 0, 1000, 0, 0}
// gives two entries, and index 1 is 1000.
std::vector<double> PositiveEntries(const std::array<double, Jogging::kTableSize>& table)
{
    std::vector<double> entries;
    for (double value : table)
        if (value > 0 && std::isfinite(value))
            entries.push_back(value);
    return entries;
}

// "1000.0 mm/min", "0.03937 inch/min": up to nine decimals in mm, five in inch, trimmed.
std::string JogListText(double mm, const char* mmUnit, const char* inchUnit)
{
    if (GetMachineSettings().DisplayInch)
        return FormatFixed(mm / 25.4, 5, true) + " " + inchUnit;
    return FormatFixed(mm, 9, true) + " " + mmUnit;
}

// An entry of `entries` by its count from the lowest table index; outside them the highest entry
// with a log line (the caller handles a rapid index first).
double EntryOfIndex(const std::vector<double>& entries, int index, const char* what)
{
    // Guards the back() below, which needs at least one entry. A negative index passes this test
    // and ends at the highest entry too.
    if (entries.empty())
        return 0;
    if (index >= 0 && index < static_cast<int>(entries.size()))
        return entries[static_cast<std::size_t>(index)];
    LogMessage(kLogJog, "%s index %d names no entry: the highest one is used", what, index);
    return entries.back();
}

} // namespace

JogMotion MotionOfJogButton(JogButton button, int orientXY, const AxisMap& map)
{
    const int b = static_cast<int>(button);
    JogMotion motion;
    if (b < 8) {
        // The screen is turned by orientXY quarter turns; turn the direction back.
        const int d = ((b - 2 * orientXY) % 8 + 8) % 8;
        // A quarter turn is two steps of 45 degrees. The added 8 is needed because the C++
        // remainder keeps the sign: XUp (0) with one turn gives -2, then 6, which is Y negative.
        // Diagonals put X in the first axis and Y in the second.
        switch (d) {
        case 0:
            motion = {0, true, -1, true};
            break;
        case 1:
            motion = {0, true, 1, true};
            break;
        case 2:
            motion = {1, true, -1, true};
            break;
        case 3:
            motion = {0, false, 1, true};
            break;
        case 4:
            motion = {0, false, -1, true};
            break;
        case 5:
            motion = {0, false, 1, false};
            break;
        case 6:
            motion = {1, false, -1, true};
            break;
        default:
            motion = {0, true, 1, false};
            break;
        }
        return motion;
    }
    // Pairs from Z: the first of each pair is "UP" or counter-clockwise (positive).
    const int axis = 2 + (b - 8) / 2;
    // UDown is 17, so the axis is 2 + 9 / 2 = 6, which is looked up as letter 7, and the odd
    // remainder makes it negative. An unmapped letter leaves the axis at -1, which the caller must
    // test.
    motion.axis = MappedJogAxis(axis, map);
    motion.positive = (b - 8) % 2 == 0;
    return motion;
}

RightId JogRightOfAxis(int axis, const AxisMap& map)
{
    constexpr int kLetterX = 1, kLetterC = 6, kLetterW = 9;
    if (axis < 0 || axis >= 9)
        return 0;
    int letter = map.LetterOfAxis(axis);
    // X .. C always own their axis, also before the map names them.
    if (letter == 0 && axis < kLetterC)
        letter = axis + kLetterX;
    // Axes 6 to 8 without a letter arrive here with 0 and get no right, unlike the first six,
    // which fell back to their own letter above.
    if (letter < kLetterX || letter > kLetterW)
        return 0;
    // The jog rights lie 100 apart in letter order: letter 1 gives ActionJogX itself, letter 7
    // gives ActionJogX + 600.
    return Rights::ActionJogX + 100 * (letter - kLetterX);
}

// ---- tables and lists ----------------------------------------------------------------------

bool Jogging::RapidListed() const
{
    return GetAxisParameters().JogRapid;
}

// Compared directly with the current jog speed, so it is per second: a highest MaxVelocity of 150
// gives a limit of 100, or 6000 per minute.
double Jogging::SpeedLimit()
{
    double highest = 0;
    for (const AxisRecord& axis : GetAxisParameters().Axes)
        highest = std::max(highest, axis.MaxVelocity);
    return highest * 2.0 / 3.0;
}

// Filling also reapplies the list choices, so a speed set by a knob or by the 10 percent steps,
// and a custom step, are replaced by the selected entries.
void Jogging::FillJogSpeedLists()
{
    const AxisParameters& p = GetAxisParameters();
    speeds_ = PositiveEntries(p.JogSpeed);
    steps_ = PositiveEntries(p.JogStep);
    std::vector<std::string> speedItems, stepItems;
    if (p.JogRapid)
        speedItems.push_back(Translate("rapid"));
    // This item is present even with an empty step table, so step position 0 is valid in every
    // case.
    stepItems.push_back(Translate("continous"));
    for (auto it = speeds_.rbegin(); it != speeds_.rend(); ++it)
        speedItems.push_back(JogListText(*it, "mm/min", "inch/min"));
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        stepItems.push_back(JogListText(*it, "mm", "inch"));
    port_.SetSpeedList(speedItems);
    port_.SetStepList(stepItems);
    speedItems_ = static_cast<int>(speedItems.size());
    // Valid indexes run from 0 to the count of speeds, the last being rapid, or to one less
    // without rapid. An index outside falls back to the highest real speed, not to rapid, unless
    // rapid is the sole item. With no items the index stays out of range and the selection below
    // does nothing.
    if (jogSpeedIndex_ < 0 || jogSpeedIndex_ >= speedItems_)
        jogSpeedIndex_ = speedItems_ == 1 ? 0 : JogSpeedCount() - 1;
    if (jogStepIndex_ < 0 || jogStepIndex_ >= static_cast<int>(stepItems.size()))
        jogStepIndex_ = 0;
    port_.SelectStepItem(jogStepIndex_);
    SelectJogSpeed(jogSpeedIndex_);
    SelectJogStep(jogStepIndex_);
}

double Jogging::JogSpeedOfIndex(int index) const
{
    if (RapidListed() && index == JogSpeedCount())
        return 0;
    // Table values are per minute: 1000 becomes about 16.67 per second, just above the limit from
    // which an unhomed jog asks for homing.
    return EntryOfIndex(speeds_, index, "jog speed") / 60.0;
}

double Jogging::JogStepOfIndex(int index) const
{
    return EntryOfIndex(steps_, index, "jog step");
}

// ---- speed ---------------------------------------------------------------------------------

void Jogging::ShowSpeed()
{
    port_.ShowJogSpeed(actJogSpeed_, RapidListed() && actJogSpeed_ == 0);
}

// The index counts from the lowest speed, with rapid one past the highest. Too large an index is
// cut to the top entry, and an empty list leaves the current speed untouched.
void Jogging::SelectJogSpeed(int index)
{
    const int count = JogSpeedCount();
    const bool rapid = RapidListed();
    const int top = rapid ? count : count - 1;
    if (top < 0)
        return;
    if (index < 0) {
        index = jogSpeedIndex_ - 1;
        if (index < 0)
            index = top;
    }
    index = std::min(index, top);
    jogSpeedIndex_ = index;
    // The list runs the other way. With three speeds and rapid, index 3 is position 0 and index 2
    // is position 1; without rapid, index 2 is position 0.
    port_.SelectSpeedItem(count - index - 1 + (rapid ? 1 : 0));
    if (rapid && index >= count)
        actJogSpeed_ = 0;
    else
        actJogSpeed_ = speeds_[static_cast<std::size_t>(index)] / 60.0;
    ShowSpeed();
}

// Changes the current speed and the shown item but not the remembered index, so stepping down
// later still starts from the last choice made through SelectJogSpeed.
void Jogging::SelectJogSpeedByIndex(int n)
{
    const bool rapid = RapidListed();
    if (n == 0) {
        if (!rapid)
            return;
        actJogSpeed_ = 0;
        port_.SelectSpeedItem(0);
    } else {
        if (n < 0 || n > JogSpeedCount())
            return;
        actJogSpeed_ = speeds_[static_cast<std::size_t>(JogSpeedCount() - n)] / 60.0;
        port_.SelectSpeedItem(rapid ? n : n - 1);
    }
    ShowSpeed();
}

void Jogging::OnSpeedListSelection(int position)
{
    LogMessage(kLogJogUser, "UserAction: JogSpeedList");
    if (position < 0)
        return;
    // Inverse of the position formula in SelectJogSpeed. The result is kept at 0 or above because
    // a negative index would mean "next lower entry" there.
    SelectJogSpeed(std::max(0, JogSpeedCount() - position - (RapidListed() ? 0 : 1)));
}

void Jogging::IncJogSpeed()
{
    const double limit = SpeedLimit();
    const bool rapid = RapidListed();
    if (rapid && actJogSpeed_ == 0)
        return;
    actJogSpeed_ *= 1.1;
    // Rapid sits above the limit as the last stage: with a limit of 100, 95 grows to 104.5 and
    // becomes rapid, or stays at 100 when rapid is not offered.
    if (actJogSpeed_ >= limit)
        actJogSpeed_ = rapid ? 0 : limit;
    ShowSpeed();
}

void Jogging::DecJogSpeed()
{
    // Leaving rapid enters the numeric range at its upper end. The floor in the other branch keeps
    // repeated steps from shrinking towards 0, the value that means rapid.
    if (RapidListed() && actJogSpeed_ == 0)
        actJogSpeed_ = SpeedLimit();
    else
        actJogSpeed_ = std::max(actJogSpeed_ / 1.1, kMinJogSpeed);
    ShowSpeed();
}

void Jogging::SetJogSpeed(double speed)
{
    if (!std::isfinite(speed))
        return;
    const double limit = SpeedLimit();
    // This reference is to the process-wide parameters, so clearing the flag below changes what
    // every later rapid test in this class sees.
    AxisParameters& p = GetAxisParameters();
    if (p.JogRapid && speed >= limit) {
        actJogSpeed_ = 0;
    } else {
        // A knob below the limit takes over from the rapid entry until the tables are read again.
        p.JogRapid = false;
        // The floor is applied last, so a knob turned to 0 or below gives the minimum speed and is
        // not taken for rapid.
        actJogSpeed_ = std::max(std::min(speed, limit), kMinJogSpeed);
    }
    ShowSpeed();
}

// ---- step ----------------------------------------------------------------------------------

void Jogging::SelectJogStep(int position)
{
    if (position < 0)
        position = jogStepIndex_ + 1;
    if (position > JogStepCount())
        position = 0;
    jogStepIndex_ = position;
    port_.SelectStepItem(position);
    // Position 1 is the highest step: with three entries it reads index 2, and position 3 reads
    // index 0.
    actJogStep_ = position == 0 ? 0 : steps_[static_cast<std::size_t>(JogStepCount() - position)];
    port_.SetCustomStepBox(false);
}

void Jogging::OnStepListSelection(int position)
{
    LogMessage(kLogJogUser, "UserAction: JogStepList");
    port_.SetCustomStepBox(false);
    if (position >= 0)
        SelectJogStep(position);
}

void Jogging::ApplyCustomStep(const std::string& text)
{
    double value = 0;
    // Unusable text returns to the last list choice. That is possible because a valid custom step
    // leaves the remembered position alone.
    if (text.empty() || !TextToDouble(text, value) || !std::isfinite(value)) {
        SelectJogStep(jogStepIndex_);
        port_.SetCustomStepBox(false);
        return;
    }
    // Negative and tiny values count as continuous. Here the remembered position is reset as well,
    // so the custom value leaves no older list step to return to.
    if (value < 0.0001) {
        jogStepIndex_ = 0;
        port_.SelectStepItem(0);
        port_.SetCustomStepBox(false);
        actJogStep_ = 0;
        return;
    }
    actJogStep_ = value;
    port_.SelectStepItem(-1);
    port_.SetCustomStepBox(true);
}

void Jogging::OnCustomStepText(const std::string& text)
{
    ApplyCustomStep(text);
}

void Jogging::OnCustomStepBox(bool checked)
{
    // Clearing the field first makes the text read below empty, which sends ApplyCustomStep back
    // to the list's step.
    if (!checked)
        port_.ClearCustomStepText();
    ApplyCustomStep(port_.CustomStepText());
}

void Jogging::SetJogStep(double step)
{
    if (!std::isfinite(step))
        return;
    actJogStep_ = std::max(step, 0.0);
}

// ---- jogs ----------------------------------------------------------------------------------

bool Jogging::HasJogRights(const JogMotion& motion, JogRoad road)
{
    // A diagonal jog needs the right for both axes; the first one refused ends the check.
    for (const int axis : {motion.axis, motion.axis2}) {
        if (axis < 0)
            continue;
        const RightId right = JogRightOfAxis(axis, GetAxisMap());
        if (road == JogRoad::Button) {
            if (!port_.CheckRight(right, false))
                return false;
            continue;
        }
        if (port_.CheckRight(right, true))
            continue;
        // A held key repeats its press: one line until it is released.
        if (!refusalReported_)
            port_.PrintMessage(
                Translate("You have no rights for this operation. Please tryto login as different user "
                          "or administrator."));
        // Set on refusal and cleared in JogStop, so the release of the key has to reach JogStop
        // even when no jog ran.
        refusalReported_ = true;
        return false;
    }
    return true;
}

// The guards run before anything is changed, so a refused start leaves the hand wheel, timer and
// action state as they were. The action state is taken last, once the back end has its command.
bool Jogging::JogStart(int axis, bool positive, int speedIndex, int axis2, bool positive2, JogRoad road)
{
    LogMessage(kLogJog, "Hotkey_JogStart a=%d", actionState_);
    if (actionState_ != kActionNone)
        return false;
    if (axis < 0 || axis >= 9 || axis2 >= 9)
        return false;
    const JogMotion motion{axis, positive, axis2, positive2};
    if (!HasJogRights(motion, road))
        return false;
    if (!port_.CheckMotionAllowed(true, true))
        return false;
    // A speed of 0 is rapid, so the test below names it separately; compared with the limit alone
    // it would pass as the slowest jog.
    const double speed = speedIndex < 0 ? actJogSpeed_ : JogSpeedOfIndex(speedIndex);
    // The homing question ends this press whatever the answer; the next press jogs.
    if ((speed > kUnhomedJogLimit || speed == 0) && !port_.CheckHoming(false))
        return false;
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd)
        return false;
    port_.ResetHandWheel();
    port_.StartTimer1();
    const bool rounding = port_.RoundPosition();
    if (axis2 < 0)
        backEnd->Jog(axis, positive, actJogStep_, speed, rounding);
    else
        backEnd->JogTwoAxes(axis, positive, axis2, positive2, actJogStep_, speed, rounding);
    actionState_ = kActionJog;
    port_.MarkMoved();
    return true;
}

void Jogging::JogStop(int cause)
{
    LogMessage(kLogJog, "Hotkey_JogStop a=%d", actionState_);
    // Must come before the state test: a refused press never became a jog and would otherwise
    // return with the flag still set, silencing the next refusal.
    refusalReported_ = false;
    if (actionState_ != kActionJog)
        return;
    // The action ends even when no back end is active, so a lost connection cannot leave the state
    // stuck in jogging and block later starts.
    if (BackEnd* backEnd = ActiveBackEnd()) {
        if (cause != 0)
            backEnd->StopJogFor(cause);
        else
            backEnd->StopJog();
    }
    actionState_ = kActionNone;
}

void Jogging::ButtonPressed(JogButton button)
{
    LogMessage(kLogJogUser, "UserAction: JogMouseClick");
    const JogMotion motion = MotionOfJogButton(button, GetAxisParameters().OrientXY, GetAxisMap());
    // Set before the start and whatever its outcome, so that the matching release is handled even
    // for a refused press.
    mouseJogActive_ = true;
    if (motion.axis >= 0)
        JogStart(motion.axis, motion.positive, -1, motion.axis2, motion.positive2, JogRoad::Button);
}

void Jogging::ButtonReleased()
{
    // Lets pointer-leave events without a preceding press pass without stopping a jog started by a
    // key.
    if (!mouseJogActive_)
        return;
    JogStop();
    mouseJogActive_ = false;
}

bool Jogging::KeepHeldJog(bool jogAllowed, int stopCause)
{
    if (!mouseJogActive_)
        return false;
    // The hold flag stays set here even if the jog has ended, as the button can still deliver its
    // release.
    if (jogAllowed)
        return actionState_ == kActionJog;
    // Also a press whose jog something else ended already (the e-stop): its release is lost too,
    // and must not stop a hotkey jog later.
    mouseJogActive_ = false;
    if (actionState_ == kActionJog) {
        LogMessage(kLogJog, "held jog ended: its button is disabled");
        JogStop(stopCause);
    }
    return false;
}

// ---- handwheel mode ------------------------------------------------------------------------

bool Jogging::HandwheelMode(bool on)
{
    LogMessage(kLogHandwheel, "HandwheelMode on=%d action=%d", on ? 1 : 0, actionState_);
    // The mode is entered from the idle state and left from handwheel state alone. True means that
    // the state changed, which EndHandwheelMode uses to decide whether to tell the back end.
    if (on && actionState_ == kActionNone) {
        if (!port_.CheckHoming(true))
            return false;
        LogMessage(kLogHandwheel, "HandwheelMode CheckHoming ok");
        // The question may have started homing meanwhile.
        if (actionState_ != kActionNone)
            return false;
        actionState_ = kActionHandwheel;
        port_.MarkMoved();
        LogMessage(kLogHandwheel, "HandwheelMode action=jogWheel");
        return true;
    }
    if (!on && actionState_ == kActionHandwheel) {
        actionState_ = kActionNone;
        return true;
    }
    return false;
}

void Jogging::EndHandwheelMode()
{
    if (!HandwheelMode(false))
        return;
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->HandwheelJog(false, 0, 0.0, 0.0, true);
}

// ---- settings ------------------------------------------------------------------------------

void Jogging::LoadJogSettings(const GuiParameters& settings)
{
    // "JogSpeedValue" is not applied: the restored index decides the speed once the lists are
    // filled, and a table without entries keeps the initial speed rather than a stored one.
    jogSpeedIndex_ = settings.jogSpeedIndex;
    // Neither index is checked here; FillJogSpeedLists replaces one that does not fit the tables.
    jogStepIndex_ = settings.jogStepIndex;
    port_.SetRoundPosition(settings.jogRound);
    port_.SetOnlyXYChoice(settings.jogOnlyXY);
}

void Jogging::SaveJogSettings(GuiParameters& settings)
{
    // These are the last list choices. A custom step is not stored, so the next run starts with
    // the remembered list step.
    settings.jogSpeedIndex = jogSpeedIndex_;
    settings.jogSpeedValue = actJogSpeed_;
    settings.jogStepIndex = jogStepIndex_;
    settings.jogRound = port_.RoundPosition();
    settings.jogOnlyXY = port_.OnlyXYChoice();
}

void MoveSavedJogChoice(GuiParameters& settings, const JogListOrder& order)
{
    settings.jogSpeedIndex = order.SpeedPosition(settings.jogSpeedIndex);
    // Step list positions count the stored slots down from the last one, after "continous" at 0.
    const int before = static_cast<int>(order.steps.size());
    // With five stored slots, position 2 is slot 3. If ordering moves that slot to index 1 of
    // three steps, the new position is 3 - 1 = 2. Position 0, continuous, and positions past the
    // slots stay unchanged.
    const int position = settings.jogStepIndex;
    if (position >= 1 && position <= before)
        settings.jogStepIndex = order.stepCount - order.StepPosition(before - position);
}

bool StopDirectAction(int& actionState, BackEnd* backEnd)
{
    if (actionState != kActionMdi && actionState != kActionHoming)
        return false;
    LogMessage(kLogUserActions | 3, "UserAction: Abort (ESC)");
    // The jog stop command serves here for MDI and homing too. Without a back end the action still
    // counts as handled, and homing still ends.
    if (backEnd)
        backEnd->StopJog();
    // An MDI line or macro ends in the program follow-up, which also restores its flags.
    if (actionState == kActionHoming)
        actionState = kActionNone;
    return true;
}

} // namespace talvex
