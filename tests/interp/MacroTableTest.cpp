// Macro names and descriptions from the macro folder: the "#LABEL" rules of a file's first line,
// the defaults, and which user macro files exist.
#include "interp/MacroTable.h"

#include "core/Directories.h"
#include "core/Translate.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace talvex {
namespace {

// Each test gets its own macro folder below a temporary configuration directory. The folder
// setting lives outside the fixture, so TearDown puts the plain "macros" back; otherwise later
// tests would keep looking in this test's directory.
class MacroTableTest : public ::testing::Test {
protected:
    void SetUp() override { SetMacroDir((dirs_.Config() / "macros").string()); }
    void TearDown() override { SetMacroDir("macros"); }
    // Takes the macro name without its extension. The relative path has to lead to the same folder
    // that SetUp announced, or the lookups would find nothing.
    void WriteMacro(const std::string& name, const std::string& text)
    {
        dirs_.Write(std::filesystem::path("config") / "macros" / (name + ".txt"), text);
    }

    test::TempConfigDir dirs_;
};

TEST(MacroLabelTest, TheFirstLinesLabel)
{
    // Quotes go when the label both starts and ends with one, so "Drill" holes keeps its own,
    // while a lone quote leaves an empty label. A closing parenthesis ends the label only if the
    // marker stands inside a comment still open: (note) is already closed, so "smile :)" stays
    // whole.
    const struct {
        const char* line;
        const char* label;
    } cases[] = {
        {"#LABEL Drill deep holes", "Drill deep holes"},
        {"#LABEL    \"Drill\"   ", "Drill"},
        {"#LABEL \"Drill\" deep \"holes\"", "Drill\" deep \"holes"},
        {"#LABEL \"Drill\" holes", "\"Drill\" holes"},
        {"(#LABEL Probe corner)", "Probe corner"},
        {"G0 ( #LABEL Nudge X ) G1", "Nudge X"},
        {"(#LABEL \"Nudge\") (other)", "Nudge"},
        {"(note) #LABEL smile :)", "smile :)"},
        {"#LABEL a) b", "a) b"},
        {"G0 X0 #LABEL\tTabbed ", "Tabbed"},
        {"#LABEL", ""},
        {"#LABEL \"\"", ""},
        {"#LABEL \"", ""},
        {"#label lower case", ""},
        {"no marker", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacroLabelOf(c.line), c.label) << c.line;
}

TEST_F(MacroTableTest, NamesAndDefaultDescriptions)
{
    // Indexes 0 to 35 are the built-in macros and the 20 user macros follow, so user macro n sits
    // at 36 + n: 36 + 19 = 55 is the last, and 56 gives an empty name.
    EXPECT_EQ(GetMacroName(0), "M3");
    EXPECT_EQ(GetMacroName(19), "G74");
    EXPECT_EQ(GetMacroName(35), "PrgResume");
    EXPECT_EQ(GetMacroName(36), "User01");
    EXPECT_EQ(GetMacroName(55), "User20");
    EXPECT_EQ(GetMacroName(56), "");
    // No macro file has been written here, so these are the defaults. The user index counts from
    // 0, the number in the text from 1.
    EXPECT_EQ(GetMacroDescription(3), "Automatic tool change");
    EXPECT_EQ(GetUserMacroDescription(0), "User defined macro #1");
    EXPECT_EQ(GetUserMacroDescription(19), "User defined macro #20");
}

TEST_F(MacroTableTest, DescriptionsComeFromTheFirstLineOnly)
{
    // The carriage return of the line end must not become part of the label.
    WriteMacro("User03", "#LABEL Probe the corner\r\nG0 X0\n");
    WriteMacro("User04", "G0 X0\n#LABEL Not this one\n");
    WriteMacro("User05", "");
    // M6 is entry 3 of the table, so this replaces the built-in default "Automatic tool change".
    WriteMacro("M6", "#LABEL   \"Change with the carousel\"  \n");
    // A label in a UTF-16 file with its byte-order mark.
    WriteMacro("User06", std::string("\xFF\xFE#\0L\0A\0B\0E\0L\0 \0\xE4\0\n\0", 20));
    EXPECT_EQ(GetUserMacroDescription(2), "Probe the corner");
    EXPECT_EQ(GetUserMacroDescription(3), "User defined macro #4");
    EXPECT_EQ(GetUserMacroDescription(4), "User defined macro #5");
    EXPECT_EQ(GetMacroDescription(3), "Change with the carousel");
    // The file holds U+00E4 as the bytes E4 00; the description comes back in UTF-8, where it is
    // C3 A4.
    EXPECT_EQ(GetUserMacroDescription(5), "\xC3\xA4");

    // Labels are catalog keys.
    const Translator previous = SetTranslator([](const char* english) {
        return std::string(english) == "Probe the corner" ? std::string("Ecke antasten") : std::string(english);
    });
    EXPECT_EQ(GetUserMacroDescription(2), "Ecke antasten");
    // The translator outlives the test, so the previous one goes back. The check above is an
    // EXPECT, which lets the test reach this line even when it fails.
    SetTranslator(previous);
}

TEST_F(MacroTableTest, AnyEntryOfTheNameIsAUserMacro)
{
    EXPECT_FALSE(UserMacroExists(0));
    WriteMacro("User01", "");
    std::filesystem::create_directories(dirs_.Config() / "macros" / "User02.txt");
    EXPECT_TRUE(UserMacroExists(0));
    EXPECT_TRUE(UserMacroExists(1));
    EXPECT_FALSE(UserMacroExists(2));
    // User indexes run from 0 to 19; one outside on either side answers false.
    EXPECT_FALSE(UserMacroExists(-1));
    EXPECT_FALSE(UserMacroExists(20));
    // A folder of the name has no label to read.
    EXPECT_EQ(GetUserMacroDescription(1), "User defined macro #2");
}

TEST_F(MacroTableTest, OnlyRegularFilesAreRead)
{
    WriteMacro("User02", "#LABEL Linked\n");
    const std::filesystem::path folder = dirs_.Config() / "macros";
    std::filesystem::create_symlink(folder / "User02.txt", folder / "User03.txt");
    const std::filesystem::path fifo = folder / "User01.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Opening a FIFO for reading normally blocks until a writer opens it, so the call runs on its
    // own thread and gets five seconds to return.
    auto description = std::async(std::launch::async, [] { return GetUserMacroDescription(0); });
    const bool blocked = description.wait_for(std::chrono::seconds(5)) == std::future_status::timeout;
    EXPECT_FALSE(blocked) << "reading the FIFO blocked";
    // Without a writer, get() below would wait forever on a blocked reader. O_NONBLOCK makes this
    // open fail at once when no reader is there, instead of hanging the test as well.
    if (blocked) {
        // A writer that leaves at once gives the waiting reader its end of file.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_EQ(description.get(), "User defined macro #1");
    EXPECT_TRUE(UserMacroExists(0));
    EXPECT_EQ(GetUserMacroDescription(2), "Linked"); // a link to a file is read through
}

// The texts go into the catalog as they are: five are listed twice, and their blanks belong to
// them.
TEST(MacroCatalogTextsTest, TheStandardFilesTexts)
{
    std::map<std::string, int> counts;
    for (const char* text : MacroCatalogTexts)
        ++counts[text];
    EXPECT_EQ(MacroCatalogTexts.size(), 116u);
    EXPECT_EQ(counts.size(), 111u);
    std::vector<std::string> repeated;
    // The map iterates in byte order, capitals before small letters, which fixes the order of the
    // expected list. Five texts listed twice account for 116 - 111 = 5.
    for (const auto& [text, count] : counts)
        if (count > 1)
            repeated.push_back(text + " x" + std::to_string(count));
    EXPECT_EQ(repeated, (std::vector<std::string>{"Distance 2nd to 3rd point (B) x2", "Distance to corner (A) x2",
                                                  "Start point x2", "front edge not found x2",
                                                  "left edge not found x2"}));
    EXPECT_STREQ(MacroCatalogTexts.front(), "Spindle on, dwell time=");
    EXPECT_STREQ(MacroCatalogTexts.back(), "start button");
    for (const char* text : {"Please insert tool no. ", "Tool length = ", " sand flow="})
        EXPECT_EQ(counts.count(text), 1u) << text;
    EXPECT_EQ(counts.count("3D-probe must be at the left side of workpiece\n(Position '1')"), 1u);
}

} // namespace
} // namespace talvex
