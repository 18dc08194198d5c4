/*
 * Runs the program update from the server's list of installers to the finished file on disk,
 * against a fake FTP server and a fake operator. The client and dialogs given to ProgUpdate work
 * on the shared server and op objects: a test fills these before the command and reads from them
 * afterwards what was read, asked and shown. Downloads go to a temporary folder, whose content
 * tells whether a failed one left something behind. Comparing logins with closes shows that no
 * connection stays open.
 */
#include "core/support/ProgUpdate.h"
#include "core/Logging.h"
#include "core/support/UpdateFakes.h"
#include "support/TempConfigDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::FakeChooser;
using test::FakeOperator;
using test::FakeUpdateServer;

// Compared with the message boxes as whole strings, so a changed wording in ProgUpdate has to be
// changed here too.
constexpr const char* kReadError = "An error occurred while reading the file. Bad internet connection?";
constexpr const char* kRetrieveError = "An error occurred while retrieving the file.";
constexpr const char* kNoConnection = "No connection to the server could be established.";

class ProgUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test runs side by side out of each other's
        // folders. Leftovers of an earlier run under the same name are removed first.
        folder_ =
            fs::temp_directory_path() / ("talvex-update-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        account.Set("updates.example", "downloaduser", "Rq7mTa#58");
    }
    void TearDown() override { fs::remove_all(folder_); }

    ProgUpdate& Update()
    {
        // Built on first use and then kept, so what one call found is still known to the next.
        // Tests that run several cases build a fresh ProgUpdate for each instead.
        if (!update_)
            update_ = std::make_unique<ProgUpdate>(account, std::make_unique<test::FakeFtpClient>(server),
                                                   std::make_unique<test::FakeUpdateDialogs>(op));
        return *update_;
    }
    // A newer installer of `size` bytes whose stream delivers `content`.
    void Offer(std::string content, std::int64_t size = -2)
    {
        // One step above the installed 3.42, so it counts as newer.
        server.names = {"Talvex2T_V3.43_S7.exe"};
        // The default -2 means the true size of the content; -1 is not free for that, as it stands
        // for a size the server does not know. The size has to be taken before the content is
        // moved away in the next line.
        server.size = size == -2 ? static_cast<std::int64_t>(content.size()) : size;
        server.content = std::move(content);
    }
    fs::path Target() const { return folder_ / "setup.exe"; }
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }
    static std::string ReadAll(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    UpdateAccount account;
    FakeUpdateServer server;
    FakeOperator op;
    fs::path folder_;

private:
    // Declared last and so destroyed first, while the server and the operator its fakes work on
    // still exist.
    std::unique_ptr<ProgUpdate> update_;
};

struct VersionCase {
    const char* what;
    std::vector<std::string> names;
    // Position in names, counting from 0.
    int index;   // -1: nothing newer
    int version; // 0 when nothing newer
};

TEST_F(ProgUpdateTest, NewestInstallerByTheNameRules)
{
    // The dots drop out of a version and the digits are read as one number: 3.43 gives 343, but
    // 3.5 gives only 35 and loses against the installed 342. A leading dot drops out as well, so
    // V.3.43 is accepted, while Vx3.99 is not. What follows _S does not count: 3.42 with S9 is
    // still the running version.
    const VersionCase cases[] = {
        {"other programs, other case, no _V or _S, _S before _V",
         {"Other_V9.99_S1.exe", "talvex2t_V9.99_S1.exe", "Talvex2T_9.99_S1.exe", "Talvex2T_V9.99.exe",
          "Talvex2T_S1_V9.99_S2.exe", "Talvex2TX_V9.99_S1.exe"},
         -1,
         0},
        {"3.5 counts 35, older than 3.42", {"Talvex2T_V3.5_S1.exe"}, -1, 0},
        {"3.50 counts 350", {"Talvex2T_V3.5_S1.exe", "Talvex2T_V3.50_S1.exe"}, 1, 350},
        {"the running version never counts", {"Talvex2T_V3.42_S9.exe"}, -1, 0},
        {"the first of two equal newest",
         {"Talvex2T_V3.43_Sa.exe", "Talvex2T_V3.44_Sb.exe", "Talvex2T_V3.44_Sc.exe"},
         1,
         344},
        {"a version too large for an int is skipped",
         {"Talvex2T_V12345678901234567890_S1.exe", "Talvex2T_V3.43_S1.exe"},
         1,
         343},
        {"a version that begins with no digit", {"Talvex2T_Vx3.99_S1.exe", "Talvex2T_V.3.43_S1.exe"}, 1, 343},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.what);
        server.names = c.names;
        // A new object for each case, so that no result of the case before can stand in for a
        // missing one.
        ProgUpdate update(account, std::make_unique<test::FakeFtpClient>(server),
                          std::make_unique<test::FakeUpdateDialogs>(op));
        EXPECT_EQ(update.CheckForUpdate(), c.index != -1);
        EXPECT_EQ(update.NewestIndex(), c.index);
        EXPECT_EQ(update.NewestVersion(), c.version);
        EXPECT_EQ(update.InstalledVersion(), 342);
        // The check closes its connection whether or not it found something.
        EXPECT_FALSE(update.IsConnected());
        // The number is split again for the text: 343 gives 3 and 43, 350 gives 3 and 50.
        EXPECT_EQ(update.VersionText(),
                  c.index == -1 ? std::string()
                                : "New Update available, Version: " + std::to_string(c.version / 100) + "." +
                                      std::to_string(c.version % 100) + ".");
    }
    EXPECT_EQ(server.logins, server.closes);
}

TEST_F(ProgUpdateTest, SmallFileInTenPortionsThenTheInstallNotice)
{
    Offer("123456789");
    // The answers are used up in the order of the questions. The third box is only a notice and
    // needs none.
    op.answers = {true, true}; // Proceed Update, Update - Warning
    FakeChooser chooser(Target().string());
    Update().RunUpdateCommand(&chooser);

    // A tenth of nine bytes is nothing: nine empty reads, then the whole file, then one byte
    // more that finds the end.
    EXPECT_EQ(server.readSizes, (std::vector<std::size_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 1}));
    EXPECT_EQ(ReadAll(Target()), "123456789");
    // The installer is the only entry, so no temporary file is left beside it.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"setup.exe"});
    EXPECT_EQ(op.progressTitle, "Download Update");
    EXPECT_EQ(op.progressMessage, "Talvex2T_V3.43_S7.exe");
    EXPECT_EQ(op.progressTotal, 9);
    EXPECT_FALSE(op.progressOpen);
    ASSERT_EQ(op.boxes.size(), 3u);
    EXPECT_EQ(op.boxes[0].caption, "Proceed Update");
    // Nine bytes are no whole megabyte, hence 0.00.
    EXPECT_EQ(op.boxes[0].text, "Your installed version is: 3.42\nThe current version is:    3.43\n"
                                "The size of the file is 0.00 MB\n\nDo you want to continue?");
    EXPECT_EQ(op.boxes[1].caption, "Update - Warning");
    EXPECT_EQ(op.boxes[2].caption, "Software Update");
    EXPECT_EQ(op.boxes[2].text, "Please close the application and execute this file:\n" + Target().string());
    EXPECT_EQ(Update().InstallerPath(), Target().string());
    // Two logins (check, download), each closed; the update stays offered.
    EXPECT_EQ(server.logins, 2);
    EXPECT_EQ(server.closes, 2);
    EXPECT_TRUE(Update().UpdateFound());
}

TEST_F(ProgUpdateTest, QuestionShowsWholeMegabytesAndNoLeavesEverything)
{
    // About three and a half megabytes, yet the question shows 3.00: the fraction is dropped
    // before the two decimals are printed.
    Offer(std::string(3500000, 'x'));
    FakeChooser chooser(Target().string());
    Update().RunUpdateCommand(&chooser); // answers No

    ASSERT_EQ(op.boxes.size(), 1u);
    EXPECT_NE(op.boxes[0].text.find("The size of the file is 3.00 MB"), std::string::npos);
    // The question comes before the choice of a file, so a No also spares the operator the
    // chooser.
    EXPECT_EQ(chooser.calls, 0);
    EXPECT_FALSE(server.downloadOpened);
    EXPECT_TRUE(FolderNames().empty());
    EXPECT_FALSE(Update().IsConnected());
}

TEST_F(ProgUpdateTest, LargeFilesAreReadAMebibyteAtATime)
{
    // 12582917 bytes; a tenth would be 1258291, which is above the limit of 1048576, so the limit
    // decides the portion size.
    Offer(std::string(12 * 1048576 + 5, 'y'));
    op.answers = {true, false};
    FakeChooser chooser(Target().string());
    Update().RunUpdateCommand(&chooser);

    ASSERT_FALSE(server.readSizes.empty());
    for (std::size_t size : server.readSizes)
        EXPECT_LE(size, 1048576u);
    EXPECT_EQ(fs::file_size(Target()), server.content.size());
    // The last progress value has to reach the full size, including the five bytes beyond the last
    // whole mebibyte.
    EXPECT_EQ(op.progress.back(), static_cast<std::int64_t>(server.content.size()));
}

struct BrokenDownload {
    const char* what;
    // The size the server reports; the stream itself holds 1000 bytes in each case.
    std::int64_t announced;
    // Index of the first read that fails, counting from 0; -1 when none does.
    int failFrom;
    // Error number that comes with the failing reads; 0 when there is none.
    int failError;
};

TEST_F(ProgUpdateTest, BrokenDownloadsLeaveNoFile)
{
    const BrokenDownload cases[] = {
        {"a stream shorter than announced", 2000, -1, 0},
        {"a read error with an error number", 1000, 4, 5},
        {"reads failing without an error number", 1000, 4, 0},
    };
    for (const BrokenDownload& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned in place, because the fakes work on these very objects. This also sets the
        // counters and the recorded boxes back.
        server = FakeUpdateServer();
        op = FakeOperator();
        Offer(std::string(1000, 'z'), c.announced);
        server.failFrom = c.failFrom;
        server.failError = c.failError;
        // The second Yes should stay unused. It is there so that a warning shown by mistake would
        // be accepted and not hide behind a No.
        op.answers = {true, true};
        FakeChooser chooser(Target().string());
        ProgUpdate update(account, std::make_unique<test::FakeFtpClient>(server),
                          std::make_unique<test::FakeUpdateDialogs>(op));
        update.RunUpdateCommand(&chooser);

        ASSERT_FALSE(op.boxes.empty());
        EXPECT_EQ(op.boxes.back().text, kReadError);
        EXPECT_EQ(op.boxes.back().caption, "Message");
        EXPECT_FALSE(op.Saw("Update - Warning"));
        // The part that had already arrived must be deleted again.
        EXPECT_TRUE(FolderNames().empty());
        EXPECT_TRUE(update.InstallerPath().empty());
        EXPECT_EQ(server.logins, server.closes);
        if (c.failFrom >= 0) {
            // With an error number the download stops at the first failing read: 4 good ones and 1
            // make 5. Without one it gives up at the third failure, so 4 and 3 make 7.
            EXPECT_EQ(server.readSizes.size(), static_cast<std::size_t>(c.failFrom + (c.failError ? 1 : 3)));
        }
    }
}

TEST_F(ProgUpdateTest, FailuresBeforeTheDownloadReadNothing)
{
    struct Case {
        const char* what;
        std::int64_t size;
        bool refuse;
        fs::path target;
        std::string message;
    } const cases[] = {
        {"size unknown", -1, false, Target(), kRetrieveError},
        {"download refused", 10, true, Target(), kRetrieveError},
        {"target cannot be created", 10, false, folder_ / "missing" / "setup.exe",
         "The file " + (folder_ / "missing" / "setup.exe").string() + " cannot be created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server = FakeUpdateServer();
        op = FakeOperator();
        Offer("0123456789", c.size);
        server.refuseDownload = c.refuse;
        op.answers = {true, true};
        FakeChooser chooser(c.target.string());
        ProgUpdate update(account, std::make_unique<test::FakeFtpClient>(server),
                          std::make_unique<test::FakeUpdateDialogs>(op));
        update.RunUpdateCommand(&chooser);

        ASSERT_FALSE(op.boxes.empty());
        EXPECT_EQ(op.boxes.back().text, c.message);
        // Each case has to stop before the first read, not in the middle of the transfer.
        EXPECT_TRUE(server.readSizes.empty());
        EXPECT_FALSE(op.Saw("Update - Warning"));
        // Not even an empty installer may remain, for instance when the server refuses the
        // download.
        EXPECT_TRUE(FolderNames().empty());
        EXPECT_EQ(server.logins, server.closes);
    }
}

TEST_F(ProgUpdateTest, WarningAnsweredNoKeepsTheFile)
{
    Offer("installer");
    // Yes to the update, No to the warning that follows the download. The second answer only
    // suppresses the install notice; the finished file stays.
    op.answers = {true, false};
    FakeChooser chooser(Target().string());
    Update().RunUpdateCommand(&chooser);

    EXPECT_EQ(ReadAll(Target()), "installer");
    EXPECT_TRUE(op.Saw("Update - Warning"));
    EXPECT_FALSE(op.Saw("Software Update"));
}

// The chooser asks before it replaces a file, but a file of the program's own (the tool table, a
// link to it) never becomes the installer: it used to be replaced by the download.
TEST_F(ProgUpdateTest, TheProgramsOwnFilesAreRefusedBeforeTheDownload)
{
    test::TempConfigDir dir;
    const fs::path toolTable = dir.Write("config/ToolTable.txt", "tool table");
    const fs::path link = folder_ / "setup.exe";
    // The link has the harmless name of an installer and lies outside the program's folders, so
    // comparing the chosen path alone would not catch it.
    fs::create_symlink(toolTable, link);
    for (const fs::path& own : {toolTable, link}) {
        SCOPED_TRACE(own.string());
        server = FakeUpdateServer();
        op = FakeOperator();
        Offer("installer");
        op.answers = {true, true};
        FakeChooser chooser(own.string());
        ProgUpdate update(account, std::make_unique<test::FakeFtpClient>(server),
                          std::make_unique<test::FakeUpdateDialogs>(op));
        update.RunUpdateCommand(&chooser);

        ASSERT_FALSE(op.boxes.empty());
        EXPECT_EQ(op.boxes.back().text, "The file " + own.string() +
                                            " cannot be created.\nThe file is one of the program's own files.");
        EXPECT_FALSE(server.downloadOpened);
        EXPECT_EQ(ReadAll(toolTable), "tool table");
        // Checked besides the content of the table: replacing the link itself by a new file would
        // leave the table as it was and still destroy the link.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(server.logins, server.closes);
    }
}

TEST_F(ProgUpdateTest, CancelledChooserWritesNothing)
{
    Offer("installer");
    op.answers = {true};
    // The second argument makes the chooser report a cancel although it has a path, so the path
    // must not be used.
    FakeChooser chooser(Target().string(), false);
    Update().RunUpdateCommand(&chooser);

    // Asked once; a cancel ends the command and does not bring the chooser up again.
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_FALSE(server.downloadOpened);
    EXPECT_TRUE(FolderNames().empty());
    EXPECT_EQ(server.logins, server.closes);
}

TEST_F(ProgUpdateTest, NoServerNoConnectionAndThePasswordIsNeverLogged)
{
    std::vector<std::string> lines;
    // Stays in place for the whole test, so it collects the lines of the failed attempts and of
    // the full download.
    ScopedLogSink sink([&](std::string_view line) { lines.emplace_back(line); });
    for (bool withHost : {false, true}) {
        SCOPED_TRACE(withHost ? "login refused" : "no host");
        op = FakeOperator();
        account.Set(withHost ? "updates.example" : "", "downloaduser", "Rq7mTa#58");
        // One obstacle at a time: without a host the server would accept the login, and with a
        // host it refuses.
        server.acceptLogin = !withHost;
        ProgUpdate update(account, std::make_unique<test::FakeFtpClient>(server),
                          std::make_unique<test::FakeUpdateDialogs>(op));
        // No chooser is needed, since the command ends before a file is chosen.
        update.RunUpdateCommand(nullptr);
        ASSERT_EQ(op.boxes.size(), 1u);
        EXPECT_EQ(op.boxes[0].text, kNoConnection);
        // The fake counts only accepted logins, so a refused one leaves 0 and needs no close.
        EXPECT_EQ(server.logins, 0);
    }
    // And nothing of a whole download names it either.
    account.Set("updates.example", "downloaduser", "Rq7mTa#58");
    server = FakeUpdateServer();
    Offer("installer");
    op = FakeOperator();
    op.answers = {true, true};
    FakeChooser chooser(Target().string());
    Update().RunUpdateCommand(&chooser);
    // Without this check an empty log would pass the search below without testing anything.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Rq7mTa#58"), std::string::npos) << line;
    for (const test::SeenBox& box : op.boxes)
        EXPECT_EQ(box.text.find("Rq7mTa#58"), std::string::npos) << box.text;
}

TEST_F(ProgUpdateTest, WithoutANewerInstallerTheCommandShowsNothing)
{
    server.names = {"Talvex2T_V3.42_S1.exe"};
    FakeChooser chooser(Target().string());
    Update().RunUpdateCommand(&chooser);
    EXPECT_TRUE(op.boxes.empty());
    // The check alone needs one connection; with nothing newer there is no second one for a
    // download.
    EXPECT_EQ(server.logins, 1);
    EXPECT_EQ(server.closes, 1);

    // An update found and declined, then a listing that fails: nothing is offered any more.
    Offer("installer");
    Update().RunUpdateCommand(&chooser); // No
    ASSERT_EQ(op.boxes.size(), 1u);
    // The same ProgUpdate still knows the installer from the call before, so a failed listing has
    // to clear that result and not just keep it.
    server.listOk = false;
    Update().RunUpdateCommand(&chooser);
    // Still the one question from the declined offer; the failed listing adds no box.
    EXPECT_EQ(op.boxes.size(), 1u);
    EXPECT_FALSE(Update().UpdateFound());
    EXPECT_EQ(chooser.calls, 0);
}

} // namespace
} // namespace talvex
