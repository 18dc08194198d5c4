// The real program from outside, in a virtual display of its own: it starts in demo mode, and
// the close request a window manager sends ends it with status 0 and a complete log.
#include "support/DemoMill.h"
#include "support/TempConfigDir.h"
#include "support/TextOrder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace talvex::test {
namespace {

TEST(TalvexProgram, StartsInDemoModeAndEndsOnTheCloseRequest)
{
    TempConfigDir dir;
    WriteDemoMill(dir, TALVEX_SOURCE_DIR "/resources");
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // The closer waits for the main window, closes the boxes around it and asks it to close
    // until it is gone; the program then has 30 s to end.
    const std::string script =
        "\"$0\" >\"$3\" 2>&1 & pid=$!; "
        "\"$1\" \"$2\" 120 >>\"$3\" 2>&1 || { kill -9 $pid; exit 90; }; "
        "for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
        "if kill -0 $pid 2>/dev/null; then kill -9 $pid; exit 91; fi; wait $pid";
    const std::string output = (dir.Root() / "output.txt").string();
    const std::string command = std::string(TALVEX_XVFB_EXEC) + " sh -c '" + script + "' " + TALVEX_BINARY + " " +
                                TALVEX_XCLOSE + " 'Talvex2T Main Screen' " + output;
    const int status = std::system(command.c_str());
    const std::string said = TempConfigDir::Read(output).value_or("");
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    const auto log = TempConfigDir::Read(dir.Data() / "log.txt");
    ASSERT_TRUE(log);
    EXPECT_TRUE(InOrder(*log, {"start of log", "Program runs in DEMO MODE", "end of log"})) << *log;
}

} // namespace
} // namespace talvex::test
