#pragma once
// Objects the main window owns whose own items are not built yet. Each keeps the interface the
// construction calls and does nothing; its item replaces it (and the member's type) when it
// lands.
#include "machine/BackEnd.h"

#include <string>

class wxWindow;

namespace talvex {

class GCodeParser;
class MachineState;
class ParaFile;

namespace standin {

// The camera; made only when camera support is switched on.
class VideoCam {};

// The real-machine back end: never connected, its state always 2.
class RealMachine : public BackEnd {
public:
    explicit RealMachine(GCodeParser& interpreter) : interpreter_(interpreter) {}
    bool Init() override { return true; }
    int GetState() override { return 2; }
    void SetMachineState(MachineState* state) { state_ = state; }
    MachineState* GetMachineState() const { return state_; }
    GCodeParser& Interpreter() const { return interpreter_; }

private:
    GCodeParser& interpreter_;
    MachineState* state_ = nullptr;
};

} // namespace standin

} // namespace talvex
