/*
 * Runs the support request and the update command of a real main frame while prepared answers
 * close the modal dialogs they open. A test builds the frame through the fixture, queues its
 * answers before it calls the handler, and afterwards reads the recorded dialogs in the order they
 * appeared. Both tests expect the modal guard's count back at zero once the handler has returned.
 */
#include "core/support/Support.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/TextEditor.h"
#include "ui/main/FrameFixture.h"
#include "ui/main/FrameMachineSide.h"
#include "ui/widgets/myTextCtrl.h"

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
    ASSERT_EQ(SupportObject(), frame.support.get());
    const std::filesystem::path program = dirs_.Write("part.nc", "G0 X1\n");
    ASSERT_TRUE(frame.LoadNcFile(program.string(), std::string()));
    // Loading the program is enough for the support object to know its path; no request has been
    // made yet.
    EXPECT_EQ(SupportObject()->NcFile(), program.string());

    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the editor's Quit
    wxCommandEvent event(wxEVT_MENU);
    frame.OnSupportRequest(event);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Please describe the problem in detail:");

    // Save, No to the program, the folder notice, and the folder chooser cancelled.
    answerer.Script([](wxDialog& editor) -> std::vector<ModalStep> {
        return {Do([&editor] { static_cast<TextEditor&>(editor).TextCtrl1->SetValue("Z stalls"); }),
                Press(editor, wxID_OK)};
    });
    answerer.Answer(wxID_NO);
    answerer.Answer(wxID_OK);
    answerer.Answer(wxID_CANCEL);
    frame.OnSupportRequest(event);
    // Seen() still holds the first request's editor, so the count is 1 + 4: editor at index 1,
    // question at 2, notice at 3, folder chooser at 4.
    ASSERT_EQ(answerer.Seen().size(), 5u);
    EXPECT_EQ(answerer.Seen()[2].title, "Send G-Code File");
    EXPECT_EQ(answerer.Seen()[3].message.rfind("Please choose a folder on a local drive to save", 0), 0u);
    EXPECT_EQ(answerer.Seen()[4].className, "wxDirDialog");
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(frame.MachineSide().guard.Count(), 0);

    // The frame owns the support object, so the global pointer must be null afterwards; the frame
    // reference dangles from here on.
    DestroyFrame();
    EXPECT_EQ(SupportObject(), nullptr);
}

TEST_F(FrameSupportTest, UpdateWithoutAServerSaysThereIsNoConnection)
{
    Talvex2Frame& frame = Build();
    ModalAnswerer answerer;
    answerer.Answer(wxID_OK);
    wxCommandEvent event(wxEVT_MENU);
    frame.OnDownloadUpdate(event);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].message, "No connection to the server could be established.");
    EXPECT_EQ(frame.MachineSide().guard.Count(), 0);
}

} // namespace
} // namespace talvex
