// run_program FILE: runs a G-code file through the preview chain on a machine of its own and
// prints what the interpreter made of it, one "name: value" a line. The way to check the
// interpreter against real programs.
#include "ProgramRunner.h"

#include "core/ParameterFiles.h"
#include "interp/GCodeParser.h"
#include "machine/MachineState.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace {

using namespace talvex;

// Whether a line begins with "%" (after blanks and comments), where a program starts.
bool HasStartLine(const std::string& file)
{
    FileParser reader;
    reader.NewMainFile(file);
    try {
        return reader.GetCurrentLine() != 0 && reader.SkipToLabel("%", true);
    } catch (const Error_t&) {
        return false;
    }
}

int Run(const std::string& file)
{
    bench::BenchMachine machine;
    MachineState view("Run");
    bench::CountingStage stage;
    stage.SetMachineState(&view);
    SetActiveState(view);

    GCodeParser parser;
    parser.NewMainFile(file);
    if (parser.GetCurrentLine() == 0 && parser.GetTextControl()->GetError() != TextControl::kStatusOk) {
        std::printf("error: cannot read %s\n", file.c_str());
        SetActiveState(RealState());
        return 2;
    }
    const bool startLine = HasStartLine(file);
    parser.SetRunRange(0, 0);
    parser.Attach(&stage, &view);
    parser.Rewind();
    parser.ClearUsedOffsets();
    const auto begin = std::chrono::steady_clock::now();
    int stop = kStopError;
    std::string failure;
    try {
        stop = parser.ExecuteProgram("%");
    } catch (const Error_t& error) {
        failure = ErrorText(error);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    std::printf("file: %s\n", file.c_str());
    if (!startLine)
        std::printf("note: no line begins with \"%%\", so no line runs\n");
    std::printf("lines: %lld\n", stage.lines);
    std::printf("moves: %lld\n", stage.straightMoves + stage.circularMoves);
    std::printf("straight moves: %lld\n", stage.straightMoves);
    std::printf("circular moves: %lld\n", stage.circularMoves);
    const int rangeErrors = parser.GetRangeErrorCount();
    int errors = 0;
    if (!failure.empty())
        errors = 1;
    else if (stop == kStopError)
        errors = rangeErrors > 0 ? rangeErrors : 1;
    std::printf("errors: %d\n", errors);
    if (!failure.empty())
        std::printf("error: %s (after the program's end)\n", failure.c_str());
    else if (stop == kStopError)
        std::printf("error: %s\n", parser.GetErrorMessage().c_str());
    std::printf("stop state: %d\n", stop);
    const char* const names[3] = {"X", "Y", "Z"};
    const double mins[3] = {stage.min.x, stage.min.y, stage.min.z};
    const double maxs[3] = {stage.max.x, stage.max.y, stage.max.z};
    for (int i = 0; i < 3; ++i) {
        std::printf("min %s: %.3f\n", names[i], mins[i]);
        std::printf("max %s: %.3f\n", names[i], maxs[i]);
    }
    std::printf("length mm: %.3f\n", stage.length);
    std::printf("lines per second: %.0f\n", seconds > 0 ? static_cast<double>(stage.lines) / seconds : 0.0);
    SetActiveState(RealState());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: run_program FILE\n");
        return 2;
    }
    try {
        return Run(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "run_program: %s\n", e.what());
        return 1;
    }
}
