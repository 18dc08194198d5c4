// run_program [--set NAME=VALUE]... [--demo] FILE: runs a G-code file through the preview chain
// on a machine of its own and prints what the interpreter made of it, one "name: value" a line.
// The way to check the interpreter against real programs. --set changes a machine setting of
// that machine, by its key in the parameter file (--set ModalG53=2, --set CenterTolerance=0.02).
//
// --demo runs the file on the simulation back end instead (every axis at 100 units per second),
// in simulated time, so nothing waits, and prints what a machine's displays would show every
// 100 ms of it; a program stop is held for a second and then resumed.
#include "ProgramRunner.h"

#include "core/Directories.h"
#include "core/ParameterFiles.h"
#include "interp/GCodeParser.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motion/Simulation.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace talvex;

using Setting = std::pair<std::string, std::string>;

constexpr const char* kUsage = "usage: run_program [--set NAME=VALUE]... [--demo] FILE\n";

// Applies the settings to the machine; false, with the reason told, at the first that is refused.
bool ApplySettings(const std::vector<Setting>& settings)
{
    MachineSettings& machine = GetMachineSettings();
    for (const auto& [name, value] : settings) {
        switch (machine.SetKey(name, value)) {
        case MachineSettings::KeyResult::kSet:
            break;
        case MachineSettings::KeyResult::kUnknownKey:
            std::fprintf(stderr, "run_program: unknown setting \"%s\"\n", name.c_str());
            return false;
        case MachineSettings::KeyResult::kBadValue:
            std::fprintf(stderr, "run_program: setting %s: value \"%s\" is not readable\n", name.c_str(),
                         value.c_str());
            return false;
        }
        if (name == "MacroDir")
            SetMacroDir(machine.MacroDir);
    }
    machine.Validate();
    return true;
}

// Simulated time, a thousand times faster than real time; every 100 ms of it the displays are
// printed.
class SampleClock : public SimulationClock {
public:
    void Sleep(int milliseconds) override
    {
        const long long before = elapsed;
        elapsed += milliseconds;
        if (sim && before / 100 != elapsed / 100) {
            AxisVector p;
            sim->GetActPos(p);
            std::printf("at %.1f s: line %d X %.3f Y %.3f Z %.3f F %.0f S %.0f%s\n", elapsed / 100 / 10.0,
                        sim->GetCursor(), p[0], p[1], p[2], sim->GetFeed(), sim->GetSpindleSpeed(),
                        (sim->GetFlags() & kRunHold) != 0 ? " held" : "");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds));
    }

    std::atomic<long long> elapsed{0};
    Simulation* sim = nullptr;
};

int RunDemo(const std::string& file)
{
    for (AxisRecord& axis : GetAxisParameters().Axes)
        axis.MaxVelocity = 100;
    MachineState view("Sim");
    PublishConfigVariables(GetMachineSettings(), view);
    SetActiveState(view);
    GCodeParser parser;
    parser.NewMainFile(file);
    if (parser.GetCurrentLine() == 0 && parser.GetTextControl()->GetError() != TextControl::kStatusOk) {
        std::printf("error: cannot read %s\n", file.c_str());
        SetActiveState(RealState());
        return 2;
    }
    SampleClock clock;
    int result = 0;
    {
        Simulation sim(parser, &clock);
        clock.sim = &sim;
        sim.SetMachineState(&view);
        if (!sim.Init()) {
            std::printf("error: the simulation does not start\n");
            SetActiveState(RealState());
            return 1;
        }
        SetActiveBackEnd(&sim);
        parser.SetRunRange(0, 0);
        parser.Attach(&sim, &view);
        parser.Rewind();
        parser.ClearUsedOffsets();
        sim.RunProgram();
        long long heldSince = -1;
        for (;;) {
            const int flags = sim.GetFlags();
            if ((flags & (kRunExecuting | kRunHold)) == 0)
                break;
            if ((flags & kRunHold) != 0 && (flags & kRunExecuting) == 0) {
                if (heldSince < 0) {
                    heldSince = clock.elapsed;
                    std::printf("hold at line %d\n", sim.GetCursor());
                } else if (clock.elapsed >= heldSince + 1000) {
                    std::printf("resume\n");
                    sim.Resume();
                    heldSince = -1;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const int flags = sim.GetFlags();
        AxisVector p;
        sim.GetActPos(p);
        std::printf("file: %s\n", file.c_str());
        std::printf("simulated seconds: %.2f\n", clock.elapsed / 1000.0);
        std::printf("end position: X %.3f Y %.3f Z %.3f\n", p[0], p[1], p[2]);
        std::printf("run: %s\n", (flags & kRunError) != 0 ? "ended with an error" : "done");
        if (!parser.IsOk())
            std::printf("error: %s\n", parser.GetErrorMessage().c_str());
        SetActiveBackEnd(nullptr);
        clock.sim = nullptr;
        result = (flags & kRunError) != 0 ? 1 : 0;
    }
    SetActiveState(RealState());
    return result;
}

int Run(const std::string& file, const std::vector<Setting>& settings, bool demo)
{
    bench::BenchMachine machine;
    if (!ApplySettings(settings))
        return 2;
    if (demo)
        return RunDemo(file);
    bench::ProgramRun run;
    bench::RunProgramFile(file, run);
    if (!run.readable) {
        std::printf("error: cannot read %s\n", file.c_str());
        return 2;
    }
    const bench::CountingStage& stage = run.stage;
    const double seconds = run.seconds;

    std::printf("file: %s\n", file.c_str());
    // As the machine holds them (after its checks).
    for (const auto& [name, value] : settings) {
        std::string held;
        GetMachineSettings().KeyText(name, held);
        std::printf("setting %s: %s\n", name.c_str(), held.c_str());
    }
    if (!run.startLine)
        std::printf("note: %s\n", NoStartLineNote().c_str());
    std::printf("lines: %lld\n", stage.lines);
    std::printf("moves: %lld\n", stage.straightMoves + stage.circularMoves);
    std::printf("straight moves: %lld\n", stage.straightMoves);
    std::printf("circular moves: %lld\n", stage.circularMoves);
    std::printf("errors: %d\n", run.errors);
    if (run.errors > 0)
        std::printf("error: %s%s\n", run.error.c_str(), run.afterEnd ? " (after the program's end)" : "");
    std::printf("stop state: %d\n", run.stop);
    const char* const names[3] = {"X", "Y", "Z"};
    const double mins[3] = {stage.min.x, stage.min.y, stage.min.z};
    const double maxs[3] = {stage.max.x, stage.max.y, stage.max.z};
    for (int i = 0; i < 3; ++i) {
        std::printf("min %s: %.3f\n", names[i], mins[i]);
        std::printf("max %s: %.3f\n", names[i], maxs[i]);
    }
    std::printf("length mm: %.3f\n", stage.length);
    std::printf("lines per second: %.0f\n", seconds > 0 ? static_cast<double>(stage.lines) / seconds : 0.0);
    // A script may use the run as a check: a program with errors fails it.
    return run.errors > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Setting> settings;
    std::string file;
    bool demo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--demo") {
            demo = true;
        } else if (arg == "--set") {
            const std::string assignment = i + 1 < argc ? argv[++i] : "";
            const auto eq = assignment.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(stderr, "run_program: --set needs NAME=VALUE\n%s", kUsage);
                return 2;
            }
            settings.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
        } else if (file.empty() && (arg.empty() || arg[0] != '-')) {
            file = arg;
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    try {
        return Run(file, settings, demo);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "run_program: %s\n", e.what());
        return 1;
    }
}
