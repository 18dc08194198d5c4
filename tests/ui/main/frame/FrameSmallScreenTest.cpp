// The main window as small as a 1024 x 768 screen makes it, and as small as it may be: every
// control of every page whole, in its group and on its page (or on the part a page scrolls to),
// the status bar's texts whole where there is room for them, and a size saved on a larger screen
// fitted to this one.
#include "ui/main/frame/FrameFixture.h"
#include "ui/main/frame/Talvex2Frame.h"

#include "core/GuiParameters.h"
#include "machine/AxisMap.h"
#include "support/GuiTest.h"
#include "ui/main/control/roads/ProgramRoad.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "views/CoordDisplay.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/glcanvas.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>

#include <array>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

// A three-axis mill, the machine most windows show.
class FrameSmallScreenTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        savedMap_ = GetAxisMap();
        AxisParameters& axes = GetAxisParameters();
        for (int axis = 0; axis < 3; ++axis)
            axes.Axes[static_cast<std::size_t>(axis)].DisplayAxis = true;
        GetAxisMap().Build({1, 2, 3}, kMillingMachine, axes);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        GetAxisMap() = savedMap_;
        // The next case of a shared run starts without the window slots saved here.
        GetGuiParameters() = GuiParameters{};
    }

    AxisMap savedMap_;
};

std::string Describe(const wxWindow* window, const wxRect& rect)
{
    return window->GetName().utf8_string() + " (" +
           wxString(window->GetClassInfo()->GetClassName()).utf8_string() + ") at " + std::to_string(rect.x) +
           "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

bool Inside(const wxRect& inner, const wxRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.GetRight() <= outer.GetRight() &&
           inner.GetBottom() <= outer.GetBottom();
}

// Lists and views show as much of their contents as they are given; every other control needs
// its whole size.
bool ShowsWhatItIsGiven(const wxWindow* window)
{
    return dynamic_cast<const wxListCtrl*>(window) || dynamic_cast<const wxGLCanvas*>(window);
}

class PageCheck {
public:
    explicit PageCheck(wxWindow* page) : page_(page) {}

    // What is not whole on the page: a control smaller than its smallest size, or reaching out of
    // its group box or out of the page's area (all of it, where the page scrolls), or the page out
    // of the window.
    std::vector<std::string> Cut()
    {
        const wxWindow* frame = wxGetTopLevelParent(page_);
        const wxRect window(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
        if (const wxRect rect = page_->GetScreenRect(); !Inside(rect, window))
            cut_.push_back(Describe(page_, rect) + " reaches out of the window's " +
                           std::to_string(window.x) + "," + std::to_string(window.y) + " " +
                           std::to_string(window.width) + "x" + std::to_string(window.height));
        wxSize area = page_->GetClientSize();
        if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(page_))
            area = scrolled->GetVirtualSize();
        Walk(page_->GetSizer(), wxRect(wxPoint(0, 0), area));
        return cut_;
    }

private:
    // A window's rectangle on the page, unscrolled.
    wxRect OnPage(const wxWindow* window) const
    {
        wxPoint origin = page_->ScreenToClient(window->GetScreenPosition());
        if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(page_))
            origin = scrolled->CalcUnscrolledPosition(origin);
        return wxRect(origin, window->GetSize());
    }

    void Walk(wxSizer* sizer, const wxRect& bounds)
    {
        wxRect inner = bounds;
        if (auto* group = dynamic_cast<wxStaticBoxSizer*>(sizer); group && group->GetStaticBox()->IsShown()) {
            wxStaticBox* box = group->GetStaticBox();
            inner = OnPage(box);
            Check(box, bounds, wxSize());
        }
        for (wxSizerItem* item : sizer->GetChildren()) {
            if (!item->IsShown())
                continue;
            if (item->IsSizer())
                Walk(item->GetSizer(), inner);
            else if (wxWindow* window = item->GetWindow()) {
                // The size the sizer was asked for: GTK measures a control a little larger
                // again after it has been laid out.
                Check(window, inner, ShowsWhatItIsGiven(window) ? wxSize() : item->GetMinSize());
                // A sub-panel lays out its own row.
                if (window->GetSizer())
                    Walk(window->GetSizer(), OnPage(window));
            }
        }
    }

    void Check(const wxWindow* window, const wxRect& bounds, const wxSize& smallest)
    {
        const wxRect rect = OnPage(window);
        if (rect.width < smallest.x || rect.height < smallest.y)
            cut_.push_back(Describe(window, rect) + " is smaller than " + std::to_string(smallest.x) + "x" +
                           std::to_string(smallest.y));
        if (!Inside(rect, bounds))
            cut_.push_back(Describe(window, rect) + " reaches out of " + std::to_string(bounds.x) + "," +
                           std::to_string(bounds.y) + " " + std::to_string(bounds.width) + "x" +
                           std::to_string(bounds.height));
    }

    wxWindow* page_;
    std::vector<std::string> cut_;
};

TEST_F(FrameSmallScreenTest, EveryControlOfEveryPageStandsWholeOnASmallScreen)
{
    Talvex2Frame& frame = Build();
    const std::array<wxPanel*, 4> pages = {frame.panel2, frame.panel3, frame.panel5, frame.panel4};
    auto select = [&frame](wxPanel* page) {
        frame.notebook1->SetSelection(static_cast<std::size_t>(frame.notebook1->FindPage(page)));
        return WaitForDrawing(frame);
    };
    // Shown as it opens, each page once: GTK measures the controls of a page the notebook does
    // not show anew when it first shows it.
    Show();
    for (wxPanel* page : pages)
        ASSERT_TRUE(select(page));

    // A 1024 x 768 screen, and the smallest the window may be.
    for (const wxSize size : {wxSize(1024, 768), wxSize(1024, 600)}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        frame.SetSize(size);
        for (wxPanel* page : pages) {
            ASSERT_TRUE(select(page));
            ASSERT_EQ(frame.GetSize(), size);
            EXPECT_EQ(PageCheck(page).Cut(), std::vector<std::string>()) << page->GetName();
        }
        // The Jog/Setup page shows its read-outs whole without being scrolled.
        ASSERT_TRUE(select(frame.panel3));
        const CoordDisplay& display = *frame.coordDisplays[CoordDisplay::kJogDisplay];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_TRUE(Inside(display.ValueField(axis)->GetScreenRect(), frame.panel3->GetScreenRect()))
                << axis;
        }
    }
    // The stop button stands beside the others, whole, also where they take two rows.
    EXPECT_EQ(frame.bitmapButton7->GetSize(), frame.bitmapButton4->GetSize());
}

// The status bar's fields show their texts whole where the window has room for them, at 1024
// pixels too; where it has not, the file name gives way.
TEST_F(FrameSmallScreenTest, StatusFieldsShowTheirTextsWhole)
{
    Talvex2Frame& frame = Build();
    frame.timer1.Stop(); // the poll writes the modal field from the machine's state
    Show();
    wxStatusBar& bar = *frame.statusBar1;
    auto shownWhole = [&bar](int field) {
        wxRect rect;
        // The status bar draws its texts two pixels inside the field and clips them at its edge.
        return bar.GetFieldRect(field, rect) &&
               rect.width >= bar.GetTextExtent(bar.GetStatusText(field)).x + 4;
    };
    const std::string longPath =
        "File loaded: /home/cnc/programs/customers/2024/housing-front-plate-roughing.nc";
    const std::array<std::string, 5> texts = {
        "File loaded: /home/cnc/part.nc", "User: Default User", ProgramRoad::LineStatusText(11734, 49995),
        ProgramRoad::TimeStatusTexts(12 * 60 + 34)[0], ProgramRoad::ModalStatusText(0)};
    for (int field = 0; field < 5; ++field)
        frame.ProgramSide().SetStatusText(field, texts[static_cast<std::size_t>(field)]);
    for (const int width : {1024, 1280}) {
        frame.SetSize(width, 768);
        ASSERT_TRUE(WaitForDrawing(frame));
        for (int field = 0; field < 5; ++field) {
            EXPECT_TRUE(shownWhole(field)) << width << ": " << texts[static_cast<std::size_t>(field)];
        }
    }

    // Longer texts: an administrator, a long run at one of its longest lines, every modal part.
    const std::array<std::string, 4> longer = {
        "User: Administrator (Admin)", ProgramRoad::LineStatusText(1234567, 1234567),
        ProgramRoad::TimeStatusTexts(999 * 3600 + 59 * 60 + 59)[2],
        ProgramRoad::ModalStatusText((1 << 11) | (1 << 12) | (1 << 7) | (1 << 20) | (1 << 21) | (1 << 19))};
    for (int field = 1; field < 5; ++field)
        frame.ProgramSide().SetStatusText(field, longer[static_cast<std::size_t>(field - 1)]);
    ASSERT_TRUE(WaitForDrawing(frame));
    for (int field = 0; field < 5; ++field) {
        EXPECT_TRUE(shownWhole(field)) << field;
    }
    // And a long path on a small screen: it gets what the others leave.
    frame.ProgramSide().SetStatusText(0, longPath);
    frame.SetSize(1024, 768);
    ASSERT_TRUE(WaitForDrawing(frame));
    for (int field = 1; field < 5; ++field) {
        EXPECT_TRUE(shownWhole(field)) << longer[static_cast<std::size_t>(field - 1)];
    }
    wxRect file;
    ASSERT_TRUE(bar.GetFieldRect(0, file));
    EXPECT_GT(file.width, 0);
}

// Installs a set of displays for the test's duration.
class ScopedDisplays {
public:
    explicit ScopedDisplays(std::vector<ScreenRect> displays)
        : previous_(SetDisplayQuery([displays] { return displays; }))
    {
    }
    ~ScopedDisplays() { SetDisplayQuery(std::move(previous_)); }
    ScopedDisplays(const ScopedDisplays&) = delete;
    ScopedDisplays& operator=(const ScopedDisplays&) = delete;

private:
    DisplayQuery previous_;
};

// A size and place saved on a larger screen come back fitted to a 1024 x 768 one, at the start and
// at every login.
TEST_F(FrameSmallScreenTest, ASizeSavedOnALargerScreenIsFittedToThisOne)
{
    const ScopedDisplays screen({{0, 0, 1024, 768}});
    GuiParameters& gui = GetGuiParameters();
    gui.SaveWindowPosAndSize(kMainWindow, 1500, 900, 100, 50, false);
    Talvex2Frame& frame = Build();
    Show();
    EXPECT_EQ(frame.GetRect(), wxRect(0, 0, 1024, 768));

    // A login restores the slot again; saved meanwhile past the lower right edge.
    gui.SaveWindowPosAndSize(kMainWindow, 1100, 700, 300, 200, false);
    frame.ApplyUserRights();
    ASSERT_TRUE(WaitForDrawing(frame));
    EXPECT_EQ(frame.GetRect(), wxRect(0, 68, 1024, 700));
}

} // namespace
} // namespace talvex::test
