#pragma once
// Programs that loop practically for ever between two multiples of 1000 lines and make no call
// that waits in the chain, and a progress hook that asks for a stop at its third call as a back
// end's break check or a progress dialog's Abort does: each such run must end with that stop.
#include "core/Error.h"
#include "machine/BackEnd.h"
#include "support/TempConfigDir.h"

#include <string>
#include <vector>

namespace talvex::test {

struct EndlessLoop {
    const char* name;
    std::string program;
    int lastLine;                   // the M30 line
    std::vector<int> hookLines;     // the line numbers the hook hears up to the stop
    const char* sideFile = nullptr; // a file beside the program that it calls
    const char* sideText = nullptr;

    void WriteSideFile(const TempConfigDir& dir) const
    {
        if (sideFile)
            dir.Write(sideFile, sideText);
    }
};

inline std::vector<EndlessLoop> EndlessLoops()
{
    return {
        {"sub-program loop in a loop",
         "%\nREPEAT=2147483646\nM98 P1\nNEXT\nM30\nO1\nREPEAT=2147483646\nNEXT\nM99\n",
         5,
         {8, 8, 8}},
        {"empty body", "%\nREPEAT=2147483646\nNEXT\nM30\n", 4, {3, 3, 3}},
        {"comments, PRINT, QUIET and IF",
         "%\nREPEAT=2147483646\n(nothing)\nPRINT \"x\"\nQUIET\nIF #1=0 THEN\nELSE\nENDIF\nNEXT\nM30\n",
         10,
         {5, 3, 7}},
        {"CALL of a loop in a loop",
         "%\nREPEAT=2147483646\nCALL \"L@loop.txt\"\nNEXT\nM30\n",
         5,
         {10, 10, 10},
         "loop.txt",
         "L\nREPEAT=2147483646\nNEXT\nM99\n"},
    };
}

class StoppingHook : public CallBackHook {
public:
    int Callback(int line) override
    {
        lines.push_back(line);
        if (static_cast<int>(lines.size()) == kStopAt)
            throw Error_t(kErrUserBreak);
        return 0;
    }
    static constexpr int kStopAt = 3;
    std::vector<int> lines;
};

} // namespace talvex::test
