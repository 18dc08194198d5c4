// The main window's frame with its four pages in a real window, built from a copy of the
// program's pictures: every control of the page tables, the recipes' initial states, a hidden
// control's place, the smallest frame size, and a missing or unreadable picture.
#include "ui/main/frame/FrameFixture.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/pages/PageTables.h"
#include "ui/main/registry/ControlIds.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "support/GuiTest.h"
#include "support/TempConfigDir.h"
#include "ui/widgets/Led.h"
#include "views/CoordDisplay.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

class MainFrameTest : public FrameFixture {
protected:
    // Builds the frame, shows it and lays it out.
    Talvex2Frame& Open()
    {
        Build();
        frame_->SetSize(1100, 700);
        return Show();
    }
    std::vector<std::string> PictureLines() { return LinesWith("Picture"); }
    wxWindow* Control(const char* name) const { return wxWindow::FindWindowById(ControlId(name), frame_); }
};

// Controls the axis layout shows or hides by the machine type and the configured axes once the
// pages are built (FrameJogTest covers them).
const std::set<std::string, std::less<>> kShownByTheAxisLayout = {
    "ID_BITMAPBUTTON18", "ID_BITMAPBUTTON20", "ID_BITMAPBUTTON23", "ID_BITMAPBUTTON52", "ID_BITMAPBUTTON53",
    "ID_BITMAPBUTTON54", "ID_LED_BITMAPBUTTON18", "ID_LED_BITMAPBUTTON20", "ID_LED_BITMAPBUTTON23", "ID_SLIDER3",
    "ID_BITMAPBUTTON48", "ID_BITMAPBUTTON50", "ID_BITMAPBUTTON51", "ID_LED_BITMAPBUTTON48", "ID_LED_BITMAPBUTTON50",
    "ID_LED_BITMAPBUTTON51", "ID_JOGZUP", "ID_JOGZDOWN", "ID_JOGACCW", "ID_JOGACW", "ID_JOGBCCW", "ID_JOGBCW",
    "ID_JOGCCCW", "ID_JOGCCW", "ID_JOGUUP", "ID_JOGUDOWN", "ID_JOGVUP", "ID_JOGVDOWN", "ID_JOGWUP", "ID_JOGWDOWN",
    "ID_STATICTEXT2", "ID_STATICTEXT13", "ID_STATICTEXT12", "ID_STATICTEXT3", "ID_STATICTEXT24", "ID_STATICTEXT25"};
// Values the jog settings, the jog lists and the statistics timer write after the build.
const std::set<std::string, std::less<>> kWrittenAfterTheBuild = {"ID_CHECKBOX3", "ID_LISTBOX1", "ID_LISTBOX2",
                                                                   "ID_TEXTCTRL2", "ID_TEXTCTRL3"};

void ForEachWindow(wxWindow* root, const std::function<void(wxWindow*)>& visit)
{
    visit(root);
    for (wxWindow* child : root->GetChildren())
        ForEachWindow(child, visit);
}

TEST_F(MainFrameTest, EveryControlOfThePageTablesStandsAsListed)
{
    // The power-off button stays only where the settings ask for it.
    GetGuiParameters().powerButtonShow = true;
    Talvex2Frame& frame = Open();
    GetGuiParameters().powerButtonShow = false;
    EXPECT_TRUE(PictureLines().empty()) << PictureLines().front();

    for (const PageTable& table : MainWindowTables()) {
        for (const ControlRow& row : table.rows) {
            SCOPED_TRACE(std::string(table.page) + " " + row.name);
            wxWindow* window = Control(row.name);
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(IsOfKind(window, row.kind));
            // Lamps carry no window name; the 3-D view names itself.
            if (row.kind != Kind::Led && row.kind != Kind::GlCanvas) {
                EXPECT_EQ(window->GetName(), row.name);
            }
            wxWindow* parent = window->GetParent();
            ASSERT_NE(parent, nullptr);
            if (row.parent) {
                EXPECT_EQ(parent->GetId(), ControlId(row.parent)) << parent->GetName();
            } else {
                EXPECT_EQ(parent, &frame);
            }
            const bool disabled = row.state == State::Disabled || row.state == State::DisabledHidden;
            const bool hidden = row.state == State::Hidden || row.state == State::DisabledHidden;
            EXPECT_EQ(window->IsThisEnabled(), !disabled);
            // The notebook shows only the page selected.
            if (parent != frame.notebook1 && !kShownByTheAxisLayout.count(row.name)) {
                EXPECT_EQ(window->IsShown(), !hidden);
            }
            if (row.value && !kWrittenAfterTheBuild.count(row.name)) {
                EXPECT_EQ(ValueOf(window), row.value);
            }
        }
    }

    ASSERT_EQ(frame.notebook1->GetPageCount(), 4u);
    const char* const titles[] = {"Program", "Jog/Setup", "Diagnostics", "Custom"};
    const wxPanel* const pages[] = {frame.panel2, frame.panel3, frame.panel5, frame.panel4};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frame.notebook1->GetPageText(i), titles[i]);
        EXPECT_EQ(frame.notebook1->GetPage(i), pages[i]);
    }
    EXPECT_EQ(frame.notebook1->GetSelection(), 0);
    EXPECT_EQ(frame.FindControl<wxBitmapButton>("ID_BITMAPBUTTON4"), frame.bitmapButton4);
    EXPECT_EQ(frame.FindControl<wxChoice>("ID_BITMAPBUTTON4"), nullptr);
}

TEST_F(MainFrameTest, RecipesLeaveTheirInitialStates)
{
    Talvex2Frame& frame = Open();

    for (const char* name : {"ID_CHOICE2", "ID_CHOICE3", "ID_CHOICE4"}) {
        SCOPED_TRACE(name);
        auto* choice = frame.FindControl<wxChoice>(name);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->GetCount(), 7u);
        EXPECT_EQ(choice->GetSelection(), 0);
        EXPECT_EQ(choice->GetString(6), "G59 (workpiece offset)");
    }

    // The home display's axis lamps are the coordinate display's own (CoordDisplayTest).
    std::set<wxWindow*> axisLamps;
    for (int axis = 0; axis < 9; ++axis)
        for (int lamp = 0; lamp < 4; ++lamp)
            axisLamps.insert(
                frame.coordDisplays[CoordDisplay::kHomeDisplay]->AxisLamp(axis, static_cast<CoordDisplay::Lamp>(lamp)));
    int lamps = 0;
    ForEachWindow(&frame, [&lamps, &axisLamps](wxWindow* window) {
        if (auto* led = dynamic_cast<wxLed*>(window); led && !axisLamps.count(led)) {
            ++lamps;
            EXPECT_FALSE(led->IsOn());
            EXPECT_EQ(led->ShownColour(), wxColour(0, 0, 0));
        }
    });
    EXPECT_EQ(lamps, 18);
    // Function lamps light green, alarm lamps red.
    frame.ledBitmapButton23->SwitchOn();
    EXPECT_EQ(frame.ledBitmapButton23->ShownColour(), wxColour(0, 218, 0));
    frame.ledStaticText20->SwitchOn();
    EXPECT_EQ(frame.ledStaticText20->ShownColour(), wxColour(255, 20, 0));

    for (wxTextCtrl* readout : {frame.textCtrl6, frame.textCtrl1, frame.textCtrl8}) {
        SCOPED_TRACE(readout->GetName());
        EXPECT_FALSE(readout->IsEditable());
        EXPECT_EQ(readout->GetBackgroundColour(), wxColour(0, 64, 0));
        EXPECT_EQ(readout->GetForegroundColour(), wxColour(255, 255, 255));
        EXPECT_EQ(readout->GetFont().GetPointSize(), 14);
        EXPECT_EQ(readout->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    }

    // Smaller than 1024 x 600 is refused.
    frame.SetSize(800, 400);
    ASSERT_TRUE(WaitForDrawing(frame)); // the toolkit's own size, once it has laid the window out
    EXPECT_GE(frame.GetSize().x, 1024);
    EXPECT_GE(frame.GetSize().y, 600);
}

TEST_F(MainFrameTest, HiddenUserKeyTakesItsListedPlaceOnceShown)
{
    Talvex2Frame& frame = Open();
    wxBitmapButton* f1 = frame.bitmapButton58;
    wxBitmapButton* park = frame.bitmapButton64;
    wxSizerItem* item = frame.programSizer->GetItem(f1, true);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->IsShown());

    f1->Show();
    frame.panel2->Layout();
    PumpEvents(50);
    // First column of the grid, in the row above park.
    const wxRect f1Rect = f1->GetRect();
    const wxRect parkRect = park->GetRect();
    EXPECT_LT(f1Rect.GetBottom(), parkRect.GetTop());
    EXPECT_NEAR(f1Rect.GetLeft() + f1Rect.GetWidth() / 2, parkRect.GetLeft() + parkRect.GetWidth() / 2, 2);
    EXPECT_LT(f1Rect.GetRight(), frame.bitmapButton63->GetRect().GetLeft());
}

struct BadPicture {
    const char* file; // below the resources folder
    bool remove;      // else overwritten with bytes that are no picture
    const char* button;
};

// CTest names the cases by this, so they read the same in every build.
void PrintTo(const BadPicture& bad, std::ostream* os)
{
    *os << bad.file;
}

class MainFramePictureTest : public MainFrameTest, public ::testing::WithParamInterface<BadPicture> {};

TEST_P(MainFramePictureTest, BadPictureLeavesItsButtonBareWithOneLogLine)
{
    const BadPicture& bad = GetParam();
    const fs::path file = dirs_.Resources() / bad.file;
    if (bad.remove)
        fs::remove(file);
    else
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a picture";

    Talvex2Frame& frame = Open();
    auto* button = frame.FindControl<wxBitmapButton>(bad.button);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->GetBitmapLabel().IsOk());
    EXPECT_TRUE(button->GetBitmapPressed().IsOk());
    const std::vector<std::string> lines = PictureLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
    // Everything else was built as usual.
    EXPECT_TRUE(frame.bitmapButton8->GetBitmapLabel().IsOk());
    EXPECT_EQ(frame.notebook1->GetPageCount(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Files, MainFramePictureTest,
                         ::testing::Values(BadPicture{"images_tw/normal/traject.png", true, "ID_BITMAPBUTTON17"},
                                           BadPicture{"images_tw/normal/park.png", false, "ID_BITMAPBUTTON64"}));

} // namespace
} // namespace talvex::test
