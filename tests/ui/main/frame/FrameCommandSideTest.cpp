// The diagnostics lists in a real window, scrolled, refreshed by the poll; an output switched and
// the PWM row double-clicked through the list's own events; the alarm labels; the soft-limit
// check boxes of both pages.
#include "ui/main/frame/FrameCommandSide.h"
#include "ui/main/frame/FrameFixture.h"

#include "core/MessageBoxHook.h"
#include "io/IoMapping.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "support/FakeBackEnd.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/hardware/TestPwmDialog.h"
#include "ui/main/frame/FrameMachineSide.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <set>

namespace talvex {
namespace {

using test::PumpEvents;

// Remembers which of the listed signals (ids from 100) a tick asked; the alarm LEDs and home
// lamps ask their own.
class SignalAskingBackEnd : public test::FakeBackEnd {
public:
    // Notes the signal before handing the question on to the fake. Ids below 100 pass unnoted, so
    // the set ends up holding rows of the mapped lists only.
    bool GetInput(int signal) override
    {
        if (signal >= 100)
            askedInputs.insert(signal);
        return FakeBackEnd::GetInput(signal);
    }
    bool GetOutput(int signal) override
    {
        if (signal >= 100)
            askedOutputs.insert(signal);
        return FakeBackEnd::GetOutput(signal);
    }
    std::set<int> askedInputs, askedOutputs;
};

// Gives the frame a recording back end and gathers the text of each hooked message box in boxes_,
// so a test can also prove that none came up.
class FrameCommandSideTest : public test::FrameFixture {
protected:
    void SetUp() override
    {
        test::FrameFixture::SetUp();
        previousBox_ = SetMessageBoxHandler([this](std::string_view, std::string_view text) { boxes_.emplace_back(text); });
    }
    void TearDown() override
    {
        // The active back end is a member of this fixture and the box handler captures this, so
        // both are taken out of the global state before the fixture goes.
        SetActiveBackEnd(nullptr);
        SetMessageBoxHandler(previousBox_);
        GetIoMapping().ClearSignals();
        GetIoMapping().BuildDefaultSignals();
        test::FrameFixture::TearDown();
    }
    // Makes the back end active as the last step, after the window is built, shown and pumped, so
    // none of the calls from that phase end up in its call list or its asked sets.
    Talvex2Frame& ShowDiagnostics()
    {
        Talvex2Frame& frame = Build();
        Show();
        frame.notebook1->SetSelection(static_cast<std::size_t>(frame.notebook1->FindPage(frame.panel5)));
        // The diagnostics page restarts the poll; these tests tick it themselves.
        frame.timer1.Stop();
        PumpEvents(50);
        SetActiveBackEnd(&backEnd_);
        return frame;
    }
    static void Tick(Talvex2Frame& frame)
    {
        wxTimerEvent event(frame.timer1);
        frame.OnTimer1(event);
    }
    // Inputs take net pins from 1 and outputs from 500, so 200 inputs (1 to 200) and 120 outputs
    // (500 to 619) share no pin number. The ASSERT macros return from the function they stand in,
    // which therefore has to be void.
    static void MapSignals(int inputs, int outputs)
    {
        IoMapping& mapping = GetIoMapping();
        for (int i = 0; i < inputs; ++i)
            ASSERT_TRUE(mapping.AssignInputPin(100 + i, IoPin(IoPin::kLogicNet, 1 + i, 0, 0, 0), false, "in"));
        for (int i = 0; i < outputs; ++i)
            ASSERT_TRUE(mapping.AssignOutputPin(100 + i, IoPin(IoPin::kLogicNet, 500 + i, 0, 0, 0), "out"));
    }

    SignalAskingBackEnd backEnd_;
    std::vector<std::string> boxes_;
    MessageBoxHandler previousBox_;
};

TEST_F(FrameCommandSideTest, ScrolledListsAskAndWriteTheirVisibleRows)
{
    Talvex2Frame& frame = ShowDiagnostics();
    MapSignals(200, 120);
    frame.MachineSide().FillIoLists();
    ASSERT_EQ(frame.checkListBox2->GetCount(), 200U);
    ASSERT_EQ(frame.checkListBox1->GetCount(), 120U);

    // Only while the page is shown.
    auto select = [&](wxWindow* page) {
        frame.notebook1->SetSelection(static_cast<std::size_t>(frame.notebook1->FindPage(page)));
        frame.timer1.Stop();
        PumpEvents(50);
    };
    select(frame.panel2);
    Tick(frame);
    EXPECT_TRUE(backEnd_.askedInputs.empty());
    EXPECT_TRUE(backEnd_.askedOutputs.empty());
    select(frame.panel5);
    EXPECT_TRUE(frame.MachineSide().state.DiagnosticsShown);

    // Both states and asked refer into backEnd_: a value written to states is what the next tick
    // reads, and asked fills while that tick runs.
    struct List {
        wxCheckListBox* box;
        unsigned scrollTo;
        std::map<int, bool>& states;
        std::set<int>& asked;
    };
    const List lists[] = {{frame.checkListBox2, 150, backEnd_.inputs, backEnd_.askedInputs},
                          {frame.checkListBox1, 90, backEnd_.outputs, backEnd_.askedOutputs}};
    for (const List& list : lists) {
        list.box->SetFirstItem(static_cast<int>(list.scrollTo));
        // The toolkit scrolls once it has measured the rows, in idle time between its frames and
        // moving the top row as it goes: wait until the top row stays put over frames.
        int top = -1, still = 0;
        EXPECT_TRUE(test::PumpUntil([&] {
            if (!test::WaitForDrawing(frame))
                return false;
            const int now = list.box->GetTopItem();
            // Row 0 never counts as settled. Readings of 0, 90 and then 150 six times give still =
            // 0, 0, 0, 1, 2, 3, 4, 5, so the wait ends at the sixth equal reading.
            still = now > 0 && now == top ? still + 1 : 0;
            top = now;
            return still >= 5;
        })) << "the list did not scroll";
    }
    for (const List& list : lists) {
        // The expected ids follow from the measured top row, since the list need not stop exactly
        // at scrollTo. A top row of 150 stands for signal 250.
        const int top = list.box->GetTopItem();
        ASSERT_GT(top, 0) << "the list did not scroll";
        list.states[100 + top] = true;
        list.states[100] = true; // the first row, out of view
    }
    Tick(frame);

    for (const List& list : lists) {
        const auto top = static_cast<unsigned>(list.box->GetTopItem());
        EXPECT_TRUE(list.box->IsChecked(top));
        EXPECT_FALSE(list.box->IsChecked(top + 1));
        EXPECT_FALSE(list.box->IsChecked(0)) << "rows out of view stay as they were";
        // The first visible row is asked, no row above it, and no more than a page below.
        ASSERT_FALSE(list.asked.empty());
        // The set is ordered, so its first element is the lowest signal asked.
        EXPECT_EQ(*list.asked.begin(), static_cast<int>(100 + top));
        // The limit is whole text lines in the client area: 300 pixels at 15 per character height
        // allow 20 signals.
        const auto page = static_cast<std::size_t>(list.box->GetClientSize().y / list.box->GetCharHeight());
        EXPECT_LE(list.asked.size(), page);
    }
}

TEST_F(FrameCommandSideTest, OutputRowEventsAlarmLabelsAndSoftLimitBoxes)
{
    Talvex2Frame& frame = ShowDiagnostics();
    IoMapping& mapping = GetIoMapping();
    // Outputs 5 and 7 become rows 0 and 1. That is why ticking row 1 below switches output 7,
    // while a double click on row 0 opens the test for output 5.
    ASSERT_TRUE(mapping.AssignOutputPin(5, IoPin(IoPin::kLogicNet, 1, 0, 0, 0), ""));
    ASSERT_TRUE(mapping.AssignOutputPin(7, IoPin(IoPin::kLogicNet, 2, 0, 0, 0), ""));
    ASSERT_TRUE(mapping.AssignInputPin(3, IoPin(IoPin::kLogicNet, 3, 0, 0, 0), false, "coolant low"));
    frame.MachineSide().FillIoLists();
    ASSERT_EQ(frame.checkListBox1->GetCount(), 2U);
    EXPECT_EQ(frame.checkListBox2->GetString(0), "#I3   coolant low");

    // The labels beside the alarm LEDs of every page.
    const std::string alarm1 = SignalDisplayName(*mapping.GetInputSignal(2));
    for (wxStaticText* label : {frame.staticText20, frame.staticText18, frame.staticText7, frame.staticText23})
        EXPECT_EQ(label->GetLabel().utf8_string(), alarm1);
    for (wxStaticText* label : {frame.staticText21, frame.staticText19, frame.staticText8, frame.staticText22})
        EXPECT_EQ(label->GetLabel(), "coolant low");

    // Sends the list's own event the way the toolkit would, with the row carried in the event's
    // integer.
    auto send = [&](wxEventType type, int row) {
        wxCommandEvent event(type, frame.checkListBox1->GetId());
        event.SetEventObject(frame.checkListBox1);
        event.SetInt(row);
        frame.checkListBox1->GetEventHandler()->ProcessEvent(event);
    };
    // Ticking a row from code sends no event, so the box is ticked first and the event follows by
    // hand.
    frame.checkListBox1->Check(1, true);
    send(wxEVT_CHECKLISTBOX, 1);
    EXPECT_EQ(backEnd_.Calls(), std::vector<std::string>{"SetOutputBuffered 7 1"});

    // Row 1 is not the PWM row: its double click logs no action and needs no dialog answer.
    EXPECT_EQ(LinesWhile("UserAction: PwmDoubleClick", [&] { send(wxEVT_LISTBOX_DCLICK, 1); }), 0);

    // The PWM row opens its test over the list; the slider drives output 5, closing sets it to 0.
    test::ModalAnswerer answerer;
    wxPoint placed, wanted;
    answerer.Script([&](wxDialog& dialog) -> std::vector<test::ModalStep> {
        auto* pwm = dynamic_cast<TestPwmDialog*>(&dialog);
        EXPECT_NE(pwm, nullptr);
        if (!pwm)
            return {test::Press(dialog, wxID_CANCEL)};
        // The steps run after the script function has returned, so this helper holds the dialog
        // pointer by value and is itself copied into each step.
        auto move = [pwm](int value, wxEventType type) {
            pwm->Slider()->SetValue(value);
            wxScrollEvent event(type, pwm->Slider()->GetId(), value);
            event.SetEventObject(pwm->Slider());
            pwm->Slider()->GetEventHandler()->ProcessEvent(event);
        };
        return {test::Do([&, pwm] {
                    placed = pwm->GetScreenPosition();
                    // Half of the free space on each side centres the dialog: a list of 300x400
                    // and a dialog of 200x100 leave 100x300, so the wanted corner is 50,150 from
                    // the list's own.
                    const wxSize free = frame.checkListBox1->GetSize() - pwm->GetSize();
                    wanted = frame.checkListBox1->GetScreenPosition() + wxPoint(free.x / 2, free.y / 2);
                }),
                test::Do([move] { move(100, wxEVT_SCROLL_THUMBTRACK); }),
                test::Do([move] { move(0, wxEVT_SCROLL_CHANGED); }), test::Press(dialog, wxID_CANCEL)};
    });
    EXPECT_EQ(LinesWhile("UserAction: PwmDoubleClick", [&] { send(wxEVT_LISTBOX_DCLICK, 0); }), 1);
    EXPECT_EQ(answerer.Pending(), 0U);
    ASSERT_EQ(answerer.Seen().size(), 1U);
    EXPECT_EQ(answerer.Seen()[0].title, "Test PWM output");
    EXPECT_EQ(placed, wanted);
    // After the switch of output 7 come four writes to output 5: 0 on opening, 100 and 0 from the
    // two slider moves, and 0 again on closing.
    EXPECT_EQ(backEnd_.Calls(), (std::vector<std::string>{"SetOutputBuffered 7 1", "SetAnalogOutput 5 0.0",
                                                          "SetAnalogOutput 5 100.0", "SetAnalogOutput 5 0.0",
                                                          "SetAnalogOutput 5 0.0"}));
    EXPECT_EQ(frame.MachineSide().guard.Count(), 0);

    // Not during a job: the operator is told, and nothing is sent.
    backEnd_.SetRunState(kRunExecuting);
    // The refusal comes up as a modal box, so its answer has to be waiting before the double
    // click. It is the second dialog seen, and the call count stays at 5.
    answerer.Answer(wxID_OK);
    EXPECT_EQ(LinesWhile("UserAction: PwmDoubleClick", [&] { send(wxEVT_LISTBOX_DCLICK, 0); }), 0);
    ASSERT_EQ(answerer.Seen().size(), 2U);
    EXPECT_EQ(answerer.Seen()[1].message, "Please stop the machine, first.");
    EXPECT_EQ(backEnd_.Calls().size(), 5U);
    backEnd_.SetRunState(0);

    // Unticking one box unticks both.
    if (!frame.checkBox2->IsEnabled())
        GTEST_SKIP() << "the test user may not switch soft limits off";
    // SetValue changes the box without an event, so the untick is sent by hand with 0 as its
    // integer.
    frame.checkBox2->SetValue(false);
    wxCommandEvent untick(wxEVT_CHECKBOX, frame.checkBox2->GetId());
    untick.SetEventObject(frame.checkBox2);
    untick.SetInt(0);
    frame.checkBox2->GetEventHandler()->ProcessEvent(untick);
    EXPECT_FALSE(frame.checkBox1->GetValue());
    EXPECT_TRUE(frame.checkBox1->IsEnabled());
    EXPECT_FALSE(ActiveState().IsSoftLimits());
    // The call from code moves both boxes and the machine state together, and leaves the shared
    // state with soft limits on.
    frame.UpdateSoftLimits(true);
    EXPECT_TRUE(frame.checkBox1->GetValue());
    EXPECT_TRUE(frame.checkBox2->GetValue());
    EXPECT_TRUE(ActiveState().IsSoftLimits());
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
} // namespace talvex
