// Malformed DXF drawings: every truncation of two fixtures and thousands of seeded changes of
// group codes and numbers ("nan", 1e400, huge counts among them). Each gives a whole program or
// a clear error with nothing written; none crashes or hangs (the sanitizers watch).
#include "importers/DxfFixtures.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "importers/dxf/DXF_Parser.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace talvex {
namespace {

namespace fs = std::filesystem;

std::string PartDrawing()
{
    using namespace test;
    return DxfDrawing(DxfLayer("Outline") + DxfLayer("Holes"),
                      DxfLine("Outline", 0, 0, 80, 0) + DxfArc("Outline", 80, 10, 10, 270, 90) +
                          DxfLine("Outline", 80, 20, 0, 20) +
                          DxfLwPolyline("Pocket", {{{10, 5, 0}}, {{20, 5, 0.5}}, {{20, 15, 0}}}, true) +
                          DxfCircle("Holes", 40, 10, 3, DxfExtrusion(-1)) +
                          DxfGroups({{0, "POINT"}, {8, "Holes"}, {10, "50"}, {20, "10"}, {30, "0"}}),
                      DxfBlock("*D1", DxfLine("DIM", 0, 0, 80, 0)));
}

// An old-style polyline, a spline, a hatch and a leader: the kinds whose lists dxflib counts.
std::string ListsDrawing()
{
    using namespace test;
    return DxfDrawing(DxfLayer("L"),
                      DxfGroups({{0, "POLYLINE"}, {8, "L"}, {66, "1"}, {70, "1"}, {0, "VERTEX"}, {8, "L"}, {10, "0"},
                                 {20, "0"}, {42, "0.3"}, {0, "VERTEX"}, {8, "L"}, {10, "9"}, {20, "0"}, {0, "VERTEX"},
                                 {8, "L"}, {10, "9"}, {20, "9"}, {0, "SEQEND"}, {8, "L"}, {0, "SPLINE"}, {8, "L"},
                                 {70, "8"}, {71, "3"}, {72, "2"}, {73, "2"}, {74, "1"}, {40, "0"}, {40, "1"},
                                 {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "1"}, {30, "0"}, {11, "1"},
                                 {21, "1"}, {31, "0"}, {0, "HATCH"}, {8, "L"}, {2, "SOLID"}, {70, "1"}, {91, "1"},
                                 {92, "1"}, {93, "1"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                                 {0, "LEADER"}, {8, "L"}, {76, "2"}, {10, "0"}, {20, "0"}, {10, "3"}, {20, "3"}}) +
                          DxfLine("L", 0, 30, 9, 30));
}

class DxfMutation : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_.Create(dir_.Root() / "GuiSettings.txt");
        drawing_ = (dir_.Root() / "m.dxf").string();
    }

    // The program without its comments, which carry layer names as they were read.
    static std::string Words(const std::string& program)
    {
        std::string words;
        bool comment = false;
        for (char c : program) {
            if (c == '(')
                comment = true;
            else if (c == ')')
                comment = false;
            else if (!comment)
                words += c;
        }
        return words;
    }
    static void ExpectSoundProgram(const std::string& program)
    {
        EXPECT_TRUE(program.ends_with(" M30\r\n")) << program.substr(program.size() > 200 ? program.size() - 200 : 0);
        const std::string words = Words(program);
        for (const char* bad : {"nan", "inf", "e+", "e-"})
            EXPECT_EQ(words.find(bad), std::string::npos) << bad;
    }

    // One file through load and conversion: a whole program, or an error and no program.
    void Check(const std::string& bytes)
    {
        dir_.Write("m.dxf", bytes);
        const fs::path program = drawing_ + ".nc";
        fs::remove(program);
        DXF_Parser parser(drawing_);
        if (parser.Load() <= 0) {
            EXPECT_FALSE(fs::exists(program));
            return;
        }
        if (parser.StartConversation(settings_)) {
            ExpectSoundProgram(test::TempConfigDir::Read(program).value_or(""));
            ++written_;
        } else {
            EXPECT_FALSE(parser.GetError().empty());
            EXPECT_FALSE(fs::exists(program));
            ++refused_;
        }
    }

    // The same in memory, for the many changed files: a program or a clear error.
    void CheckInMemory(const std::string& bytes)
    {
        dir_.Write("m.dxf", bytes);
        DXF_Parser parser(drawing_);
        if (parser.Load() <= 0)
            return;
        std::string program;
        if (parser.PrepareConversion(settings_) && parser.pp.MakeProgram(drawing_, false, 0, program)) {
            ExpectSoundProgram(program);
            ++written_;
        } else {
            EXPECT_FALSE(parser.GetError().empty() && parser.pp.GetWriteError().empty());
            ++refused_;
        }
    }

    test::TempConfigDir dir_;
    ParaFile settings_{ParaFile::kUpdate};
    std::string drawing_;
    int written_ = 0;
    int refused_ = 0;
    ScopedLogSink quiet_{[](std::string_view) {}};
};

TEST_F(DxfMutation, EveryTruncationWritesAllOrNothing)
{
    for (const std::string& fixture : {PartDrawing(), ListsDrawing()}) {
        written_ = 0;
        Check(fixture);
        ASSERT_EQ(written_, 1) << "the whole fixture converts";
        for (std::size_t n = 0; n < fixture.size(); ++n) {
            const int before = written_;
            Check(fixture.substr(0, n));
            // Only the last line end may go: every other cut loses the EOF marker.
            EXPECT_TRUE(written_ == before || n + 1 == fixture.size()) << n;
        }
    }
}

TEST_F(DxfMutation, SeededChangesOfCodesAndNumbersWriteAllOrNothing)
{
    const std::vector<std::string> replacements = {
        "nan", "-nan", "inf", "1e400", "-1e400", "1e300", "1e9", "0", "-0", "2147483648", "-1", "99999999999",
        "1,5", "", " ", "x", "0x10", "1e-400", "3.4.5", "100000000", "999", "1071", "  10", "0\r"};
    std::mt19937 rng(4711);
    for (const std::string& fixture : {PartDrawing(), ListsDrawing()}) {
        std::vector<std::size_t> lineStarts{0};
        for (std::size_t i = 0; i + 1 < fixture.size(); ++i)
            if (fixture[i] == '\n')
                lineStarts.push_back(i + 1);
        std::uniform_int_distribution<std::size_t> pickLine(0, lineStarts.size() - 1);
        std::uniform_int_distribution<std::size_t> pickValue(0, replacements.size() - 1);
        for (int round = 0; round < 1500; ++round) {
            std::string bytes = fixture;
            // One to three lines replaced: a group code as often as a value.
            const int changes = 1 + round % 3;
            for (int c = 0; c < changes; ++c) {
                const std::size_t start = lineStarts[pickLine(rng)];
                const std::size_t end = bytes.find('\n', start);
                if (end == std::string::npos)
                    continue;
                bytes.replace(start, end - start, replacements[pickValue(rng)]);
            }
            CheckInMemory(bytes);
        }
    }
    EXPECT_GT(written_, 100);
    EXPECT_GT(refused_, 100);
}

} // namespace
} // namespace talvex
