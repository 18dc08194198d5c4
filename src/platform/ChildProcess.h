#pragma once
// Starting another program as a child process: the one way the program does it (the picture
// decoder, the external editor, the desktop's opener). No descriptor of ours beyond the three
// standard ones reaches the child (the link's raw socket above all).
#include <string>
#include <sys/types.h>
#include <vector>

namespace talvex {

struct ChildOptions {
    // What a standard descriptor of the child is: one of ours, the program's own, or /dev/null.
    static constexpr int kInherit = -1;
    static constexpr int kNull = -2;
    int input = kInherit;
    int output = kInherit;
    int error = kInherit;
    // The child gets no environment at all instead of the program's.
    bool emptyEnvironment = false;
    // The child leads a session of its own, apart from the program's terminal.
    bool newSession = false;
};

// Starts argv[0] (a path, or a name looked up on PATH) with argv. Returns 0 and the child's pid,
// or the errno value that kept it from starting.
int StartChild(const std::vector<std::string>& argv, const ChildOptions& options, pid_t& pid);

// Leaves a started child to run on: it is reaped when it ends, and nothing waits for it.
void LeaveChild(pid_t pid);

} // namespace talvex
