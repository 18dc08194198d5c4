/*
 * Runs the main window's support request, support package and update command from start to end,
 * with the operator's answers prepared beforehand. Where real boxes open, a ModalAnswerer gets its
 * answers before the command is called, in the order the boxes will appear, because the command
 * returns only after they are closed. Where the boxes themselves are not the subject, small dialog
 * classes answer in their place. The frame owns the support and update objects, so their lifetime
 * ends with it, and the update test checks that a close cannot end it too early.
 */
#include "core/support/ProgUpdate.h"
#include "core/support/Support.h"
#include "core/support/UpdateFakes.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/common/TextEditor.h"
#include "ui/main/frame/FrameFixture.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/widgets/myTextCtrl.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <wx/filedlg.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <wx/weakref.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;

class FrameSupportTest : public test::FrameFixture {};

TEST_F(FrameSupportTest, SendRequestStopsWhereTheOperatorStopsAndKnowsTheLoadedProgram)
{
    Talvex2Frame& frame = Build();
    // The free function and the frame have to lead to the same object, which the window's end must
    // clear again.
    ASSERT_EQ(SupportObject(), frame.support.get());
    const std::filesystem::path program = dirs_.Write("part.nc", "G0 X1\n");
    ASSERT_TRUE(frame.LoadNcFile(program.string(), std::string()));
    EXPECT_EQ(SupportObject()->NcFile(), program.string());

    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the editor's Quit
    wxCommandEvent event(wxEVT_MENU);
    frame.OnSupportRequest(event);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Please describe the problem in detail:");

    // Save, No to the program, the folder notice, and the folder chooser cancelled.
    answerer.Script([](wxDialog& editor) -> std::vector<ModalStep> {
        // The steps run in order inside the open editor: the text has to be in place before OK
        // closes it.
        return {Do([&editor] { static_cast<TextEditor&>(editor).TextCtrl1->SetValue("Z stalls"); }),
                Press(editor, wxID_OK)};
    });
    answerer.Answer(wxID_NO);
    answerer.Answer(wxID_OK);
    answerer.Answer(wxID_CANCEL);
    frame.OnSupportRequest(event);
    // The list of seen boxes goes on from the first request: 1 box from there and 4 from this one,
    // so this request's boxes have the indexes 1 to 4.
    ASSERT_EQ(answerer.Seen().size(), 5u);
    EXPECT_EQ(answerer.Seen()[2].title, "Send G-Code File");
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(answerer.Seen()[3].message.rfind("Please choose a folder on a local drive to save", 0), 0u);
    EXPECT_EQ(answerer.Seen()[4].className, "wxDirDialog");
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(frame.MachineSide().guard.Count(), 0);

    // `frame` refers to a destroyed window from here on and must not be used any more.
    DestroyFrame();
    EXPECT_EQ(SupportObject(), nullptr);
}

// Takes every answer: no program, the package into `folder`.
class PackageDialogs final : public SupportDialogs {
public:
    void Show(const std::string&, const std::string&) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    // Returning true stands for a chosen folder, so `folder` has to be set before the package is
    // made.
    bool ChooseFolder(std::string& chosen) override
    {
        chosen = folder;
        return true;
    }
    std::string folder;
};

TEST_F(FrameSupportTest, SupportPackageHoldsTheWholeConfiguration)
{
    Talvex2Frame& frame = Build();
    PackageDialogs dialogs;
    dialogs.folder = (dirs_.Root() / "out").string();
    std::filesystem::create_directories(dialogs.folder);
    frame.support->CreateSupportFile(Support::RequestText("x"), &dialogs);
    wxFFileInputStream in(wxString::FromUTF8(dialogs.folder + "/supportfile.zip"));
    ASSERT_TRUE(in.IsOk());
    wxZipInputStream zip(in, wxConvUTF8);
    std::string config;
    // GetNextEntry hands over ownership of each entry and returns null after the last, which ends
    // the loop. Entries that are skipped need not be read to their end.
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        if (entry->GetName(wxPATH_UNIX) != "config.ini")
            continue;
        char buffer[65536];
        // A read may fill only part of the buffer, so just the LastRead bytes are appended; a read
        // of 0 bytes ends the entry.
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            config.append(buffer, zip.LastRead());
    }
    // The logic array's count stands before the first section, the machine's.
    EXPECT_EQ(config.rfind("LogicLines=", 0), 0u) << config.substr(0, 200);
    // The first bracket of all must open the machine's section. Both searches would also agree if
    // neither found anything, but the checks below need a section to be there.
    EXPECT_EQ(config.find('['), config.find("[MachineParameters]")) << config.substr(0, 200);
    EXPECT_NE(config.find("[ToolList]"), std::string::npos);
    EXPECT_NE(config.find("[Importfilter]"), std::string::npos);
}

TEST_F(FrameSupportTest, UpdateWithoutAServerSaysThereIsNoConnection)
{
    Talvex2Frame& frame = Build();
    ModalAnswerer answerer;
    answerer.Answer(wxID_OK);
    wxCommandEvent event(wxEVT_MENU);
    frame.OnDownloadUpdate(event);
    // Exactly one box: the command has to end after the message without asking anything further.
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].message, "No connection to the server could be established.");
    EXPECT_EQ(frame.MachineSide().guard.Count(), 0);
}

// The update's boxes as the operator sees them: while one is open the window's events go on.
class EventfulUpdateDialogs : public test::FakeUpdateDialogs {
public:
    EventfulUpdateDialogs(test::FakeOperator& op, std::function<void()> whileAsked)
        : FakeUpdateDialogs(op), whileAsked_(std::move(whileAsked))
    {
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        const bool answer = FakeUpdateDialogs::AskYesNo(caption, text);
        // Copied first: what runs may close the window, and this object with it.
        const std::function<void()> whileAsked = whileAsked_;
        // After this call only the local answer is used, since the object may be gone by then.
        whileAsked();
        return answer;
    }

private:
    std::function<void()> whileAsked_;
};

// While the command waits for the operator or its server, the window's events go on: choosing
// it again does nothing, and a close waits until the command has ended instead of freeing what
// it runs on.
TEST_F(FrameSupportTest, UpdateCommandRunsOnceAndACloseWaitsForIt)
{
    Talvex2Frame& frame = Build();
    Show();
    test::FakeUpdateServer server;
    server.names = {"Talvex2T_V3.43_S7.exe"};
    server.content = "123456789";
    // Matches the nine bytes of the content above.
    server.size = 9;
    UpdateAccount account;
    account.Set("updates.example", "downloaduser", "s3cret");
    test::FakeOperator op; // answers No
    // Becomes null when the window is destroyed, so the test can ask whether it still exists
    // without touching it.
    const wxWeakRef<Talvex2Frame> alive(&frame);
    bool closeAllowed = true;
    bool aliveAfterClose = false;
    int asked = 0;
    auto whileAsked = [&] {
        // Only the first question acts. Were the second command to run after all, its question
        // would come back here and start another one without end; the counter stops that and shows
        // up in the check below.
        if (++asked > 1)
            return;
        wxCommandEvent again(wxEVT_MENU);
        frame.OnDownloadUpdate(again);
        // Without force the window may refuse, and Close then returns false.
        closeAllowed = frame.Close(false);
        // A deletion put off to the event loop would happen here, while the command is still
        // waiting for its answer.
        test::PumpEvents(50);
        aliveAfterClose = alive && !frame.IsBeingDeleted();
    };
    frame.progUpdate = std::make_unique<ProgUpdate>(account, std::make_unique<test::FakeFtpClient>(server),
                                                    std::make_unique<EventfulUpdateDialogs>(op, whileAsked));
    ModalAnswerer answerer; // nothing else may ask anything
    const ScopedLogSink sink = CaptureLog();

    wxCommandEvent command(wxEVT_MENU);
    frame.OnDownloadUpdate(command);
    // Read before any further events are pumped, so the window must have outlived the command's
    // return.
    const bool aliveAfterCommand = alive;
    // The close asked for meanwhile follows.
    EXPECT_TRUE(test::PumpUntil([&] { return !alive; }));
    // The window has destroyed itself, so the fixture's pointer is cleared to keep the teardown
    // from using it.
    if (!alive)
        frame_ = nullptr;

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(LogLines("Update: the command is running already"), 1);
    EXPECT_FALSE(closeAllowed);
    EXPECT_TRUE(aliveAfterClose);
    EXPECT_TRUE(aliveAfterCommand);
    EXPECT_FALSE(alive);
    // Each login has to be matched by a closed connection, whatever their number.
    EXPECT_EQ(server.logins, server.closes);
    EXPECT_EQ(answerer.Seen().size(), 0u);
}

TEST_F(FrameSupportTest, UpdateFileChooserAsksBeforeReplacingAFile)
{
    Talvex2Frame& frame = Build();
    ASSERT_NE(frame.updateFileDialog, nullptr);
    EXPECT_TRUE(frame.updateFileDialog->HasFlag(wxFD_OVERWRITE_PROMPT));
}

} // namespace
} // namespace talvex
