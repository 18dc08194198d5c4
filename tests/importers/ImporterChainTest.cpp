// The drawing import's chain with its real readers: which one takes a file. The Gerber reader is
// tried last and only sees what none of the others takes.
#include "DxfFixtures.h"

#include "core/MessageBoxHook.h"
#include "importers/DrawingImport.h"
#include "importers/dxf/DXF_Parser.h"
#include "importers/dxf/SmartWOP_Parser.h"
#include "importers/gerber/Gerber_RS274X.h"
#include "importers/horseshoe/Horseshoe_Import.h"
#include "importers/hpgl/importhpgl.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

// A reader that only tells whether it takes the file, and which readers were asked.
class Probe : public DrawingImporter {
public:
    // Owns the real reader but only refers to the list of asked readers, which has to outlive the
    // probe.
    Probe(std::unique_ptr<DrawingImporter> reader, std::string name, std::vector<std::string>& asked)
        : reader_(std::move(reader)), name_(std::move(name)), asked_(asked)
    {
    }
    int Load() override
    {
        // Noted before the reader answers, so readers that refuse the file are listed too.
        asked_.push_back(name_);
        return reader_->Load();
    }
    // The real reader's conversion is not run. Acceptance by Load() alone decides the outcome.
    bool Convert(wxWindow*) override { return true; }
    // Gives the reader's name in place of a file name; the chain hands it back as result.program,
    // where Taker() picks it up.
    std::string GetOutputName() override { return name_; }

private:
    std::unique_ptr<DrawingImporter> reader_;
    std::string name_;
    std::vector<std::string>& asked_;
};

// Format, unit and two apertures, but nothing drawn. The last test relies on this head alone not
// being enough for the Gerber reader.
const std::string kGerberHead = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,1.0X2.0*%\n";

// Wraps the real readers in probes that share asked_. The bitmap slot stays empty, so HPGL is the
// first reader asked.
class ImporterChainTest : public ::testing::Test {
protected:
    ImporterChainTest()
    {
        savedBox_ = SetMessageBoxHandler(
            [this](std::string_view, std::string_view text) { boxes_.emplace_back(text); });
        auto probe = [this](ImporterSlot slot, const char* name, ImporterFactory factory) {
            // The factory is copied because it runs later, once per import, to make a fresh
            // reader. Only the pointer to the name is kept, which is fine for the string literals
            // passed below.
            chain_.Set(slot, [this, name, factory](const std::string& file) {
                return std::make_unique<Probe>(factory(file), name, asked_);
            });
        };
        probe(ImporterSlot::kHpgl, "hpgl", HpglImporterFactory());
        probe(ImporterSlot::kSmartWop, "smartwop", SmartWopImporterFactory());
        probe(ImporterSlot::kDxf, "dxf", DxfImporterFactory());
        probe(ImporterSlot::kHorseshoe, "horseshoe", HorseshoeImporterFactory(nullptr));
        probe(ImporterSlot::kGerber, "gerber", GerberImporterFactory());
    }
    ~ImporterChainTest() override { SetMessageBoxHandler(savedBox_); }

    // The reader that takes the file, or "none".
    std::string Taker(const std::string& name, const std::string& bytes)
    {
        // Only the asked readers are reset. Boxes pile up over several calls, so a test that
        // expects one per file clears them itself.
        asked_.clear();
        const DrawingImportResult result = chain_.Import(dir_.Write(name, bytes).string(), nullptr);
        if (result.outcome == DrawingImportResult::Outcome::kNoFilter)
            return "none";
        return result.program;
    }

    TempConfigDir dir_;
    DrawingImportChain chain_;
    std::vector<std::string> asked_;
    std::vector<std::string> boxes_;

private:
    MessageBoxHandler savedBox_;
};

TEST_F(ImporterChainTest, GerberPhotoplotsReachOnlyTheLastReader)
{
    const std::vector<std::string> all{"hpgl", "smartwop", "dxf", "horseshoe", "gerber"};
    // The plots differ in form: a plain flash, one without a unit command, one with CR LF that
    // breaks a coordinate after its Y, and one with many commands on a line.
    for (const std::string& plot :
         {kGerberHead + "D10*X10000Y10000D03*\nM02*\n",
          std::string("%FSLAX24Y24*%\n%ADD10C,0.01*%\nD10*\nX123456Y1234D03*\n"),
          kGerberHead +
              "%ADD123C,0.3*%\r\nG54D123*\r\nX10000Y\r\n20000D03*\r\nX30000*\r\nD02*\r\nD03*\r\nM02*\r\n",
          kGerberHead +
              "D11*X10000Y10000D03*X30000Y10000D03*D10*X20000Y20000D03*X0Y0D02*X20000Y0D01*\nM02*\n"}) {
        SCOPED_TRACE(plot);
        // The same bytes under two extensions must end at the same reader.
        for (const char* name : {"board.gbr", "board.txt"}) {
            EXPECT_EQ(Taker(name, plot), "gerber");
            // The full list in slot order shows that the four readers before Gerber were asked and
            // refused.
            EXPECT_EQ(asked_, all);
        }
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ImporterChainTest, OtherDrawingsNeverReachTheGerberReader)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* taker;
    };
    // SmartWOP is asked before DXF, so the plain drawing must be refused there to arrive at "dxf",
    // while the one with the marker comment and the coded layer names must be kept.
    const std::vector<Case> cases{
        {"plate.plt", "IN;SP1;PU0,0;PD4000,0,4000,2000,0,2000,0,0;PU;\n", "hpgl"},
        {"part.dxf", DxfDrawing(DxfLayer("CUT"), DxfLine("CUT", 0, 0, 40, 0) + DxfCircle("CUT", 20, 12, 6)),
         "dxf"},
        {"job.dxf",
         DxfGroups({{999, "created by SMARTWOP"}}) +
             DxfDrawing(DxfLayer("W_FM10000FZ2000S18000ZW15") + DxfLayer("WERKSTK_19_5") +
                            DxfLayer("Z5F2000") + DxfLayer("W_D8ZP5ZF3AB20"),
                        DxfLine("Z5F2000", 0, 0, 50, 0)),
         "smartwop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Taker(c.name, c.bytes), c.taker);
        // The taker being the last one asked means that no later reader saw the file.
        EXPECT_EQ(asked_.back(), c.taker);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ImporterChainTest, AFileNoReaderTakesIsStillNoMatch)
{
    // Plain text, a Gerber head that ends without drawing anything, and an empty file.
    for (const std::string& bytes :
         {std::string("just some notes\n"), kGerberHead + "M02*\n", std::string()}) {
        boxes_.clear();
        EXPECT_EQ(Taker("notes.txt", bytes), "none");
        // The chain went on to its last reader before it reported no match.
        EXPECT_EQ(asked_.back(), "gerber");
        EXPECT_EQ(boxes_, std::vector<std::string>{"No matching import filter found."});
    }
}

} // namespace
} // namespace talvex::test
