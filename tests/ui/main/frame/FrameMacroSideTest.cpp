// The user macro list of the "Custom" page in a real window: one row per existing macro file in
// number order, its label, its item data and its own picture, also after a rebuild with gaps.
// "Macros..." with and without its right, and the MDI window as the main window keeps it.
#include "ui/main/frame/FrameFixture.h"

#include "core/Directories.h"
#include "core/users/UserManagement.h"
#include "machine/BackEnd.h"
#include "machine/ToolTable.h"
#include "pictures/PictureFiles.h"
#include "support/FakeBackEnd.h"
#include "support/LoginByName.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/common/GCodeEditor.h"
#include "ui/dialogs/operation/MacroDialog.h"
#include "ui/dialogs/operation/MacroListCtrl.h"
#include "ui/dialogs/operation/MdiDialog.h"
#include "ui/dialogs/tools/ToolListCtrl.h"
#include "ui/dialogs/tools/ToolListDialog.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/frame/FrameLifecycleSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/RichTextDisplay.h"
#include "views/TextDisplay.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/listctrl.h>

namespace talvex {
namespace {

class FrameMacroSideTest : public test::FrameFixture {
protected:
    void SetUp() override
    {
        test::FrameFixture::SetUp();
        GetMachineSettings().MacroDir = "macros";
        SetMacroDir((dirs_.Config() / "macros").string());
        SetIconDir((dirs_.Config() / "icons").string());
    }
    void TearDown() override
    {
        SetMacroDir("macros");
        SetIconDir("icons");
        test::FrameFixture::TearDown();
        GetGuiParameters() = GuiParameters{};
        GetUserManagement().SetLoginPort(nullptr);
        GetUserManagement().InitSecurity(); // "Default User" again
    }
    // A menu command or a button of the window, as its click sends it.
    static void Command(Talvex2Frame& frame, wxEventType type, const char* name)
    {
        wxCommandEvent event(type, ControlId(name));
        frame.ProcessWindowEvent(event);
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

TEST_F(FrameMacroSideTest, RowsFollowTheFilesWithTheirOwnPictures)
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

// Icons are outside input: each of these stopped the program at every start (a decoder's crash,
// the toolkit's assertion window) or cost a minute of decoding. Each row shows its built-in
// picture instead, and the window lives.
TEST_F(FrameMacroSideTest, HostileIconsShowTheBuiltInPicture)
{
    const std::string icons[] = {
        test::Bytes({0, 0, 1, 0, 0, 0x01, 0x08, 0, 0, 0, 0, 0, 0x01, 0x0A, 0x05, 0x01, 8, 0}),
        "P5\n0 1\n255\n",
        test::TgaHeader(2, 7000, 7000) + std::string(30, 'x'),
        // Shown at 48 pixels: far beyond what an icon needs.
        test::TgaHeader(2, 2000, 2000) + std::string(12'000'000, 'x'),
    };
    for (int number = 1; number <= 4; ++number) {
        WriteMacro(number, "G0 X0\n");
        dirs_.Write(std::filesystem::path("config") / "icons" / Name(number, "png"),
                    icons[static_cast<std::size_t>(number - 1)]);
    }
    Talvex2Frame& frame = Build();
    Show();
    frame.LoadUserMacroIcons();
    ASSERT_EQ(frame.listCtrl5->GetItemCount(), 4);
    for (long row = 0; row < 4; ++row)
        EXPECT_TRUE(SamePixels(RowPicture(frame, row), frame.macroImages.GetBitmap(static_cast<int>(row)).ConvertToImage()))
            << row;
}

// "Tools..." opens the tool list; while a direct action runs (the tool changer's own macro) its
// "Move ATC" only tells the operator.
TEST_F(FrameMacroSideTest, ToolsOpensTheToolListWhichWaitsForARunningAction)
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

// The dialog writes files the interpreter runs: without the right the command only tells.
TEST_F(FrameMacroSideTest, MacrosWithoutItsRightOpensNothing)
{
    Talvex2Frame& frame = Build();
    UserManagement& users = GetUserManagement();
    users.InitSecurity();
    ASSERT_FALSE(users.CheckRight(Rights::MenuConfigMacros, true)); // "Default User"
    test::ModalAnswerer answerer;
    EXPECT_EQ(LinesWhile("You have no rights", [&] { Command(frame, wxEVT_MENU, "ID_MENU_MACROS"); }), 1);
    EXPECT_TRUE(answerer.Seen().empty());
}

// A macro saved from the editor stays when the dialog is cancelled, and the loaded program is
// read again since it may call the macro.
TEST_F(FrameMacroSideTest, AMacroSavedBeforeCancelStaysAndTheProgramIsReadAgain)
{
    const std::string program = dirs_.Write("progs/part.nc", "G0 X1\nM30\n").string();
    std::filesystem::create_directories(dirs_.Config() / "macros");
    Talvex2Frame& frame = Build();
    Show();
    test::LoginByName login{"Administrator"};
    GetUserManagement().SetLoginPort(&login);
    ASSERT_TRUE(GetUserManagement().Login(-1));
    ASSERT_TRUE(frame.LoadNcFile(program, ""));
    test::ModalAnswerer answerer;
    answerer.Script([&](wxDialog& shown) -> std::vector<test::ModalStep> {
        auto* dialog = dynamic_cast<MacroDialog*>(&shown);
        EXPECT_NE(dialog, nullptr) << shown.GetTitle();
        if (!dialog)
            return {test::Press(shown, wxID_CANCEL)};
        return {test::Do([dialog] {
                    dialog->List()->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); // M6
                }),
                test::WaitFor([dialog] { return dialog->EditButton()->IsEnabled(); }), test::Do([&, dialog] {
                    dirs_.Write("progs/part.nc", "G0 X7\nM30\n");
                    dialog->EditMacro();
                }),
                test::Press(shown, wxID_CANCEL)};
    });
    answerer.Script([](wxDialog& shown) -> std::vector<test::ModalStep> {
        auto* editor = dynamic_cast<GCodeEditor*>(&shown);
        EXPECT_NE(editor, nullptr) << shown.GetTitle();
        if (!editor)
            return {test::Press(shown, wxID_CANCEL)};
        return {test::Do([editor] { editor->Custom1->SetTextForEdit("#LABEL Careful\nM6\n"); }),
                test::Press(shown, wxID_OK)};
    });
    Command(frame, wxEVT_MENU, "ID_MENU_MACROS");
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(test::TempConfigDir::Read(dirs_.Config() / "macros" / "M6.txt"), "#LABEL Careful\nM6\n");
    EXPECT_EQ(frame.parser.GetFileName(), program);
    EXPECT_EQ(frame.listCtrl4->GetItemText(0).utf8_string(), "G0 X7");
    EXPECT_EQ(GetMachineSettings().MacroDir, "macros");
}

// The one MDI window of the main window: made at the first opening allowed, at its stored place,
// its lines run or wait in the window's queue, and put away by a user change and the
// running-machine check; the window's close stores its place.
class FrameMdiTest : public FrameMacroSideTest {
protected:
    void SetUp() override
    {
        FrameMacroSideTest::SetUp();
        backEnd_.state = kStatusDemo; // no start-up macro
        backEnd_.SetRunState(kRunDone);
        GetUserManagement().InitSecurity(); // "Default User", who may open MDI
    }
    void TearDown() override
    {
        SetActiveBackEnd(nullptr);
        ActiveState().SetModalFlag(9, false);
        FrameMacroSideTest::TearDown();
    }
    Talvex2Frame& Open()
    {
        Talvex2Frame& frame = Build();
        Show();
        SetActiveBackEnd(&backEnd_);
        ActiveState().SetModalFlag(9, true); // homed
        return frame;
    }
    static MdiDialog* FindMdi(Talvex2Frame& frame)
    {
        for (wxWindow* child : frame.GetChildren())
            if (auto* mdi = dynamic_cast<MdiDialog*>(child))
                return mdi;
        return nullptr;
    }
    // Typed and Enter pressed.
    static void Enter(MdiDialog& mdi, const char* text)
    {
        mdi.Entry()->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, mdi.Entry()->GetId());
        enter.SetEventObject(mdi.Entry());
        enter.SetString(text);
        mdi.Entry()->GetEventHandler()->ProcessEvent(enter);
    }
    // The window's poll ends the line the back end has done and starts the next one waiting.
    static void WaitForTheLinesToEnd(Talvex2Frame& frame)
    {
        EXPECT_TRUE(test::PumpUntil([&] { return frame.MachineSide().state.ActionState == kActionNone; }));
    }
    std::vector<std::string> MdiLines() const { return backEnd_.CallsStartingWith("ExecuteMdi"); }

    test::FakeBackEnd backEnd_;
};

TEST_F(FrameMdiTest, OpenedWithTheRightAtItsPlaceLinesRunOrWaitWhileTheUserMay)
{
    GetGuiParameters().SaveWindowPosAndSize(kMdiWindow, 420, 10, 30, 40, false);
    Talvex2Frame& frame = Open();
    UserManagement& users = GetUserManagement();
    users.RemoveGrantsOfUser(users.GetCurrentUserId());
    EXPECT_EQ(LinesWhile("You have no rights", [&] { Command(frame, wxEVT_BUTTON, "ID_BITMAPBUTTON25"); }), 1);
    EXPECT_EQ(FindMdi(frame), nullptr);

    users.InitSecurity();
    Command(frame, wxEVT_BUTTON, "ID_BITMAPBUTTON46");
    MdiDialog* mdi = FindMdi(frame);
    ASSERT_NE(mdi, nullptr);
    EXPECT_TRUE(mdi->IsShown());
    EXPECT_EQ(mdi->GetSize(), wxSize(420, mdi->GetMinSize().y));

    // The second line waits for the first; the window's poll starts it and then lets the window
    // rest.
    Enter(*mdi, "g0 x1");
    Enter(*mdi, "g0 x2");
    EXPECT_EQ(MdiLines(), std::vector<std::string>{"ExecuteMdi \"G0 X1\""});
    EXPECT_EQ(frame.MacroSide().actions.Queue().size(), 1u);
    EXPECT_TRUE(mdi->StopButton()->IsEnabled());
    WaitForTheLinesToEnd(frame);
    EXPECT_EQ(MdiLines(), (std::vector<std::string>{"ExecuteMdi \"G0 X1\"", "ExecuteMdi \"G0 X2\""}));
    EXPECT_FALSE(mdi->StopButton()->IsEnabled());
    EXPECT_TRUE(mdi->Entry()->IsEnabled());

    // The right taken away while the window is open: the line is told off, not run, but kept.
    users.RemoveGrantsOfUser(users.GetCurrentUserId());
    EXPECT_EQ(LinesWhile("You have no rights", [&] { Enter(*mdi, "g0 x3"); }), 1);
    EXPECT_EQ(MdiLines().size(), 2u);
    EXPECT_TRUE(frame.MacroSide().actions.Queue().empty());
    EXPECT_EQ(mdi->Lines().History().front(), "G0 X3");
    users.InitSecurity();
}

TEST_F(FrameMdiTest, AUserChangeAndTheRunningCheckPutItAwayTheCloseStoresItsPlace)
{
    Talvex2Frame& frame = Open();
    Command(frame, wxEVT_BUTTON, "ID_BITMAPBUTTON25");
    MdiDialog* mdi = FindMdi(frame);
    ASSERT_NE(mdi, nullptr);
    Enter(*mdi, "m5");
    WaitForTheLinesToEnd(frame);
    frame.OnUserChanged();
    EXPECT_FALSE(mdi->IsShown());

    // Opened again: the same window with its history.
    Command(frame, wxEVT_BUTTON, "ID_BITMAPBUTTON25");
    EXPECT_EQ(FindMdi(frame), mdi);
    EXPECT_TRUE(mdi->IsShown());
    EXPECT_EQ(mdi->Lines().History().size(), 1u);
    test::ModalAnswerer answerer; // no box expected: the machine rests
    EXPECT_FALSE(frame.MachineSide().IsMachineRunning());
    EXPECT_FALSE(mdi->IsShown());
    EXPECT_TRUE(answerer.Seen().empty());

    mdi->SetSize(mdi->GetMinSize().x + 30, mdi->GetSize().y);
    GetGuiParameters().ResetWindowSlots();
    frame.LifecycleSide().SaveWindowGeometry();
    const WindowRestore stored = GetGuiParameters().LoadWindowPosAndSize(kMdiWindow, false);
    EXPECT_TRUE(stored.resize);
    EXPECT_EQ(stored.width, mdi->GetMinSize().x + 30);
}

} // namespace
} // namespace talvex
