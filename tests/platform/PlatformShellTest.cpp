/*
 * Checks the desktop services: the program's own path, the desktop folder, launcher files and
 * opening a document. Each test that touches files works in a TempConfigDir, and ScopedEnv points
 * HOME, XDG_CONFIG_HOME or PATH there for one scope. No real document program is started: the
 * search path leads nowhere, or a function set with SetDocumentOpener answers instead.
 */
#include "platform/PlatformShell.h"
#include "support/TempConfigDir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set, which differs from one set to an empty text: the first
    // is removed again, the second restored.
    std::optional<std::string> old_;
};

TEST(PlatformShell, ExecutablePathIsThisTest)
{
    // The name the program was started with (argv[0]).
    EXPECT_EQ(ExecutablePath().filename(), program_invocation_short_name);
}

TEST(PlatformShell, DesktopFolderFollowsUserDirs)
{
    TempConfigDir dir;
    ScopedEnv home("HOME", dir.Root().string());
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir.Root() / "cfg").string());
    EXPECT_FALSE(DesktopDir().has_value()); // no desktop folder at all

    // With no user-dirs.dirs yet, the folder named Desktop under HOME is the fallback.
    fs::create_directories(dir.Root() / "Desktop");
    EXPECT_EQ(DesktopDir(), dir.Root() / "Desktop");

    fs::create_directories(dir.Root() / "Schreibtisch");
    // The entry in user-dirs.dirs wins over the Desktop folder, which still exists here, and its
    // $HOME is replaced by the variable's value.
    dir.Write("cfg/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(DesktopDir(), dir.Root() / "Schreibtisch");
}

TEST(PlatformShell, LauncherQuotesTargetAndArgument)
{
    TempConfigDir dir;
    const fs::path file = dir.Root() / "Talvex2T.desktop";
    ASSERT_TRUE(WriteDesktopLauncher(file, "Talvex2T", "/opt/my tools/talvex", "CNC \"mill\"\nline two",
                                     "/opt/my tools", "/home/op/100% \"set\".ini"));
    const std::string text = *TempConfigDir::Read(file);
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("Name=Talvex2T\n"), std::string::npos);
    // A value takes one line of the file, so the line break is written as a backslash and an n.
    EXPECT_NE(text.find("Comment=CNC \"mill\"\\nline two\n"), std::string::npos);
    // Two rules of desktop files meet here. A percent sign starts a field code and is doubled; a
    // quote inside a quoted argument takes a backslash, which the string value's own escaping
    // doubles. So 100% "set".ini is stored with %% and with two backslashes before each inner
    // quote.
    EXPECT_NE(text.find("Exec=\"/opt/my tools/talvex\" \"/home/op/100%% \\\\\"set\\\\\".ini\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Path=/opt/my tools\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // A launcher that cannot be written is a failure.
    EXPECT_FALSE(WriteDesktopLauncher(dir.Root() / "missing" / "x.desktop", "x", "/bin/true", "", "", ""));
}

TEST(PlatformShell, OpenReportsWhyItCannot)
{
    TempConfigDir dir;
    EXPECT_EQ(OpenWithDefaultProgram(dir.Root() / "nothing.pdf"), OpenResult::NotFound);
    EXPECT_EQ(OpenWithDefaultProgram(dir.Root() / "no" / "folder.pdf"), OpenResult::NotFound);
    const fs::path pdf = dir.Write("manual.pdf", "%PDF-1.4");
    {
        // The folder named here is never created, so no opener program can be found on PATH.
        ScopedEnv path("PATH", (dir.Root() / "emptybin").string());
        EXPECT_EQ(OpenWithDefaultProgram(pdf), OpenResult::NoHandler);
    }
    // A stand-in opener sees the path and decides the result.
    fs::path seen;
    SetDocumentOpener([&](const fs::path& p) {
        seen = p;
        return OpenResult::Started;
    });
    EXPECT_EQ(OpenWithDefaultProgram(pdf), OpenResult::Started);
    EXPECT_EQ(seen, pdf);
    // The opener refers to the local variable seen, so it must be taken out before this test
    // returns.
    SetDocumentOpener(nullptr);
}

} // namespace
} // namespace talvex
