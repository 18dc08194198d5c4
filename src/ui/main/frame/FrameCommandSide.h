#pragma once
// The main window's command line, spindle, coolant, torch height and soft-limit switches and the
// diagnostics I/O lists put together: the window's check boxes, icons, labels and check lists
// behind the ports of CommandLine and IoLists. Created by the window on first use; GUI thread
// only.
#include "ui/main/control/IoLists.h"
#include "ui/main/control/roads/CommandLine.h"

#include <memory>

class wxCheckListBox;

namespace talvex {

class Talvex2Frame;

// A wxCheckListBox as one of the diagnostics lists.
class CheckListBoxView final : public IoListView {
public:
    explicit CheckListBoxView(wxCheckListBox*& list) : list_(list) {}
    void Clear() override;
    void Append(const std::string& text) override;
    int FirstVisibleRow() override;
    int RowsPerPage() override;
    bool IsChecked(int row) override;
    void Check(int row, bool on) override;

private:
    wxCheckListBox*& list_; // the window's member, which may still be null
};

class FrameCommandSide final : public CommandLinePort, public IoListsPort {
public:
    explicit FrameCommandSide(Talvex2Frame& frame);
    FrameCommandSide(const FrameCommandSide&) = delete;
    FrameCommandSide& operator=(const FrameCommandSide&) = delete;

    CommandLine command;
    CheckListBoxView inputsView, outputsView;
    IoLists ioLists;

    // From the process-wide mapping and the current settings.
    void FillIoLists();
    // The visible rows' marks from the active back end.
    void RefreshIoLists();

    // CommandLinePort
    bool CheckRight(RightId right, bool silent) override;
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) override;
    bool IsProgramRunning() override;
    void UpdateSpindleButtons() override;
    void UpdateCoolantButtons() override;
    bool ThcShown() override;
    void ShowSoftLimitBoxes(bool enabled, bool ticked) override;
    void ShowSoftLimitIcon(bool on) override;
    // IoListsPort
    void LayOutOutputs() override;
    void ShowAlarmTexts(const std::string& alarm1, const std::string& alarm2) override;
    bool IsMachineRunning() override;
    void OpenPwmTest() override;

private:
    Talvex2Frame& frame_;
};

} // namespace talvex
