/*
 * Opens the About dialog twice with a queued script in the user's place. The first script copies
 * the shown version and heading into locals before it presses OK, because the dialog is handed to
 * the test just for the length of the script. The second waits until the window is on screen and
 * closes it. A script has to be queued before the ShowAboutDialog call it answers.
 */
#include "ui/dialogs/common/AboutDialog.h"

#include "core/ProgramConstants.h"
#include "support/ModalAnswerer.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;
using test::WaitFor;

TEST(AboutDialog, ShowsNameAndVersionAndEndsWithOkOrTheCloseBox)
{
    ModalAnswerer answerer;
    std::string version, heading;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        return {Do([&] {
                    auto& about = static_cast<AboutDialog&>(dialog);
                    version = about.GetVersionField()->GetValue().utf8_string();
                    heading = about.GetHeading()->GetLabel().utf8_string();
                }),
                Press(dialog, wxID_OK)};
    });
    EXPECT_EQ(ShowAboutDialog(nullptr), wxID_OK);
    EXPECT_EQ(version, std::string(kProgramVersion));
    EXPECT_EQ(heading, "Talvex2T CNC Controller");

    // The close box.
    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> {
        return {WaitFor([&dialog] { return dialog.IsShownOnScreen(); }), Do([&dialog] { dialog.Close(); })};
    });
    const int closed = ShowAboutDialog(nullptr);
    // Either id is accepted, so the test does not fix which one the close box gives.
    EXPECT_TRUE(closed == wxID_OK || closed == wxID_CANCEL) << closed;
    EXPECT_EQ(answerer.Pending(), 0u);
}

} // namespace
} // namespace talvex
