#pragma once
// Benchmarks that draw: the program restarts itself inside a virtual X server of its own
// (xvfb-exec), so no display is needed and none of the caller's is touched, and starts the
// toolkit there.
#include "PrivateFolders.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

namespace talvex::bench {

// Returns only inside the server; false when the restart failed.
inline bool EnterOwnDisplay(int argc, char** argv, const char* xvfbExec)
{
    if (std::getenv("TALVEX_BENCH_XVFB"))
        return true;
    setenv("TALVEX_BENCH_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>(xvfbExec)};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    RemovePrivateFolders();
    execv(xvfbExec, args.data());
    std::perror("xvfb-exec");
    return false;
}

// A plain application object, started; stop it with wxEntryCleanup.
inline bool StartToolkit(char* program)
{
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {program, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "%s: cannot start the toolkit\n", program);
        return false;
    }
    wxTheApp->CallOnInit();
    return true;
}

// Lets the toolkit handle what is pending, for about 100 ms.
inline void PumpToolkit()
{
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    }
}

// The program's start: inside its own server, the benchmark options read, the toolkit started;
// false when it cannot go on.
inline bool StartInOwnDisplay(int& argc, char** argv, const char* xvfbExec)
{
    if (!EnterOwnDisplay(argc, argv, xvfbExec))
        return false;
    benchmark::Initialize(&argc, argv);
    return StartToolkit(argv[0]);
}

} // namespace talvex::bench
