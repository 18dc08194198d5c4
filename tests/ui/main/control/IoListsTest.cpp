// The diagnostics page's input and output lists: which signals get a row, the refresh of only the
// visible rows, an output switched from its row and the PWM output's double click.
#include "ui/main/control/IoLists.h"

#include "io/IoMapping.h"
#include "machine/ParaFileFixture.h"
#include "support/FakeBackEnd.h"

#include <gtest/gtest.h>

#include <set>

namespace talvex::test {
namespace {

IoPin NetPin(int net)
{
    return IoPin(IoPin::kLogicNet, net, 0, 0, 0);
}

class FakeIoListView : public IoListView {
public:
    void Clear() override
    {
        texts.clear();
        checked.clear();
    }
    void Append(const std::string& text) override
    {
        texts.push_back(text);
        checked.push_back(false);
    }
    int FirstVisibleRow() override { return first; }
    int RowsPerPage() override { return perPage; }
    bool IsChecked(int row) override { return checked.at(static_cast<std::size_t>(row)); }
    void Check(int row, bool on) override
    {
        checked.at(static_cast<std::size_t>(row)) = on;
        ++writes;
    }

    std::vector<std::string> texts;
    std::vector<bool> checked;
    int first = 0, perPage = 100, writes = 0;
};

class RecordingIoListsPort : public IoListsPort {
public:
    void LayOutOutputs() override { ++layouts; }
    void ShowAlarmTexts(const std::string& one, const std::string& two) override
    {
        alarm1 = one;
        alarm2 = two;
    }
    bool CheckRight(RightId right, bool silent) override
    {
        asked.push_back({right, silent});
        return rightGiven;
    }
    bool IsMachineRunning() override
    {
        ++runningAsked;
        return running;
    }
    void OpenPwmTest() override { ++pwmTests; }

    int layouts = 0, pwmTests = 0, runningAsked = 0;
    bool running = false;
    std::string alarm1, alarm2;
    std::vector<std::pair<RightId, bool>> asked;
    bool rightGiven = true;
};

// Counts which signals are asked.
class AskCountingBackEnd : public FakeBackEnd {
public:
    bool GetInput(int signal) override
    {
        askedInputs.push_back(signal);
        return FakeBackEnd::GetInput(signal);
    }
    bool GetOutput(int signal) override
    {
        askedOutputs.push_back(signal);
        return FakeBackEnd::GetOutput(signal);
    }
    std::vector<int> askedInputs, askedOutputs;
};

class IoListsTest : public ParaFileFixture {
protected:
    void SetUp() override { SetActiveBackEnd(&backEnd_); }
    void TearDown() override { SetActiveBackEnd(nullptr); }

    void MapInput(int id, int net, const std::string& name = "") { ASSERT_TRUE(mapping_.AssignInputPin(id, NetPin(net), false, name)); }
    void MapOutput(int id, int net, const std::string& name = "") { ASSERT_TRUE(mapping_.AssignOutputPin(id, NetPin(net), name)); }

    IoMapping mapping_;
    FakeIoListView inputs_, outputs_;
    RecordingIoListsPort port_;
    AskCountingBackEnd backEnd_;
    IoLists lists_{inputs_, outputs_, port_};
};

TEST_F(IoListsTest, OneRowPerAssignedSignalWithItsIdAndName)
{
    MapOutput(7, 1);
    MapOutput(7, 2); // a second pin: still one row
    MapOutput(3, 3);
    MapOutput(150, 4, "lamp");
    MapInput(2, 5);
    MapInput(120, 6, "pallet in place");
    outputs_.Append("stale row");
    lists_.Fill(mapping_, {});

    const std::string mist = OutputSignalDisplayName(*mapping_.GetOutputSignal(7));
    EXPECT_EQ(outputs_.texts, (std::vector<std::string>{
                                  "#O3   " + OutputSignalDisplayName(*mapping_.GetOutputSignal(3)),
                                  "#O7   " + mist, "#O150 lamp"}));
    EXPECT_EQ(lists_.OutputIds(), (std::vector<int>{3, 7, 150}));
    // Outputs 8 and the other predefined signals have no pin.
    const std::string alarm1 = SignalDisplayName(*mapping_.GetInputSignal(2));
    EXPECT_EQ(inputs_.texts, (std::vector<std::string>{"#I2   " + alarm1, "#I120 pallet in place"}));
    EXPECT_EQ(port_.layouts, 1);
    // The alarm LEDs' labels name the mapped signals.
    EXPECT_EQ(port_.alarm1, alarm1);
    EXPECT_EQ(port_.alarm2, SignalDisplayName(*mapping_.GetInputSignal(3)));

    // Without the signals the lists are empty and the labels keep their own texts.
    mapping_.ClearSignals();
    lists_.Fill(mapping_, {});
    EXPECT_TRUE(outputs_.texts.empty());
    EXPECT_TRUE(inputs_.texts.empty());
    EXPECT_EQ(port_.alarm1, "Alarm 1");
    EXPECT_EQ(port_.alarm2, "Alarm 2");
    lists_.Refresh(backEnd_);
    EXPECT_TRUE(backEnd_.askedInputs.empty());
    EXPECT_TRUE(backEnd_.askedOutputs.empty());
}

TEST_F(IoListsTest, HandwheelRangesAndThePlasmaArcInput)
{
    for (int id : {60, 74, 75})
        MapOutput(id, id);
    for (int id : {60, 79, 80})
        MapInput(id, 100 + id);
    struct Case {
        IoListOptions options;
        std::vector<int> inputs, outputs;
    };
    const Case cases[] = {
        {{false, false, false}, {60, 79, 80}, {60, 74, 75}},
        {{true, false, false}, {80}, {75}},
        // The arc-OK input 57 has no pin; a plasma cutter that limits the torch height lists it.
        {{false, true, true}, {57, 60, 79, 80}, {60, 74, 75}},
        {{true, true, true}, {57, 80}, {75}},
        {{false, true, false}, {60, 79, 80}, {60, 74, 75}},
        {{false, false, true}, {60, 79, 80}, {60, 74, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hide " << c.options.wheelHideIo << " plasma " << c.options.plasma
                                          << " limits " << c.options.thcUseLimits);
        lists_.Fill(mapping_, c.options);
        EXPECT_EQ(lists_.InputIds(), c.inputs);
        EXPECT_EQ(lists_.OutputIds(), c.outputs);
        EXPECT_EQ(inputs_.texts.size(), c.inputs.size());
    }
}

TEST_F(IoListsTest, OnlyTheVisibleRowsAreAskedAndChangedMarksWritten)
{
    for (int i = 0; i < 10; ++i)
        MapInput(100 + i, 1 + i);
    MapOutput(7, 20);
    MapOutput(8, 21);
    lists_.Fill(mapping_, {});
    backEnd_.inputs = {{103, true}, {105, true}, {100, true}, {109, true}};
    backEnd_.outputs = {{8, true}};

    inputs_.first = 3;
    inputs_.perPage = 4;
    lists_.Refresh(backEnd_);
    EXPECT_EQ(backEnd_.askedInputs, (std::vector<int>{103, 104, 105, 106}));
    EXPECT_EQ(backEnd_.askedOutputs, (std::vector<int>{7, 8}));
    EXPECT_EQ(inputs_.checked, (std::vector<bool>{false, false, false, true, false, true, false, false, false, false}));
    EXPECT_EQ(outputs_.checked, (std::vector<bool>{false, true}));
    EXPECT_EQ(inputs_.writes + outputs_.writes, 3);

    // Nothing changed: asked again, nothing written.
    lists_.Refresh(backEnd_);
    EXPECT_EQ(inputs_.writes + outputs_.writes, 3);
    backEnd_.inputs[103] = false;
    lists_.Refresh(backEnd_);
    EXPECT_EQ(inputs_.writes, 3);
    EXPECT_FALSE(inputs_.checked[3]);

    // Scrolled to the end: the page is cut at the last row.
    backEnd_.askedInputs.clear();
    inputs_.first = 8;
    inputs_.perPage = 5;
    lists_.Refresh(backEnd_);
    EXPECT_EQ(backEnd_.askedInputs, (std::vector<int>{108, 109}));
    EXPECT_TRUE(inputs_.checked[9]);
    EXPECT_FALSE(inputs_.checked[0]); // out of view: stale until scrolled back
}

TEST_F(IoListsTest, AnOutputRowSwitchesItsOutputAndOnlyThePwmRowOpensItsTest)
{
    MapOutput(5, 1);
    MapOutput(7, 2);
    lists_.Fill(mapping_, {});
    ASSERT_EQ(lists_.OutputIds(), (std::vector<int>{5, 7}));

    // Also while a program runs: the back end queues it behind the motion.
    backEnd_.SetRunState(kRunExecuting);
    lists_.OnOutputToggled(1, true);
    lists_.OnOutputToggled(0, false);
    lists_.OnOutputToggled(2, true); // no such row
    EXPECT_EQ(backEnd_.Calls(), (std::vector<std::string>{"SetOutputBuffered 7 1", "SetOutputBuffered 5 0"}));
    EXPECT_EQ(port_.asked.front(), std::make_pair(Rights::ActionOutputsChangeOutputs, false));

    // Without the right the click is taken back.
    port_.rightGiven = false;
    outputs_.checked[1] = true;
    lists_.OnOutputToggled(1, true);
    EXPECT_FALSE(outputs_.checked[1]);
    EXPECT_EQ(backEnd_.Calls().size(), 2U);

    port_.rightGiven = true;
    lists_.OnOutputDoubleClick(1);
    lists_.OnOutputDoubleClick(-1);
    lists_.OnOutputDoubleClick(2);
    EXPECT_EQ(port_.pwmTests, 0);
    lists_.OnOutputDoubleClick(0);
    EXPECT_EQ(port_.pwmTests, 1);
}

// The test sets the PWM to 0 when it closes: never opened without the right or during a job.
TEST_F(IoListsTest, ThePwmTestNeedsTheRightAndAStoppedMachine)
{
    MapOutput(5, 1);
    lists_.Fill(mapping_, {});
    struct Case {
        bool right, running;
        bool opens;
    };
    for (const Case c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.right << c.running);
        port_ = {};
        port_.rightGiven = c.right;
        port_.running = c.running;
        lists_.OnOutputDoubleClick(0);
        EXPECT_EQ(port_.pwmTests, c.opens ? 1 : 0);
        ASSERT_EQ(port_.asked.size(), 1U);
        EXPECT_EQ(port_.asked[0], std::make_pair(Rights::ActionOutputsChangeOutputs, false)); // with its message
    }
    EXPECT_TRUE(backEnd_.Calls().empty());
}

} // namespace
} // namespace talvex::test
