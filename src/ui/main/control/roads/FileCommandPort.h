#pragma once
// What the main window's file commands (drawing import, editing, new files) share of it: the
// right check, the running-machine guard, the input devices around modal windows, and the
// answer of a file chooser.
#include "core/Rights.h"

#include <string>

namespace talvex {

class FileCommandPort {
public:
    virtual ~FileCommandPort() = default;
    // A right, with the no-rights message unless silent.
    virtual bool CheckRight(RightId right, bool silent) = 0;
    // True, after telling the operator, while the machine runs.
    virtual bool IsMachineRunning() = 0;
    virtual void SuspendInputDevices() = 0;
    virtual void ResumeInputDevices() = 0;

    // A file chosen and the folder the chooser ended in.
    struct Chosen {
        std::string path;
        std::string folder;
    };
};

} // namespace talvex
