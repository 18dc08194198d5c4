#pragma once
// The torch height control state that every pipeline stage holds. It drives two modal bits of
// its view: 17, the torch-on request (M46/M47), and 18, the height control switch. Used only by
// the thread that runs the stage.
namespace talvex {

class MachineState;

class ThcState {
public:
    virtual ~ThcState() = default;

    // The view whose modal bits it drives; not owned. Without one the bits read as clear.
    void SetMachineState(MachineState* view) { state = view; }
    // A program run begins: armed, not enabled.
    void Arm();
    // The run has ended: disarmed, inactive, enabled as the view's switch says.
    void Reset();
    // The torch is asked on; true when that made the control active.
    bool Request();
    void Release();
    // Switches the control; true when the activation changed.
    bool SetEnabled(bool on);
    // An activation that nobody has taken yet, taken now.
    bool TakeEdge();
    void SetAuto(bool on) { automatic = on; }
    bool IsAuto() const { return automatic; }
    bool IsEnabled() const { return enabled; }
    bool IsActive() const { return active; }
    bool IsArmed() const { return armed; }

private:
    bool TestBit(int bit) const;
    void SetBit(int bit, bool on);

    bool active = false;
    bool enabled = false;
    bool armed = false;
    bool automatic = false;
    bool edgePending = false;
    MachineState* state = nullptr;
};

} // namespace talvex
