/*
 * Checks where the program finds its folders, how it copes with one that is missing, blocked or
 * full, and how it stores the update account and reads version numbers. The folder functions take
 * their base from overrides such as the variable named by kConfigEnv, which a temporary tree
 * supplies, so the user's own folders stay out of the tests. The fixture records message boxes as
 * strings, which lets a test read an error without a display. Macro and icon folder, box handler,
 * document opener and environment belong to the whole process, so a change to them reaches later
 * tests unless it is put back.
 */
#include "core/Directories.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/ProgramConstants.h"
#include "platform/PlatformShell.h"
#include "support/TempConfigDir.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

class DirectoriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Caption and text are joined by a bar so that one comparison checks both. They are copied
        // into a string because a string_view does not keep its text alive.
        previousBox_ = SetMessageBoxHandler([this](std::string_view caption, std::string_view text) {
            boxes_.push_back(std::string(caption) + "|" + std::string(text));
        });
    }
    void TearDown() override
    {
        // The recording handler holds a pointer to this fixture and would write into a destroyed
        // vector if it stayed installed. The two folder names are reset for the same process-wide
        // reason.
        SetMessageBoxHandler(std::move(previousBox_));
        SetMacroDir("macros");
        SetIconDir("icons");
    }

    TempConfigDir dir_;
    std::vector<std::string> boxes_;
    MessageBoxHandler previousBox_;
};

// The slash at the end is part of each result: defaults, backup, Help, images and update have one,
// the others do not. A file name can be appended directly to the first kind, as the manual test
// does with GetHelpDir, so adding or dropping a slash breaks such paths.
TEST_F(DirectoriesTest, FoldersFollowTheOverrides)
{
    EXPECT_EQ(GetConfigDir(), dir_.Config().string());
    EXPECT_EQ(GetDefaultsDir(), dir_.Config().string() + "/defaults/");
    EXPECT_EQ(GetBackupDir(), dir_.Config().string() + "/backup/");
    EXPECT_EQ(GetHelpDir(), dir_.Config().string() + "/Help/");
    EXPECT_EQ(GetUserDataDir(), dir_.Data().string());
    EXPECT_EQ(GetResourcesDir(), dir_.Resources().string());
    EXPECT_EQ(GetImagesDir(), dir_.Resources().string() + "/images/");
    EXPECT_EQ(GetLanguageDir(), dir_.Resources().string() + "/lang");
    EXPECT_EQ(GetToolsDir(), dir_.Resources().string() + "/tools");
    EXPECT_EQ(GetStlDir(), dir_.Resources().string() + "/stl");
    EXPECT_EQ(GetUpdateDir(), dir_.Resources().string() + "/update/");
    EXPECT_EQ(GetResourcesSubdir(""), dir_.Resources().string());
    // The name the program was started with (argv[0]).
    EXPECT_EQ(fs::path(GetExecutablePath()).filename(), program_invocation_short_name);
    EXPECT_EQ(GetExecutableDir(), fs::path(GetExecutablePath()).parent_path().string());

    // The variable is read again on each call, so the new value counts at once. Its final slash is
    // dropped; otherwise "/defaults/" appended to it would give a double slash.
    setenv(TempConfigDir::kConfigEnv, (dir_.Root().string() + "/other/").c_str(), 1);
    EXPECT_EQ(GetConfigDir(), dir_.Root().string() + "/other");
}

TEST_F(DirectoriesTest, AConfigFolderOverrideThatDoesNotExistIsCreated)
{
    // Neither "new" nor "config" exists yet, so the parent has to be created as well. Asking for
    // the folder is enough to create it.
    const fs::path folder = dir_.Root() / "new" / "config";
    setenv(TempConfigDir::kConfigEnv, folder.c_str(), 1);
    EXPECT_EQ(GetConfigDir(), folder.string());
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(DirectoriesTest, MachineWideFolderFallsBackToTheUserFolder)
{
    // Starts as true so that the check for false proves the flag is also written when the first
    // choice works.
    bool fellBack = true;
    const fs::path machine = dir_.Root() / "var" / "lib" / "talvex";
    EXPECT_EQ(ChooseConfigDir(machine, dir_.Root() / "user", fellBack), machine);
    EXPECT_FALSE(fellBack);
    EXPECT_TRUE(fs::is_directory(machine));

    // A machine-wide folder that cannot be created (its parent is a file).
    const fs::path blocked = dir_.Write("blocked", "") / "talvex";
    // Nothing can be created below a regular file, not even by root, so the first choice fails
    // whatever rights the tests run with. A write-protected folder would not stop root.
    EXPECT_EQ(ChooseConfigDir(blocked, dir_.Root() / "user", fellBack), dir_.Root() / "user");
    EXPECT_TRUE(fellBack);
    EXPECT_TRUE(fs::is_directory(dir_.Root() / "user"));
}

TEST_F(DirectoriesTest, StoredFoldersAreRelativeWhenClose)
{
    const std::string cfg = dir_.Config().string();
    const std::string parent = dir_.Root().string();
    struct Case {
        std::string stored, expected;
    };
    // The cases fit one limit: a path becomes relative when at most two steps come before its last
    // name. "a/b/file" has two and "../Other/macros" has two, whereas "../x/y/macros" would have
    // three and stays absolute. The path is normalized first, a final slash is kept, and the
    // configuration folder itself becomes ".".
    const Case cases[] = {
        {cfg + "/macros", "macros"},
        {cfg + "/macros/", "macros/"},
        {cfg + "/a/b/file", "a/b/file"},
        {cfg + "/a/b/c/file", cfg + "/a/b/c/file"},  // three folders away
        {parent + "/Other/macros", "../Other/macros"},
        {parent + "/x/y/macros", parent + "/x/y/macros"},
        {"/home/me/Documents/NC", "/home/me/Documents/NC"},
        {"macros", "macros"},                          // already relative
        {cfg + "/./sub/../macros", "macros"},
        {cfg, "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeConfigRelative(c.stored), c.expected) << c.stored;

    // The way back: a relative path is resolved against the configuration folder, with ".." worked
    // out, and an absolute one is returned unchanged.
    EXPECT_EQ(MakeConfigAbsolute("macros"), cfg + "/macros");
    EXPECT_EQ(MakeConfigAbsolute("../Other/macros"), parent + "/Other/macros");
    EXPECT_EQ(MakeConfigAbsolute("/abs/path"), "/abs/path");

    // An absolute path goes in, yet the last check finds it below the moved folder, so it is kept
    // as "macros" and resolved only when asked for.
    SetMacroDir(cfg + "/macros");
    EXPECT_EQ(GetMacroDir(), cfg + "/macros");
    SetIconDir("/srv/icons");
    EXPECT_EQ(GetIconDir(), "/srv/icons");
    // A relative folder follows the configuration folder wherever it is.
    setenv(TempConfigDir::kConfigEnv, (parent + "/moved").c_str(), 1);
    EXPECT_EQ(GetMacroDir(), parent + "/moved/macros");
}

TEST_F(DirectoriesTest, FolderRightsReportEachFailingFolder)
{
    fs::create_directories(dir_.Config() / "macros");
    fs::create_directories(dir_.Config() / "backup");
    SetMacroDir("macros");
    std::string report;
    EXPECT_TRUE(CheckFolderRights(report));
    EXPECT_EQ(report, "");
    // None of the four folders may keep a file from the check. rfind with position 0 can match
    // only at the start, so a result other than 0 means the name does not begin with "Testfile".
    for (const fs::path& d : {dir_.Config(), dir_.Config() / "macros", dir_.Data(), dir_.Config() / "backup"})
        for (const auto& entry : fs::directory_iterator(d))
            EXPECT_NE(entry.path().filename().string().rfind("Testfile", 0), 0u) << entry.path();

    // Both folders are missing in one call, and the report names both: the check goes on after the
    // first failure, and a missing folder counts as one without rights.
    fs::remove_all(dir_.Config() / "backup");
    SetMacroDir("missing");
    EXPECT_FALSE(CheckFolderRights(report));
    EXPECT_EQ(report, "Macrco File Folder has no access rights.\nBackup Folder has no access rights.\n");
    EXPECT_FALSE(TestFolderAccess((dir_.Root() / "nowhere").string()));
}

TEST_F(DirectoriesTest, InstancesTestingOneFolderAtOnceAllFindItUsable)
{
    // Threads stand in for program instances. If they shared one test file name, one could delete
    // the file another is still using, and a good folder would be reported as unusable; 8 times
    // 200 checks give such a clash many chances.
    std::atomic<int> failures{0};
    std::vector<std::thread> testers;
    for (int t = 0; t < 8; ++t)
        testers.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (!TestFolderAccess(dir_.Data().string()))
                    ++failures;
        });
    // All threads must be done before the folder is searched, or a test file still in use would
    // count as left over.
    for (std::thread& t : testers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    for (const auto& entry : fs::directory_iterator(dir_.Data()))
        EXPECT_NE(entry.path().filename().string().rfind("Testfile", 0), 0u) << entry.path();
}

// A full disk (a file size limit, in a child process): the folder is reported unusable and the
// test file goes again, at every start.
TEST_F(DirectoriesTest, AFullDiskLeavesNoTestFile)
{
    const fs::path folder = dir_.Data();
    const auto fullDisk = [&] {
        // Writing beyond the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error the code can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // A zeroed limit still lets an empty file be created but no byte be written, so the
        // failure comes when there is already a file to remove.
        rlimit limit{};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Told as a full disk, not as missing rights.
        std::_Exit(!TestFolderAccess(folder.string()) && TestFolder(folder.string()) == FolderTest::kFull ? 0 : 1);
    };
    // The statement runs in a child process, so the limit and the ignored signal end with it. The
    // folder lies on disk, where the parent can then look for leftovers.
    EXPECT_EXIT(fullDisk(), testing::ExitedWithCode(0), "");
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind("Testfile", 0), 0u) << entry.path();
}

TEST_F(DirectoriesTest, ManualErrorsNameTheReason)
{
    const std::string missing = GetHelpDir() + "Talvex2_UserManualEnglish.pdf";
    EXPECT_FALSE(OpenManual(missing));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Error opening manual|The manual could not be found or is damaged.\nPlease try to "
                         "reinstall. (" + missing + ")");

    const std::pair<OpenResult, std::string> cases[] = {
        {OpenResult::NoHandler, "There is no PDF-Reader installed on this computer."},
        {OpenResult::OutOfMemory, "Your system is running out of memory.\nCannot open the manual."},
        {OpenResult::OtherFailure, "Unknown Error occured. Cannot open the manual.\n(/m.pdf)"},
    };
    for (const auto& [result, text] : cases) {
        // The init-capture copies the value, because C++17 does not let a lambda capture a
        // structured binding by name. The replaced opener alone decides the result, so /m.pdf need
        // not exist.
        SetDocumentOpener([result = result](const fs::path&) { return result; });
        boxes_.clear();
        EXPECT_FALSE(OpenManual("/m.pdf"));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], "Error opening manual|" + text);
    }
    SetDocumentOpener([](const fs::path&) { return OpenResult::Started; });
    boxes_.clear();
    EXPECT_TRUE(OpenManual("/m.pdf"));
    EXPECT_TRUE(boxes_.empty());
    // TearDown does not touch the opener, so the test takes its own one out here.
    SetDocumentOpener(nullptr);
}

TEST_F(DirectoriesTest, DesktopShortcutReportsFailureAsFailure)
{
    const char* oldHome = std::getenv("HOME");
    // Copied into a string because the setenv below may invalidate the pointer from getenv.
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", dir_.Root().c_str(), 1);
    // Points into the temporary tree, so the user's own desktop settings cannot name another
    // folder.
    setenv("XDG_CONFIG_HOME", (dir_.Root() / "xdg").c_str(), 1);

    EXPECT_FALSE(CreateDesktopShortcut("Talvex2T.lnk", "/usr/bin/talvex", "CNC", "/", "")); // no desktop
    fs::create_directories(dir_.Root() / "Desktop");
    EXPECT_TRUE(CreateDesktopShortcut("Talvex2T.lnk", "/usr/bin/talvex", "CNC", "/", "/cfg/mill.ini"));
    const auto text = TempConfigDir::Read(dir_.Root() / "Desktop" / "Talvex2T.desktop");
    ASSERT_TRUE(text.has_value());
    // The ".lnk" name has become a ".desktop" file. Program and argument are quoted separately, so
    // a path with blanks stays one argument.
    EXPECT_NE(text->find("Exec=\"/usr/bin/talvex\" \"/cfg/mill.ini\""), std::string::npos);
    // The desktop exists but the launcher cannot be written there.
    EXPECT_FALSE(CreateDesktopShortcut("no/such/folder.lnk", "/usr/bin/talvex", "CNC", "/", ""));

    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

// The number is major times 100 plus minor: "V12.05b 1-Jan" gives 12 * 100 + 5 = 1205, and what
// follows the digits is ignored. The first check is tied to kProgramVersion and has to change with
// it.
TEST(ProgramConstants, VersionNumbers)
{
    EXPECT_EQ(VersionNumber(kProgramVersion), 342);
    EXPECT_EQ(VersionNumber("V3.43"), 343);
    EXPECT_EQ(VersionNumber("V12.05b 1-Jan"), 1205);
    EXPECT_EQ(VersionNumber(""), 0);
}

TEST(ProgramConstants, UpdateAccountIsASettingWithTheScrambledPassword)
{
    UpdateAccount account;
    EXPECT_EQ(account.ServerHost(), ""); // no server contacted until one is set
    EXPECT_FALSE(account.HasServer());
    EXPECT_EQ(account.User(), "downloaduser");
    EXPECT_EQ(account.Password(), "Rq7mTa#58");

    TempConfigDir dir;
    ParaFile file(ParaFile::kUpdate);
    ASSERT_TRUE(file.Create(dir.Config() / "dealer.txt"));
    account.Load(file); // nothing stored: defaults stay
    EXPECT_EQ(account.Password(), "Rq7mTa#58");

    account.Set("ftp.example.invalid", "shop", "n3w pass");
    account.Save(file);
    ASSERT_TRUE(file.Write());
    const std::string onDisk = *TempConfigDir::Read(dir.Config() / "dealer.txt");
    EXPECT_EQ(onDisk.find("n3w pass"), std::string::npos); // never in the clear
    EXPECT_NE(onDisk.find("UpdateServerHost=ftp.example.invalid"), std::string::npos);

    // A fresh account starts with the defaults, so the stored values can only have come from the
    // file object.
    UpdateAccount loaded;
    loaded.Load(file);
    EXPECT_EQ(loaded.ServerHost(), "ftp.example.invalid");
    EXPECT_EQ(loaded.User(), "shop");
    EXPECT_EQ(loaded.Password(), "n3w pass");

    // A stored password that cannot be unscrambled leaves the default in place.
    file.SetRaw("UpdatePassword", "damaged");
    UpdateAccount damaged;
    damaged.Load(file);
    EXPECT_EQ(damaged.Password(), "Rq7mTa#58");
}

} // namespace
} // namespace talvex
