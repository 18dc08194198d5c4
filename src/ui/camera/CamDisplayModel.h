#pragma once
// What the camera display window does without a window: the "Move to Crosshair" toggle that
// shows whether the machine stands at the camera, and the Z jog held by a button. Every action
// asks its right first: the window reaches the main window without any menu enabling.
#include "core/Rights.h"

namespace talvex {

// The main window as the camera display reaches it.
class CamDisplayPort {
public:
    virtual ~CamDisplayPort() = default;
    // With the refusal's message.
    virtual bool CheckRight(RightId right) = 0;
    // Moves X and Y by the camera offset (towards the camera or back); true when the move
    // started, false when it was refused or the press only stopped a running action.
    virtual bool MoveToCamera(bool towards) = 0;
    // Checks its own right.
    virtual void SetOffsetToCamera() = 0;
    // A continuous jog of one axis at the current jog speed; true when it started.
    virtual bool JogStart(int axis, int direction) = 0;
    virtual void JogStop() = 0;
};

class CamDisplayModel {
public:
    static constexpr int kAxisZ = 2;

    explicit CamDisplayModel(CamDisplayPort& window) : window_(window) {}

    // A press of "Move to Crosshair": down moves towards the camera, up back, each only after
    // the other was accepted. Answers where the toggle must stand now.
    bool PressMoveToggle();
    bool ToggleDown() const { return down_; }
    void PressOffset();

    // Left press on a jog button (+1 up, -1 down); a release, leave or a pointer off the buttons.
    void JogPress(int direction);
    void JogRelease();
    bool JogActive() const { return jogActive_; }

private:
    CamDisplayPort& window_;
    bool down_ = false;
    bool jogActive_ = false;
};

} // namespace talvex
