// The camera display window's toggle and Z jog without a window, over a main window that records
// what reaches it and answers as told.
#include "ui/camera/CamDisplayModel.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace talvex {
namespace {

class FakeDisplayWindow : public CamDisplayPort {
public:
    bool CheckRight(RightId right) override
    {
        if (refused.count(right)) {
            calls.push_back("message " + std::to_string(right));
            return false;
        }
        return true;
    }
    bool MoveToCamera(bool towards) override
    {
        if (actionRunning) {
            calls.push_back("stop");
            actionRunning = false;
            return false;
        }
        if (refuseMove)
            return false;
        calls.push_back(towards ? "move towards" : "move back");
        return true;
    }
    void SetOffsetToCamera() override { calls.push_back("offset"); }
    bool JogStart(int axis, int direction) override
    {
        calls.push_back("jog " + std::to_string(axis) + " " + std::to_string(direction));
        return !refuseJog;
    }
    void JogStop() override { calls.push_back("jog stop"); }

    std::set<RightId> refused;
    bool actionRunning = false, refuseMove = false, refuseJog = false;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(CamDisplayModelTest, TheToggleShowsWhereTheMachineStands)
{
    FakeDisplayWindow window;
    CamDisplayModel model(window);
    EXPECT_TRUE(model.PressMoveToggle());
    EXPECT_FALSE(model.PressMoveToggle());
    EXPECT_EQ(window.calls, (Calls{"move towards", "move back"}));

    // Refused: the toggle stays up and the next press moves towards the camera again.
    window.calls.clear();
    window.refuseMove = true;
    EXPECT_FALSE(model.PressMoveToggle());
    window.refuseMove = false;
    EXPECT_TRUE(model.PressMoveToggle());
    EXPECT_EQ(window.calls, (Calls{"move towards"}));

    // A press that only stops a running action leaves the toggle down: back is still to come.
    window.calls.clear();
    window.actionRunning = true;
    EXPECT_TRUE(model.PressMoveToggle());
    EXPECT_FALSE(model.PressMoveToggle());
    EXPECT_EQ(window.calls, (Calls{"stop", "move back"}));
}

TEST(CamDisplayModelTest, EveryActionAsksItsRight)
{
    FakeDisplayWindow window;
    window.refused = {Rights::ActionJog, Rights::ActionJogZ};
    CamDisplayModel model(window);
    EXPECT_FALSE(model.PressMoveToggle());
    model.JogPress(1);
    EXPECT_FALSE(model.JogActive());
    model.JogRelease();
    EXPECT_EQ(window.calls, (Calls{"message " + std::to_string(Rights::ActionJog),
                                   "message " + std::to_string(Rights::ActionJogZ)}));
    // The offset is the main window's to check (its own right there).
    model.PressOffset();
    EXPECT_EQ(window.calls.back(), "offset");
}

TEST(CamDisplayModelTest, AJogRunsWhileTheButtonIsHeld)
{
    FakeDisplayWindow window;
    CamDisplayModel model(window);
    model.JogPress(1);
    EXPECT_TRUE(model.JogActive());
    model.JogRelease();
    model.JogRelease();
    model.JogPress(-1);
    model.JogRelease();
    EXPECT_EQ(window.calls, (Calls{"jog 2 1", "jog stop", "jog 2 -1", "jog stop"}));

    // A start the window refuses sends nothing at the release.
    window.calls.clear();
    window.refuseJog = true;
    model.JogPress(1);
    EXPECT_FALSE(model.JogActive());
    model.JogRelease();
    EXPECT_EQ(window.calls, (Calls{"jog 2 1"}));
}

} // namespace
} // namespace talvex
