// The user macro list of the "Custom" page in a real window: one row per existing macro file in
// number order, its label, its item data and its own picture, also after a rebuild with gaps.
#include "FrameFixture.h"

#include "core/Directories.h"
#include "machine/ToolTable.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/ToolListCtrl.h"
#include "ui/dialogs/ToolListDialog.h"
#include "ui/main/FrameMachineSide.h"
#include "ui/main/FrameMacroSide.h"
#include "ui/main/MainWindowState.h"

#include <wx/image.h>
#include <wx/listctrl.h>

namespace talvex {
namespace {

class FrameMacrosTest : public test::FrameFixture {
protected:
    void SetUp() override
    {
        test::FrameFixture::SetUp();
        SetMacroDir((dirs_.Config() / "macros").string());
        SetIconDir((dirs_.Config() / "icons").string());
    }
    void TearDown() override
    {
        SetMacroDir("macros");
        SetIconDir("icons");
        test::FrameFixture::TearDown();
    }
    void WriteMacro(int number, const std::string& text)
    {
        dirs_.Write(std::filesystem::path("config") / "macros" / Name(number, "txt"), text);
    }
    static std::string Name(int number, const char* extension)
    {
        char name[16];
        std::snprintf(name, sizeof name, "User%02d.%s", number, extension);
        return name;
    }
    // A picture of one colour, written as PNG.
    void WriteIcon(int number, int width, int height, unsigned char red)
    {
        wxImage picture(width, height);
        picture.SetRGB(wxRect(0, 0, width, height), red, 0, 0);
        std::filesystem::create_directories(dirs_.Config() / "icons");
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8((dirs_.Config() / "icons" / Name(number, "png")).string()),
                                     wxBITMAP_TYPE_PNG));
    }
    // The picture row `row` shows.
    static wxImage RowPicture(Talvex2Frame& frame, long row)
    {
        wxListItem item;
        item.SetId(row);
        item.SetMask(wxLIST_MASK_IMAGE);
        frame.listCtrl5->GetItem(item);
        EXPECT_EQ(item.GetImage(), row);
        return frame.userMacroImages.GetBitmap(item.GetImage()).ConvertToImage();
    }
    static bool SamePixels(const wxImage& a, const wxImage& b)
    {
        if (a.GetSize() != b.GetSize())
            return false;
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x)
                if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                    a.GetBlue(x, y) != b.GetBlue(x, y))
                    return false;
        return true;
    }
};

TEST_F(FrameMacrosTest, RowsFollowTheFilesWithTheirOwnPictures)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    WriteMacro(2, "#LABEL \"Probe corner\"\n");
    WriteMacro(5, "G0 X0\n");
    WriteMacro(7, "");
    WriteMacro(20, "#LABEL Park\n");
    WriteIcon(2, 200, 100, 200);
    WriteIcon(5, 64, 64, 90);
    dirs_.Write(std::filesystem::path("config") / "icons" / Name(7, "png"), "not a picture");
    Talvex2Frame& frame = Build();
    Show();
    frame.LoadUserMacroIcons();

    ASSERT_EQ(frame.listCtrl5->GetItemCount(), 4);
    const long data[] = {1, 4, 6, 19};
    const char* texts[] = {"Probe corner", "User defined macro #5", "User defined macro #7", "Park"};
    for (long row = 0; row < 4; ++row) {
        EXPECT_EQ(frame.listCtrl5->GetItemData(row), data[row]);
        EXPECT_EQ(frame.listCtrl5->GetItemText(row).utf8_string(), texts[row]);
    }
    // 200 x 100 fitted into 64 x 64: 64 x 32 in the middle, clear above and below.
    const wxImage wide = RowPicture(frame, 0);
    ASSERT_EQ(wide.GetSize(), wxSize(64, 64));
    EXPECT_EQ(wide.GetRed(32, 32), 200);
    ASSERT_TRUE(wide.HasAlpha());
    EXPECT_EQ(wide.GetAlpha(32, 5), 0);
    EXPECT_EQ(wide.GetAlpha(32, 32), 255);
    EXPECT_EQ(RowPicture(frame, 1).GetRed(10, 10), 90);
    // No picture in the file, or no file: the built-in picture of the same number.
    EXPECT_TRUE(SamePixels(RowPicture(frame, 2), frame.macroImages.GetBitmap(6).ConvertToImage()));
    EXPECT_TRUE(SamePixels(RowPicture(frame, 3), frame.macroImages.GetBitmap(19).ConvertToImage()));

    // A rebuild with a gap: each row keeps its own macro's picture.
    std::filesystem::remove(dirs_.Config() / "macros" / Name(5, "txt"));
    frame.LoadUserMacroIcons();
    ASSERT_EQ(frame.listCtrl5->GetItemCount(), 3);
    EXPECT_EQ(frame.userMacroImages.GetImageCount(), 3);
    EXPECT_EQ(frame.listCtrl5->GetItemData(1), 6);
    EXPECT_EQ(RowPicture(frame, 0).GetRed(32, 32), 200);
    EXPECT_TRUE(SamePixels(RowPicture(frame, 1), frame.macroImages.GetBitmap(6).ConvertToImage()));
    EXPECT_TRUE(SamePixels(RowPicture(frame, 2), frame.macroImages.GetBitmap(19).ConvertToImage()));
}

// "Tools..." opens the tool list; while a direct action runs (the tool changer's own macro) its
// "Move ATC" only tells the operator.
TEST_F(FrameMacrosTest, ToolsOpensTheToolListWhichWaitsForARunningAction)
{
    ToolRecord tool;
    tool.number = 3;
    tool.place = 5;
    GetToolTable().Put(tool);
    Talvex2Frame& frame = Build();
    frame.MachineSide().state.ActionState = kActionMdi;
    ActiveState().SetVar(0, 17);
    test::ModalAnswerer answerer;
    int toolsLeft = -1;
    answerer.Script([&toolsLeft](wxDialog& dialog) -> std::vector<test::ModalStep> {
        auto& list = dynamic_cast<ToolListDialog&>(dialog);
        return {test::Do([&list, &toolsLeft] {
                    list.list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    wxCommandEvent click;
                    list.OnMoveAtc(click);
                    list.OnRemove(click);
                    toolsLeft = GetToolTable().Count();
                }),
                test::Press(dialog, wxID_CANCEL)};
    });
    answerer.Answer(wxID_OK);
    answerer.Answer(wxID_OK);
    frame.MacroSide().commands.OnMenuTools();
    frame.MachineSide().state.ActionState = kActionNone;
    ASSERT_EQ(answerer.Seen().size(), 3u);
    EXPECT_EQ(answerer.Seen()[0].title, "Tool List");
    EXPECT_EQ(answerer.Seen()[1].message, "Please stop the machine, first.");
    EXPECT_EQ(answerer.Seen()[2].message, "Please stop the machine, first.");
    EXPECT_EQ(ActiveState().GetVar(0), 17);
    EXPECT_EQ(toolsLeft, 1);
}

} // namespace
} // namespace talvex
