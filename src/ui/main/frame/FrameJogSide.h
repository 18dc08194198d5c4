/*
 * Joins three controllers and the interfaces they work through in one object. Callers reach jog,
 * overrides and refresh directly as public members, while the overridden methods form the opposite
 * path, on which list contents, texts, rights questions and coordinates pass between the
 * controllers and the window. Neither the object nor its display views can be copied, so one
 * instance belongs to one frame.
 */
#pragma once
// The main window's jogging, overrides and live read-outs put together: the window's jog lists,
// check boxes, coordinate displays and message list behind the ports of Jogging, Overrides and
// CoordRefresh. Created by the window on first use; GUI thread only.
#include "ui/main/control/CoordRefresh.h"
#include "ui/main/control/Jogging.h"
#include "ui/main/control/Overrides.h"

#include <array>
#include <memory>

namespace talvex {

class CoordDisplay;
class Talvex2Frame;

class FrameJogSide final : public JogPort,
                           public OverridePort,
                           public CoordRefreshPort,
                           public StatisticsView {
public:
    explicit FrameJogSide(Talvex2Frame& frame);
    ~FrameJogSide() override;
    FrameJogSide(const FrameJogSide&) = delete;
    FrameJogSide& operator=(const FrameJogSide&) = delete;

    // Members are built in declaration order, so these three exist before frame_ and views_ do.
    // Their constructors may keep a reference to this object but must not call a port method that
    // uses the frame or the views.
    Jogging jog;
    Overrides overrides;
    CoordRefresh refresh;

    // JogPort
    void SetSpeedList(const std::vector<std::string>& items) override;
    void SelectSpeedItem(int position) override;
    void SetStepList(const std::vector<std::string>& items) override;
    void SelectStepItem(int position) override;
    void SetCustomStepBox(bool checked) override;
    void ClearCustomStepText() override;
    std::string CustomStepText() override;
    void ShowJogSpeed(double speed, bool rapid) override;
    bool RoundPosition() override;
    void SetRoundPosition(bool on) override;
    int OnlyXYChoice() override;
    void SetOnlyXYChoice(int choice) override;
    // Two interfaces ask for rights, so there are two overloads; the extra argument keeps this one
    // apart from the one-argument form of OverridePort.
    bool CheckRight(RightId right, bool silent) override;
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) override;
    bool CheckHoming(bool proceed) override;
    void PrintMessage(const std::string& text) override;
    void ResetHandWheel() override;
    void StartTimer1() override;
    void MarkMoved() override;
    void EnableJogging() override;
    // OverridePort
    bool CheckRight(RightId right) override;
    void ShowOverride(int widgetKey, double percent) override;
    // CoordRefreshPort
    CoordView* ActiveDisplay() override;
    CoordView* Display(int index) override;
    bool IsProgramRunning() override;
    void SetToolPosition(const AxisVector& machine, bool idle) override;
    void UpdateOutputButtons(bool plasma) override;
    void ShowTool(const std::string& text, const std::string& tip) override;
    // StatisticsView
    void ShowTimes(const std::string& total, const std::string& user) override;

private:
    Talvex2Frame& frame_;
    // Owned here and destroyed first, before the controllers above, so a controller's destructor
    // must not reach for a view.
    std::array<std::unique_ptr<CoordView>, 4> views_;
};

} // namespace talvex
