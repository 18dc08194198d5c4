// run_program with --set: the machine settings it takes, the ones it refuses, and what it prints;
// with --demo: a run on the simulated machine.
#include "support/TempConfigDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace talvex {
namespace {

// A status of -1 means the run gave no exit code: the pipe could not be opened or the shell was
// ended by a signal. No test expects -1, so such a run fails its status check.
struct Outcome {
    int status = -1;
    std::string output; // standard output and error
};

// The shell splits the arguments at blanks, so a path passed in must hold neither blanks nor
// characters special to the shell. Standard error goes into the same pipe, so one search covers
// both streams.
Outcome RunProgram(const std::string& arguments)
{
    Outcome outcome;
    const std::string command = std::string(TALVEX_RUN_PROGRAM) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    char buffer[512];
    // A line above 511 characters arrives in pieces, which the append joins again. Reading goes on
    // to the end of the output because closing the pipe earlier could stop the program with
    // SIGPIPE and change its status.
    while (std::fgets(buffer, sizeof buffer, pipe))
        outcome.output += buffer;
    // pclose waits for the shell and returns a wait status, not the exit code: on Linux exit code
    // 2 comes back as 512, and WEXITSTATUS makes it 2 again.
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// GoogleTest builds a new fixture for each test, so no test sees another's files. dir_ must stay
// declared before program_, whose initializer already writes into it.
class RunProgramTest : public ::testing::Test {
protected:
    test::TempConfigDir dir_;
    // A G53 line without a move: fine while G53 stays in force (ModalG53 0), an error where the
    // offset comes back after the move that the line lacks (ModalG53 1).
    std::string program_ = dir_.Write("g53.nc", "%\nG53\nM30\n").string();
};

TEST_F(RunProgramTest, SetChangesTheMachineSettingsAndPrintsThem)
{
    const Outcome plain = RunProgram(program_);
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_NE(plain.output.find("errors: 0\n"), std::string::npos) << plain.output;
    EXPECT_EQ(plain.output.find("setting "), std::string::npos) << plain.output;

    // The error the run reports makes its exit status 1: a script can use it as a check.
    const Outcome set = RunProgram("--set ModalG53=1 --set CenterTolerance=0.02 " + program_);
    ASSERT_EQ(set.status, 1) << set.output;
    // Both settings are echoed, so a second --set adds to the first instead of replacing it.
    EXPECT_NE(set.output.find("setting ModalG53: 1\n"), std::string::npos) << set.output;
    EXPECT_NE(set.output.find("setting CenterTolerance: 0.02\n"), std::string::npos) << set.output;
    EXPECT_NE(set.output.find("errors: 1\n"), std::string::npos) << set.output;
    EXPECT_NE(set.output.find("error: nonmodal G53 without G0..G3 command"), std::string::npos) << set.output;
}

TEST_F(RunProgramTest, RefusesUnknownNamesAndUnreadableValues)
{
    // The value 0.0.2 begins with a readable number, so it proves that the whole text has to be
    // readable. An empty value still has its name and "=" and is refused as a value; a missing "="
    // or name is refused as a malformed option.
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--set NoSuchSetting=1", "unknown setting \"NoSuchSetting\""},
        {"--set Version=1", "unknown setting \"Version\""},
        {"--set ModalG53=two", "setting ModalG53: value \"two\" is not readable"},
        {"--set CenterTolerance=0.0.2", "setting CenterTolerance: value \"0.0.2\" is not readable"},
        {"--set StopOnError=", "setting StopOnError: value \"\" is not readable"},
        {"--set ModalG53", "--set needs NAME=VALUE"},
        {"--set =2", "--set needs NAME=VALUE"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunProgram(std::string(c.arguments) + " " + program_);
        // Status 2 marks a refused command line, apart from status 1 for a program with errors.
        // The file itself runs with status 0, so the 2 can only come from the option.
        EXPECT_EQ(outcome.status, 2) << c.arguments << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << c.arguments << "\n" << outcome.output;
        EXPECT_EQ(outcome.output.find("file: "), std::string::npos) << c.arguments << "\n" << outcome.output;
    }
}

TEST_F(RunProgramTest, DemoRunsTheProgramOnTheSimulatedMachine)
{
    const std::string program =
        dir_.Write("demo.nc", "%\nG1 X10 F600\nM0\nG2 X30 I10 J0\nG4 P0.5\nG0 X0\nM30\n").string();
    const Outcome demo = RunProgram("--demo " + program);
    ASSERT_EQ(demo.status, 0) << demo.output;
    for (const char* line : {"at 0.5 s: line 2 X 4.900 Y 0.000 Z 0.000 F 600 S 0\n", "hold at line 3\n",
                             "resume\n", "end position: X 0.000 Y 0.000 Z 0.000\n", "run: done\n"})
        EXPECT_NE(demo.output.find(line), std::string::npos) << line << "\n" << demo.output;
    EXPECT_EQ(demo.output.find("error"), std::string::npos) << demo.output;
}

// A move without F runs at the default feed, as in the program, in either mode.
TEST_F(RunProgramTest, AMoveWithoutFeedRunsAtTheDefaultFeed)
{
    const std::string program = dir_.Write("nofeed.nc", "%\nG1 X10\nM30\n").string();
    const Outcome preview = RunProgram("--set DefaultFeed=600 " + program);
    EXPECT_EQ(preview.status, 0) << preview.output;
    EXPECT_NE(preview.output.find("errors: 0\n"), std::string::npos) << preview.output;
    const Outcome demo = RunProgram("--demo --set DefaultFeed=600 " + program);
    EXPECT_EQ(demo.status, 0) << demo.output;
    // The blanks on both sides keep 1600 or 6000 from matching.
    EXPECT_NE(demo.output.find(" F 600 "), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("end position: X 10.000"), std::string::npos) << demo.output;
}

TEST_F(RunProgramTest, AFileThatCannotBeReadEndsWithStatus2InEitherMode)
{
    // On Linux a folder can be opened for reading and fails only at the read, so it tests another
    // failure than the missing file.
    const std::string missing = (dir_.Root() / "missing.nc").string();
    const std::string folder = dir_.Root().string();
    for (const char* mode : {"", "--demo "})
        for (const std::string& file : {missing, folder}) {
            const Outcome outcome = RunProgram(std::string(mode) + file);
            EXPECT_EQ(outcome.status, 2) << mode << file << "\n" << outcome.output;
            EXPECT_NE(outcome.output.find("error: cannot read " + file), std::string::npos) << outcome.output;
            EXPECT_EQ(outcome.output.find("run: "), std::string::npos) << outcome.output;
        }
}

} // namespace
} // namespace talvex
