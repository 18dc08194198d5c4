// The shard runner: a shard that does not end cleanly, however it ends, leaves no record, so
// that every case of it runs again alone.
#include "support/TempConfigDir.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using talvex::test::TempConfigDir;

// The status stays -1 when the command cannot be started or does not exit by itself, so it never
// looks like a real exit code.
struct RunResult {
    int status = -1;
    std::string output;
};

RunResult RunShard(const fs::path& dir, const fs::path& program, int limitSeconds)
{
    // The quotes keep a path with spaces in one piece, and 2>&1 puts error messages into the same
    // pipe, so the output holds both streams.
    const std::string command = std::string(TALVEX_SHARED_RUN_PATH) + " shard '" + dir.string() + "' 1 2 " +
                                std::to_string(limitSeconds) + " '" + program.string() + "' 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    // A line longer than 255 characters arrives in several pieces, which the appending joins
    // again.
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
        result.output += buffer.data();
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

fs::path FakeProgram(TempConfigDir& dir, const std::string& body)
{
    // Write has closed the script when it returns; Linux refuses to execute a file still open for
    // writing.
    const fs::path path = dir.Write("fake-tests", "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(SharedRun, AShardThatDoesNotEndCleanlyLeavesItsCasesToRunAlone)
{
    // A shell reports death by signal as 128 plus its number, so kill -9 gives 137. The limit of
    // 600 s keeps the last two cases from ending by timeout.
    const struct {
        const char* body;
        int limit;
        const char* says;
    } cases[] = {
        {"exec sleep 600", 1, "ran past its limit of 1 s: its cases run alone"},
        {"exit 1", 600, "ended with status 1: its cases run alone"},
        {"kill -9 $$", 600, "ended with status 137: its cases run alone"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a record left by one cannot affect the next.
        TempConfigDir dir;
        const RunResult run = RunShard(dir.Root() / "shared", FakeProgram(dir, c.body), c.limit);
        EXPECT_EQ(run.status, 0) << c.body << ": a fixture that fails would keep its cases from running";
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.body << ": " << run.output;
        EXPECT_FALSE(fs::exists(dir.Root() / "shared" / "shard-1.passed")) << c.body;
    }
}

} // namespace
