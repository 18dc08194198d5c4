/*
 * Builds the two diagnostics lists from the I/O mapping and ties row numbers to signal ids. Fill
 * appends a row's text and its id together, so a row number is also the index into the id vector;
 * refreshing, toggling and double clicking all rely on that match. Marks flow from the back end to
 * the lists in Refresh, and an operator's tick flows back to the active back end as a buffered
 * output.
 */
#include "ui/main/control/IoLists.h"

#include "core/Logging.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/IoSignal.h"
#include "machine/BackEnd.h"
#include "motion/SafetyPlc.h"

#include <algorithm>
#include <cstdio>

namespace talvex {

std::string IoLists::RowText(bool output, int id, const std::string& name)
{
    char prefix[24];
    // The id is padded to three places so names line up: id 5 gives two padding blanks plus the
    // fixed one.
    std::snprintf(prefix, sizeof prefix, output ? "#O%-3d " : "#I%-3d ", id);
    return prefix + name;
}

void IoLists::Fill(const IoMapping& mapping, const IoListOptions& options)
{
    outputs_.Clear();
    inputs_.Clear();
    outputIds_.clear();
    inputIds_.clear();

    // One pair per pin; the pins of one signal come in a row.
    const OutputSignal* listed = nullptr;
    OutputSignal* output = nullptr;
    IoPin* pin = nullptr;
    while (mapping.NextOutputSignal(output, pin)) {
        // Only a listed signal is remembered, so one whose first pin is unassigned still gets its
        // row from a later assigned pin.
        if (!pin || !pin->IsAssigned() || output == listed)
            continue;
        if (options.wheelHideIo && output->id >= kWheelFirst && output->id <= kWheelLastOutput)
            continue;
        outputs_.Append(RowText(true, output->id, OutputSignalDisplayName(*output)));
        outputIds_.push_back(output->id);
        listed = output;
    }
    port_.LayOutOutputs();

    for (InputSignal* input = nullptr; mapping.NextSignal(input);) {
        const int id = input->id;
        // The input range ends later than the output range: with the option on, input 75 is hidden
        // but output 75 stays.
        const bool wheel = options.wheelHideIo && id >= kWheelFirst && id <= kWheelLastInput;
        // The arc-OK input of a plasma cutter that limits the torch height is listed unmapped too.
        const bool arcOk = options.plasma && options.thcUseLimits && id == safety_signal::kInArcOk;
        if (!((input->pin.IsAssigned() && !wheel) || arcOk))
            continue;
        inputs_.Append(RowText(false, id, SignalDisplayName(*input)));
        inputIds_.push_back(id);
    }

    std::string alarm1 = Translate("Alarm 1"), alarm2 = Translate("Alarm 2");
    if (const InputSignal* signal = mapping.GetInputSignal(safety_signal::kInAlarm1))
        alarm1 = SignalDisplayName(*signal);
    if (const InputSignal* signal = mapping.GetInputSignal(safety_signal::kInAlarm2))
        alarm2 = SignalDisplayName(*signal);
    port_.ShowAlarmTexts(alarm1, alarm2);
}

void IoLists::RefreshList(IoListView& list, const std::vector<int>& ids, BackEnd& backEnd, bool outputs)
{
    const int count = static_cast<int>(ids.size());
    const int first = std::max(0, list.FirstVisibleRow());
    // With 40 rows, 10 at the top and 12 per page, rows 10 to 21 are read. An empty list gives -1,
    // so the loop does not run.
    const int last = std::min(count - 1, first + list.RowsPerPage() - 1);
    for (int row = first; row <= last; ++row) {
        const int id = ids[static_cast<std::size_t>(row)];
        const bool on = outputs ? backEnd.GetOutput(id) : backEnd.GetInput(id);
        if (list.IsChecked(row) != on)
            list.Check(row, on);
    }
}

void IoLists::Refresh(BackEnd& backEnd)
{
    RefreshList(inputs_, inputIds_, backEnd, false);
    RefreshList(outputs_, outputIds_, backEnd, true);
}

void IoLists::OnOutputToggled(int row, bool on)
{
    LogMessage(0x13, "UserAction: OutputToggled");
    if (row < 0 || row >= static_cast<int>(outputIds_.size()))
        return;
    // The list is disabled without the right; a click that still arrives changes nothing.
    if (!port_.CheckRight(Rights::ActionOutputsChangeOutputs, false)) {
        // The box already shows the new mark, so the opposite value puts the old one back.
        outputs_.Check(row, !on);
        return;
    }
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->SetOutputBuffered(outputIds_[static_cast<std::size_t>(row)], on);
}

void IoLists::OnOutputDoubleClick(int row)
{
    // The range test must come first, as it guards the index into the ids.
    if (row < 0 || row >= static_cast<int>(outputIds_.size()) || outputIds_[static_cast<std::size_t>(row)] != kPwmOutput)
        return;
    // The test drives the spindle or laser and sets it to 0 when it closes: not in a cut.
    if (!port_.CheckRight(Rights::ActionOutputsChangeOutputs, false) || port_.IsMachineRunning())
        return;
    port_.OpenPwmTest();
}

} // namespace talvex
