// SmartWOP drawings through the reader and the interpreter: each program written runs without
// error, and a drawing that could only give a program the interpreter refuses is refused itself.
#include "importers/DxfFixtures.h"

#include "importers/dxf/SmartWOP_Parser.h"
#include "interp/InterpreterFixture.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

class SmartWopProgramRun : public InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        // The plain form cuts with tool 1.
        ToolRecord tool;
        tool.number = tool.place = 1;
        tool.dia1 = 8;
        GetToolTable().Put(tool);
    }
    void TearDown() override
    {
        GetMachineSettings().ModalG53 = 0;
        InterpreterFixture::TearDown();
    }
};

const std::string kDefinitions =
    DxfLayer("W_FM10000FZ2000S18000ZW15") + DxfLayer("W_D8ZP5ZF3AB20") + DxfLayer("WERKSTK_19_5");

TEST_F(SmartWopProgramRun, WrittenProgramsRunAndOthersAreRefusedWithTheirReason)
{
    const struct {
        const char* what;
        std::string drawing;
        const char* refusal; // in the reader's error; nullptr: the program runs
    } cases[] = {
        {"a last move ending at X0 Y0",
         SmartWopMarked("SMARTWOP",
                        DxfDrawing(kDefinitions + DxfLayer("Z5F2000"),
                                   DxfLine("Z5F2000", 0, 30, 50, 30) + DxfLine("Z5F2000", 50, 0, 0, 0))),
         nullptr},
        {"an XY feed of 0",
         SmartWopMarked("SMARTWOP",
                        DxfDrawing(kDefinitions + DxfLayer("Z5F0"), DxfLine("Z5F0", 0, 0, 50, 0))),
         "\"Z5F0\""},
        {"a Z feed of 0",
         SmartWopMarked("SMARTWOP", DxfDrawing(kDefinitions + DxfLayer("Z5F2000FZ0"),
                                               DxfLine("Z5F2000FZ0", 0, 0, 50, 0))),
         "\"Z5F2000FZ0\""},
        {"a negative feed",
         SmartWopMarked("SMARTWOP",
                        DxfDrawing(kDefinitions + DxfLayer("Z5F-100"), DxfLine("Z5F-100", 0, 0, 50, 0))),
         "\"Z5F-100\""},
        {"an XY feed of 0 on a layer without geometry",
         SmartWopMarked("SMARTWOP", DxfDrawing(kDefinitions + DxfLayer("Z5F0") + DxfLayer("Z5F2000"),
                                               DxfLine("Z5F2000", 10, 10, 50, 10))),
         nullptr},
        // The multi-tool form: a tool neither its text nor the tool table gives feeds.
        {"a tool without feeds",
         SmartWopMarked("TALVEX-SMARTWOP",
                        DxfDrawing(DxfLayer("A") + DxfLayer("T"),
                                   DxfText("A", "Z5W3") + DxfText("T", "W3AB10ZP2S16000") +
                                       DxfText("T", "WERKSTK_19") + DxfLine("A", 0, 0, 40, 0))),
         "\"A\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir_.Write("job.dxf", c.drawing).string();
        fs::remove(file + ".nc");
        SmartWOP_Parser reader(file);
        ASSERT_EQ(reader.Load(), 100);
        const bool converted = reader.Convert(nullptr);
        if (c.refusal) {
            EXPECT_FALSE(converted);
            EXPECT_NE(reader.GetError().find(c.refusal), std::string::npos) << reader.GetError();
            EXPECT_NE(reader.GetError().find("feed"), std::string::npos) << reader.GetError();
            EXPECT_FALSE(fs::exists(file + ".nc"));
            continue;
        }
        ASSERT_TRUE(converted) << reader.GetError();
        const std::string program = TempConfigDir::Read(reader.GetOutputName()).value_or("");
        // The program's G53 lines go back to machine zero: a machine whose G53 holds for one line
        // only, and one whose G53 holds while the line has no move.
        for (const int modalG53 : {1, 2}) {
            GetMachineSettings().ModalG53 = modalG53;
            parser_.NewMainFile(reader.GetOutputName());
            EXPECT_EQ(RunLoaded(), kStopM30)
                << "G53 mode " << modalG53 << ": " << parser_.GetErrorMessage() << "\n"
                << program;
            EXPECT_FALSE(Calls("AddLine").empty());
        }
    }
}

} // namespace
} // namespace talvex::test
