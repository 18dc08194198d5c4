// The run around the lines: progress, run ranges, machine stops, the range question, nesting.
#include "EndlessLoops.h"
#include "InterpreterFixture.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/Translate.h"
#include "machine/BackEnd.h"
#include "machine/SurfaceMapping.h"
#include "motionrules/LogicArray.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace talvex {
namespace {

using test::Axes;

class GCodeParserTest : public test::InterpreterFixture {};

class CountingHook : public CallBackHook {
public:
    int Callback(int line) override
    {
        lines.push_back(line);
        return 0;
    }
    std::vector<int> lines;
};

std::string Program(int lines)
{
    std::string text = "%\nG54 G1 F600\n";
    for (int i = 2; i < lines; ++i)
        text += "X" + std::to_string(i % 50) + "\n";
    return text;
}

TEST_F(GCodeParserTest, TheProgressHookHearsEveryThousandthLine)
{
    CountingHook hook;
    dir_.Write("long.nc", Program(2100));
    parser_.NewMainFile((dir_.Root() / "long.nc").string());
    parser_.SetRunRange(0, 0);
    parser_.Attach(&stage_, &view_);
    parser_.Rewind();
    parser_.SetProgressHook(&hook);
    EXPECT_EQ(parser_.ExecuteProgram("%"), kStopRunning);
    EXPECT_EQ(hook.lines, (std::vector<int>{1000, 2000}));

    // 999 lines never reach it.
    hook.lines.clear();
    dir_.Write("short.nc", Program(999));
    parser_.NewMainFile((dir_.Root() / "short.nc").string());
    parser_.SetRunRange(0, 0);
    parser_.Attach(&stage_, &view_);
    parser_.Rewind();
    parser_.SetProgressHook(&hook);
    EXPECT_EQ(parser_.ExecuteProgram("%"), kStopRunning);
    EXPECT_TRUE(hook.lines.empty());
}

// Every executed line counts towards the hook, in loops and called files too, so that a stop
// reaches a loop that never passes a multiple of 1000.
TEST_F(GCodeParserTest, ALoopThatNeverPassesAThousandthLineCanBeStopped)
{
    for (const test::EndlessLoop& loop : test::EndlessLoops()) {
        SCOPED_TRACE(loop.name);
        loop.WriteSideFile(dir_);
        test::StoppingHook hook;
        parser_.NewMainFile(dir_.Write("loop.nc", loop.program).string());
        parser_.SetRunRange(0, 0);
        parser_.Attach(&stage_, &view_);
        parser_.Rewind();
        parser_.SetProgressHook(&hook);
        EXPECT_EQ(parser_.ExecuteProgram("%"), kStopError);
        EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
        EXPECT_EQ(hook.lines, loop.hookLines);

        EXPECT_EQ(Run("%\nG54 G0 X7\nM30\n"), kStopM30) << parser_.GetErrorMessage();
        EXPECT_EQ(Calls("AddLine"), (std::vector<std::string>{"AddLine X7.0 Y-50.0 Z20.0 F-1.0 rapid"}));
    }
}

TEST_F(GCodeParserTest, ARunRangeExecutesFromItsFirstToItsEndLine)
{
    std::string program = "%\n";
    for (int i = 2; i <= 30; ++i)
        program += "G1 X" + std::to_string(i) + " F600\n";
    const auto file = dir_.Write("prog.nc", program);
    parser_.NewMainFile(file.string());
    parser_.Attach(&stage_, &view_);
    parser_.Rewind();
    parser_.SetRunRange(15, 20);
    EXPECT_EQ(parser_.ExecuteProgram("%"), kStopRunning);
    std::vector<std::string> tags = Calls("SetLineTag");
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags.front(), "SetLineTag 15");
    EXPECT_EQ(tags.back(), "SetLineTag 20");
    EXPECT_EQ(tags.size(), 6u);
}

// Stops the run with a machine stop reason at the n-th move.
class StoppingRecorder : public test::TrackingRecorder {
public:
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTurn) override
    {
        if (++moves == stopAt)
            throw Error_t(kErrUserBreak);
        TrackingRecorder::AddLine(target, feed, rapid, until, noTurn);
    }
    int moves = 0;
    int stopAt = 0;
};

TEST_F(GCodeParserTest, AMachineStopIsReportedAtTheLineTheMachineStoodAt)
{
    StoppingRecorder stage;
    stage.applyCommands = true;
    stage.SetMachineState(&view_);
    stage.stopAt = 3;
    view_.SetLineRef(4);
    const auto file = dir_.Write("prog.nc", "%\nG54 G1 F600\nX1\nX2\nX3\nX4\n");
    parser_.NewMainFile(file.string());
    parser_.SetRunRange(0, 0);
    parser_.Attach(&stage, &view_);
    parser_.Rewind();
    EXPECT_EQ(parser_.ExecuteProgram("%"), kStopError);
    EXPECT_EQ(parser_.GetErrorMessage(), "user break line 4 column 0");
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    const auto& lines = stage.lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetRunPhase 1"), lines.end());
    EXPECT_EQ(lines.back(), "SetRunPhase 0");
}

TEST_F(GCodeParserTest, TheStartAsksAboutTheFirstRangeErrorOfThePreview)
{
    std::string asked;
    bool answer = false;
    const QuestionHandler previous = SetQuestionHandler([&](std::string_view caption, std::string_view text) {
        asked = std::string(caption) + ": " + std::string(text);
        return answer;
    });
    EXPECT_EQ(Run("%\nG54 G0 X10\n"), kStopRunning);
    EXPECT_TRUE(parser_.ReportRangeErrors());
    EXPECT_TRUE(asked.empty());

    EXPECT_EQ(Run("%\nG54 G0 X450\nX460\n"), kStopError);
    EXPECT_GT(parser_.GetRangeErrorCount(), 0);
    EXPECT_FALSE(parser_.ReportRangeErrors());
    EXPECT_NE(asked.find("Range Error: During the last preview"), std::string::npos) << asked;
    EXPECT_NE(asked.find("outside the upper(1) limit of axis X"), std::string::npos) << asked;
    answer = true;
    EXPECT_TRUE(parser_.ReportRangeErrors());
    SetQuestionHandler(previous);
}

TEST_F(GCodeParserTest, NestingEndsAtTenLevels)
{
    parser_.SetNestLevel(10);
    try {
        parser_.SetNestLevel(11);
        FAIL() << "no error";
    } catch (const Error_t& error) {
        EXPECT_EQ(error.code, kErrNestingTooDeep);
    }
}

TEST_F(GCodeParserTest, AnMdiTextRunsFromItsFirstLineWithoutEventMacros)
{
    GCodeParser mdi(FileParser::kMdiText, "G54 G0 X7");
    mdi.Attach(&stage_, &view_);
    stage_.Clear();
    EXPECT_EQ(mdi.ExecuteProgram("%"), kStopRunning);
    EXPECT_EQ(Calls("AddLine"), (std::vector<std::string>{"AddLine X7.0 Y-50.0 Z20.0 F-1.0 rapid"}));
}

TEST_F(GCodeParserTest, IfReadsTheNetsOfTheLogicArray)
{
    ParaFile file(ParaFile::kUpdate);
    file.AddLine("OR,#N7,!#X0");
    GetLogicArray().Load(file);
    GetLogicArray().Execute(nullptr);
    EXPECT_EQ(Run("%\nG54\nIF #N7=1 THEN\nG0 X7\nENDIF\nIF #N7=0 | #N8=1 THEN\nG0 X8\nENDIF\n"),
              kStopRunning);
    EXPECT_EQ(Calls("AddLine"), (std::vector<std::string>{"AddLine X7.0 Y-50.0 Z20.0 F-1.0 rapid"}));

    ParaFile none(ParaFile::kUpdate);
    none.AddLine("OR,#N7,#X0");
    GetLogicArray().Load(none);
    GetLogicArray().Execute(nullptr);
    ParaFile empty(ParaFile::kUpdate);
    GetLogicArray().Load(empty);
}

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Brackets, functions and bracket indexes share one depth per line, however they are mixed; a
// deeper line is refused with its position, nothing of it runs, and the interpreter goes on.
TEST_F(GCodeParserTest, OverDeepFormulasAreRefusedAndTheInterpreterGoesOn)
{
    const int deep = 50000; // a line of about 100 KB
    // Each kind alone stays within the limit, together they do not.
    const int third = FileParser::kMaxNesting / 3 + 1;
    const struct {
        const char* kind;
        std::string line;
        const char* message;
    } cases[] = {
        {"indexes", "G0 X5 #1=" + Repeat("#[", deep) + "0" + std::string(deep, ']'),
         "formula too complex line 3 column 6"},
        {"P indexes", "G0 X5 #1=" + Repeat("P[", deep) + "0" + std::string(deep, ']'),
         "formula too complex line 3 column 6"},
        {"brackets", "G0 X=" + std::string(deep, '(') + "5" + std::string(deep, ')'),
         "formula too complex line 3 column 3"},
        {"functions", "G0 X=" + Repeat("ABS(", deep) + "5" + std::string(deep, ')'),
         "formula too complex line 3 column 3"},
        {"mixed", "G0 X5 #1=" + Repeat("#[ROUND((", third) + "0" + Repeat("))]", third),
         "formula too complex line 3 column 6"},
        {"condition and indexes",
         "IF " + std::string(third, '(') + "#1=" + Repeat("#[ABS(", third) + "0" + Repeat(")]", third) +
             std::string(third, ')') + " THEN",
         "formula too complex line 3 column 28"},
        {"one past the limit",
         "G0 X5 #1=" + Repeat("#[", FileParser::kMaxNesting / 2) + "ABS(" +
             std::string(FileParser::kMaxNesting / 2, '(') + "0" +
             std::string(FileParser::kMaxNesting / 2 + 1, ')') +
             std::string(FileParser::kMaxNesting / 2, ']'),
         "formula too complex line 3 column 6"},
    };
    // As deep as allowed, mixed: 7 plus #0 through indexes, a function and brackets.
    const std::string allowed = "G0 X=7+" + Repeat("#[", FileParser::kMaxNesting / 2) + "ABS(" +
                                std::string(FileParser::kMaxNesting / 2 - 1, '(') + "0" +
                                std::string(FileParser::kMaxNesting / 2, ')') +
                                std::string(FileParser::kMaxNesting / 2, ']');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Run("%\nG54 G0 X1\n" + c.line + "\nG0 X9\nM30\n"), kStopError);
        EXPECT_EQ(parser_.GetErrorCode(), kErrFormulaTooComplex);
        EXPECT_EQ(parser_.GetErrorMessage(), c.message);
        // Only the line before moved.
        EXPECT_EQ(Calls("AddLine"), (std::vector<std::string>{"AddLine X1.0 Y-50.0 Z20.0 F-1.0 rapid"}));

        EXPECT_EQ(Run("%\nG54\n" + allowed + "\nM30\n"), kStopM30) << parser_.GetErrorMessage();
        EXPECT_EQ(Calls("AddLine"), (std::vector<std::string>{"AddLine X7.0 Y-50.0 Z20.0 F-1.0 rapid"}));
    }
}

// G51 with a factor of 0, or factors so small that the scaling cannot be undone, is refused at
// its line; nothing after it runs unscaled.
TEST_F(GCodeParserTest, AZeroScaleFactorIsRefusedAtItsLine)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"G51 P0", "scale factor must not be zero line 3 column 6"},
        {"G51 X0 Y0 I0 J2 K2", "scale factor must not be zero line 3 column 18"},
        {"G51 I2 J0 K2", "scale factor must not be zero line 3 column 12"},
        {"G51 I2 J2 K0.0", "scale factor must not be zero line 3 column 14"},
        {"G51 P0 I2 J2 K2", "scale factor must not be zero line 3 column 15"},
        {"G51 P0.0001", "scale factor is too small line 3 column 11"},
        {"G51 P-0.00001", "scale factor is too small line 3 column 13"},
        {"G51 I0.0001 J0.0001 K0.0001", "scale factor is too small line 3 column 27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(std::string("%\nG54\n") + c.line + "\nG1 X10 F600\nM30\n"), kStopError);
        const bool tiny = std::string(c.message).find("too small") != std::string::npos;
        EXPECT_EQ(parser_.GetErrorCode(), tiny ? kErrScaleFactorTooSmall : kErrScaleFactorZero);
        EXPECT_EQ(parser_.GetErrorMessage(), c.message);
        EXPECT_TRUE(Calls("AddLine").empty());
        EXPECT_FALSE(view_.GetCurrTransformation().IsScaled());
    }
    for (const char* line : {"G51 P2", "G51 P0.001", "G51 I0.01 J0.01 K0.01"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(std::string("%\nG54\n") + line + "\nG1 X10 F600\nM30\n"), kStopM30)
            << parser_.GetErrorMessage();
        EXPECT_EQ(Calls("AddLine").size(), 1u);
    }
}

// A program enters a surface map with its L words: L47 takes the grid from P0..P5, each L48 one
// point (I column, J row, Z height), L49 K1 switches the map on. The Z of an L48 line is a height
// and no target, whatever motion code is modal and however far it lies outside the Z travel; a move
// after the points starts where the last move ended.
TEST_F(GCodeParserTest, LWordsEnterASurfaceMapThatMapsTheMovesAfterIt)
{
    const struct {
        const char* name;
        const char* before; // the line before the points
        const char* after;  // the line after them, a move to program X10 Y5
        double unit;        // of the heights as written
        double heights[3];  // in mm, of the columns, the same in both rows
    } cases[] = {
        {"alone", "", "G1 X10 Y5 F600", 1.0, {0, 2.54, 5.08}},
        {"after a G1", "G1 X1 Y1 F600", "G1 X10 Y5", 1.0, {0, 2.54, 5.08}},
        {"in inches after a G0", "G20 G0 X0.1", "G21 G1 X10 Y5 F600", 25.4, {0, 2.54, 5.08}},
        {"below the Z travel", "G1 X1 F600", "G1 X10 Y5", 1.0, {-260, -257.46, -254.92}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid covers X0..20 Y0..10 of G54 (machine X100..120 Y50..60).
        std::string program = std::string("%\nG54\n") + c.before + "\nP0=0 P1=0 P2=20 P3=10 P4=3 P5=2\nL47\n";
        for (int iy = 0; iy < 2; ++iy)
            for (int ix = 0; ix < 3; ++ix)
                program += "L48 I" + std::to_string(ix) + " J" + std::to_string(iy) + " Z" +
                           std::to_string(c.heights[ix] / c.unit) + "\n";
        program += std::string(c.after) + "\nL49 K1\nG1 X20 Y10\nM30\n";

        stage_.execLevel = kExecPreview;
        EXPECT_EQ(Run(program), kStopM30) << parser_.GetErrorMessage();
        EXPECT_FALSE(GetSurfaceMapping().IsValid()) << "the preview leaves the machine's map alone";

        stage_.execLevel = kExecSimulation;
        ASSERT_EQ(Run(program), kStopM30) << parser_.GetErrorMessage();
        EXPECT_EQ(Calls("AddLine X10.0 Y5.0 Z20.0 ").size(), 1u);
        const SurfaceMapping& map = GetSurfaceMapping();
        ASSERT_TRUE(map.IsActive());
        // The edge's mean height is taken off at the switch.
        const double h0 = c.heights[0], h1 = c.heights[1], h2 = c.heights[2];
        const double mean = (2 * (h0 + h1 + h2) + 2 * h0 + 2 * h2) / 10;
        for (int iy = 0; iy < 2; ++iy)
            for (int ix = 0; ix < 3; ++ix)
                EXPECT_NEAR(map.Value(ix, iy), c.heights[ix] - mean, 1e-9) << ix << "," << iy;
        // The last move ends on the grid's corner point, lifted by its height.
        const AxisVector end = view_.GetMachinePosition();
        EXPECT_NEAR(end[0], 120, 1e-9);
        EXPECT_NEAR(end[1], 60, 1e-9);
        EXPECT_NEAR(end[2], h2 - mean, 1e-6);

        view_.GetCurrTransformation().SetMapping(false);
        GetSurfaceMapping().Reset();
    }
}

// A map the program cannot have meant ends the run at its L line, before any move after it:
// a point outside the grid or no whole number, a point without height, a switch without a grid
// or in G53, and new boundaries under a map in force (which would drop Z by its height).
TEST_F(GCodeParserTest, AnUnusableSurfaceMapEndsTheRunAtItsLine)
{
    const std::string grid = "P0=0 P1=0 P2=20 P3=10 P4=3 P5=2\nL47\n";
    const struct {
        const char* name;
        std::string before; // lines before the bad one, after "G54"
        const char* bad;
        const char* at; // the word the error points at
        int error;
    } cases[] = {
        {"I beyond the columns", grid, "L48 I3 J0 Z1", "I3", kErrMapPointOutsideGrid},
        {"J beyond the rows", grid, "L48 I0 J2 Z1", "J2", kErrMapPointOutsideGrid},
        {"a negative I", grid, "L48 I-1 J0 Z1", "I-1", kErrMapPointOutsideGrid},
        {"a fraction", grid, "L48 I0 J0.5 Z1", "J0.5", kErrMapPointOutsideGrid},
        {"no I", grid, "L48 J0 Z1", "L48", kErrMapPointOutsideGrid},
        {"no grid", "", "L48 I0 J0 Z1", "I0", kErrMapPointOutsideGrid},
        {"no Z", grid, "L48 I1 J1", "L48", kErrMapHeightMissing},
        {"a switch without a grid", "", "L49 K1", "L49", kErrNoSurfaceMap},
        {"a switch in G53", grid + "#909=0\n", "L49 K1", "L49", kErrSurfaceMapInG53},
        {"new boundaries under the map", grid + "L49 K1\n", "L47", "L47", kErrSurfaceMapInUse},
        {"a height under the map", grid + "L49 K1\n", "L48 I1 J1 Z0.5", "L48", kErrMapPointWhileOn},
        {"a point of a grid refused", "P0=0 P1=0 P2=20 P3=10 P4=1 P5=2\nL47\n", "L48 I0 J0 Z1", "I0",
         kErrMapPointOutsideGrid},
    };
    // The preview refuses what the run refuses, at the same place.
    for (const int level : {kExecSimulation, kExecPreview}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(level == kExecPreview ? "preview" : "run");
            stage_.execLevel = level;
            GetSurfaceMapping().Reset();
            const std::string program = "%\nG54\n" + c.before + c.bad + "\nG1 X10 Y5 F600\nM30\n";
            EXPECT_EQ(Run(program), kStopError);
            EXPECT_EQ(parser_.GetErrorCode(), c.error) << parser_.GetErrorMessage();
            int line = 0, column = 0, length = 0;
            parser_.GetErrorPosition(line, column, length);
            EXPECT_EQ(line, 3 + static_cast<int>(std::count(c.before.begin(), c.before.end(), '\n')));
            EXPECT_EQ(column, static_cast<int>(std::string(c.bad).find(c.at)));
            EXPECT_TRUE(Calls("AddLine").empty()) << "no move after the line";
            view_.GetCurrTransformation().SetMapping(false);
            view_.SetCurrOffsetFromFile(1);
        }
    }
    // A map switched on in a called program is on after it.
    for (const int level : {kExecSimulation, kExecPreview}) {
        SCOPED_TRACE(level == kExecPreview ? "preview" : "run");
        stage_.execLevel = level;
        GetSurfaceMapping().Reset();
        EXPECT_EQ(Run("%\nG54\n" + grid + "M98 P100\nL47\nM30\nO100\nL49 K1\nM99\n"), kStopError);
        EXPECT_EQ(parser_.GetErrorCode(), kErrSurfaceMapInUse) << parser_.GetErrorMessage();
        int line = 0, column = 0, length = 0;
        parser_.GetErrorPosition(line, column, length);
        EXPECT_EQ(line, 6);
        view_.GetCurrTransformation().SetMapping(false);
    }
    // The preview finds the machine's map as the run will: switched on, it takes no new grid.
    SurfaceMapping& map = GetSurfaceMapping();
    map.Reset();
    ASSERT_TRUE(map.SetBoundaries(0, 0, 20, 10, 3, 2));
    map.Apply(true);
    stage_.execLevel = kExecPreview;
    EXPECT_EQ(Run("%\nG54\n" + grid + "M30\n"), kStopError);
    EXPECT_EQ(parser_.GetErrorCode(), kErrSurfaceMapInUse);
    EXPECT_TRUE(map.IsActive());
    GetSurfaceMapping().Reset();
}

TEST(FormatTranslatedTest, ATranslationWithOtherConversionsIsNotTrusted)
{
    const Translator previous = SetTranslator([](const char* english) -> std::string {
        const std::string text(english);
        if (text == "%s line %d column %d")
            return "%s Zeile %d Spalte %d";
        if (text == "%c=%1.3f is above upper limit of %1.3f")
            return "%s=%d zu gross";
        return text;
    });
    EXPECT_EQ(FormatTranslated("%s line %d column %d", "Fehler", 3, 7), "Fehler Zeile 3 Spalte 7");
    EXPECT_EQ(FormatTranslated("%c=%1.3f is above upper limit of %1.3f", 'X', 1.5, 1.0),
              "X=1.500 is above upper limit of 1.000");
    SetTranslator(previous);
}

} // namespace
} // namespace talvex
