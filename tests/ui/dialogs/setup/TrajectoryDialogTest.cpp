// "Trajectory Settings" and "Tool Settings" in real windows over the process-wide settings, tool
// table and users: the page it opens on, the drum sizes typed, what OK accepts and stores, a
// tool's own F set by double click, the right that double click asks, and the per-tool fields.
#include "ui/dialogs/setup/TrajectoryDialog.h"

#include "core/users/UserManagement.h"
#include "machine/MachineStateFixture.h"
#include "support/LoginByName.h"
#include "support/ModalAnswerer.h"
#include "support/ModalScript.h"
#include "ui/dialogs/tools/ToolOvrFSDialog.h"

#include <gtest/gtest.h>
#include <optional>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex::test {
namespace {

using TS = TrajectorySettings;

// Each test starts from the same limits and with a user logged in, as the dialogs check rights.
// Settings, users and tools are process-wide, so a test must change them before it builds the
// dialog that reads them. The answerer works the dialogs that ShowModal opens, in the order in
// which its scripts were queued.
class TrajectoryDialogTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        MachineSettings& s = GetMachineSettings();
        // The tests count on these numbers: a stored speed of 30000 has to come down to 24000.
        s.MaxS = 24000;
        s.DefaultFeed = 800;
        s.ReplaceFby = 1000;
        s.DefaultRotDia = 100;
        UserManagement& users = GetUserManagement();
        users.ReadSecuritydb();
        // The port is lent for this one login and taken back afterwards, so the process-wide users
        // keep no pointer to a member of a fixture that is soon destroyed.
        users.SetLoginPort(&login_);
        ASSERT_TRUE(users.Login(-1));
        users.SetLoginPort(nullptr);
    }
    void TearDown() override
    {
        // Users outlive the fixture, so they are read again in case a test took grants away.
        GetUserManagement().ReadSecuritydb();
        MachineStateFixture::TearDown();
    }
    static void AddTool(int number, const char* name, double f, double s)
    {
        ToolRecord tool;
        tool.number = number;
        tool.place = 1;
        tool.name = name;
        tool.defaultF = f;
        tool.defaultS = s;
        GetToolTable().Put(tool);
    }
    // Plays the double click without a mouse. ProcessEvent returns after the handler has, so a
    // dialog opened by the handler is worked and closed inside this step, and the next step finds
    // the trajectory dialog in front again.
    static ModalStep DoubleClick(TrajectoryDialog& dialog, int line)
    {
        return Do([&dialog, line] {
            wxCheckListBox* list = dialog.ToolList();
            list->SetSelection(line);
            wxCommandEvent click(wxEVT_LISTBOX_DCLICK, list->GetId());
            // A hand-made event carries neither its source nor the line, so both are filled in as
            // a real one would have them.
            click.SetEventObject(list);
            click.SetInt(line);
            list->GetEventHandler()->ProcessEvent(click);
        });
    }

    LoginByName login_{"Administrator"};
    ModalAnswerer answerer_;
};

TEST_F(TrajectoryDialogTest, DrumSizesTypedAndALargeDiameterAccepted)
{
    // Drum engraving has to be on before the dialog is built. It then opens on page 1, while the
    // next test, which leaves it alone, gets page 0.
    GetAxisParameters().DrumEngraving = true;
    GetAxisParameters().DrumAxis = 0;
    TrajectoryDialog dialog(nullptr);
    wxTextCtrl* radius = dialog.Field(TS::kRadius);
    wxTextCtrl* diameter = dialog.Field(TS::kDiameter);
    int page = -1;
    answerer_.Script([&](wxDialog&) -> std::vector<ModalStep> {
        // The page is noted as the first step, before any typing could change it.
        return Steps({{Do([&] { page = dialog.Notebook()->GetSelection(); })},
                      TypeOver(radius, "10"),
                      {WaitFor([&] { return diameter->GetValue() == "20.0"; })},
                      TypeOver(diameter, "10000"),
                      {Press(dialog, wxID_OK)}});
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(dialog.DrumAxisLabel()->GetLabel(), "(Y is mapped to A)");
    // The circumference follows the typed diameter: 10000 * pi = 31415.926535898.
    EXPECT_EQ(dialog.Field(TS::kCircumference)->GetValue(), "31415.926535898");
    EXPECT_EQ(GetMachineSettings().DefaultRotDia, 10000);
    EXPECT_TRUE(dialog.IsChanged());
    // The single dialog seen is the trajectory dialog itself.
    ASSERT_EQ(answerer_.Seen().size(), 1u); // no notice
}

TEST_F(TrajectoryDialogTest, AFreshFileIsAcceptedAsItIsAndATypedZeroFeedStoredAsOne)
{
    // Zeros that were stored and never touched must not keep OK from closing the dialog. The feed
    // stays 0 in that round, whereas a 0 typed by the user in the second round is stored as 1.
    GetMachineSettings().ReplaceFby = 0;
    GetMachineSettings().DefaultRotDia = 0;
    {
        TrajectoryDialog dialog(nullptr);
        EXPECT_EQ(dialog.Notebook()->GetSelection(), 0);
        answerer_.Script([&](wxDialog&) -> std::vector<ModalStep> { return {Press(dialog, wxID_OK)}; });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(GetMachineSettings().ReplaceFby, 0);
    EXPECT_EQ(GetMachineSettings().DefaultRotDia, 0.2); // a drum of no size opens at the smallest

    TrajectoryDialog dialog(nullptr);
    answerer_.Script([&](wxDialog&) -> std::vector<ModalStep> {
        return Steps({TypeOver(dialog.Field(TS::kReplaceF), "0"), {Press(dialog, wxID_OK)}});
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(GetMachineSettings().ReplaceFby, 1);
    // Two rounds, two trajectory dialogs: neither round brought up a message.
    EXPECT_EQ(answerer_.Seen().size(), 2u);
}

TEST_F(TrajectoryDialogTest, ADoubleClickSetsAToolsOwnFeed)
{
    AddTool(1, "drill", 0, 5000);
    AddTool(2, "end mill", 300, 30000);
    GetToolTable().SetSkip(2, true);
    TrajectoryDialog dialog(nullptr);
    ASSERT_EQ(dialog.ToolList()->GetCount(), 2u);
    EXPECT_FALSE(dialog.ToolList()->IsChecked(1));
    std::string feedShown, speedLeft, zeroFeedLeft;
    // Scripts are queued in the order in which the dialogs open. This one works the trajectory
    // dialog, and its double click opens "Tool Settings", which takes the script queued next.
    answerer_.Script([&](wxDialog&) -> std::vector<ModalStep> {
        return {DoubleClick(dialog, 1), Press(dialog, wxID_OK)};
    });
    answerer_.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        // The cast to a reference throws if some other dialog turns up here, so the steps can't
        // run on the wrong one.
        auto& tool = dynamic_cast<ToolOvrFSDialog&>(d);
        // Values are corrected when the focus leaves a field, so the steps go back and forth:
        // leaving the speed turns 30000 into 24000.0, leaving the feed turns 0 into 1.0, and 1200
        // is typed last and stays.
        return Steps({{Do([&] {
                          feedShown = tool.feedField->GetValue().utf8_string();
                          tool.replaceFCheck->SetValue(true);
                      })},
                      // A stored speed above "MaxS" comes into range on leaving the field.
                      {Do([&] { tool.speedField->SetFocus(); })},
                      TypeOver(tool.feedField, "0"),
                      {WaitFor([&] { return tool.speedField->GetValue() == "24000.0"; })},
                      {Do([&] { tool.speedField->SetFocus(); })},
                      {WaitFor([&] { return tool.feedField->GetValue() == "1.0"; })},
                      TypeOver(tool.feedField, "1200"),
                      {Press(d, wxID_OK)}});
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(feedShown, "300.0");
    // The blank at the end belongs to the line's text.
    EXPECT_EQ(dialog.ToolList()->GetString(1), "T2 end mill F=1200 ");
    EXPECT_TRUE(dialog.ToolList()->IsChecked(1));
    ToolRecord tool;
    // Place -1 finds the tool although it was stored with place 1.
    ASSERT_TRUE(GetToolTable().GetTool(tool, 2, -1));
    EXPECT_EQ(tool.defaultF, 1200);
    EXPECT_EQ(tool.defaultS, 24000);
    EXPECT_TRUE(GetToolTable().GetOverrideF(2));
    // Giving the tool its own feed also took it out of the skipped ones, which matches the tick
    // checked above.
    EXPECT_FALSE(GetToolTable().IsSkipped(2));
    ASSERT_EQ(answerer_.Seen().size(), 2u);
    EXPECT_EQ(answerer_.Seen()[1].title, "Tool Settings");
}

TEST_F(TrajectoryDialogTest, WithoutTheToolRightADoubleClickOpensNothing)
{
    AddTool(1, "drill", 0, 5000);
    UserManagement& users = GetUserManagement();
    // The grants go before the dialog is built, so its tool controls come up disabled. The check
    // after it makes sure that the right is really gone, or the test would prove nothing.
    users.RemoveGrantsOfUser(users.GetCurrentUserId());
    ASSERT_FALSE(users.CheckRight(Rights::ActionTrajectoryChangeToolAssign, true));
    TrajectoryDialog dialog(nullptr);
    EXPECT_FALSE(dialog.ToolList()->IsEnabled());
    EXPECT_FALSE(dialog.Box(TS::kDoReplaceF)->IsEnabled());
    EXPECT_TRUE(dialog.Field(TS::kDiameter)->IsEnabled());
    answerer_.Script([&](wxDialog&) -> std::vector<ModalStep> {
        // The event is handed straight to the list's handler, so the disabled list doesn't hold it
        // back as it would a mouse click. This tests the handler's own refusal: a "Tool Settings"
        // window would count as a second dialog seen.
        return {DoubleClick(dialog, 0), Press(dialog, wxID_CANCEL)};
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(answerer_.Seen().size(), 1u);
}

} // namespace
} // namespace talvex::test
