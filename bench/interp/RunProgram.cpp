// run_program [--set NAME=VALUE]... FILE: runs a G-code file through the preview chain on a
// machine of its own and prints what the interpreter made of it, one "name: value" a line. The
// way to check the interpreter against real programs. --set changes a machine setting of that
// machine, by its key in the parameter file (--set ModalG53=2, --set CenterTolerance=0.02).
#include "ProgramRunner.h"

#include "core/Directories.h"
#include "core/ParameterFiles.h"
#include "machine/MachineSettings.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace talvex;

using Setting = std::pair<std::string, std::string>;

constexpr const char* kUsage = "usage: run_program [--set NAME=VALUE]... FILE\n";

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

int Run(const std::string& file, const std::vector<Setting>& settings)
{
    bench::BenchMachine machine;
    if (!ApplySettings(settings))
        return 2;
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
        std::printf("note: no line begins with \"%%\", so no line runs\n");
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
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Setting> settings;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--set") {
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
        return Run(file, settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "run_program: %s\n", e.what());
        return 1;
    }
}
