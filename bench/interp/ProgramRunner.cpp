/*
 * Runs a G-code file through the parser into a stage that measures the moves instead of driving
 * axes, and reports how the run ended. BenchMachine comes first: it points the configuration at a
 * temporary folder, opens the parameter files and sets limits wide enough to stay out of the way.
 * SurfacingProgram supplies a generated file, and RunProgramFile joins parser, stage and a machine
 * state of its own for one run. The stage keeps the last machine position in machine_ and the
 * program position in the attached state; both have to advance with every move, because the next
 * one is measured from there.
 */
#include "ProgramRunner.h"

#include "core/Error.h"
#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "core/Parameters.h"
#include "interp/GCodeParser.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motionrules/CornerVelocity.h"
#include "motionrules/SoftLimits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace talvex::bench {

namespace {

constexpr double kFarAway = 1e6;  // mm: travel no program reaches
constexpr double kVeryFast = 1e5; // mm/s and mm/s²: feeds no program asks for

// Gives the two axes of the arc plane in cyclic order: normal 0 yields 1, 2; normal 1 yields 2, 0;
// any other value yields 0, 1. Swapping a pair would mirror the plane and turn clockwise into
// counter-clockwise.
void PlanarPair(int normal, int& a, int& b)
{
    a = normal == 0 ? 1 : (normal == 1 ? 2 : 0);
    b = normal == 0 ? 2 : (normal == 1 ? 0 : 1);
}

double Coordinate(const Vector3D& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

} // namespace

BenchMachine::BenchMachine()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "talvex-run-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern;
    std::filesystem::create_directories(folder_ / "config");
    std::filesystem::create_directories(folder_ / "data");
    // Both variables are set before OpenParameterFiles is called, and the final 1 replaces values
    // inherited from the environment.
    setenv("TALVEX_CONFIG_DIR", (folder_ / "config").c_str(), 1);
    setenv("TALVEX_DATA_DIR", (folder_ / "data").c_str(), 1);
    SetLogSink({});
    OpenParameterFiles();

    MachineSettings& settings = GetMachineSettings();
    settings.MachineType = kMillingMachine;
    settings.CenterTolerance = 0.01;
    settings.MinS = 0;
    settings.MaxS = kFarAway;
    settings.DefaultFeed = 1000;
    AxisParameters& axes = GetAxisParameters();
    for (int a = 0; a < kAxisCount; ++a) {
        AxisRecord& r = axes.Axes[static_cast<std::size_t>(a)];
        r.Resolution = 1000;
        r.MaxVelocity = kVeryFast;
        r.WorkAcceler = kVeryFast;
        r.StopAcceler = kVeryFast;
        r.MinPosition = -kFarAway;
        r.MaxPosition = kFarAway;
    }
    // Validation comes after all the records are filled, and the axis map is built from the
    // validated records.
    axes.Validate(kMillingMachine);
    GetAxisMap().Build({1, 2, 3}, kMillingMachine, axes);
}

BenchMachine::~BenchMachine()
{
    // The parameter files are closed before the folder that holds them is deleted.
    CloseParameterFiles(false);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

SurfacingProgram::SurfacingProgram(int lines) : lines_(lines)
{
    // Process id and line count in the name keep parallel processes and different sizes from
    // overwriting one another's file.
    path_ = std::filesystem::temp_directory_path() /
            ("talvex-surfacing-" + std::to_string(::getpid()) + "-" + std::to_string(lines) + ".nc");
    std::ofstream out(path_, std::ios::binary);
    out << "(surfacing)\n%\nG54 G17 G21 G90\nG0 X0 Y0 Z5\n";
    char buffer[96];
    double y = 0;
    // Four lines are already written and M30 follows, so starting at 4 and stopping before lines -
    // 1 makes the file exactly `lines` long, provided at least five are asked for.
    for (int n = 4; n < lines - 1; ++n) {
        const int row = n / 250;
        const int step = n % 250;
        if (step == 0) {
            // A half circle of 0.25 mm radius up to the next row, where the last one ended.
            const double x = (row - 1) % 2 == 0 ? 249 : 1;
            std::snprintf(buffer, sizeof buffer, "G3 X%.3f Y%.3f I0 J0.25\n", x, y + 0.5);
            // After the row at Y250 the height starts again at 0: the arc still ends at Y250.5,
            // and the G1 that follows travels back to Y0.
            y = y + 0.5 > 250 ? 0 : y + 0.5;
        } else {
            // Even rows run from X1 up to X249, odd rows back down. For n = 251, row 1 and step 1
            // give X249, Y0.5, Z-0.56 and F1300.
            const double x = row % 2 == 0 ? step : 250 - step;
            std::snprintf(buffer, sizeof buffer, "G1 X%.3f Y%.3f Z-%.3f F%d\n", x, y, 0.5 + (n % 7) * 0.01,
                          1200 + (n % 5) * 100);
        }
        out << buffer;
    }
    out << "M30\n";
}

SurfacingProgram::~SurfacingProgram()
{
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

void CountingStage::StartProgram(const std::string&)
{
    // The first move is measured from here, and the start belongs to the bounding box even if
    // nothing returns to it. Totals are not cleared, so a second program on the same stage adds to
    // them.
    machine_ = attachedState->GetMachinePosition();
    Include({machine_[0], machine_[1], machine_[2]});
}

AxisVector CountingStage::MachineOf(const AxisVector& position) const
{
    return attachedState->GetCurrTransformation().ToMachine(position);
}

void CountingStage::Include(const Vector3D& p)
{
    // The first point becomes both corners. Until anyPoint is set, min and max describe no
    // measured box.
    if (!anyPoint) {
        min = p;
        max = p;
        anyPoint = true;
        return;
    }
    UpdateBoundingBox(p, min, max);
}

void CountingStage::AddLine(const AxisVector& target, double, bool, const Condition*, bool)
{
    // Length and box are taken in machine coordinates, whereas the state receives the
    // untransformed target. Only the first three axes count towards the length.
    const AxisVector end = MachineOf(target);
    length += std::sqrt((end[0] - machine_[0]) * (end[0] - machine_[0]) +
                        (end[1] - machine_[1]) * (end[1] - machine_[1]) +
                        (end[2] - machine_[2]) * (end[2] - machine_[2]));
    Include({end[0], end[1], end[2]});
    machine_ = end;
    attachedState->SetPosition(target);
    ++straightMoves;
}

void CountingStage::SetArcStart(const Vector3D& start, bool)
{
    attachedState->SetArcStart(start);
}

void CountingStage::AddArc(const AxisVector& target, const Vector3D& centre, double, int normalAxis,
                           bool clockwise)
{
    // The start comes from the state, so SetArcStart has to be called before this. Start, centre
    // and end are all in program coordinates here.
    const Transformation& level = attachedState->GetCurrTransformation();
    const Vector3D& start = attachedState->GetArcStart();
    const Vector3D end{target[0], target[1], target[2]};
    int a = 0;
    int b = 1;
    PlanarPair(normalAxis, a, b);
    const ArcTangentSet arc =
        ArcTangents(Coordinate(start, a), Coordinate(start, b), Coordinate(centre, a), Coordinate(centre, b),
                    Coordinate(end, a), Coordinate(end, b), clockwise);
    Vector3D boxMin;
    Vector3D boxMax;
    ArcBoundingBox(&level, start, centre, end, clockwise, normalAxis, arc.radius, arc.startAngle,
                   arc.endAngle, arc.span, boxMin, boxMax);
    // The two opposite corners are enough to widen the overall box by the whole box of the arc,
    // including bulges beyond its end points.
    Include(boxMin);
    Include(boxMax);
    // The span is in degrees: radius 0.25 over 180 degrees gives 0.785 mm. A helix adds its rise
    // by Pythagoras, so 4 mm in the plane and 3 mm of rise make 5 mm. The scale then turns program
    // length into machine length.
    const double planar = arc.radius * arc.span * std::numbers::pi / 180.0;
    const double rise = Coordinate(end, normalAxis) - Coordinate(start, normalAxis);
    length += std::sqrt(planar * planar + rise * rise) * level.GetScale();
    machine_ = MachineOf(target);
    attachedState->SetPosition(target);
    ++circularMoves;
}

void CountingStage::AddCmd(const MachineCommand& command)
{
    ++commands;
    // Applied at once, so that later moves are measured under the state the command leaves behind.
    MachineState::ExecuteStateChange(*attachedState, command);
}

void CountingStage::SetLineTag(int line)
{
    // Counts calls, so a line tagged again in a loop or repeated section counts again.
    ++lines;
    FrontEnd::SetLineTag(line);
}

void RunProgramFile(const std::string& file, ProgramRun& run)
{
    MachineState view("Run");
    // As the window does: a program without F runs at the default feed.
    PublishConfigVariables(GetMachineSettings(), view);
    run.stage.SetMachineState(&view);
    SetActiveState(view);

    GCodeParser parser;
    parser.NewMainFile(file);
    if (parser.GetCurrentLine() == 0 && parser.GetTextControl()->GetError() != TextControl::kStatusOk) {
        run.readable = false;
        SetActiveState(RealState());
        return;
    }
    run.startLine = HasStartLine(parser);
    parser.SetRunRange(0, 0);
    parser.Attach(&run.stage, &view);
    parser.Rewind();
    parser.ClearUsedOffsets();
    const auto begin = std::chrono::steady_clock::now();
    // Preset because a throw from ExecuteProgram skips the assignment, and the run must then still
    // read as stopped by an error.
    run.stop = kStopError;
    std::string failure;
    try {
        run.stop = parser.ExecuteProgram("%");
    } catch (const Error_t& error) {
        failure = ErrorText(error);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const int rangeErrors = parser.GetRangeErrorCount();
    // An exception counts as one error. An ordinary error stop reports the number of range errors,
    // or 1 if there were none. An exception with an empty text falls into the second branch
    // through the preset stop value. After any other stop, errors and error keep what the caller
    // put there.
    if (!failure.empty()) {
        run.errors = 1;
        run.error = failure;
        run.afterEnd = true;
    } else if (run.stop == kStopError) {
        run.errors = rangeErrors > 0 ? rangeErrors : 1;
        run.error = parser.GetErrorMessage();
    }
    // view ends with this function while the stage belongs to the caller's run, so the stage lets
    // go of it and the real state becomes active again.
    run.stage.SetMachineState(nullptr);
    SetActiveState(RealState());
}

} // namespace talvex::bench
