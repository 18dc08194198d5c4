// Settings files over the process-wide objects and parameter files of a private configuration
// folder (the demo mill): the group table, the export, the interactive import with its question
// faked, the start-up copy, and the hostile sections a file given from outside may hold.
#include "ui/setup/SettingsFile.h"

#include "SettingsFixture.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/MessageList.h"
#include "core/ParaFile.h"
#include "core/ParaGroups.h"
#include "core/ParameterFiles.h"
#include "core/Parameters.h"
#include "input/Hotkeys.h"
#include "io/IoMapping.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/SpindleMapping.h"
#include "machine/ToolTable.h"
#include "motionrules/LogicArray.h"
#include "support/DemoMill.h"
#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace talvex::test {
namespace {
// Bytes whose first 58 make a BMP of one pixel: icons must be pictures the decoder takes.
std::string WithBmpHeader(std::string bytes)
{
    // Longer input keeps its bytes from position 58 on, and shorter input is filled with zeros
    // first, so that the whole header fits.
    bytes.resize(std::max<std::size_t>(bytes.size(), 58));
    const unsigned char header[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                      0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0,
                                      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0};
    // The length is given explicitly because the header contains zero bytes, at which a plain C
    // string would end.
    bytes.replace(0, 58, reinterpret_cast<const char*>(header), 58);
    return bytes;
}
} // namespace
namespace {

TEST(ParaGroupTable, EveryBitToItsNameAndBack)
{
    int all = 0;
    // Walks the fifteen bits from 1 to 0x4000. Two of them, 0x80 and 0x100, have no section name.
    // The other thirteen must lead to a name and back to the same bit.
    for (int bit = 1; bit <= 0x4000; bit <<= 1) {
        const std::string name = ParaGroupName(bit);
        if (bit == 0x80 || bit == 0x100) {
            EXPECT_EQ(name, "") << bit;
            continue;
        }
        EXPECT_FALSE(name.empty()) << bit;
        EXPECT_EQ(ParaGroupFlag(name), bit) << name;
        all |= bit;
    }
    // The named bits together with the one for the module addresses must be the complete mask. A
    // group whose bit lies above 0x4000 makes this fail until the loop above is extended to it.
    EXPECT_EQ(all | kParaModuleAddresses, kParaAllGroups);
    EXPECT_EQ(ParaGroupName(0), "");
    // The names are compared with their case: "Macros" is a section, "macros" is not.
    EXPECT_EQ(ParaGroupFlag("macros"), 0);
    EXPECT_EQ(ParaGroupFlag(""), 0);
}

TEST_F(SettingsFileTest, ModuleAddressesOnlyWithTheirBit)
{
    GetMachineSettings().DemoMode = 0;
    for (const bool addresses : {false, true}) {
        SCOPED_TRACE(addresses);
        const std::string file = Path("modules.ini");
        // Both rounds write the same file, so the second export also replaces the first.
        ASSERT_TRUE(ExportSettings(file, kParaMachine | kParaIoMapping | (addresses ? kParaModuleAddresses : 0),
                                   Targets()));
        const auto sections = Sections(file);
        // The bit for the addresses adds no section of its own. It only decides whether the
        // address keys appear inside the two sections that have them.
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections[0].first, "MachineParameters");
        EXPECT_EQ(HasKey(sections[0].second, "ControllerAdr"), addresses);
        EXPECT_EQ(sections[1].first, "ioMapping");
        EXPECT_EQ(HasKey(sections[1].second, "moduleNum"), addresses);
        EXPECT_EQ(HasKey(sections[1].second, "moduleAdr_00"), addresses);
    }
}

TEST_F(SettingsFileTest, ExportWritesSectionsInTheirOrderAndNothingForModuleAddressesAlone)
{
    const std::string empty = Path("empty.ini");
    // The addresses alone are a valid request with nothing to write: the export succeeds and
    // leaves an empty file.
    ASSERT_TRUE(ExportSettings(empty, kParaModuleAddresses, Targets()));
    EXPECT_EQ(TempConfigDir::Read(empty), "");

    dirs_.Write("config/macros/M6.txt", "G0 X0\n");
    dirs_.Write("config/icons/a.png", "png");
    const std::string full = Path("full.ini");
    ASSERT_TRUE(ExportSettings(full, kParaAllGroups, Targets()));
    std::vector<std::string> names;
    // Every macro and every icon gets a header of its own, so two macros give [Macros] twice in a
    // row. Neighbours with the same name are counted once, and what remains is the order of the
    // groups.
    for (const auto& section : Sections(full))
        if (names.empty() || names.back() != section.first)
            names.push_back(section.first);
    EXPECT_EQ(names, (std::vector<std::string>{"MachineParameters", "Offsets", "ToolList", "Hotkeys", "GuiParameters",
                                               "UserVariables", "ioMapping", "Macros", "Icons", "Logic", "Modbus",
                                               "PitchCompensation", "Importfilter"}));
}

TEST_F(SettingsFileTest, EmbeddedFilesAreCarriedLineByLineAndSortedByName)
{
    // The capital extension is still a macro. The line "[X]" inside it looks like a section header
    // and must travel as ordinary text.
    dirs_.Write("config/macros/M7.TXT", "[X]\r\nG1 X1\r\n");
    dirs_.Write("config/macros/M6.txt", "");
    // Neither the hidden file nor the one of another kind may appear among the exported lines.
    dirs_.Write("config/macros/.hidden.txt", "secret\n");
    dirs_.Write("config/macros/notes.pdf", "pdf");
    std::string bytes;
    for (int i = 0; i < 70; ++i)
        bytes += static_cast<char>(i * 3);
    // The header replaces bytes 0 to 57, so the last twelve of the counted values remain and can
    // be recognised at the end of the picture.
    bytes = WithBmpHeader(bytes);
    dirs_.Write("config/icons/b.png", bytes);
    const std::string file = Path("macros.ini");
    ASSERT_TRUE(ExportSettings(file, kParaMacros | kParaIcons, Targets()));
    const std::vector<std::string> lines = Lines(TempConfigDir::Read(file).value_or(""));
    // Three lines for the empty macro, five for the one with two lines, and six for the icon:
    // header, name, size and three lines of digits.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9),
              (std::vector<std::string>{"[Macros]", "Filename=M6.txt", "NumLines=0", "[Macros]", "Filename=M7.TXT",
                                        "NumLines=2", "[X]", "G1 X1", "[Icons]"}));
    EXPECT_EQ(lines[9], "Filename=b.png");
    EXPECT_EQ(lines[10], "Filesize=70");
    EXPECT_EQ(lines[11].substr(0, 4), "424D");
    // A line of digits carries 32 bytes. The 70 bytes therefore make two full lines of 64 digits
    // and a last one with 6 bytes.
    EXPECT_EQ(lines[11].size(), 64u);
    EXPECT_EQ(lines[12].size(), 64u);
    // Bytes 64 to 69 hold three times their index, 192 to 207, which is C0 to CF in steps of
    // three.
    EXPECT_EQ(lines[13], "C0C3C6C9CCCF");

    // Back in: the "[X]" line stays in its macro, the empty macro removes its file.
    dirs_.Write("config/macros/M6.txt", "old\n");
    // With the files gone, finding them after the import proves that the import wrote them.
    fs::remove(MacroDir() / "M7.TXT");
    fs::remove(fs::path(GetIconDir()) / "b.png");
    SettingsImport import(Targets(), nullptr);
    ASSERT_TRUE(import.ImportFile(file, kParaMacros | kParaIcons));
    // The macro was stored with "\r\n" and comes back with "\n": its lines are carried, not its
    // line ends.
    EXPECT_EQ(TempConfigDir::Read(MacroDir() / "M7.TXT"), "[X]\nG1 X1\n");
    EXPECT_FALSE(fs::exists(MacroDir() / "M6.txt"));
    EXPECT_EQ(TempConfigDir::Read(fs::path(GetIconDir()) / "b.png"), bytes);
}

TEST_F(SettingsFileTest, AnEmbeddedIconThatIsNoPictureTheLoaderTakesIsRefusedWithItsReasonAndTheOldOneKept)
{
    std::string tga(18, '\0'); // colour-mapped without a map: crashed the decoder at every start
    tga[2] = 1;
    tga[5] = 1;
    tga[6] = 8;
    tga[12] = tga[14] = 1;
    tga[16] = 8;
    // Each case pairs the bytes of a picture with the exact reason the operator is told. The
    // fourth is refused for its size alone: 1100 x 1000 is 1100000 pixels, above the limit of
    // 1048576. The last gives its length explicitly, since its text contains zero bytes.
    const struct {
        std::string bytes, reason;
    } cases[] = {
        {"P5\n4 3\n0\n" + std::string(12, 'x'),
         "The picture's header states no usable size or largest value: it cannot be read."},
        {tga, "The picture could not be read: its colour map is missing or unusable."},
        {"P5\n0 1\n255\n", "The picture states a size of 0 x 1 pixels: there is nothing to read."},
        // Icons are shown at 48 pixels.
        {"P5\n1100 1000\n255\n" + std::string(1'100'000, 'x'),
         "The picture has 1100 x 1000 pixels, more than 1048576: it cannot be edited."},
        // Passes every header check; only the decoder can tell.
        {"\x89PNG\r\n\x1A\n" + std::string("\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0garbage", 28),
         "The picture could not be read: its decoder refused it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string hex;
        for (const char ch : c.bytes) {
            // Room for two digits and the closing zero. The byte is made unsigned before printing,
            // as a negative char would be widened and print more than two digits.
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(ch));
            hex += pair;
            // The size tested includes the line ends already added, so the first line has 64
            // digits and the later ones 62. The breaks still fall between whole bytes.
            if (hex.size() % 64 == 0)
                hex += "\r\n";
        }
        // Put in place anew for each case, so that every refusal is checked against a good picture
        // that has to survive it.
        const std::string old = WithBmpHeader("old");
        dirs_.Write("config/icons/User01.png", old);
        const std::string file = Path("icon.ini");
        dirs_.Write("icon.ini", "[Icons]\r\nFilename=User01.png\r\nFilesize=" + std::to_string(c.bytes.size()) +
                                    "\r\n" + hex + "\r\n");
        SettingsImport import(Targets(), nullptr);
        import.ImportFile(file, kParaIcons);
        EXPECT_EQ(TempConfigDir::Read(fs::path(GetIconDir()) / "User01.png"), old);
        // Nor is the checked copy left beside it.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(GetIconDir()))
            names.push_back(entry.path().filename().string());
        // The folder must hold exactly the old icon. A copy set aside for checking and then
        // forgotten would show up as a second name.
        EXPECT_EQ(names, std::vector<std::string>{"User01.png"});
        // The whole notice is compared: a heading, then the file's name and the reason.
        EXPECT_EQ(import.ClosingNotice(),
                  "These folders and files named in the file have been refused:\nUser01.png: " + c.reason);
    }
}

// The icons of one import share a few seconds of the clock, since their decoding holds the
// window: an icon the time no longer covers is refused, named, and the old one kept.
TEST_F(SettingsFileTest, IconsBeyondTheImportsPictureTimeAreRefusedAndNamed)
{
    const std::string old = WithBmpHeader("old");
    dirs_.Write("config/icons/User01.png", old);
    const std::string bytes = WithBmpHeader("new");
    std::string hex;
    for (const char ch : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(ch));
        hex += pair;
        if (hex.size() % 64 == 0)
            hex += "\r\n";
    }
    dirs_.Write("icon.ini", "[Icons]\r\nFilename=User01.png\r\nFilesize=" + std::to_string(bytes.size()) + "\r\n" +
                                hex + "\r\n");
    // A budget of zero milliseconds is used up before the first picture, so no slow picture is
    // needed to reach the limit.
    SettingsImport spent(Targets(), nullptr, IconsBudget(std::chrono::milliseconds(0)));
    spent.ImportFile(Path("icon.ini"), kParaIcons);
    EXPECT_EQ(TempConfigDir::Read(fs::path(GetIconDir()) / "User01.png"), old);
    EXPECT_FALSE(fs::exists(fs::path(GetIconDir()) / "User01.png.import"));
    // The reason speaks of the time and not of the picture, which is a good one, as the second
    // import shows.
    EXPECT_EQ(spent.ClosingNotice(), "These folders and files named in the file have been refused:\nUser01.png: The "
                                     "picture was not read: the import's time for pictures was used up.");

    // The same file goes in with the default budget. Only the time differs between the two
    // imports, so it alone caused the refusal.
    SettingsImport import(Targets(), nullptr);
    import.ImportFile(Path("icon.ini"), kParaIcons);
    EXPECT_EQ(import.ClosingNotice(), "");
    EXPECT_EQ(TempConfigDir::Read(fs::path(GetIconDir()) / "User01.png"), bytes);
}

TEST_F(SettingsFileTest, FoldersNeverSetAreExportedAsTheFoldersInForce)
{
    // A first start stores no folders of its own.
    GetMachineSettings().MacroDir.clear();
    // With both settings empty the folders in force are the defaults below the configuration
    // folder. The export has to write those, since empty values would tell the importing side
    // nothing.
    GetMachineSettings().IconDir.clear();
    dirs_.Write("config/macros/M6.txt", "G0 X1\n");
    const std::string file = Path("first.ini");
    ASSERT_TRUE(ExportSettings(file, kParaMachine | kParaMacros, Targets()));
    const auto sections = Sections(file);
    ASSERT_FALSE(sections.empty());
    const auto& machine = sections.front().second;
    // The folders are written relative to the configuration folder, so the file also suits an
    // installation that lies elsewhere.
    EXPECT_NE(std::find(machine.begin(), machine.end(), "MacroDir=macros"), machine.end());
    EXPECT_NE(std::find(machine.begin(), machine.end(), "IconDir=icons"), machine.end());

    fs::remove(MacroDir() / "M6.txt");
    // This is the start-up copy, not the interactive import. It must put the macro into the
    // default folder again.
    ASSERT_TRUE(ImportSettings(file));
    EXPECT_EQ(TempConfigDir::Read(dirs_.Config() / "macros" / "M6.txt"), "G0 X1\n");
}

TEST_F(SettingsFileTest, FailedExportLeavesTheOlderFileAndNoTemporaryOne)
{
    const fs::path folder = dirs_.Root() / "out";
    const std::string old = "[ToolList]\r\nnumTools=0\r\n";
    const fs::path file = dirs_.Write("out/settings.ini", old);
    // The export runs while its target folder cannot be written to. The outcome is returned as
    // text and compared outside.
    const auto answer = InReadOnlyFolder(folder, [&] {
        return ExportSettings(file.string(), kParaAllGroups, SettingsTargets{}) ? "written" : "failed";
    });
    EXPECT_EQ(answer, "failed");
    EXPECT_EQ(TempConfigDir::Read(file), old);
    // A single entry means that the older file is there and no temporary one was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, RoundTripRestoresEveryGroupAndItsFile)
{
    GetMachineSettings().DemoMode = 0;
    Parameters::SetStartupComplete();
    // Variable 500 is an ordinary global, which the import restores. Variable 901 belongs to the
    // tool block, which it leaves to the running machine. Both are exported, and only one may come
    // back.
    view_.SetVar(500, 1.5);
    view_.SetVar(901, 9.0);
    Parameters::WriteVariableFile(view_);
    dirs_.Write("config/macros/M6.txt", "G0 X1\n[X]\n");
    std::string icon;
    for (int i = 0; i < 70; ++i)
        icon += static_cast<char>(255 - i);
    icon = WithBmpHeader(icon);
    dirs_.Write("config/icons/M6.png", icon);
    const std::string file = Path("all.ini");
    ASSERT_TRUE(ExportSettings(file, kParaAllGroups, Targets()));

    // Every group changed.
    GetMachineSettings().MachineDescr = "changed";
    // From here on each object or file gets a value that differs from the exported one. Without
    // that, a group the import left out would still look restored.
    GetAxisParameters().Offsets[0][0] = 99.0;
    GetToolTable().Clear();
    GetGuiParameters().exportParaPath = "/changed.ini";
    view_.SetVar(500, 7.0);
    view_.SetVar(901, 3.0);
    Parameters::WriteVariableFile(view_); // the running machine's tool block
    GetIoMapping().CloseModules();
    dirs_.Write("config/macros/M6.txt", "changed\n");
    dirs_.Write("config/icons/M6.png", "changed");

    SettingsImport import(Targets(), nullptr);
    ASSERT_TRUE(import.ImportFile(file, kParaAllGroups));
    EXPECT_EQ(import.ClosingNotice(), "");
    // The same checks run twice: on the live objects straight after the import, and again once
    // everything has been read back from the files. A group taken into memory but not written
    // would pass the first and fail the second.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(GetMachineSettings().MachineDescr, "3-axis mill");
        EXPECT_EQ(GetMachineSettings().ControllerAdr, kAddress);
        EXPECT_EQ(GetAxisParameters().Offsets[0][0], 5.0);
        EXPECT_EQ(GetToolTable().Count(), 1);
        EXPECT_EQ(GetIoMapping().ModuleCount(), 1);
        EXPECT_EQ(view_.GetVar(500), 1.5);
    };
    check("live");
    // The 3.0 set after the export stays. The file's 9.0 is not taken.
    EXPECT_EQ(view_.GetVar(901), 3.0); // the tool block stays the running machine's
    EXPECT_EQ(GetGuiParameters().exportParaPath, "");
    EXPECT_EQ(TempConfigDir::Read(MacroDir() / "M6.txt"), "G0 X1\n[X]\n");
    EXPECT_EQ(TempConfigDir::Read(std::filesystem::path(GetIconDir()) / "M6.png"), icon);

    // The parameter files read back to the same objects.
    CloseParameterFiles(false);
    OpenParameterFiles();
    LoadAll();
    Parameters::LoadVariables(view_, GetParameterFile(ParamFile::VariableTable));
    check("from the files");
}

TEST_F(SettingsFileTest, ExportThatRunsOutOfSpaceKeepsTheOlderFile)
{
    // Mounting needs privileges, so the test is skipped for other users instead of failing.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own needs a mount namespace";
    const fs::path folder = dirs_.Root() / "small";
    fs::create_directories(folder);
    const std::string old = "[ToolList]\r\nnumTools=0\r\n";
    // The mount is made in a child process. Its namespace ends with it, and the test's own process
    // never sees the small file system.
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 1;
        // The mounts are first made private, so that the new one does not spread out of the
        // namespace. Then 8 kB of memory file system are put over the folder, too little for a
        // full export.
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") == 0) {
            // The older file must be written after the mounting, because a mount hides what the
            // folder held before.
            const fs::path file = dirs_.Write("small/settings.ini", old);
            const bool written = ExportSettings(file.string(), kParaAllGroups, Targets());
            const bool kept = TempConfigDir::Read(file) == old;
            const auto files = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
            // The starting value 1 remains when the file system could not be made. Otherwise each
            // failed check adds its own bit: 6, for example, means that the export claimed success
            // and the older file was changed.
            code = (written ? 2 : 0) | (kept ? 0 : 4) | (files == 1 ? 0 : 8);
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no file system, 2 written, 4 older file changed, 8 files left";
}

// --- hostile sections -------------------------------------------------------------------------

struct HostileCase {
    // Becomes the end of the test's name, so it has letters only.
    const char* name;
    const char* section;
    const char* expectPath; // relative to the macro folder; empty: none
    // The macro's text after the import, with plain line ends.
    const char* expectText;
};

class HostileSectionTest : public SettingsFileTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSectionTest, LandsOnlyInTheMacroFolder)
{
    const HostileCase& c = GetParam();
    const std::string file = dirs_.Write("hostile.ini", c.section).string();
    // Remembered because some cases name a macro folder of their own, which must not be taken.
    const fs::path before = MacroDir();
    SettingsImport import(Targets(), nullptr);
    // A refused macro or folder does not make the import fail as a whole: it still returns true.
    ASSERT_TRUE(import.ImportFile(file, kParaAllGroups & ~kParaModuleAddresses));
    EXPECT_EQ(MacroDir(), before);
    if (*c.expectPath) {
        EXPECT_EQ(TempConfigDir::Read(MacroDir() / c.expectPath), std::string(c.expectText));
    }
    std::vector<std::string> names;
    std::error_code ec;
    // The macro folder need not exist when nothing was written. With an error code given, a
    // missing folder is an empty listing instead of an exception.
    for (const auto& entry : fs::directory_iterator(MacroDir(), ec))
        names.push_back(entry.path().filename().string());
    // Counting the names also catches a macro written under another name than the expected one.
    EXPECT_EQ(names.size(), *c.expectPath ? 1u : 0u);
    // Seen from the macro folder, "../x.txt" would land in the configuration folder, and one more
    // step up in the root of the test's folder.
    EXPECT_FALSE(fs::exists(dirs_.Root() / "x.txt"));
    EXPECT_FALSE(fs::exists(dirs_.Config() / "x.txt"));
}

// Of a name with a path in it only the last part is used, whether the separator is a slash or a
// backslash: "../x.txt" is written as x.txt inside the macro folder. Names that are empty, hidden,
// ".." or of another kind write nothing. In the last two cases the folder named is refused, and
// the macro goes to the folder in force.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileSectionTest,
    ::testing::Values(
        HostileCase{"Parent", "[Macros]\r\nFilename=../x.txt\r\nNumLines=1\r\nG0\r\n", "x.txt", "G0\n"},
        HostileCase{"Absolute", "[Macros]\r\nFilename=/etc/x.txt\r\nNumLines=1\r\nG0\r\n", "x.txt", "G0\n"},
        HostileCase{"Backslash", "[Macros]\r\nFilename=..\\x.txt\r\nNumLines=1\r\nG0\r\n", "x.txt", "G0\n"},
        HostileCase{"Hidden", "[Macros]\r\nFilename=.x.txt\r\nNumLines=1\r\nG0\r\n", "", ""},
        HostileCase{"WrongKind", "[Macros]\r\nFilename=x.sh\r\nNumLines=1\r\nG0\r\n", "", ""},
        HostileCase{"Empty", "[Macros]\r\nFilename=\r\nNumLines=1\r\nG0\r\n", "", ""},
        HostileCase{"DotDot", "[Macros]\r\nFilename=..\r\nNumLines=1\r\nG0\r\n", "", ""},
        // A count beyond the file is a macro cut short: not written.
        HostileCase{"HugeCount", "[Macros]\r\nFilename=x.txt\r\nNumLines=2147483647\r\na\r\nb\r\nc\r\n", "", ""},
        HostileCase{"NoCount", "[Macros]\r\nFilename=x.txt\r\nNumLines=many\r\na\r\n", "", ""},
        HostileCase{"HugeIcon", "[Icons]\r\nFilename=x.png\r\nFilesize=2147483647\r\n00\r\n", "", ""},
        HostileCase{"NegativeIcon", "[Icons]\r\nFilename=x.png\r\nFilesize=-5\r\n00\r\n", "", ""},
        HostileCase{"FarMacroDir", "[MachineParameters]\r\nMacroDir=/opt/x\r\n[Macros]\r\nFilename=x.txt\r\n"
                                   "NumLines=1\r\nG0\r\n",
                    "x.txt", "G0\n"},
        HostileCase{"UpMacroDir", "[MachineParameters]\r\nMacroDir=../../x\r\n[Macros]\r\nFilename=x.txt\r\n"
                                  "NumLines=1\r\nG0\r\n",
                    "x.txt", "G0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Folders and names that would reach the parameter files, on both roads a settings file takes.
struct FolderCase {
    // Together with the road taken it makes up the test's name.
    const char* name;
    const char* section;
    const char* expectFile; // relative to the configuration folder; empty: none
    const char* notice;     // in the closing notice of the interactive import; empty: not checked
};

// Each case is combined with a flag: true for the start-up copy, false for the interactive import.
// Both must refuse the same things.
class HostileFolderTest : public SettingsFileTest,
                          public ::testing::WithParamInterface<std::tuple<FolderCase, bool>> {
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        // A macro folder of the operator's own, stored as start-up reads it.
        ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
        // The folder is written to the table and then loaded, so that the stored value and the one
        // in force agree. The two roads could otherwise start from different folders.
        table.SetRaw("MacroDir", "mine");
        ASSERT_TRUE(table.Write());
        LoadAll();
        // A folder with an ordinary name that is nevertheless the configuration folder. Comparing
        // names alone would not recognise it.
        fs::create_directory_symlink(dirs_.Config(), dirs_.Config() / "loop");
    }
};

TEST_P(HostileFolderTest, NeverReachesTheParameterFiles)
{
    const auto& [c, startup] = GetParam();
    const std::string file = dirs_.Write("hostile.ini", c.section).string();
    const std::string macros = GetMacroDir(), icons = GetIconDir();
    // Without this the later checks could pass for the default folder and prove nothing about a
    // chosen one.
    ASSERT_EQ(fs::path(macros), dirs_.Config() / "mine");
    std::vector<std::pair<std::string, std::string>> before;
    // The parameter table is left out of the comparison because the machine section is stored
    // there. The other parameter files must keep every byte.
    for (int i = 0; i < kParamFileCount; ++i)
        if (ParamFile(i) != ParamFile::ParameterTable)
            before.emplace_back(ParameterFileName(ParamFile(i)), Config(ParameterFileName(ParamFile(i))));
    std::string notice;
    if (startup) {
        ImportSettings(file);
    } else {
        SettingsImport import(Targets(), nullptr);
        ASSERT_TRUE(import.ImportFile(file, kParaAllGroups & ~kParaModuleAddresses));
        notice = import.ClosingNotice();
    }
    // Both folders must be the ones in force before, whichever of them the file tried to move.
    EXPECT_EQ(GetMacroDir(), macros);
    EXPECT_EQ(GetIconDir(), icons);
    for (const auto& [name, text] : before)
        EXPECT_EQ(Config(name), text) << name;
    if (*c.expectFile) {
        EXPECT_TRUE(fs::is_regular_file(dirs_.Config() / c.expectFile)) << c.expectFile;
    }
    // This is where the macro would be if "." had been accepted as the macro folder.
    EXPECT_FALSE(fs::exists(dirs_.Config() / "x.txt"));
    // Users.txt is the name of a parameter file. It is refused as a macro even in the operator's
    // own folder, where it would overwrite nothing.
    EXPECT_FALSE(fs::exists(dirs_.Config() / "mine" / "Users.txt"));
    // Only the interactive import fills the notice, so the text is not looked for after a start-up
    // copy.
    if (!startup && *c.notice) {
        EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    }
}

// Seven cases on two roads make fourteen tests. Several of them ask for the folder to be cleared
// first: had the configuration folder been accepted, its parameter files would have been within
// reach of that clearing.
INSTANTIATE_TEST_SUITE_P(
    Folders, HostileFolderTest,
    ::testing::Combine(
        ::testing::Values(
            FolderCase{"Dot", "[MachineParameters]\r\nMacroDir=.\r\n[Macros]\r\nClearDirectory=1\r\nFilename=x.txt\r\n"
                              "NumLines=1\r\nG0\r\n",
                       "mine/x.txt", "MacroDir=."},
            FolderCase{"DotSlash", "[MachineParameters]\r\nMacroDir=./\r\n[Macros]\r\nClearDirectory=1\r\n"
                                   "Filename=x.txt\r\nNumLines=1\r\nG0\r\n",
                       "mine/x.txt", "MacroDir=./"},
            FolderCase{"Empty", "[MachineParameters]\r\nMacroDir=\r\n[Macros]\r\nFilename=x.txt\r\nNumLines=1\r\nG0\r\n",
                       "mine/x.txt", ""},
            FolderCase{"LinkToTheConfiguration", "[MachineParameters]\r\nMacroDir=loop\r\n[Macros]\r\nClearDirectory=1\r\n"
                                                 "Filename=x.txt\r\nNumLines=1\r\nG0\r\n",
                       "mine/x.txt", "MacroDir=loop"},
            FolderCase{"IconDot", "[MachineParameters]\r\nIconDir=.\r\n[Icons]\r\nClearDirectory=1\r\nFilename=x.png\r\n"
                                  "Filesize=58\r\n424D3A0000000000000036000000280000000100000001000000010018000000\r\n"
                                  "000004000000000000000000000000000000000000000000FF00\r\n", // a one-pixel BMP
                       "icons/x.png", "IconDir=."},
            FolderCase{"UsersFile", "[Macros]\r\nFilename=Users.txt\r\nNumLines=1\r\n2,3,Administrator,--,0\r\n", "",
                       "Users.txt"},
            FolderCase{"UsersFileInTheConfiguration", "[MachineParameters]\r\nMacroDir=.\r\n[Macros]\r\n"
                                                      "Filename=Users.txt\r\nNumLines=1\r\n2,3,Administrator,--,0\r\n",
                       "", "Users.txt"}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "AtStartUp" : "Imported");
    });

// A macro's lines are counted: an unknown "[X]" is one of them, the header of a known section
// before the count is reached cuts the macro short, which is kept and named, as a table is.
TEST_F(SettingsFileTest, CountedMacroLinesStopAtAKnownHeaderOrTheEnd)
{
    // a.txt states far more lines than follow and ends at [Logic] after three. b.txt has two of
    // its five lines before [ToolList]. c.txt is complete with two, the first of which is the text
    // "[X]".
    const std::string file = dirs_.Write("count.ini", "[Macros]\r\nFilename=a.txt\r\nNumLines=2147483647\r\n"
                                                      "1\r\n[X]\r\n3\r\n[Logic]\r\nLogicCount=0\r\n"
                                                      "[Macros]\r\nFilename=b.txt\r\nNumLines=5\r\nb1\r\nb2\r\n"
                                                      "[ToolList]\r\nnumTools=0\r\n"
                                                      "[Macros]\r\nFilename=c.txt\r\nNumLines=2\r\n[X]\r\nc2\r\n")
                                 .string();
    SettingsImport import(Targets(), nullptr);
    ASSERT_TRUE(import.ImportFile(file, kParaAllGroups & ~kParaModuleAddresses));
    EXPECT_FALSE(fs::exists(MacroDir() / "a.txt"));
    EXPECT_FALSE(fs::exists(MacroDir() / "b.txt"));
    EXPECT_EQ(TempConfigDir::Read(MacroDir() / "c.txt"), "[X]\nc2\n");
    // The damaged entries carry the macro's name behind that of the group, so the operator can
    // tell which of several macros was cut.
    EXPECT_EQ(import.DamagedGroups(), (std::vector<std::string>{"Macros a.txt", "Macros b.txt"}));
    // Macros count as imported because c.txt was taken, although two others were refused. The
    // sections between them are read as usual.
    EXPECT_EQ(import.ImportedGroups(), kParaMacros | kParaLogic | kParaToolList);
    EXPECT_EQ(GetToolTable().Records().size(), 0u);
}

TEST_F(SettingsFileTest, NegativeCountKeepsTheFileAndZeroRemovesIt)
{
    dirs_.Write("config/macros/keep.txt", "kept\n");
    dirs_.Write("config/macros/gone.txt", "old\n");
    // A count of 0 is a valid macro without lines, and the import shows it by removing the file. A
    // count of -1 is no count, so that macro is left alone.
    const std::string file = dirs_.Write("counts.ini", "[Macros]\r\nFilename=keep.txt\r\nNumLines=-1\r\n"
                                                       "[Macros]\r\nFilename=gone.txt\r\nNumLines=0\r\n")
                                 .string();
    SettingsImport import(Targets(), nullptr);
    ASSERT_TRUE(import.ImportFile(file, kParaMacros));
    EXPECT_EQ(TempConfigDir::Read(MacroDir() / "keep.txt"), "kept\n");
    EXPECT_FALSE(fs::exists(MacroDir() / "gone.txt"));
}

TEST_F(SettingsFileTest, MacroThatCannotBeWrittenIsNamedInTheNotice)
{
    dirs_.Write("config/macros/keep.txt", "old\n");
    const std::string file =
        dirs_.Write("macro.ini", "[Macros]\r\nFilename=keep.txt\r\nNumLines=1\r\nnew\r\n").string();
    // Only the macro folder is read-only. The import itself runs through, and its notice is what
    // the test looks at.
    const auto notice = InReadOnlyFolder(MacroDir(), [&] {
        SettingsImport import(Targets(), nullptr);
        return import.ImportFile(file, kParaMacros) ? import.ClosingNotice() : "refused";
    });
    ASSERT_TRUE(notice);
    // The full path is named, so that the operator can find the file.
    EXPECT_NE(notice->find((MacroDir() / "keep.txt").string()), std::string::npos) << *notice;
    EXPECT_EQ(TempConfigDir::Read(MacroDir() / "keep.txt"), "old\n");
}

// The configuration folder moved away, or removed and made anew (a backup restored in its place),
// while the program runs: as at the close, the import makes nothing under the old name, writes
// over nothing there, and its notice says so and names every file it did not write, the macros
// and icons too.
TEST_F(SettingsFileTest, AnImportAfterTheConfigurationFolderWentWritesNothingUnderItsName)
{
    dirs_.Write("config/macros/M6.txt", "G0 X1\n");
    dirs_.Write("config/macros/M7.txt", "G0 X2\n");
    dirs_.Write("config/icons/a.png", WithBmpHeader("a"));
    const std::string file = Path("full.ini");
    // The export is made while the folder is still in its place. It holds all that the import will
    // later fail to write.
    ASSERT_TRUE(ExportSettings(file, kParaAllGroups, Targets()));
    const fs::path config = dirs_.Config(), moved = dirs_.Root() / "moved";
    // In the first round nothing stands under the old name, and it must stay that way. In the
    // second a new folder with its own files stands there, and these must not be touched.
    for (const bool restored : {false, true}) {
        SCOPED_TRACE(restored ? "made anew" : "moved");
        fs::rename(config, moved);
        if (restored) {
            // Files that the import would otherwise write or replace, all with a text that is easy
            // to recognise afterwards.
            for (const char* name : {"ParameterTable.txt", "ToolTable.txt", "macros/M6.txt", "macros/M7.txt",
                                     "icons/a.png", "icons/b.png"})
                dirs_.Write(fs::path("config") / name, "restored\n");
        }
        SettingsImport import(Targets(), nullptr);
        // The import is still reported as done, since the groups were read. What could not be
        // stored is the notice's business.
        ASSERT_TRUE(import.ImportFile(file, kParaAllGroups & ~kParaModuleAddresses));
        if (restored) {
            for (const char* name : {"ParameterTable.txt", "ToolTable.txt", "macros/M6.txt", "macros/M7.txt",
                                     "icons/a.png", "icons/b.png"})
                EXPECT_EQ(TempConfigDir::Read(config / name), "restored\n") << name;
        } else {
            EXPECT_FALSE(fs::exists(config));
        }
        const std::string notice = import.ClosingNotice();
        // Searching backwards from position 0 finds the text only at the very start, so this tests
        // how the notice begins.
        EXPECT_EQ(notice.rfind("The configuration folder " + config.string() + " has been moved or removed", 0), 0u)
            << notice;
        const std::vector<std::string> lines = Lines(notice);
        // Each name must be a line of its own with its full path under the old folder. The list
        // mixes parameter files, macros and an icon, as these are written in different ways.
        for (const fs::path& name : {fs::path("ParameterTable.txt"), fs::path("ToolTable.txt"),
                                     fs::path("VariableTable.txt"), fs::path("macros/M6.txt"),
                                     fs::path("macros/M7.txt"), fs::path("icons/a.png")})
            EXPECT_NE(std::find(lines.begin(), lines.end(), (config / name).string()), lines.end())
                << name << "\n" << notice;
        // In the second round the new folder has to go before the real one can take its name back.
        // In the first round there is nothing to remove, which is no error.
        fs::remove_all(config);
        fs::rename(moved, config);
    }
}

// On a full disk every file the import could not write is named, in the notice and in the
// message list: the groups are in force until the program ends, and gone at the next start.
TEST_F(SettingsFileTest, AnImportOnAFullDiskNamesEveryFileItCouldNotWrite)
{
    // Three sections that are stored in three different parameter files, so three names have to be
    // reported.
    const std::string file = dirs_.Write("full.ini", "[Hotkeys]\r\nHK_File_Version=3\r\n"
                                                     "[GuiParameters]\r\nShowToolPath=0\r\n"
                                                     "[ioMapping]\r\nNumInputs=0\r\nNumOutputs=0\r\n")
                                 .string();
    const auto seen = OnAFullDisk([&] {
        // The list lives inside the function that runs on the full disk, so its messages have to
        // be carried out as text with the result.
        MessageRing messages;
        RegisterMessageList(&messages);
        Hotkeys hotkeys;
        SettingsImport import(SettingsTargets{&view_, &hotkeys, true}, nullptr);
        if (!import.ImportFile(file, kParaHotkeys | kParaGuiParameters | kParaIoMapping))
            return std::string("refused");
        // The notice and each message are closed by "|". The reader below can then separate the
        // notice from the messages and match a message as a whole.
        std::string text = import.ClosingNotice() + "|";
        for (int i = 0; i < messages.Count(); ++i)
            text += messages.LineAt(i) + "|";
        return text;
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->rfind("These files could not be written:\n", 0), 0u) << *seen;
    // Everything before the first "|" is the notice.
    const std::vector<std::string> notice = Lines(seen->substr(0, seen->find('|')));
    for (const char* name : {"Hotkeys.txt", "GuiSettings.txt", "MappingTable.txt"}) {
        const std::string path = (dirs_.Config() / name).string();
        EXPECT_NE(std::find(notice.begin(), notice.end(), path), notice.end()) << name << ": " << *seen;
        // With a "|" on both sides this matches one complete message: nothing may stand before the
        // path or after the reason.
        EXPECT_NE(seen->find("|" + path + " could not be written: the disk is full|"), std::string::npos)
            << name << ": " << *seen;
    }
}

TEST_F(SettingsFileTest, ClearDirectoryRemovesOnlyTheCarriedKinds)
{
    // The two old macros differ in the case of their extension, and both must go. The picture of a
    // document and the file in the sub-folder are not what the export carries, so they stay.
    dirs_.Write("config/macros/old.txt", "old\n");
    dirs_.Write("config/macros/OLD2.TXT", "old\n");
    dirs_.Write("config/macros/notes.pdf", "pdf");
    dirs_.Write("config/macros/sub/inner.txt", "inner\n");
    const fs::path target = dirs_.Write("elsewhere/target.txt", "target\n");
    // Clearing takes away the link itself and must not follow it. The file it points to lies
    // outside the macro folder.
    fs::create_symlink(target, MacroDir() / "link.txt");
    const std::string file =
        dirs_.Write("clear.ini", "[Macros]\r\nClearDirectory=1\r\nFilename=new.txt\r\nNumLines=1\r\nG0\r\n").string();
    SettingsImport import(Targets(), nullptr);
    ASSERT_TRUE(import.ImportFile(file, kParaMacros));
    EXPECT_FALSE(fs::exists(MacroDir() / "old.txt"));
    EXPECT_FALSE(fs::exists(MacroDir() / "OLD2.TXT"));
    EXPECT_FALSE(fs::is_symlink(MacroDir() / "link.txt"));
    EXPECT_TRUE(fs::exists(MacroDir() / "notes.pdf"));
    EXPECT_TRUE(fs::exists(MacroDir() / "sub" / "inner.txt"));
    EXPECT_EQ(TempConfigDir::Read(target), "target\n");
    EXPECT_EQ(TempConfigDir::Read(MacroDir() / "new.txt"), "G0\n");
}

// --- interactive import -----------------------------------------------------------------------

TEST_F(SettingsFileTest, ModuleQuestionAnsweredNoKeepsTheModules)
{
    GetMachineSettings().DemoMode = 2; // searches its hardware at start
    // Both sections name the other address, once for the controller and once for the module. The
    // mapping also brings an input of its own, which does not depend on the answer.
    const std::string file =
        dirs_.Write("modules.ini", std::string("[MachineParameters]\r\nControllerAdr=") + kOtherAddress +
                                       "\r\nDemoMode=2\r\n[ioMapping]\r\nmoduleNum=1\r\nmoduleAdr_00=" + kOtherAddress +
                                       "\r\ninSignal_00=1000\r\ninName_00=Custom\r\ninPin_00=3\r\nNumInputs=1\r\nNumOutputs=0\r\n")
            .string();
    FakeQuestion question;
    question.yes = false;
    SettingsImport import(Targets(), &question);
    ASSERT_TRUE(import.ImportFile(file, kParaAllGroups));
    // One question covers both sections.
    EXPECT_EQ(question.asked.size(), 1u);
    // The addresses are checked in memory and in both files, so that an answer of no holds at the
    // next start as well.
    EXPECT_EQ(GetMachineSettings().ControllerAdr, kAddress);
    EXPECT_NE(Config("ParameterTable.txt").find(std::string("ControllerAdr=") + kAddress), std::string::npos);
    EXPECT_NE(Config("MappingTable.txt").find(std::string("moduleAdr_00=") + kAddress), std::string::npos);
    // The mapping counts as imported and the addresses do not: the answer takes one bit out of the
    // request and leaves the rest.
    EXPECT_EQ(import.ImportedGroups() & kParaModuleAddresses, 0);
    EXPECT_NE(import.ImportedGroups() & kParaIoMapping, 0);
}

TEST_F(SettingsFileTest, ModuleAddressesWithoutTheMappingBitStillReadTheMapping)
{
    GetMachineSettings().DemoMode = 0;
    const std::string file =
        dirs_.Write("modules.ini", std::string("[ioMapping]\r\nmoduleNum=1\r\nmoduleAdr_00=") + kOtherAddress +
                                       "\r\nNumInputs=0\r\nNumOutputs=0\r\n")
            .string();
    // No question is passed here, and the addresses are taken without one.
    SettingsImport import(Targets(), nullptr);
    ASSERT_TRUE(import.ImportFile(file, kParaModuleAddresses));
    // Asking for the addresses alone also brings in the mapping section, since the module entries
    // stand there. The result therefore has both bits.
    EXPECT_EQ(import.ImportedGroups(), kParaIoMapping | kParaModuleAddresses);
    ASSERT_EQ(GetIoMapping().ModuleCount(), 1);
    EXPECT_EQ(ModuleMacText(GetIoMapping().FirstModule()->address), kOtherAddress);
}

TEST_F(SettingsFileTest, SectionsAreTakenInFileOrderAndUnknownOnesSkipped)
{
    // The offsets stand before the machine, the reverse of the export's order, and a section
    // nobody knows lies between them. Neither may stop the reading.
    const std::string file =
        dirs_.Write("order.ini", "[Offsets]\r\nOffsetG54_00=7.0\r\n[Unknown]\r\nFoo=9\r\n"
                                 "[MachineParameters]\r\nMachineDescr=from the file\r\n[ToolList]\r\nnumTools=0\r\n")
            .string();
    SettingsImport import(Targets(), nullptr);
    ASSERT_TRUE(import.ImportFile(file, kParaAllGroups & ~kParaModuleAddresses));
    // The sum of the known sections present. The unknown one leaves no trace in it.
    EXPECT_EQ(import.ImportedGroups(), kParaOffsets | kParaMachine | kParaToolList);
    EXPECT_EQ(GetMachineSettings().MachineDescr, "from the file");
    EXPECT_EQ(GetToolTable().Records().size(), 0u);
    EXPECT_NE(Config("ParameterTable.txt").find("MachineDescr=from the file"), std::string::npos);
}

TEST_F(SettingsFileTest, DamagedToolListKeepsTheTableAndIsNamed)
{
    const std::string before = Config("ToolTable.txt");
    // A copy of the records, taken before the import could replace them.
    const auto records = GetToolTable().Records();
    // The count says five tools and the section holds two. Taking those two would silently lose
    // the others, so the stored table stays whole.
    const std::string file = dirs_.Write("tools.ini", "[ToolList]\r\nnumTools=5\r\nnumT_00=7\r\nnumP_00=7\r\n"
                                                      "numT_01=8\r\nnumP_01=8\r\n")
                                 .string();
    SettingsImport import(Targets(), nullptr);
    // A damaged section does not fail the import. It is told in the notice.
    ASSERT_TRUE(import.ImportFile(file, kParaToolList));
    EXPECT_EQ(Config("ToolTable.txt"), before);
    ASSERT_EQ(GetToolTable().Records().size(), records.size());
    EXPECT_EQ(GetToolTable().Records()[0].number, records[0].number);
    EXPECT_NE(import.ClosingNotice().find("ToolList"), std::string::npos) << import.ClosingNotice();
}

// Files the interactive import takes nothing of: every parameter file and the live machine stay,
// and the damaged group is named.
struct KeptCase {
    const char* name;
    const char* bytes;
    // The groups asked for.
    int mask;
    const char* damaged; // the group named; empty: none
    const char* lacks;   // the file ends inside the damaged section: the groups it does not hold
};

class ImportKeepsTest : public SettingsFileTest, public ::testing::WithParamInterface<KeptCase> {
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        // Gives two axes a table of two points each, so that a damaged pitch section has something
        // to lose.
        StorePitchTables();
        dirs_.Write("config/macros/M6.txt", "old\n");
    }
};

TEST_P(ImportKeepsTest, StoredFilesAndLiveObjectsStay)
{
    const KeptCase& c = GetParam();
    std::vector<std::string> before;
    // The text of every parameter file, compared byte for byte after the import.
    for (int i = 0; i < kParamFileCount; ++i)
        before.push_back(Config(ParameterFileName(ParamFile(i))));
    const double resolution = GetAxisParameters().Axes[0].Resolution;
    SettingsImport import(Targets(), nullptr);
    // The import returns true in each of these cases, even though nothing is taken. Callers learn
    // of the damage from the notice and the list of damaged groups.
    ASSERT_TRUE(import.ImportFile(dirs_.Write("given.ini", c.bytes).string(), c.mask));
    for (int i = 0; i < kParamFileCount; ++i)
        EXPECT_EQ(Config(ParameterFileName(ParamFile(i))), before[static_cast<std::size_t>(i)])
            << ParameterFileName(ParamFile(i));
    EXPECT_EQ(GetMachineSettings().MachineDescr, "3-axis mill");
    EXPECT_EQ(GetAxisParameters().Axes[0].Resolution, resolution);
    EXPECT_EQ(GetToolTable().Records().size(), 1u);
    // Two points for each axis, as stored by the fixture.
    for (int a = 0; a < 2; ++a)
        EXPECT_EQ(GetSpindleMapping(a).GetPointCount(), 2) << a;
    EXPECT_EQ(TempConfigDir::Read(MacroDir() / "M6.txt"), "old\n");
    EXPECT_EQ(GetLogicArray().Elements().size(), 3u);
    const std::string notice = import.ClosingNotice();
    // Only a file that ends inside a section can hide later groups. For the other cases the notice
    // must not speak of groups that would follow.
    if (c.lacks) {
        const std::string named = c.damaged;
        // "Macros M6.txt" is cut at its blank to give the section name "Macros". A name without a
        // blank is used whole.
        const std::string ends = "The file ends inside its [" + named.substr(0, named.find(' ')) + "] section";
        EXPECT_NE(notice.find(ends), std::string::npos) << notice;
        EXPECT_NE(notice.find(std::string("would follow: ") + c.lacks + "."), std::string::npos) << notice;
    } else {
        EXPECT_EQ(notice.find("would follow"), std::string::npos) << notice;
    }
    if (*c.damaged) {
        EXPECT_EQ(import.DamagedGroups(), std::vector<std::string>{c.damaged});
        EXPECT_NE(import.ClosingNotice().find(c.damaged), std::string::npos) << import.ClosingNotice();
        // A group kept is no group imported: the window reloads nothing and tells no new table.
        const std::string named = c.damaged;
        const std::string group = named.substr(0, named.find(' '));
        // The name of the damaged group is turned back into its bit, which must be missing from
        // the imported ones.
        EXPECT_EQ(import.ImportedGroups() & ParaGroupFlag(group), 0) << import.ImportedGroups();
    } else {
        EXPECT_EQ(import.ClosingNotice(), "");
    }
}

// A last line without a line end may be half a value: "Resolution_00=10" could be the start of
// 1000.0, so nothing of that file is taken, not even the complete sections before it. The cases
// cut at a line end are recognised by a count that is missing or not reached. In the case cut
// before [Logic] the macro's text equals the stored one, so taking it changes nothing that is
// compared.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportKeepsTest,
    ::testing::Values(
        KeptCase{"CutInsideAValue", "[MachineParameters]\r\nMachineDescr=copied\r\nResolution_00=10", kParaAllGroups,
                 "MachineParameters", nullptr},
        KeptCase{"CutInsideTheToolCount",
                 "[MachineParameters]\r\nMachineDescr=copied\r\n[ToolList]\r\nnumT_00=3.0\r\nnumP_00=1.0\r\n"
                 "numTools=1",
                 kParaAllGroups, "ToolList", nullptr},
        // Cut at a line end inside a counted table or a macro: the start-up copy refuses these.
        KeptCase{"ToolListCutBeforeItsCount", "[ToolList]\r\nnumT_00=3.0\r\nnumP_00=1.0\r\ndia1_00=6.0\r\n",
                 kParaAllGroups, "ToolList",
                 "Hotkeys, GuiParameters, UserVariables, ioMapping, Macros, Icons, Logic, Modbus, PitchCompensation, "
                 "Importfilter"},
        KeptCase{"ModbusCutBeforeItsRegisterCount",
                 "[Modbus]\r\nBaudrate=19200\r\nDevAdr_00=1\r\nDevName_00=vfd\r\nNumDevices=1\r\nRegNum_00=1\r\n"
                 "RegName_00=speed\r\n",
                 kParaAllGroups, "Modbus", "PitchCompensation, Importfilter"},
        KeptCase{"MappingCutInsideItsInputs",
                 "[ioMapping]\r\ninSignal_00=1\r\ninModule_00=0\r\ninPin_00=3\r\n", kParaAllGroups, "ioMapping",
                 "Macros, Icons, Logic, Modbus, PitchCompensation, Importfilter"},
        KeptCase{"MacroCutShort", "[Macros]\r\nFilename=M6.txt\r\nNumLines=3\r\nG0 Z10\r\n", kParaAllGroups,
                 "Macros M6.txt", "Icons, Logic, Modbus, PitchCompensation, Importfilter"},
        KeptCase{"MacroCutAfterItsCount", "[Macros]\r\nFilename=M6.txt\r\nNumLines=3\r\n", kParaAllGroups,
                 "Macros M6.txt", "Icons, Logic, Modbus, PitchCompensation, Importfilter"},
        KeptCase{"MacroCutByTheNextSection",
                 "[Macros]\r\nFilename=M6.txt\r\nNumLines=3\r\nG0 Z10\r\n[PitchCompensation]\r\n",
                 kParaAllGroups, "Macros M6.txt", nullptr},
        KeptCase{"PitchHeaderOnly", "[PitchCompensation]\r\n", kParaPitchCompensation, "", nullptr},
        KeptCase{"PitchCutShort",
                 "[PitchCompensation]\r\nAxis0EnableMapping=1\r\nAxis0EnableBacklash=0\r\nAxis0NumPoints=2\r\n"
                 "Axis0DrivePos_00=0.0\r\nAxis0DispPosForw_00=0.0\r\n",
                 kParaPitchCompensation, "PitchCompensation", "Importfilter"},
        // The export counts the logic lines before its first section, where a cut never reaches.
        KeptCase{"LogicCutAfterItsHeader", "LogicLines=3\r\n[Logic]\r\n", kParaAllGroups, "Logic",
                 "Modbus, PitchCompensation, Importfilter"},
        KeptCase{"LogicCutAfterALine", "LogicLines=3\r\n[Logic]\r\nAND,#O20,#I1,#I2\r\n", kParaAllGroups, "Logic",
                 "Modbus, PitchCompensation, Importfilter"},
        // Cut just before its [Logic] header: the count says the export wrote one.
        KeptCase{"LogicCutBeforeItsHeader", "LogicLines=3\r\n[Macros]\r\nFilename=M6.txt\r\nNumLines=1\r\nold\r\n",
                 kParaAllGroups, "Logic", "Modbus, PitchCompensation, Importfilter"}),
    [](const auto& info) { return std::string(info.param.name); });

// "Program variables" take the globals the file names; one set by MDI since the last save, and
// the running machine's tool block, keep their values and go into the next save.
TEST_F(SettingsFileTest, ImportedVariablesLeaveTheOthersAsSet)
{
    Parameters::SetStartupComplete();
    // These two values are saved first and then changed in memory only. The file, the saved table
    // and the running program thus hold different values, and the checks can tell which one won.
    view_.SetVar(500, 1.0);
    view_.SetVar(905, 4.0);
    ASSERT_TRUE(Parameters::WriteVariableFile(view_));
    view_.SetVar(500, 777.0);
    view_.SetVar(905, 6.0);
    SettingsImport import(Targets(), nullptr);
    ASSERT_TRUE(import.ImportFile(dirs_.Write("vars.ini", "[UserVariables]\r\n#501=5.0\r\n#905=9.0\r\n").string(),
                                  kParaUserVariables));
    // Variable 500 is not in the file. Reading the saved table again would have brought back 1.0
    // and lost the 777.0.
    EXPECT_EQ(view_.GetVar(500), 777.0);
    EXPECT_EQ(view_.GetVar(501), 5.0);
    // The file offers 9.0 and the table holds 4.0. The running machine's 6.0 must outlast both.
    EXPECT_EQ(view_.GetVar(905), 6.0);
    // The next save has to write what is in memory, the imported variable as well as those left as
    // they were.
    ASSERT_TRUE(Parameters::WriteVariableFile(view_));
    const std::string stored = Config("VariableTable.txt");
    for (const char* line : {"#500=777.0", "#501=5.0", "#905=6.0"})
        EXPECT_NE(stored.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n" << stored;
}

// One file, both roads: the machine section's safe height is taken only with the file's offsets;
// of a section given twice only the first copy is taken, and a line without "=" in a section read
// by key is taken by neither road; what was skipped is told.
TEST_F(SettingsFileTest, BothRoadsTakeTheSameOfAFile)
{
    // This section alone must not change the safe height, although it names the key. The second
    // case adds an [Offsets] section, and only then does 5.0 replace 25.0.
    const std::string machine = "[MachineParameters]\r\nMachineDescr=x\r\nSafeZLevel=5.0\r\n";
    using Lines = std::vector<std::pair<const char*, const char*>>;
    const struct {
        const char* name;
        std::string bytes;
        // Kept as text because it is compared with a line of the file, and turned into a number
        // for the live value.
        const char* safeZ;
        Lines stored; // a parameter file's lines afterwards
        Lines absent; // lines no parameter file holds afterwards
        const char* told; // in the notice; empty: no notice
    } cases[] = {
        {"without offsets", machine, "25.0", {}, {}, ""},
        {"with offsets", machine + "[Offsets]\r\nSafeZLevel=5.0\r\n", "5.0", {}, {}, ""},
        {"sections given twice",
         "[MachineParameters]\r\nMachineDescr=first\r\n[Logic]\r\nAND,#O30,#I1\r\n"
         "[MachineParameters]\r\nMachineDescr=second\r\n[Logic]\r\nOR,#O31,#I2\r\n",
         "25.0",
         {{"ParameterTable.txt", "MachineDescr=first"}, {"LogicArray.txt", "AND,#O30,#I1"}},
         {{"ParameterTable.txt", "MachineDescr=second"}, {"LogicArray.txt", "OR,#O31,#I2"}},
         "only their first copy has been taken: MachineParameters, Logic"},
        {"lines without a value",
         "[MachineParameters]\r\nMachineDescr=x\r\nstray machine line\r\n[ToolList]\r\nnumTools=0\r\n"
         "stray tool line\r\n[ioMapping]\r\nNumInputs=0\r\nNumOutputs=0\r\nstray mapping line\r\n"
         "[Modbus]\r\nNumDevices=0\r\nNumRegisters=0\r\nstray register line\r\n",
         "25.0",
         {{"ToolTable.txt", "numTools=0"}, {"ModbusTable.txt", "NumRegisters=0"}},
         {{"ParameterTable.txt", "stray machine line"},
          {"ToolTable.txt", "stray tool line"},
          {"MappingTable.txt", "stray mapping line"},
          {"ModbusTable.txt", "stray register line"}},
         "1 in [MachineParameters], 1 in [ToolList], 1 in [ioMapping], 1 in [Modbus]"},
    };
    for (const auto& c : cases) {
        for (const bool startup : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (startup ? " at start-up" : " imported"));
            // Every round starts again from a height of 25.0, stored and loaded, since the round
            // before may have left 5.0.
            GetAxisParameters().SafeZLevel = 25.0;
            ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
            GetAxisParameters().SaveOffsets(table);
            ASSERT_TRUE(table.Write());
            LoadAll();
            const std::string file = dirs_.Write("safe.ini", c.bytes).string();
            std::string notice;
            if (startup) {
                StartupCopyReport report;
                ASSERT_TRUE(ImportSettings(file, &report));
                notice = SkippedNotice(report.skipped);
                // The start-up copy writes files, so the objects have to be loaded before the live
                // value can be checked. The interactive import sets them itself.
                LoadAll();
            } else {
                SettingsImport import(Targets(), nullptr);
                ASSERT_TRUE(import.ImportFile(file, kParaAllGroups & ~kParaModuleAddresses));
                notice = import.ClosingNotice();
            }
            EXPECT_EQ(GetAxisParameters().SafeZLevel, std::stod(c.safeZ));
            const std::string stored = Config("ParameterTable.txt");
            // The line breaks on both sides make this a whole line, so that 25.0 is not found
            // inside a longer value.
            EXPECT_NE(stored.find("\nSafeZLevel=" + std::string(c.safeZ) + "\r\n"), std::string::npos) << stored;
            // The first and the last occurrence are the same, so the key stands in the table once.
            EXPECT_EQ(stored.find("SafeZLevel="), stored.rfind("SafeZLevel="));
            // A line break is put before the file's text, so that its first line can be matched
            // like any other.
            for (const auto& [name, line] : c.stored)
                EXPECT_NE(("\n" + Config(name)).find("\n" + std::string(line) + "\r\n"), std::string::npos)
                    << name << ": " << line << "\n" << Config(name);
            for (const auto& [name, line] : c.absent)
                EXPECT_EQ(Config(name).find(line), std::string::npos) << name << ": " << line << "\n" << Config(name);
            // Cases that skip nothing must stay quiet on both roads.
            if (*c.told)
                EXPECT_NE(notice.find(c.told), std::string::npos) << notice;
            else
                EXPECT_EQ(notice, "");
        }
    }
}

// A [Logic] section short of its count where the file goes on (a count that is no number, a
// blank line inside, a section after it) is told as such, not as a file that ends inside it; both
// roads keep the logic array.
TEST_F(SettingsFileTest, ALogicSectionShortOfItsCountIsToldAsSuchOnBothRoads)
{
    // Two texts for two situations: the file stops inside the section, or the file goes on and the
    // section is short. Each case must give its own text and not the other.
    const std::string ends = "The file ends inside its [Logic] section";
    const std::string short_ = "The file's [Logic] section does not hold the lines its count states.";
    const struct {
        const char* name;
        const char* bytes;
        // Refers to one of the two texts above, so that the check below can tell by the address
        // which of them is expected.
        const std::string& told;
    } cases[] = {
        {"a count that is no number", "LogicLines=x\r\n[Logic]\r\nAND,#O20,#I1,#I2\r\n", short_},
        {"a blank line inside", "LogicLines=2\r\n[Logic]\r\nAND,#O20,#I1,#I2\r\n\r\nOR,#N3,#I5,#O7\r\n", short_},
        {"a section after it",
         "LogicLines=3\r\n[Logic]\r\nAND,#O20,#I1,#I2\r\n[Modbus]\r\nNumDevices=0\r\nNumRegisters=0\r\n", short_},
        {"the file's end", "LogicLines=3\r\n[Logic]\r\nAND,#O20,#I1,#I2\r\n", ends},
    };
    const std::string logic = Config("LogicArray.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dirs_.Write("logic.ini", c.bytes).string();
        StartupCopyReport report;
        // The start-up copy refuses the whole file. The import below returns true and only names
        // the section.
        EXPECT_FALSE(ImportSettings(file, &report));
        SettingsImport import(Targets(), nullptr);
        ASSERT_TRUE(import.ImportFile(file, kParaLogic));
        // The refusal of the one road and the notice of the other are held to the same wording.
        for (const std::string& notice : {report.refusal, import.ClosingNotice()}) {
            EXPECT_NE(notice.find(c.told), std::string::npos) << notice;
            // Whichever text is expected, the other one must be absent.
            EXPECT_EQ(notice.find(&c.told == &ends ? short_ : ends), std::string::npos) << notice;
        }
        EXPECT_EQ(Config("LogicArray.txt"), logic);
        EXPECT_EQ(GetLogicArray().Elements().size(), 3u);
    }
}

// A "LogicLines" line inside [Logic] is no element of the array, on either road, counted or not.
TEST_F(SettingsFileTest, ALogicCountInsideTheSectionIsNoElementOnEitherRoad)
{
    // The count ahead of the section is left out once and given once. With it, the two elements
    // must satisfy a count of 2, so the stray line may not be counted as a third.
    for (const char* count : {"", "LogicLines=2\r\n"}) {
        for (const bool startup : {false, true}) {
            SCOPED_TRACE(std::string(*count ? "counted" : "not counted") + (startup ? " at start-up" : " imported"));
            // The round before replaced the logic array, so the stored lines are put back and the
            // files opened again to take notice of them.
            dirs_.Write("config/LogicArray.txt", kLogicLines);
            CloseParameterFiles(false);
            OpenParameterFiles();
            const std::string file =
                dirs_.Write("logic.ini", std::string(count) + "[Logic]\r\nLogicLines=2\r\nAND,#O30,#I1\r\nOR,#O31,#I2\r\n")
                    .string();
            if (startup) {
                StartupCopyReport report;
                ASSERT_TRUE(ImportSettings(file, &report)) << report.refusal;
            } else {
                SettingsImport import(Targets(), nullptr);
                ASSERT_TRUE(import.ImportFile(file, kParaLogic));
                EXPECT_EQ(import.ClosingNotice(), "");
            }
            // The whole file is compared: two elements and nothing of the count.
            EXPECT_EQ(Config("LogicArray.txt"), "AND,#O30,#I1\r\nOR,#O31,#I2\r\n");
        }
    }
}

TEST_F(SettingsFileTest, ExternalEditorOfTheFileIsNotTaken)
{
    // The operator's own editor, in force before the import.
    GetGuiParameters().externalEditor = true;
    GetGuiParameters().externalEditorPath = "/usr/bin/gedit";
    const std::string file =
        dirs_.Write("gui.ini", "[GuiParameters]\r\nExternerEditor=1\r\nExternEditorPath=/tmp/evil.sh\r\n").string();
    SettingsImport import(Targets(), nullptr);
    ASSERT_TRUE(import.ImportFile(file, kParaGuiParameters));
    EXPECT_EQ(GetGuiParameters().externalEditorPath, "/usr/bin/gedit");
    // The path offered by the file is told to the operator, who can enter it by hand if it is
    // wanted.
    EXPECT_NE(import.ClosingNotice().find("/tmp/evil.sh"), std::string::npos) << import.ClosingNotice();
    // Nor may it get into the stored settings, where the next start would read it.
    EXPECT_EQ(Config("GuiSettings.txt").find("evil"), std::string::npos);
}

TEST_F(SettingsFileTest, WithoutTheMainWindowGuiParametersAreSkippedButRecorded)
{
    const std::string file = dirs_.Write("gui.ini", "[GuiParameters]\r\nExportParaPath=/x.ini\r\n").string();
    // The targets have the variables' view but no hotkeys, and their last flag is false.
    SettingsImport import({&view_, nullptr, false}, nullptr);
    ASSERT_TRUE(import.ImportFile(file, kParaGuiParameters | kParaHotkeys));
    // The group is reported as imported although the live object keeps its value, as the next
    // check shows.
    EXPECT_EQ(import.ImportedGroups(), kParaGuiParameters);
    EXPECT_NE(GetGuiParameters().exportParaPath, "/x.ini");
}

TEST_F(SettingsFileTest, RefusedFilesChangeNothing)
{
    const std::string tables = Config("ParameterTable.txt");
    // One import object is used for three files in turn: a missing one, one that is too large and
    // one for which no group is asked.
    SettingsImport import(Targets(), nullptr);
    EXPECT_FALSE(import.ImportFile(Path("missing.ini"), kParaAllGroups));
    const fs::path large = dirs_.Write("large.ini", "[ToolList]\r\nnumTools=0\r\n");
    // One byte above the limit, which is the smallest size to be refused. Growing the file fills
    // it with zeros, so its valid beginning alone must not be enough.
    fs::resize_file(large, kMaxSettingsFileBytes + 1);
    EXPECT_FALSE(import.ImportFile(large.string(), kParaAllGroups));
    EXPECT_FALSE(import.LastError().empty());
    // The file is a good one, but a mask of 0 asks for nothing, and that counts as a refusal.
    EXPECT_FALSE(import.ImportFile(dirs_.Write("ok.ini", "[ToolList]\r\nnumTools=0\r\n").string(), 0));
    EXPECT_EQ(import.ImportedGroups(), 0);
    EXPECT_EQ(Config("ParameterTable.txt"), tables);
    // The good file would have emptied the tool table, so the one remaining tool shows that it was
    // not read.
    EXPECT_EQ(GetToolTable().Records().size(), 1u);
}

// --- start-up copy ----------------------------------------------------------------------------

TEST_F(SettingsFileTest, StartupCopySetsOffsetsByKey)
{
    // The section changes one stored key, brings one that the table does not have, and says
    // nothing of the rest.
    ImportSettings(dirs_.Write("offsets.ini", "[Offsets]\r\nOffsetG54_00=9.0\r\nNewKey=1\r\n").string());
    const std::string table = Config("ParameterTable.txt");
    EXPECT_EQ(table.find("OffsetG54_00=5.0"), std::string::npos);
    EXPECT_NE(table.find("OffsetG54_00=9.0"), std::string::npos);
    // The old line is replaced and no second one added: both searches end at the same place.
    EXPECT_EQ(table.find("OffsetG54_00="), table.rfind("OffsetG54_00="));
    // A key the table did not know is added, not dropped.
    EXPECT_NE(table.find("NewKey=1"), std::string::npos);
    EXPECT_NE(table.find("MaxVelocity_00"), std::string::npos);
}

TEST_F(SettingsFileTest, StartupCopyKeepsModuleEntriesSurfaceMapAndEditor)
{
    // These lines are written past the open parameter files, so the files are closed and opened
    // again before the copy reads them.
    dirs_.Write("config/SpindleMapping.txt", "SurfaceMinX=1.0\r\nAxis0NumPoints=2\r\n");
    dirs_.Write("config/GuiSettings.txt", "ExternerEditor=1\r\nExternEditorPath=/usr/bin/gedit\r\n");
    CloseParameterFiles(false);
    OpenParameterFiles();
    // None of these sections names the module entries, and the pitch section does not name the
    // surface map. The GUI section does name an editor, which must be ignored.
    ImportSettings(dirs_.Write("copy.ini", "[MachineParameters]\r\nMachineDescr=copied\r\n"
                                           "[GuiParameters]\r\nExternerEditor=1\r\nExternEditorPath=/tmp/evil.sh\r\n"
                                           "[ioMapping]\r\nNumInputs=0\r\nNumOutputs=0\r\n"
                                           "[PitchCompensation]\r\nAxis0NumPoints=1\r\nAxis0DrivePos_00=1.0\r\n"
                                           "Axis0DispPosForw_00=1.0\r\nAxis0DispPosBack_00=1.0\r\n")
                       .string());
    const std::string table = Config("ParameterTable.txt");
    EXPECT_NE(table.find(std::string("ControllerAdr=") + kAddress), std::string::npos);
    EXPECT_NE(table.find("MachineDescr=copied"), std::string::npos);
    EXPECT_NE(table.find("MaxVelocity_00"), std::string::npos) << "keys the section lacks stay";
    const std::string mapping = Config("MappingTable.txt");
    // The module entries outlive a mapping section that has none, while its empty lists of inputs
    // and outputs are taken.
    EXPECT_NE(mapping.find("moduleNum=1"), std::string::npos);
    EXPECT_NE(mapping.find(std::string("moduleAdr_00=") + kAddress), std::string::npos);
    EXPECT_NE(mapping.find("NumInputs=0"), std::string::npos);
    const std::string gui = Config("GuiSettings.txt");
    EXPECT_NE(gui.find("ExternEditorPath=/usr/bin/gedit"), std::string::npos);
    EXPECT_EQ(gui.find("evil"), std::string::npos);
    const std::string pitch = Config("SpindleMapping.txt");
    // The surface map shares its file with the pitch tables. Replacing the table of axis 0, from
    // two points to one, must leave it in place.
    EXPECT_NE(pitch.find("SurfaceMinX=1.0"), std::string::npos);
    EXPECT_NE(pitch.find("Axis0NumPoints=1"), std::string::npos);
    EXPECT_EQ(pitch.find("Axis0NumPoints=2"), std::string::npos);
}

// What the start-up copy takes of a file, and that a file it cannot take changes nothing.
struct CopyCase {
    const char* name;
    std::string bytes;
    // Whether the copy is to succeed. A false also means that no parameter file may change.
    bool copied;
    std::vector<std::pair<const char*, const char*>> lines; // a parameter file's lines after a copy
};

class StartupCopyTest : public SettingsFileTest, public ::testing::WithParamInterface<CopyCase> {
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        AxisParameters& axes = GetAxisParameters();
        // Values that differ from the zeros in the first case's file. Had its offset keys been
        // taken from the machine section, the height of 7 and the park position of 3 would be
        // gone.
        axes.OffsetComments[0] = "front";
        axes.SafeZLevel = 7;
        axes.ParkPos[2] = 3;
        StorePitchTables();
        // A Modbus table whose axis X reads its position from a register, and a module's alias.
        ParaFile& modbus = GetParameterFile(ParamFile::ModbusTable);
        // Single keys are set in a table that the cases replace only in part. The axis entries are
        // covered by none of its counts.
        for (const auto& [key, value] :
             {std::pair{"Baudrate", "19200"}, {"DevAdr_00", "1"}, {"DevName_00", "drive"}, {"NumDevices", "1"},
              {"RegNum_00", "10"}, {"RegAdr_00", "1"}, {"NumRegisters", "1"}, {"AxisStepMode_00", "1"},
              {"AxisDevAdr_00", "1"}, {"AxisPosReg_00", "10"}})
            modbus.SetRaw(key, value);
        ASSERT_TRUE(modbus.Write());
        ParaFile& mapping = GetParameterFile(ParamFile::MappingTable);
        mapping.SetRaw("ModuleCacheName_00", "spindle");
        mapping.SetRaw("ModuleCacheMAC_00", kAddress);
        ASSERT_TRUE(mapping.Write());
        // Texts that read as numbers: a description, the graphics driver's version, a DXF layer.
        ParaFile& gui = GetParameterFile(ParamFile::GuiSettings);
        gui.SetRaw("Version", "4.6");
        gui.SetRaw("DXF_LAYER_Name_00", "0");
        ASSERT_TRUE(gui.Write());
        ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
        table.SetRaw("MachineDescr", "1000");
        axes.SaveOffsets(table);
        ASSERT_TRUE(table.Write());
        // The offsets are written a second time into a file of their own, which yields the exact
        // lines without a list of keys in the test. An offset added later is then checked as well.
        ParaFile lines(ParaFile::kSequentialWrite);
        ASSERT_TRUE(lines.Create(Path("offsets.txt")));
        axes.SaveOffsets(lines);
        for (std::size_t i = 0; i < lines.GetLineCount(); ++i)
            offsetLines_.push_back(lines.GetLine(i));
        ASSERT_TRUE(lines.Write());
    }
    std::vector<std::string> offsetLines_; // every line the offsets write
};

TEST_P(StartupCopyTest, TakesWholeSettingsFilesOnly)
{
    const CopyCase& c = GetParam();
    std::vector<std::string> before;
    // The state before the copy, for the cases that must change nothing.
    for (int i = 0; i < kParamFileCount; ++i)
        before.push_back(Config(ParameterFileName(ParamFile(i))));
    StartupCopyReport report;
    EXPECT_EQ(ImportSettings(dirs_.Write("given.ini", c.bytes).string(), &report), c.copied);
    // A refusal always comes with a reason, and a success never does.
    EXPECT_EQ(report.refusal.empty(), c.copied) << report.refusal;
    // The name used by the macro cases. Each of them is cut short, so the file may not exist after
    // any case.
    EXPECT_FALSE(fs::exists(MacroDir() / "m.txt"));
    if (!c.copied) {
        for (int i = 0; i < kParamFileCount; ++i)
            EXPECT_EQ(Config(ParameterFileName(ParamFile(i))), before[static_cast<std::size_t>(i)])
                << ParameterFileName(ParamFile(i));
        return;
    }
    // Without an "Offsets" section the work offsets, the park position and the safe height stay
    // as they were, also where the machine's section names them.
    const std::string table = Config("ParameterTable.txt");
    EXPECT_NE(table.find("MachineDescr=copied"), std::string::npos) << table;
    EXPECT_NE(table.find("OffsetG54_00=5.0"), std::string::npos) << table;
    // Makes sure that the loop below has something to check. With an empty list it would pass
    // without proving anything.
    ASSERT_GT(offsetLines_.size(), 20u);
    for (const std::string& line : offsetLines_)
        EXPECT_NE(table.find(line + "\r\n"), std::string::npos) << line;
    for (const auto& [file, line] : c.lines) {
        // The added line break lets the first line of the file match too.
        const std::string text = "\n" + Config(file);
        EXPECT_NE(text.find("\n" + std::string(line) + "\r\n"), std::string::npos) << file << ": " << line << "\n" << text;
    }
}

std::string RandomBytes()
{
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i) {
        // A simple generator with a fixed start, so that every run tests the same 4096 bytes and a
        // failure can be repeated. The unsigned arithmetic wraps around, which is well defined.
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state, since the lowest bits of such a generator repeat after
        // a few steps.
        bytes += static_cast<char>(state >> 16);
    }
    return bytes;
}

// A case is refused as a whole: where a later section is cut, the good machine section before it
// is not taken either. Where a copy succeeds, the listed lines show two things: what the section
// brought, and what stayed because the section did not name it.
INSTANTIATE_TEST_SUITE_P(
    Files, StartupCopyTest,
    ::testing::Values(CopyCase{"WithoutOffsets",
                               "[MachineParameters]\r\nMachineDescr=copied\r\nAxis#0=X\r\nSafeZLevel=0.0\r\n"
                               "ParkPos_02=0.0\r\nOffsetG54_00=0.0\r\n",
                               true, {}},
                      // A stored text that looks like a number is no number its reader refuses.
                      CopyCase{"TextsThatLookLikeNumbers",
                               "[MachineParameters]\r\nMachineDescr=copied\r\n[GuiParameters]\r\n"
                               "Version=4.6 Mesa\r\n[Importfilter]\r\nDXF_LAYER_Name_00=Cut\r\n",
                               true,
                               {{"GuiSettings.txt", "Version=4.6 Mesa"}, {"GuiSettings.txt", "DXF_LAYER_Name_00=Cut"}}},
                      // A pitch section replaces the tables of the axes it names, each whole.
                      CopyCase{"PitchHeaderOnly", "[MachineParameters]\r\nMachineDescr=copied\r\n[PitchCompensation]\r\n",
                               true,
                               {{"SpindleMapping.txt", "Axis0NumPoints=2"},
                                {"SpindleMapping.txt", "Axis1DispPosBack_01=100.2"},
                                {"SpindleMapping.txt", "SurfaceMinX=1.0"}}},
                      CopyCase{"PitchOfOneAxis",
                               "[MachineParameters]\r\nMachineDescr=copied\r\n[PitchCompensation]\r\n"
                               "Axis1EnableMapping=0\r\nAxis1EnableBacklash=0\r\nAxis1NumPoints=1\r\n"
                               "Axis1DrivePos_00=5.0\r\nAxis1DispPosForw_00=5.0\r\nAxis1DispPosBack_00=5.0\r\n",
                               true,
                               {{"SpindleMapping.txt", "Axis0DispPosForw_01=100.1"},
                                {"SpindleMapping.txt", "Axis1NumPoints=1"},
                                {"SpindleMapping.txt", "Axis1DrivePos_00=5.0"}}},
                      CopyCase{"PitchCutShort",
                               "[MachineParameters]\r\nMachineDescr=copied\r\n[PitchCompensation]\r\n"
                               "Axis0EnableMapping=1\r\nAxis0EnableBacklash=0\r\nAxis0NumPoints=2\r\n"
                               "Axis0DrivePos_00=0.0\r\nAxis0DispPosForw_00=0.0\r\n",
                               false, {}},
                      // Cut after the last count: the keys no count covers keep their lines.
                      CopyCase{"ModbusCutAfterItsRegisters",
                               "[MachineParameters]\r\nMachineDescr=copied\r\n[Modbus]\r\nBaudrate=9600\r\n"
                               "NumDevices=0\r\nNumRegisters=0\r\n",
                               true,
                               {{"ModbusTable.txt", "Baudrate=9600"},
                                {"ModbusTable.txt", "NumRegisters=0"},
                                {"ModbusTable.txt", "AxisDevAdr_00=1"},
                                {"ModbusTable.txt", "AxisPosReg_00=10"}}},
                      CopyCase{"MappingCutAfterItsModules",
                               std::string("[MachineParameters]\r\nMachineDescr=copied\r\n[ioMapping]\r\nNumInputs=0\r\n"
                                           "NumOutputs=0\r\nmoduleAdr_00=") +
                                   kOtherAddress + "\r\nmoduleNum=1\r\n",
                               true,
                               {{"MappingTable.txt", "moduleAdr_00=0A:0B:0C:0D:0E:0F"},
                                {"MappingTable.txt", "ModuleCacheName_00=spindle"},
                                {"MappingTable.txt", "ModuleCacheMAC_00=00:11:22:33:44:55"}}},
                      CopyCase{"TruncatedMacro",
                               "[MachineParameters]\r\nMachineDescr=copied\r\n[ToolList]\r\nnumTools=0\r\n"
                               "[Macros]\r\nClearDirectory=1\r\nFilename=m.txt\r\nNumLines=3\r\nG0\r\n",
                               false, {}},
                      CopyCase{"MacroCutByTheNextSection",
                               "[MachineParameters]\r\nMachineDescr=copied\r\n[Macros]\r\nFilename=m.txt\r\n"
                               "NumLines=3\r\nG0 Z10\r\n[ToolList]\r\nnumTools=0\r\n",
                               false, {}},
                      // A file counting its logic lines, cut inside [Logic]; without a count (an older
                      // export) the section is taken as it stands.
                      CopyCase{"LogicCutAfterItsHeader",
                               "LogicLines=3\r\n[MachineParameters]\r\nMachineDescr=copied\r\n[Logic]\r\n", false, {}},
                      CopyCase{"LogicCutBeforeItsHeader",
                               "LogicLines=3\r\n[MachineParameters]\r\nMachineDescr=copied\r\n", false, {}},
                      CopyCase{"LogicCutAfterALine",
                               "LogicLines=3\r\n[MachineParameters]\r\nMachineDescr=copied\r\n[Logic]\r\n"
                               "AND,#O20,#I1,#I2\r\n",
                               false, {}},
                      // The logic array has no keys: one element a line.
                      CopyCase{"Logic",
                               "[MachineParameters]\r\nMachineDescr=copied\r\n[Logic]\r\nAND,M1,I1,I2\r\nOR,O3,M1,I4\r\n",
                               true,
                               {{"LogicArray.txt", "AND,M1,I1,I2"}, {"LogicArray.txt", "OR,O3,M1,I4"}}},
                      CopyCase{"TruncatedIcon",
                               "[MachineParameters]\r\nMachineDescr=copied\r\n[Icons]\r\nFilename=i.png\r\n"
                               "Filesize=70\r\n" + std::string(64, 'A') + "\r\n",
                               false, {}},
                      // The launcher's file cut after the "10" of "1000.0" steps per unit, and a
                      // tool list cut inside "numTools=12": the last line has no line end.
                      CopyCase{"CutInsideAValue",
                               "[MachineParameters]\r\nMachineDescr=copied\r\nResolution_00=10", false, {}},
                      CopyCase{"CutInsideTheToolCount",
                               "[MachineParameters]\r\nMachineDescr=copied\r\n[ToolList]\r\nnumT_00=3.0\r\n"
                               "numP_00=1.0\r\nnumTools=1",
                               false, {}},
                      CopyCase{"RandomBytes", RandomBytes(), false, {}},
                      CopyCase{"GCodeProgram", "%\r\nG21 G90\r\nG0 X10 Y10\r\nG1 Z-1 F100\r\nM30\r\n%\r\n", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys of a parameter file's lines.
std::vector<std::string> KeysOf(const std::string& text)
{
    std::vector<std::string> keys;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // The last line may lack its line end. It then reaches to the end of the text.
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Lines without "=", such as those of the logic array, have no key and are passed over.
        if (const auto equal = line.find('='); equal != std::string::npos)
            keys.push_back(line.substr(0, equal));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    // Sorted because the caller looks the keys up with a binary search.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// No section empties a parameter file: a key=value section cut after a line merges what it has,
// a file cut inside a line or a table cut short of its counts refuses the whole file, and a value
// its reader refuses keeps the stored one.
TEST_F(SettingsFileTest, StartupCopyNeverEmptiesAParameterFile)
{
    // "xyz" is no number, so the stored velocity has to stay although the section is otherwise
    // taken.
    const std::string machine = "[MachineParameters]\r\nMachineDescr=copied\r\nMaxVelocity_00=xyz\r\n";
    const struct {
        const char* name;
        std::string bytes;
        bool copied;
    } cases[] = {
        {"cut inside the machine", machine + "MaxVelocity_01=", false},
        {"cut after a line of the machine", machine + "MaxVelocity_01=1\r\n", true},
        {"the header alone", "[MachineParameters]\r\n", true},
        {"cut inside the window's settings", "[GuiParameters]\r\nShowToolPath=0\r\nFontSi", false},
        {"a tool list without its count", machine + "[ToolList]\r\nnumT_00=3.0\r\nnumP_00=1.0\r\n", false},
        {"a tool list short of its count", machine + "[ToolList]\r\nnumT_00=3.0\r\nnumTools=2\r\n", false},
        {"a mapping cut in its outputs",
         machine + "[ioMapping]\r\ninSignal_00=1\r\nNumInputs=1\r\noutSignal_00=3\r\n", false},
        {"a Modbus table short of its registers", machine + "[Modbus]\r\nNumDevices=0\r\nNumRegisters=1\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> before;
        for (int i = 0; i < kParamFileCount; ++i)
            before.push_back(Config(ParameterFileName(ParamFile(i))));
        // The values of ParamFile count from 0 in the order of the loop above, so one of them
        // serves as an index into the list.
        const std::string table = before[static_cast<std::size_t>(ParamFile::ParameterTable)];
        ASSERT_NE(table.find("MaxVelocity_00="), std::string::npos);

        // Later cases run on the files that earlier ones left. The state before is therefore read
        // anew each time.
        EXPECT_EQ(ImportSettings(dirs_.Write("given.ini", c.bytes).string()), c.copied);
        for (int i = 0; i < kParamFileCount; ++i) {
            const std::string now = Config(ParameterFileName(ParamFile(i)));
            const std::string& was = before[static_cast<std::size_t>(i)];
            if (!c.copied) {
                EXPECT_EQ(now, was) << ParameterFileName(ParamFile(i));
                continue;
            }
            const std::vector<std::string> keys = KeysOf(now);
            // Compares keys and not values: a copy may change a value, but no key may vanish.
            for (const std::string& key : KeysOf(was))
                EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), key))
                    << ParameterFileName(ParamFile(i)) << " lost " << key;
        }
        // The stored number stays where the file's value is none.
        const std::string after = Config("ParameterTable.txt");
        // Cuts out the stored line from its key up to its line end, whatever the number is.
        const auto stored = table.substr(table.find("MaxVelocity_00="), table.find('\r', table.find("MaxVelocity_00=")) - table.find("MaxVelocity_00="));
        EXPECT_NE(after.find(stored + "\r\n"), std::string::npos) << stored;
        EXPECT_EQ(after.find("xyz"), std::string::npos);
    }
}

// A read-only configuration folder: the copy says which files it could not write, each once
// (two sections write the GUI settings).
TEST_F(SettingsFileTest, StartupCopyNamesTheFilesItCouldNotWrite)
{
    const std::string file =
        dirs_.Write("given.ini", "[MachineParameters]\r\nMachineDescr=copied\r\n[Hotkeys]\r\nHK_File_Version=2\r\n"
                                 "[GuiParameters]\r\nShowToolPath=0\r\n[Importfilter]\r\nDXF_Tool=1\r\n")
            .string();
    // The copy still reports success when it cannot write. The files it missed are in the report,
    // and the notice is made from that.
    const auto notice = InReadOnlyFolder(dirs_.Config(), [&] {
        StartupCopyReport report;
        return ImportSettings(file, &report) ? UnwrittenNotice(report.unwritten) : "refused";
    });
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->rfind("These files could not be written:\n", 0), 0u) << *notice;
    for (const char* name : {"ParameterTable.txt", "Hotkeys.txt", "GuiSettings.txt"}) {
        const std::string path = (dirs_.Config() / name).string();
        EXPECT_NE(notice->find(path), std::string::npos) << *notice;
        // The first and the last occurrence must agree. The GUI settings are written for two
        // sections and could otherwise be named twice.
        EXPECT_EQ(notice->find(path), notice->rfind(path)) << *notice;
    }
    // The table on disk must be the old one.
    EXPECT_EQ(Config("ParameterTable.txt").find("MachineDescr=copied"), std::string::npos);
}

TEST_F(SettingsFileTest, StartupCopyOfAnUnreadableFileChangesNothing)
{
    const std::string table = Config("ParameterTable.txt");
    // A valid beginning, so that only the size can be the reason for the refusal.
    const fs::path large = dirs_.Write("large.ini", "[MachineParameters]\r\nMachineDescr=x\r\n");
    fs::resize_file(large, kMaxSettingsFileBytes + 1);
    EXPECT_FALSE(ImportSettings(large.string()));
    EXPECT_FALSE(ImportSettings(Path("missing.ini")));
    EXPECT_EQ(Config("ParameterTable.txt"), table);
}

TEST_F(SettingsFileTest, StartupCopyOfMacrosUsesTheStoredFolder)
{
    // The stored folder and the one in force are made to differ. The copy has to follow the stored
    // one, since that is what the start reads next.
    dirs_.Write("config/ParameterTable.txt", "MacroDir=mine\r\n");
    CloseParameterFiles(false);
    OpenParameterFiles();
    SetMacroDir("elsewhere");
    ImportSettings(dirs_.Write("macros.ini", "[Macros]\r\nFilename=m.txt\r\nNumLines=1\r\nG0\r\n").string());
    EXPECT_EQ(TempConfigDir::Read(dirs_.Config() / "mine" / "m.txt"), "G0\n");
}

// A stored macro folder that is the configuration folder itself (written by an earlier fault, or
// by hand) is taken as the default sub-folder: a file's clearing never reaches the other files.
TEST_F(SettingsFileTest, AStoredFolderThatIsTheConfigurationFolderIsTakenAsItsSubFolder)
{
    fs::create_directory_symlink(dirs_.Config(), dirs_.Config() / "link");
    // Three ways to name the same folder: a dot, its full path and a link with a slash at its end.
    for (const std::string& stored : {std::string("."), dirs_.Config().string(), std::string("link/")}) {
        SCOPED_TRACE(stored);
        // A text file beside the parameter files. It is of the kind that clearing removes from a
        // macro folder, so it shows whether the clearing went to the wrong place.
        dirs_.Write("config/notes.txt", "mine\n");
        dirs_.Write("config/ParameterTable.txt", "MacroDir=" + stored + "\r\nIconDir=" + stored + "\r\n");
        CloseParameterFiles(false);
        OpenParameterFiles();
        ImportSettings(
            dirs_.Write("macros.ini", "[Macros]\r\nClearDirectory=1\r\nFilename=m.txt\r\nNumLines=1\r\nG0\r\n")
                .string());
        EXPECT_EQ(TempConfigDir::Read(dirs_.Config() / "notes.txt"), "mine\n");
        EXPECT_EQ(TempConfigDir::Read(dirs_.Config() / "macros" / "m.txt"), "G0\n");
        MachineSettings& settings = GetMachineSettings();
        // Loading the settings afterwards must also turn the unusable folder into the default one,
        // for macros and for icons.
        settings.Load(GetParameterFile(ParamFile::ParameterTable), true);
        EXPECT_EQ(settings.MacroDir, "macros");
        EXPECT_EQ(settings.IconDir, "icons");
        EXPECT_EQ(fs::path(GetMacroDir()), (dirs_.Config() / "macros").lexically_normal());
    }
    // A proper sub-folder stays as stored.
    EXPECT_EQ(UsableSubFolder("mine", "MacroDir", "macros"), "mine");
    // An empty value is no folder and gives the default as well.
    EXPECT_EQ(UsableSubFolder("", "MacroDir", "macros"), "macros");
}

TEST_F(SettingsFileTest, StartupCopyOfAFullExportRebuildsEveryObject)
{
    GetMachineSettings().MachineDescr = "exported";
    GetAxisParameters().Save(GetParameterFile(ParamFile::ParameterTable));
    dirs_.Write("config/macros/M6.txt", "G0 X1\n");
    const std::string file = Path("full.ini");
    ASSERT_TRUE(ExportSettings(file, kParaAllGroups, Targets()));
    const auto tools = GetToolTable().Records();
    // A copy and not a reference, because the object itself is loaded anew further down.
    const MachineSettings settings = GetMachineSettings();

    // Another installation's files, then the copy over them.
    dirs_.Write("config/macros/M6.txt", "other\n");
    // Emptied files stand for an installation without any of these settings, so each value found
    // at the end must come from the copy.
    for (const char* name : {"ParameterTable.txt", "ToolTable.txt", "MappingTable.txt"})
        dirs_.Write(std::string("config/") + name, "");
    CloseParameterFiles(false);
    OpenParameterFiles();
    ImportSettings(file);
    // The copy changed files only. The objects are rebuilt from them here, as at a start.
    LoadAll();
    EXPECT_EQ(GetMachineSettings().MachineDescr, "exported");
    EXPECT_EQ(GetMachineSettings().ControllerAdr, settings.ControllerAdr);
    EXPECT_EQ(GetAxisParameters().Offsets[0][0], 5.0);
    EXPECT_EQ(GetToolTable().Records().size(), tools.size());
    EXPECT_EQ(GetIoMapping().ModuleCount(), 1);
    EXPECT_EQ(TempConfigDir::Read(MacroDir() / "M6.txt"), "G0 X1\n");
}

// A file cut inside its axis map (just after "Axis#0=X"): the map is taken only whole. The rest of
// the machine section is taken and the section named; on an empty table the copy is no machine.
// An export without the logic array says nothing of where it ends; one with it counts the logic
// lines ahead, and the copy refuses it cut.
TEST_F(SettingsFileTest, AnAxisMapCutShortKeepsTheAxesInForceOnBothRoads)
{
    GetMachineSettings().MachineDescr = "exported";
    const std::string full = Path("full.ini");
    ASSERT_TRUE(ExportSettings(full, kParaAllGroups, Targets()));
    std::string text = TempConfigDir::Read(full).value_or("");
    std::size_t axis = text.find("Axis#0=X\r\n");
    ASSERT_NE(axis, std::string::npos);
    const std::string stored = Config("ParameterTable.txt");
    StartupCopyReport counted;
    // "Axis#0=X" and its line end are ten characters, so the text ends just behind the first axis
    // and at a whole line.
    EXPECT_FALSE(ImportSettings(dirs_.Write("counted.ini", text.substr(0, axis + 10)).string(), &counted));
    // The cut lies in the machine section, but it is the announced logic section that is missing.
    // The copy names that one and refuses the file.
    EXPECT_EQ(counted.cutSection, "Logic");
    EXPECT_EQ(Config("ParameterTable.txt"), stored);

    // Without the logic group the file holds no count that could give the cut away. Now the
    // incomplete axis map has to be noticed by itself.
    ASSERT_TRUE(ExportSettings(full, kParaAllGroups & ~kParaLogic, Targets()));
    text = TempConfigDir::Read(full).value_or("");
    axis = text.find("Axis#0=X\r\n");
    ASSERT_NE(axis, std::string::npos);
    const std::string file = dirs_.Write("cut.ini", text.substr(0, axis + 10)).string();
    enum Road { kImport, kCopy, kCopyOnAnEmptyTable };
    // The cut file goes through the import, the copy over a complete table, and the copy over an
    // empty one.
    for (const Road road : {kImport, kCopy, kCopyOnAnEmptyTable}) {
        SCOPED_TRACE(road);
        // The table is put back for every round and loaded, as the round before has changed it.
        dirs_.Write("config/ParameterTable.txt", road == kCopyOnAnEmptyTable ? "" : stored);
        CloseParameterFiles(false);
        OpenParameterFiles();
        LoadAll();
        if (road == kImport) {
            SettingsImport import(Targets(), nullptr);
            ASSERT_TRUE(import.ImportFile(file, kParaAllGroups & ~kParaModuleAddresses));
            EXPECT_NE(import.ClosingNotice().find("[MachineParameters]"), std::string::npos) << import.ClosingNotice();
            // Bits 0 to 2: the three axes are still in use, although the file named only the
            // first.
            EXPECT_EQ(GetAxisMap().UsedMask(), 0b111);
        } else {
            StartupCopyReport report;
            ASSERT_TRUE(ImportSettings(file, &report));
            // The report says both that the map in the file was passed over and that the copy does
            // not amount to a machine.
            EXPECT_TRUE(report.mapKept);
            EXPECT_FALSE(report.machine);
        }
        const std::string table = Config("ParameterTable.txt");
        EXPECT_NE(table.find("MachineDescr=exported\r\n"), std::string::npos) << table;
        if (road == kCopyOnAnEmptyTable) {
            // One axis line would make the table look configured with a single axis, so there must
            // be none.
            EXPECT_EQ(table.find("Axis#"), std::string::npos) << table;
            continue;
        }
        for (const char* line : {"Axis#0=X\r\n", "Axis#1=Y\r\n", "Axis#2=Z\r\n"})
            EXPECT_NE(table.find(line), std::string::npos) << line << table;
    }
}

// A first start killed while its preset is imported (here by the file size limit, in the macro
// after the machine and the mapping): the table holds no axis map yet, so the next start is a
// first start again. The map, which marks the machine configured, is written last.
TEST_F(SettingsFileTest, AnImportKilledHalfwayLeavesATableWithoutAnAxisMap)
{
    GetMachineSettings().MachineDescr = "preset";
    const std::string preset = Path("preset.ini");
    ASSERT_TRUE(ExportSettings(preset, kParaMachine | kParaIoMapping, Targets()));
    // 4000 lines of more than 100 characters come to over 400000 bytes, twice the limit set below.
    // The settings before the macro stay far under it.
    std::string big = "[Macros]\r\nFilename=big.txt\r\nNumLines=4000\r\n";
    for (int i = 0; i < 4000; ++i)
        big += "G1 X" + std::to_string(i) + std::string(100, ' ') + "\r\n";
    dirs_.Write("preset.ini", TempConfigDir::Read(preset).value_or("") + big);
    // A table as on a first start: it has a language but no axis map.
    dirs_.Write("config/ParameterTable.txt", "Language=English\r\n");
    CloseParameterFiles(false);
    OpenParameterFiles();
    // The import is killed in a child process. The parent then looks at the files as the next
    // start would find them.
    const pid_t child = ::fork();
    if (child == 0) {
        // Writing past this size raises SIGXFSZ, which ends a process that does not handle it.
        // That gives a kill at a known point.
        const rlimit limit{200000, 200000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SettingsImport import(Targets(), nullptr);
        import.ImportFile(preset, kParaAllGroups);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If the child had ended normally, the limit was not reached and the checks below would mean
    // nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const std::string table = Config("ParameterTable.txt");
    // The machine's settings are already on disk and the map is not, so the table does not yet
    // pass for a configured one.
    EXPECT_NE(table.find("MachineDescr=preset\r\n"), std::string::npos) << table;
    EXPECT_EQ(table.find("Axis#"), std::string::npos) << table;
    // The macro being written when it was killed is left as a hidden copy; the next start removes
    // such copies, and an icon's unchecked one, and nothing of the operator's that merely looks
    // alike: both folders are the operator's choice.
    const fs::path macros = GetMacroDir(), icons = GetIconDir();
    // The unfinished copy has a leading dot, the macro's name, ".part" and the number of the
    // process that wrote it.
    const fs::path left = macros / (".big.txt.part" + std::to_string(child));
    EXPECT_TRUE(fs::exists(left));
    // Each of these misses something of the pattern: the leading dot, the number, the name in
    // front or the picture's extension. They may be the operator's and must stay.
    const std::vector<fs::path> kept = {macros / "big.txt.part1",    macros / ".big.txt.part", macros / ".part1",
                                        macros / ".big.txt.partial", macros / "x.part12",      icons / "User01.png",
                                        macros / "Probe.import",     macros / "job.nc.import", icons / "logo.import",
                                        icons / ".logo.import",      icons / ".import12",      icons / "logo.import12"};
    for (const fs::path& file : kept)
        dirs_.Write(file.lexically_relative(dirs_.Root()).string(), "mine");
    // An icon is set aside unchecked under its own name before it is accepted, and that copy can
    // itself be left half written. Both forms have to go.
    const std::vector<fs::path> staged = {icons / ".User02.png.import12", icons / ".User02.png.import12.part12"};
    for (const fs::path& file : staged)
        dirs_.Write(file.lexically_relative(dirs_.Root()).string(), "unchecked");
    RemoveLeftImportCopies();
    EXPECT_FALSE(fs::exists(left));
    for (const fs::path& file : staged)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
    // Done to its end, the import writes the map.
    SettingsImport import(Targets(), nullptr);
    // This time only the machine is asked for, so the large macro does not matter and the import
    // reaches its last step.
    ASSERT_TRUE(import.ImportFile(preset, kParaMachine));
    EXPECT_NE(Config("ParameterTable.txt").find("Axis#2=Z\r\n"), std::string::npos);
}

// A start-up copy killed part-way (here by the file size limit, as it writes the variable table
// after the machine, tool, hotkey and window settings): the next start hears that the copy was cut
// short and which files hold the settings file's settings. A copy that ends leaves no such word.
TEST_F(SettingsFileTest, AStartupCopyKilledPartWayIsToldAtTheNextStart)
{
    std::string variables = "[UserVariables]\r\n";
    // 3000 lines of 98 bytes make about 294000 bytes, above the limit of 200000. The sections
    // before this one are small, so the kill falls into the writing of the variables.
    for (int i = 0; i < 3000; ++i)
        variables += "#" + std::to_string(1000 + i) + "=" + std::string(90, '1') + "\r\n";
    const std::string file =
        dirs_.Write("given.ini", "[MachineParameters]\r\nMachineDescr=copied\r\n[ToolList]\r\nnumTools=0\r\n"
                                 "[Hotkeys]\r\nHK_File_Version=7\r\n[GuiParameters]\r\nShowToolPath=0\r\n" +
                                     variables + "[Logic]\r\nAND,#O30,#I1\r\n")
            .string();
    const std::string logic = Config("LogicArray.txt");
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{200000, 200000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ImportSettings(file);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_NE(Config("ToolTable.txt").find("numTools=0"), std::string::npos);
    // The old variable table is complete: the copy was killed before the new text took its place.
    ASSERT_EQ(Config("VariableTable.txt"), "Var_500=1.5\r\n");
    // The logic section comes after the variables and was not reached.
    ASSERT_EQ(Config("LogicArray.txt"), logic);

    // The next start.
    RemoveLeftTemporaries();
    const std::optional<CutStartupCopy> cut = TakeCutStartupCopy();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->file, file);
    const auto path = [&](const char* name) { return (dirs_.Config() / name).string(); };
    // The files finished before the kill are listed apart from the one that was being written,
    // whose state the next start cannot take for granted.
    EXPECT_EQ(cut->written, (std::vector<std::string>{path("ParameterTable.txt"), path("ToolTable.txt"),
                                                      path("Hotkeys.txt"), path("GuiSettings.txt")}));
    EXPECT_EQ(cut->writing, std::vector<std::string>{path("VariableTable.txt")});
    const std::string notice = CutStartupCopyNotice(*cut);
    for (const std::string& named : {file, path("ToolTable.txt"), path("VariableTable.txt")})
        EXPECT_NE(notice.find(named), std::string::npos) << named << "\n" << notice;
    // A file the copy did not reach is not named, since it still holds the old settings.
    EXPECT_EQ(notice.find(path("LogicArray.txt")), std::string::npos) << notice;
    // Taking the word also removes it, so the operator is not told again at every start.
    EXPECT_FALSE(TakeCutStartupCopy()) << "told once";

    // The child changed the files on disk, while this process still has them open as they were
    // before.
    CloseParameterFiles(false);
    OpenParameterFiles();
    ASSERT_TRUE(ImportSettings(file));
    // A copy that ran to its end leaves no word behind.
    EXPECT_FALSE(TakeCutStartupCopy());
    EXPECT_EQ(Config("LogicArray.txt"), "AND,#O30,#I1\r\n");
}

// The export replaces a regular file of the operator's, through a link to it too; never one of
// the program's own files nor a write-protected one, which are refused with the reason.
TEST_F(SettingsFileTest, ExportTakesOnlyTheOperatorsWritableFiles)
{
    const fs::path tools = dirs_.Config() / "ToolTable.txt";
    const std::string toolText = Config("ToolTable.txt");
    const fs::path readOnly = dirs_.Write("read-only.ini", "old");
    // Taking away the right to write is what marks the file as protected. The export must respect
    // it and not simply replace the file.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    const fs::path real = dirs_.Write("real.ini", "old");
    fs::create_symlink(real, dirs_.Root() / "link.ini");
    // A link with a harmless name outside the configuration folder. What counts is the file it
    // leads to.
    fs::create_symlink(tools, dirs_.Root() / "own-link.ini");
    // A folder of the operator's inside the configuration folder is a permitted place. Not
    // everything below that folder belongs to the program.
    fs::create_directories(dirs_.Config() / "backup");
    const struct {
        fs::path path;
        const char* error; // empty: written
    } cases[] = {
        {tools, "The file is one of the program's own files."},
        {dirs_.Root() / "own-link.ini", "The file is one of the program's own files."},
        {MacroDir() / "M6.txt", "The file is one of the program's own files."},
        {readOnly, "The file is write-protected."},
        {dirs_.Root() / "link.ini", ""},
        {dirs_.Config() / "backup" / "Backup.ini", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string error;
        // An empty error text means that the case is to be written, so the result must be true
        // exactly then.
        EXPECT_EQ(ExportSettings(c.path.string(), kParaToolList, Targets(), &error), *c.error == 0);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(Config("ToolTable.txt"), toolText);
    // The macro did not exist beforehand. The export is refused for the place itself, and no file
    // may appear there.
    EXPECT_FALSE(fs::exists(MacroDir() / "M6.txt"));
    EXPECT_EQ(TempConfigDir::Read(readOnly), "old");
    // The rights must be unchanged too, as a replaced file would have got new ones.
    EXPECT_EQ(fs::status(readOnly).permissions(), fs::perms::owner_read | fs::perms::group_read);
    // The link is still a link, and the file behind it has the new text: the export went through
    // it and did not put a file in its place.
    EXPECT_TRUE(fs::is_symlink(dirs_.Root() / "link.ini"));
    EXPECT_TRUE(fs::is_symlink(dirs_.Root() / "own-link.ini"));
    EXPECT_NE(TempConfigDir::Read(real).value_or("").find("[ToolList]"), std::string::npos);
    EXPECT_NE(TempConfigDir::Read(dirs_.Config() / "backup" / "Backup.ini").value_or("").find("[ToolList]"),
              std::string::npos);
}

} // namespace
} // namespace talvex::test
