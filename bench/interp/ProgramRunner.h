#pragma once
// What the interpreter and view benchmarks and run_program share: a machine of their own, a
// generated surfacing program and a stage that counts what the interpreter sends.
//
// The machine: a three-axis mill (axis map X Y Z) whose travel and soft limits lie far outside
// any program's extent and whose feeds, speeds and accelerations lie far above any program's;
// centre tolerance 0.01 mm, S from 0. Its parameter files live in a private temporary folder for
// the life of the object, so no configuration of the user's is read or written.
#include "core/AxisVector.h"
#include "core/Vector3D.h"
#include "interp/FrontEnd.h"

#include <filesystem>
#include <string>

namespace talvex::bench {

class BenchMachine {
public:
    BenchMachine();
    ~BenchMachine();
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;

private:
    std::filesystem::path folder_;
};

// A generated surfacing program in a temporary file, removed with the object: rows across a
// 250 x 250 mm face stepping down (G1 with X, Y, Z and F), a round corner (G3) every 250 lines.
class SurfacingProgram {
public:
    explicit SurfacingProgram(int lines);
    ~SurfacingProgram();
    SurfacingProgram(const SurfacingProgram&) = delete;
    SurfacingProgram& operator=(const SurfacingProgram&) = delete;
    std::string Path() const { return path_.string(); }
    int Lines() const { return lines_; }

private:
    std::filesystem::path path_;
    int lines_;
};

// The head of the preview chain for measurements: applies every command to its view as a
// simulating stage does, keeps the view at the end of each move, and counts lines, moves, the
// extent of the tool path in machine coordinates and its length.
class CountingStage : public FrontEnd {
public:
    void StartProgram(const std::string& fileName) override;
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override;
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override;
    void SetArcStart(const Vector3D& start, bool clockwise) override;
    void AddCmd(const MachineCommand& command) override;
    void SetLineTag(int line) override;

    long long lines = 0;
    long long straightMoves = 0;
    long long circularMoves = 0;
    long long commands = 0;
    double length = 0; // mm
    Vector3D min;
    Vector3D max;
    bool anyPoint = false;

private:
    void Include(const Vector3D& machine);
    AxisVector MachineOf(const AxisVector& position) const;

    AxisVector machine_; // where the last move ended, machine coordinates
};

// One run of a program file through the preview chain on the bench machine (which must exist),
// from its "%" line, with the counting stage: what run_program and import_drawing report.
struct ProgramRun {
    bool readable = true;   // false: the file could not be read, nothing ran
    bool startLine = false; // a line begins with "%"
    int stop = 0;           // the interpreter's stop state
    int errors = 0;         // 0 when the program ran through
    std::string error;      // the first error's text
    bool afterEnd = false;  // the error came after the program's end
    double seconds = 0;
    CountingStage stage;
};
void RunProgramFile(const std::string& file, ProgramRun& run);

} // namespace talvex::bench
