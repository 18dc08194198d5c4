#pragma once
// The worker commands of the machine back ends (the real machine and the simulation): their
// codes and which WorkCmd field carries what. A BackEnd operation builds its command here and
// posts it; the worker reads it back here, so both sides agree on the fields.
#include "core/AxisVector.h"
#include "core/WorkerThread.h"

#include <algorithm>
#include <cstdint>

namespace talvex {

enum WorkCode : std::int32_t {
    kWorkRun = 1, // RunProgram (no text), ExecuteMdi (the text)
    kWorkStop = 2,
    kWorkResume = 3,
    kWorkFeedOverride = 4,    // value1 = percent
    kWorkSpindleOverride = 5, // value1 = percent; flag1: fold the override into the torch voltage
    kWorkQuit = WorkerThread::kQuitCode,
    kWorkJog = 7,
    kWorkMoveTo = 8,
    kWorkStopJog = 9,
    kWorkPollIdle = 10,
    kWorkOutputBuffered = 11, // arg1 = output id, flag1 = state, value1 = value, flag2 = analog
    kWorkHome = 12,           // arg1 = axis mask
    kWorkFlush = 13,
    kWorkOutputNow = 14, // arg1 = output id, flag1 = state
    kWorkUnlockDoor = 15,
    kWorkThc = 16,          // flag1 = on
    kWorkHandwheelJog = 17, // flag1 = on, arg1 = axis, value1 = step, value2 = speed, flag2 = mode
};

// Command 7. Steps in machine units, speeds in units per second; a step of 0 or less jogs on
// until stopped, a speed of 0 or less is the fastest the moving axes allow.
struct JogRequest {
    int axis = 0;
    bool positive = false;
    int axis2 = -1; // -1: one axis only
    bool positive2 = false;
    double step = 0;
    double speed = 0;
    bool snap = false; // a stepped target lands on the grid of the step
};

inline WorkCmd JogCommand(const JogRequest& jog)
{
    WorkCmd command(kWorkJog);
    command.arg1 = jog.axis;
    command.arg2 = jog.axis2;
    command.flag1 = jog.positive;
    command.flag2 = jog.positive2;
    command.value1 = jog.step;
    command.value2 = jog.speed;
    command.flag3 = jog.snap;
    return command;
}

inline JogRequest JogRequestOf(const WorkCmd& command)
{
    JogRequest jog;
    jog.axis = command.arg1;
    jog.positive = command.flag1;
    jog.axis2 = command.arg2;
    jog.positive2 = command.flag2;
    jog.step = command.value1;
    jog.speed = command.value2;
    jog.snap = command.flag3;
    return jog;
}

// The jog's direction in work coordinates: +1 or -1 on its axes, 0 elsewhere.
inline AxisVector JogDirectionOf(const JogRequest& jog)
{
    AxisVector direction;
    direction[jog.axis] = jog.positive ? 1.0 : -1.0;
    if (jog.axis2 >= 0)
        direction[jog.axis2] = jog.positive2 ? 1.0 : -1.0;
    return direction;
}

// Command 8: the direct move of BackEnd::MoveTo. A speed of 0 or less means three times the
// fastest axis.
struct MoveRequest {
    AxisVector target;
    double speed = 0;
    double safeZ = 0;
    bool direct = false; // no detour over the safe height
};

// The stops of a direct move's detour before its target: over the start at the safe height,
// then over the target. W (axis w, -1 when it does not go with Z) rises with Z and never comes
// down before the last move.
struct SafeHeightDetour {
    AxisVector up;
    AxisVector across;
};

inline SafeHeightDetour DetourOf(const MoveRequest& move, const AxisVector& start, int w)
{
    SafeHeightDetour detour{start, move.target};
    detour.up[2] = detour.across[2] = move.safeZ;
    if (w >= 0)
        detour.up[w] = detour.across[w] = std::max(move.target[w], start[w]);
    return detour;
}

inline WorkCmd MoveCommand(const MoveRequest& move)
{
    WorkCmd command(kWorkMoveTo);
    command.position = move.target;
    command.value1 = move.speed;
    command.value2 = move.safeZ;
    command.flag1 = move.direct;
    return command;
}

inline MoveRequest MoveRequestOf(const WorkCmd& command)
{
    MoveRequest move;
    move.target = command.position;
    move.speed = command.value1;
    move.safeZ = command.value2;
    move.direct = command.flag1;
    return move;
}

} // namespace talvex
