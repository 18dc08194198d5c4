// A whole horseshoe import through the drawing import's chain and the interpreter: the outline
// copy, then the hole program, runs without error on a machine with the second head W.
#include "HorseshoeFixture.h"

#include "interp/InterpreterFixture.h"
#include "machine/AxisMap.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTable.h"

#include <gtest/gtest.h>

namespace talvex::test {
namespace {

class HorseshoeProgramRun : public InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        // The shoe's outline runs on the second head W; its end "G53 G0 W0" needs the G53 that
        // holds for one line only.
        constexpr int kW = 9;
        GetAxisMap().Build({kX, kY, kZ, kW}, kMillingMachine, GetAxisParameters());
        GetMachineSettings().ModalG53 = 2;
        for (int number = 1; number <= 2; ++number) {
            ToolRecord tool;
            tool.number = tool.place = number;
            tool.dia1 = 2;
            GetToolTable().Put(tool);
        }
    }

    void TearDown() override
    {
        GetMachineSettings().ModalG53 = 0;
        InterpreterFixture::TearDown();
    }

    ShoeFiles files_{dir_};
};

TEST_F(HorseshoeProgramRun, Horse1BecomesOneProgramThatRuns)
{
    const std::string list = "Horseshoe 1, left front\n"
                             "*** StudHole *** Type: 0, X: 10, Y: 20, Height: 5\n"
                             "*** StudHole *** Type: 1, X: 60, Y: 20, Height: 5\n"
                             "*** Nailhole *** Type: 0, X: 20, Y: 40, Height: 6, Angle: 15\n"
                             "*** Nailhole *** Type: 1, X: 30, Y: 45, Height: 6\n"
                             "*** SpikeHole *** Type: 0, X: 40, Y: 5, Height: 7\n"
                             "*** TrotterHole *** Type: 1, X: 5, Y: 50, Height: 6, Angle: -10\n"
                             "*** SliderHole *** Type: 0, X: 50, Y: 50, Height: 4\n";
    const std::string name = files_.Shoe("horse1", list);
    DrawingImportChain chain;
    // The settings file of the test, the headless view.
    chain.Set(ImporterSlot::kHorseshoe, [this](const std::string& file) -> std::unique_ptr<DrawingImporter> {
        return std::make_unique<Horseshoe_Import>(file, nullptr, &files_.settings);
    });
    const DrawingImportResult result = chain.Import(name, nullptr);
    ASSERT_EQ(result.outcome, DrawingImportResult::Outcome::kConverted);
    EXPECT_EQ(result.importer, ImporterSlot::kHorseshoe);
    EXPECT_EQ(result.program, (dir_.Root() / "horse1.nc").string());

    const std::string program = TempConfigDir::Read(result.program).value_or("");
    const std::size_t holes = program.find("(Talvex2T Import Filter)");
    ASSERT_NE(holes, std::string::npos);
    EXPECT_TRUE(program.starts_with("%\r\nG00 W5\r\n"));
    EXPECT_EQ(program.rfind("G53 G0 W0\r\n", holes), holes - 11);
    EXPECT_EQ(program.find("\r\n%\r\n", holes), std::string::npos);
    for (const char* layer : {"studs", "nails", "spikes", "trotter", "slider"})
        EXPECT_NE(program.find(std::string("(New layer ") + layer + ")"), std::string::npos) << layer;

    parser_.NewMainFile(result.program);
    EXPECT_NE(RunLoaded(), kStopError) << parser_.GetErrorMessage() << "\n" << program;
    EXPECT_FALSE(Calls("AddLine").empty());
}

// Outlines as other tools write them: the copy stops at the outline's program end, the motion the
// outline leaves modal across its G64 holds after the tool change there, and the program runs.
TEST_F(HorseshoeProgramRun, OutlinesAsOtherToolsWriteThemRun)
{
    const struct {
        const char* what;
        const char* outline;
        const char* copied = "G64 T1 M6";
    } cases[] = {
        {"a program end mark after M30", "%\nG00 Z5\nG00 X0 Y0\nG64\nG01 X10 Y0 Z-1 F500\nM30\n%\n"},
        {"lines after M30", "%\nG00 Z5\nG00 X0 Y0\nG64\nG01 X10 Y0 Z-1 F500\nM30\nG00 X5 Y5 I1\nM30\n"},
        {"a rapid modal across G64", "%\nG0 X0 Y0\nG64\nX10 Y0\nM30\n"},
        {"a feed modal across G64",
         "%\nG00 Z5 (G2 in a comment)\nG01 X0 Y0 F500\nG64\nX10 Y0\nG0 X0 Y0\nM30\n"},
        {"M30 inside a quoted text",
         "%\nG00 Z5\nPRINT \"outline ends with M30\"\nG00 X0 Y0\nG64\nG01 X10 Y0 Z-1 F500\nM30\n",
         "G01 X10 Y0 W-1 F500"},
        {"M30 written with a point", "%\nG00 Z5\nG00 X0 Y0\nG64\nG01 X10 Y0 Z-1 F500\nM30.0\nG00 X5 Y5 I1\nM30\n"},
        // M2 ends a main program as M30 does, in every form the interpreter reads as 2.
        {"an outline ending with M2", "%\nG00 Z5\nG00 X0 Y0\nG64\nG01 X10 Y0 Z-1 F500\nM2\n"},
        {"an outline ending with M02", "%\nG00 Z5\nG00 X0 Y0\nG64\nG01 X10 Y0 Z-1 F500\nM02\n%\n"},
        {"M2 with a sign and a point",
         "%\nG00 Z5\nG00 X0 Y0\nG64\nG01 X10 Y0 Z-1 F500\nM+2.5\nG00 X5 Y5 I1\nM30\n"},
        {"M30 with a sign", "%\nG00 Z5\nG00 X0 Y0\nG64\nG01 X10 Y0 Z-1 F500\nM+30\nG00 X5 Y5 I1\nM30\n"},
    };
    DrawingImportChain chain;
    chain.Set(ImporterSlot::kHorseshoe, [this](const std::string& file) -> std::unique_ptr<DrawingImporter> {
        return std::make_unique<Horseshoe_Import>(file, nullptr, &files_.settings);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name =
            files_.Shoe("shoe", "*** StudHole *** Type: 0, X: 10, Y: 20, Height: 5\n", c.outline);
        const DrawingImportResult result = chain.Import(name, nullptr);
        ASSERT_EQ(result.outcome, DrawingImportResult::Outcome::kConverted);
        const std::string program = TempConfigDir::Read(result.program).value_or("");
        parser_.NewMainFile(result.program);
        // The run reaches the hole program's own M30: no end word of the outline stops it first.
        EXPECT_EQ(RunLoaded(), kStopM30) << parser_.GetErrorMessage() << "\n" << program;
        EXPECT_EQ(program.find("G00 X5 Y5"), std::string::npos) << program;
        EXPECT_NE(program.find(c.copied), std::string::npos) << program;
        EXPECT_EQ(program.find("M30.0"), std::string::npos) << program;
    }
}

} // namespace
} // namespace talvex::test
