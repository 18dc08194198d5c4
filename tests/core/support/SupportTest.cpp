/*
 * Runs Support::CreateSupportFile against a temporary folder tree and reads the resulting
 * supportfile.zip back entry by entry. The fixture supplies a dealer file, a log, a message ring
 * and scripted dialogs; a test sets the script, runs the command and compares the zip, the boxes
 * shown, the printed lines and the names left in the output folder. TMPDIR points into the same
 * tree, so a test can also see whether a temporary file stayed behind. The recorded boxes and
 * lines pile up within one test, so the table-driven tests clear the list they count before each
 * case.
 */
#include "core/support/Support.h"
#include "core/MessageList.h"
#include "core/ParaFile.h"
#include "support/TempConfigDir.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Returns name and content of the entries in archive order, so comparing the result checks the
// order too. A file that cannot be opened gives an empty list, just as a zip without entries does.
ZipEntries ReadZip(const fs::path& file)
{
    ZipEntries entries;
    wxFFileInputStream in(wxString::FromUTF8(file.string()));
    if (!in.IsOk())
        return entries;
    wxZipInputStream zip(in, wxConvUTF8);
    // GetNextEntry hands over a new entry that the caller must delete, and moves the stream to
    // that entry's data; null ends the loop.
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        std::string bytes;
        char buffer[65536];
        // LastRead gives 0 at the end of the entry, not of the archive. An entry of 1000000 bytes
        // needs at least 16 rounds of this buffer.
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            bytes.append(buffer, zip.LastRead());
        entries.emplace_back(entry->GetName(wxPATH_UNIX).utf8_string(), bytes);
    }
    return entries;
}

std::vector<std::string> EntryNames(const ZipEntries& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.first);
    return names;
}

// Records each box as "caption|text", so one string comparison covers both. The answers come from
// the public fields, which a test sets before it runs the command.
class SupportDialogsScript : public SupportDialogs {
public:
    void Show(const std::string& caption, const std::string& text) override
    {
        shown.push_back(caption + "|" + text);
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        asked.push_back(caption + "|" + text);
        return sendProgram;
    }
    bool ChooseFolder(std::string& chosen) override
    {
        // An empty folder plays the operator who cancels: the result is false.
        chosen = folder;
        return !folder.empty();
    }

    bool sendProgram = false;
    std::string folder;
    std::vector<std::string> shown, asked;
};

// An archive that takes everything and then cannot be finished (a full disk).
class FailingArchive : public PackageArchive {
public:
    bool BeginEntry(const std::string&) override { return true; }
    bool Write(const char*, std::size_t) override { return true; }
    bool Finish() override { return false; }
};

// Members are built before the constructor body runs, so dir already has its root when Tmp() and
// Out() are first asked.
class SupportTest : public ::testing::Test {
protected:
    SupportTest()
    {
        const char* old = std::getenv("TMPDIR");
        // The value is copied because setenv may invalidate the pointer from getenv. nullopt keeps
        // "was not set" apart from "was set to nothing", which the destructor needs to restore
        // either state.
        oldTmp_ = old ? std::optional<std::string>(old) : std::nullopt;
        fs::create_directories(Tmp());
        setenv("TMPDIR", Tmp().c_str(), 1);
        dir.Write("data/log.txt", "start of log\n");
        dir.Write("config/dealer.txt", "Support_mail=help@example.org\r\n");
        dealer.Open(dir.Config() / "dealer.txt");
        fs::create_directories(Out());
        // The ring is registered by address, so the destructor has to take it back before the
        // member is destroyed.
        RegisterMessageList(&ring);
        ui.folder = Out().string();
    }
    ~SupportTest() override
    {
        // This body runs while ring still exists; without the call the registered pointer would
        // outlive it.
        RegisterMessageList(nullptr);
        if (oldTmp_)
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    fs::path Tmp() const { return dir.Root() / "tmp"; }
    fs::path Out() const { return dir.Root() / "out"; }
    fs::path Package() const { return Out() / "supportfile.zip"; }
    std::vector<std::string> Printed() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < ring.Count(); ++i)
            lines.push_back(ring.LineAt(i));
        return lines;
    }
    std::vector<std::string> OutNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out()))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted to compare with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A support object whose settings export writes a small file.
    std::unique_ptr<Support> MakeSupport()
    {
        auto support = std::make_unique<Support>(dealer);
        // The exporter writes the mask it was given into the file, so the zip's config.ini shows
        // which mask CreateSupportFile passed.
        support->SetSettingsExporter([](const std::string& path, int mask) {
            std::ofstream(path, std::ios::binary) << "[groups]\nmask=" << mask << "\n";
            return SettingsExport::Written;
        });
        return support;
    }

    TempConfigDir dir;
    ParaFile dealer{ParaFile::kUpdate};
    MessageRing ring;
    SupportDialogsScript ui;

private:
    std::optional<std::string> oldTmp_;
};

TEST_F(SupportTest, PackageHoldsRequestSettingsLogAndTheAgreedProgram)
{
    const fs::path program = dir.Write("programs/part 1.nc", "G0 X1\n");
    auto support = MakeSupport();
    support->SetNcFile(program.string());
    ui.sendProgram = true;
    const std::string request = Support::RequestText("Spindle stops.\nÄrger mit Z.");
    support->CreateSupportFile(request, &ui);

    EXPECT_EQ(ui.asked,
              std::vector<std::string>{"Send G-Code File|Do you want to send the actual loaded NC-file "
                                       "for debugging purpose?"});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0],
              "Message|Please choose a folder on a local drive to save\nthe supportfile.zip. You have "
              "to send this file as attachment to the\nfollowing email address: help@example.org");
    const ZipEntries entries = ReadZip(Package());
    // The program is stored under its bare file name, without the "programs" folder, and comes
    // last. 32511 is the mask handed to the exporter.
    EXPECT_EQ(entries, (ZipEntries{{"message.txt", request},
                                   {"config.ini", "[groups]\nmask=32511\n"},
                                   {"log.txt", "start of log\n"},
                                   {"part 1.nc", "G0 X1\n"}}));
    EXPECT_EQ(request, "\n\nUser needs support: \n\n\nThe user describes the problem as following:\n\n"
                       "Spindle stops.\nÄrger mit Z.");
    EXPECT_EQ(Printed(),
              (std::vector<std::string>{"All information stored successfully.",
                                        "Please send the supportfile.zip to: ", "help@example.org"}));
    // The zip is the only thing in the chosen folder; the parts it was made from are neither here
    // nor in the temporary folder.
    EXPECT_EQ(OutNames(), std::vector<std::string>{"supportfile.zip"});
    EXPECT_TRUE(fs::is_empty(Tmp()));
    // Making the package does not unload the program.
    EXPECT_EQ(support->NcFile(), program.string());
}

TEST_F(SupportTest, ProgramOnlyAfterYesAndWhileItExists)
{
    // The first two cases answer Yes, so a package without the program can only come from the
    // missing file there, not from the answer. They also expect 0 questions: the operator is not
    // asked about a file that cannot be sent.
    struct Case {
        const char* what;
        bool loaded;
        bool exists;
        bool yes;
        std::size_t questions;
    } const cases[] = {
        {"no program loaded", false, false, true, 0},
        {"program deleted after loading", true, false, true, 0},
        {"operator answers No", true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path program = dir.Root() / "gone.nc";
        if (c.exists)
            dir.Write("gone.nc", "G1\n");
        else
            fs::remove(program);
        auto support = MakeSupport();
        if (c.loaded)
            support->SetNcFile(program.string());
        // ui lives for the whole test, so without this the count would include the questions of
        // earlier cases.
        ui.asked.clear();
        ui.sendProgram = c.yes;
        support->CreateSupportFile("help", &ui);
        EXPECT_EQ(ui.asked.size(), c.questions);
        EXPECT_EQ(EntryNames(ReadZip(Package())),
                  (std::vector<std::string>{"message.txt", "config.ini", "log.txt"}));
    }
}

TEST_F(SupportTest, LongFilesKeepTheirFirstMillionBytesUnchanged)
{
    // The cut falls inside a two-byte character: its first byte is kept as it is.
    const std::string exact(1000000, 'a');
    // These are 1000001 bytes: the first 1000000 end with \xC3, and \xA9 is dropped. The other log
    // has exactly 1000000 bytes and must arrive whole.
    const std::string longer = std::string(999999, 'b') + "\xC3\xA9";
    for (const std::string* log : {&exact, &longer}) {
        dir.Write("data/log.txt", *log);
        MakeSupport()->CreateSupportFile("x", &ui);
        const ZipEntries entries = ReadZip(Package());
        // Stops the test before entries[2] is read from a shorter list.
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[2].second, log->substr(0, 1000000));
    }
}

TEST_F(SupportTest, ProgramPathWithoutSeparatorsIsItsOwnEntryName)
{
    const fs::path here = fs::current_path();
    fs::current_path(dir.Root());
    dir.Write("Fräs.nc", "G2\n");
    auto support = MakeSupport();
    support->SetNcFile("Fräs.nc");
    ui.sendProgram = true;
    support->CreateSupportFile("x", &ui);
    // The working directory belongs to the whole process, so it is restored before the assertions,
    // one of which can leave the test early.
    fs::current_path(here);
    const ZipEntries entries = ReadZip(Package());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3], (std::pair<std::string, std::string>{"Fräs.nc", "G2\n"}));
}

// The operator's files carry the same names as two zip entries, so writing those parts loose into
// the folder would change them. The older package is not a zip, so reading a proper first entry
// shows it was replaced, not extended.
TEST_F(SupportTest, OperatorFilesInTheFolderStayAndAnOlderPackageIsReplaced)
{
    dir.Write("out/message.txt", "my own notes");
    dir.Write("out/config.ini", "my own settings");
    dir.Write("out/supportfile.zip", "an older package that is not even a zip");
    MakeSupport()->CreateSupportFile("request", &ui);

    EXPECT_EQ(TempConfigDir::Read(Out() / "message.txt"), "my own notes");
    EXPECT_EQ(TempConfigDir::Read(Out() / "config.ini"), "my own settings");
    EXPECT_EQ(ReadZip(Package()).front(), (std::pair<std::string, std::string>{"message.txt", "request"}));
    EXPECT_EQ(OutNames(), (std::vector<std::string>{"config.ini", "message.txt", "supportfile.zip"}));
}

TEST_F(SupportTest, FailuresAreToldAndLeaveTheOlderPackage)
{
    // A path that names a file cannot take files below it, whatever rights the user running the
    // test has.
    const fs::path notAFolder = dir.Write("plain-file", "x");
    struct Case {
        const char* what;
        std::string folder;
        SettingsExport exported;
        bool failingArchive;
        std::string message;
    } const cases[] = {
        {"folder not writable", notAFolder.string(), SettingsExport::Written, false,
         "The folder " + notAFolder.string() + " cannot be written."},
        {"settings export failed", Out().string(), SettingsExport::Failed, false,
         "The settings cannot be exported."},
        {"zip cannot be written", Out().string(), SettingsExport::Written, true,
         "The supportfile.zip cannot be written in " + Out().string() + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so one case cannot spoil the older package for the next.
        dir.Write("out/supportfile.zip", "older");
        ui.shown.clear();
        ui.folder = c.folder;
        Support support(dealer);
        // Only the result is scripted; nothing is written to the path. c is captured by reference
        // and outlives support, which ends with the loop body.
        support.SetSettingsExporter([&c](const std::string&, int) { return c.exported; });
        if (c.failingArchive)
            support.SetArchiveFactory([](const std::string&) { return std::make_unique<FailingArchive>(); });
        support.CreateSupportFile("request", &ui);

        // The first box is the request to choose a folder, the second is the failure.
        ASSERT_EQ(ui.shown.size(), 2u);
        // rfind with position 0 matches only at the start, so this tests a prefix and the box may
        // say more after it.
        EXPECT_EQ(ui.shown[1].rfind("Message|" + c.message, 0), 0u) << ui.shown[1];
        // The ring is not cleared between cases; it stays empty because a failed run prints
        // nothing.
        EXPECT_TRUE(Printed().empty());
        EXPECT_EQ(TempConfigDir::Read(Package()), "older");
        EXPECT_EQ(OutNames(), std::vector<std::string>{"supportfile.zip"});
        EXPECT_TRUE(fs::is_empty(Tmp()));
    }
}

TEST_F(SupportTest, WithoutSettingsExportThePackageSaysSo)
{
    // Built directly, since MakeSupport would set an exporter.
    Support support(dealer);
    support.CreateSupportFile("request", &ui);
    EXPECT_EQ(EntryNames(ReadZip(Package())), (std::vector<std::string>{"message.txt", "log.txt"}));
    // The notice comes on top of the three lines of a successful run: a missing exporter does not
    // stop the package, unlike an export that fails.
    ASSERT_EQ(Printed().size(), 4u);
    EXPECT_EQ(Printed()[0], "The settings export is not available: the package holds no config.ini.");
    EXPECT_EQ(Printed()[1], "All information stored successfully.");
}

TEST_F(SupportTest, CancelledFolderChooserWritesNothing)
{
    ui.folder.clear();
    MakeSupport()->CreateSupportFile("request", &ui);
    // The folder itself exists since the constructor, so this checks its content.
    EXPECT_TRUE(fs::is_empty(Out()));
    EXPECT_TRUE(Printed().empty());
}

TEST_F(SupportTest, EmptySupportMailGivesAnEmptyAddress)
{
    dir.Write("config/dealer.txt", "Support_mail=\r\n");
    // The fixture's dealer was opened before the file was rewritten, so a second ParaFile reads
    // the new content.
    ParaFile emptyDealer(ParaFile::kUpdate);
    emptyDealer.Open(dir.Config() / "dealer.txt");
    Support support(emptyDealer);
    EXPECT_EQ(SupportAddress(), "");
    support.CreateSupportFile("request", &ui);
    ASSERT_FALSE(ui.shown.empty());
    // "address: " has 9 characters, so the text must end right after it.
    EXPECT_EQ(ui.shown[0].substr(ui.shown[0].size() - 9), "address: ");
    ASSERT_FALSE(Printed().empty());
    // The address line is still printed, as an empty line.
    EXPECT_EQ(Printed().back(), "");
}

} // namespace
} // namespace talvex
