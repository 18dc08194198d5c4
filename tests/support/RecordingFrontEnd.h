#pragma once
// A pipeline stage that writes every call it receives as one line of text, for golden-file
// tests of the interpreter. The form is stable: numbers with four decimals, trailing zeros
// trimmed ("2.0", "-0.5", "16.6667"), never "-0.0"; positions as X Y Z always and A B C U V W
// only when not zero; flags as words.
//
//   StartProgram "<file>"                 ClearBreak              EndProgram
//   AddLine X Y Z [A..W] F<feed> [rapid] [until] [noturn]
//   AddArc X Y Z [A..W] centre=(x,y,z) F<feed> normal=<axis> cw|ccw
//   SetArcStart X Y Z cw|ccw              SetRangeError on|off
//   BeginContour                          EndContour
//   ContourLine X Y Z [A..W]
//   ContourArc X Y Z [A..W] centre=(x,y,z) normal=<axis> cw|ccw
//   AddCmd <code><number> value=<v> [flag=<n>] [value2=<v>] [value3=<v>] [until]
//       (a number of -1 is left out: "AddCmd S value=1000.0"; a code that is no printable
//       character is written as \xHH)
//   WaitForMachine    GetExecLevel    GetRunPhase    ReadbackPosition
//   SetLineTag <n>    SetMachineState "<view name>"|none    SetMaxRpm <v>    SetRunPhase <n>
#include "core/AxisVector.h"
#include "core/Vector3D.h"
#include "interp/FrontEnd.h"

#include <optional>
#include <string>
#include <vector>

namespace talvex::test {

// The number and position forms of the recorded lines.
std::string PipelineNumber(double value);
std::string PipelineAxes(const AxisVector& position);

class RecordingFrontEnd : public FrontEnd {
public:
    void StartProgram(const std::string& fileName) override;
    void ClearBreak() override;
    void EndProgram() override;
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override;
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override;
    void SetArcStart(const Vector3D& start, bool clockwise) override;
    void SetRangeError(bool on) override;
    void BeginContour() override;
    void ContourLine(const AxisVector& target) override;
    void ContourArc(const AxisVector& target, const Vector3D& centre, int normalAxis,
                    bool clockwise) override;
    void EndContour() override;
    void AddCmd(const MachineCommand& command) override;
    void WaitForMachine() override;
    int GetExecLevel() override;
    void SetLineTag(int line) override;
    void SetMachineState(MachineState* view) override;
    void SetMaxRpm(double rpm) override;
    void SetRunPhase(int phase) override;
    int GetRunPhase() override;
    void ReadbackPosition(AxisVector& position) override;

    // Every line so far, each ended by "\n".
    std::string Text() const;
    void Clear() { lines.clear(); }

    std::vector<std::string> lines;
    // What the stage answers.
    int execLevel = kExecPreview;
    std::optional<AxisVector> readback; // unset: ReadbackPosition leaves the vector alone
    // Applies every command to the attached view at once, as a simulating stage does.
    bool applyCommands = false;

private:
    int runPhase_ = 0;
};

} // namespace talvex::test
