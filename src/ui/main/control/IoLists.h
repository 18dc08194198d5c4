#pragma once
// The "Inputs" and "Outputs" check lists of the diagnostics page without the toolkit: one row per
// mapped signal, the marks of the visible rows kept current from the active back end, an output
// switched by its check box, the PWM test opened from its row. GUI thread only.
#include "core/Rights.h"

#include <string>
#include <vector>

namespace talvex {

class BackEnd;
class IoMapping;

// One check list as the rows see it.
class IoListView {
public:
    virtual ~IoListView() = default;
    virtual void Clear() = 0;
    virtual void Append(const std::string& text) = 0;
    // The row at the top of the list (its scroll position).
    virtual int FirstVisibleRow() = 0;
    // Client height / character height of the list's font: never fewer than the rows shown.
    virtual int RowsPerPage() = 0;
    virtual bool IsChecked(int row) = 0;
    virtual void Check(int row, bool on) = 0;
};

class IoListsPort {
public:
    virtual ~IoListsPort() = default;
    // The "Outputs" box laid out again after its list was filled.
    virtual void LayOutOutputs() = 0;
    // The labels beside the alarm LEDs.
    virtual void ShowAlarmTexts(const std::string& alarm1, const std::string& alarm2) = 0;
    virtual bool CheckRight(RightId right, bool silent) = 0;
    // A program, MDI line or direct move runs; says so to the operator.
    virtual bool IsMachineRunning() = 0;
    // The PWM test dialog, modal, centred over the outputs list.
    virtual void OpenPwmTest() = 0;
};

struct IoListOptions {
    bool wheelHideIo = false; // "WheelHideIo": the handwheel module's signals stay out
    bool plasma = false;      // "MachineType" 5
    bool thcUseLimits = false;
};

class IoLists {
public:
    // With "WheelHideIo" these belong to the handwheel module.
    static constexpr int kWheelFirst = 60, kWheelLastOutput = 74, kWheelLastInput = 79;

    IoLists(IoListView& inputs, IoListView& outputs, IoListsPort& port)
        : inputs_(inputs), outputs_(outputs), port_(port)
    {
    }

    // Both lists rebuilt from the mapping, outputs first; then the alarm texts.
    void Fill(const IoMapping& mapping, const IoListOptions& options);
    // The marks of the visible rows, inputs then outputs; a mark is written only when it changed.
    void Refresh(BackEnd& backEnd);
    // The operator ticked or unticked an output's row: the output follows, also while a
    // program runs.
    void OnOutputToggled(int row, bool on);
    // Only the PWM output's row opens its test.
    void OnOutputDoubleClick(int row);

    const std::vector<int>& InputIds() const { return inputIds_; }
    const std::vector<int>& OutputIds() const { return outputIds_; }

    // "#I5   name", "#O12  name".
    static std::string RowText(bool output, int id, const std::string& name);

private:
    static void RefreshList(IoListView& list, const std::vector<int>& ids, BackEnd& backEnd, bool outputs);

    IoListView& inputs_;
    IoListView& outputs_;
    IoListsPort& port_;
    std::vector<int> inputIds_, outputIds_; // the signal of each row
};

} // namespace talvex
