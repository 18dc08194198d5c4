/*
 * Passes whole files through RunProgramPreFilters and checks the four fields of its result:
 * whether to load, which program, which file to watch and with which source. The cases differ in
 * who wins: a plain or cancelled program loads itself, a converted ConstruCAM program replaces its
 * input, and an NCP program is converted for its messages while the input is loaded. A failure is
 * provoked by a directory that bears the output's name, a fallback by a read-only folder.
 */
#include "importers/prefilters/ProgramPreFilters.h"

#include "PreFilterFixture.h"
#include "support/ReadOnlyFolder.h"

#include <filesystem>
#include <optional>
#include <unistd.h>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;
using Feed = ConstruCamOptions::Feed;

using ProgramPreFiltersTest = PreFilterTest;

TEST_F(ProgramPreFiltersTest, PlainProgramLoadsItselfWithTheCallersSource)
{
    const std::string file = Write("part.nc", "G0 X0\nG1 X1 F20\nM30\n");
    const PreFilterResult result = RunProgramPreFilters(file, "/drawings/part.dxf");
    EXPECT_TRUE(result.load);
    EXPECT_EQ(result.program, file);
    EXPECT_EQ(result.watchFile, file);
    // The source given by the caller passes through unchanged when nothing was converted.
    EXPECT_EQ(result.watchSource, "/drawings/part.dxf");
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(fs::exists(Path("part.converted")));
}

TEST_F(ProgramPreFiltersTest, ConvertedProgramIsLoadedAndWatchedBesideItsInput)
{
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F20"}));
    answer_ = Options(Feed::kMmPerSecond);
    const PreFilterResult result = RunProgramPreFilters(file, "");
    EXPECT_TRUE(result.load);
    EXPECT_EQ(result.program, Path("part.converted"));
    // The watch stays on the file the user edits; the converted program goes into watchSource,
    // although the caller gave an empty source.
    EXPECT_EQ(result.watchFile, file);
    EXPECT_EQ(result.watchSource, Path("part.converted"));
    EXPECT_TRUE(fs::exists(result.program));
}

TEST_F(ProgramPreFiltersTest, CancelledOptionsLoadTheInput)
{
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F20"}));
    // answer_ is left empty, which stands for a cancelled prompt. The count of one below proves
    // that the program was recognised and the prompt really shown.
    const PreFilterResult result = RunProgramPreFilters(file, "");
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(result.load);
    EXPECT_EQ(result.program, file);
    EXPECT_FALSE(fs::exists(Path("part.converted")));
}

TEST_F(ProgramPreFiltersTest, FailedConversionIsReportedAndNothingLoaded)
{
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F20"}));
    // The folder itself stays writable, so this is a failure and not the case that moves the
    // output to the temporary folder.
    fs::create_directory(Path("part.converted"));
    answer_ = Options(Feed::kMmPerSecond);
    const PreFilterResult result = RunProgramPreFilters(file, "");
    EXPECT_FALSE(result.load);
    EXPECT_TRUE(result.program.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(file), std::string::npos);
    EXPECT_TRUE(Logged("Conversion of " + file + " failed"));
}

TEST_F(ProgramPreFiltersTest, NcpProgramIsCheckedButTheInputLoaded)
{
    const std::string file = Write("part.ncp", "IMF_PBL_V1.0\nMOVEABS X1\nCOOLANT\n");
    const PreFilterResult result = RunProgramPreFilters(file, "");
    EXPECT_TRUE(result.load);
    EXPECT_EQ(result.program, file);
    EXPECT_EQ(result.watchSource, "");
    // The conversion did run: the start line and one "Error" for COOLANT are there. MOVEABS leaves
    // no line, so this output could not take the place of the input.
    EXPECT_EQ(Read(Path("part.converted")), "%\r\nError\r\n");
}

TEST_F(ProgramPreFiltersTest, NcpFailureIsReportedButTheProgramStillLoads)
{
    const std::string file = Write("part.ncp", "IMF_PBL_V1.0\nMOVEABS X1\n");
    fs::create_directory(Path("part.converted"));
    const PreFilterResult result = RunProgramPreFilters(file, "");
    // Unlike a failed ConstruCAM conversion this does not stop the load, since the output would
    // not have been loaded anyway. The operator still gets one box.
    EXPECT_TRUE(result.load);
    EXPECT_EQ(result.program, file);
    EXPECT_EQ(boxes_.size(), 1u);
}

// Runs the pre-filters on `file` while its folder is read-only, in a child. Returns the name to
// load.
std::string LoadFromReadOnlyFolder(const std::string& folder, const std::string& file)
{
    int status = 0;
    // Just the name returns from the child. What the hooks record there stays in the child's
    // memory, so the caller can check the name and the files but not boxes_ or asked_.
    const std::optional<std::string> program =
        InReadOnlyFolder(folder, [&] { return RunProgramPreFilters(file, "").program; }, &status);
    // The status goes into the returned text, so a failed child shows its cause in the caller's
    // comparison.
    return program ? *program : "child failed with status " + std::to_string(status);
}

TEST_F(ProgramPreFiltersTest, ReadOnlyFolderConvertsIntoTheTemporaryFolder)
{
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F20"}));
    answer_ = Options(Feed::kConstant, 2000);
    const std::string program = LoadFromReadOnlyFolder(Path(""), file);
    EXPECT_EQ(program, (Temp() / "part.converted").string());
    const auto text = Read(Temp() / "part.converted");
    ASSERT_TRUE(text);
    // The chosen constant feed replaces the F20 of the program.
    EXPECT_NE(text->find("G1 X1 F2000.0"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("part.converted")));
}

} // namespace
} // namespace talvex::test
