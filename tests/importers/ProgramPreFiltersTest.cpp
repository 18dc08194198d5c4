/*
 * Checks what RunProgramPreFilters decides for a program file: whether to load, which file to
 * load, and which file and source to watch. A plain program comes back as it is, a ConstruCam
 * program is converted to part.converted and that file is loaded, and an NCP program also produces
 * part.converted while the input stays the one to load. Tests put the reply to the options
 * question in answer_ before the call; leaving it unset is the cancelled case. The read-only case
 * runs in a forked child, which sends the chosen name back through a pipe.
 */
#include "importers/ProgramPreFilters.h"

#include "PreFilterFixture.h"

#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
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
    // The source given by the caller is passed through unchanged when nothing was converted.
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
    // The input is still the file to watch, although the converted one is loaded; the converted
    // path becomes the watch source instead.
    EXPECT_EQ(result.watchFile, file);
    EXPECT_EQ(result.watchSource, Path("part.converted"));
    EXPECT_TRUE(fs::exists(result.program));
}

TEST_F(ProgramPreFiltersTest, CancelledOptionsLoadTheInput)
{
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F20"}));
    const PreFilterResult result = RunProgramPreFilters(file, "");
    // The question was asked once and got no answer, so the input is loaded unconverted rather
    // than the load being given up.
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(result.load);
    EXPECT_EQ(result.program, file);
    EXPECT_FALSE(fs::exists(Path("part.converted")));
}

TEST_F(ProgramPreFiltersTest, FailedConversionIsReportedAndNothingLoaded)
{
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F20"}));
    // A directory with the output's name keeps the output file from being created. Unlike file
    // permissions, this also works for root.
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
    // The check leaves its own output beside the input, yet result.program above is still the
    // input.
    EXPECT_EQ(Read(Path("part.converted")), "%\r\nError\r\n");
}

TEST_F(ProgramPreFiltersTest, NcpFailureIsReportedButTheProgramStillLoads)
{
    const std::string file = Write("part.ncp", "IMF_PBL_V1.0\nMOVEABS X1\n");
    // The same obstacle as in the failed ConstruCam conversion, but load stays true here because
    // the output is not what gets loaded.
    fs::create_directory(Path("part.converted"));
    const PreFilterResult result = RunProgramPreFilters(file, "");
    EXPECT_TRUE(result.load);
    EXPECT_EQ(result.program, file);
    EXPECT_EQ(boxes_.size(), 1u);
}

// Runs the pre-filters on `file` while its folder is read-only, in a child process: as root
// through a read-only bind mount in a mount namespace of its own (root may write anywhere
// else), otherwise through the folder's permissions. Returns the name to load.
std::string LoadFromReadOnlyFolder(const std::string& folder, const std::string& file)
{
    // After the fork the child works on a copy of the memory, so the result has to come back
    // through a pipe.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0) {
            // The order matters. The new namespace comes first, then private propagation, so that
            // the bind mount does not spread to the rest of the system. The folder is bound onto
            // itself to become a mount point, and only the remount makes it read-only, because a
            // first bind ignores that flag.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                ::_exit(2);
        } else {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        // Only the program name reaches the parent; boxes, log entries and questions recorded by
        // this call stay in the child's copy of the fixture.
        const std::string program = RunProgramPreFilters(file, "").program;
        // The child leaves through _exit on each path, as returning would run the rest of the test
        // and the fixture's clean-up a second time.
        if (::write(pipeFds[1], program.data(), program.size()) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string program;
    char buffer[256];
    // Ends when the child has exited, which works only because the parent has closed its own write
    // end. Reading comes before waitpid so that the child cannot block on a full pipe.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        program.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Changed permissions outlive the child, whereas its mounts vanish with the namespace. They
    // are restored before the status check, so a failed child does not leave the folder locked.
    fs::permissions(folder, fs::perms::owner_all);
    // The number reported is the raw wait status: an exit code of 2 from the mount steps shows as
    // 512.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed with status " + std::to_string(status);
    return program;
}

TEST_F(ProgramPreFiltersTest, ReadOnlyFolderConvertsIntoTheTemporaryFolder)
{
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F20"}));
    // Set before the fork, so the child inherits the answer. The constant feed of 2000 replaces
    // the program's F20, which gives the "F2000.0" looked for below.
    answer_ = Options(Feed::kConstant, 2000);
    const std::string program = LoadFromReadOnlyFolder(Path(""), file);
    EXPECT_EQ(program, (Temp() / "part.converted").string());
    const auto text = Read(Temp() / "part.converted");
    // Stops the test if the file could not be read, since the next line dereferences the result.
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("G1 X1 F2000.0"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("part.converted")));
}

} // namespace
} // namespace talvex::test
