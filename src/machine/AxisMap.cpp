/*
 * Turns the nine channel letters into lookups between channels, letter codes and axes, and keeps
 * letter lists in a dialog matched to a set of codes. Build clears the derived tables, places
 * letters on axes, and derives channels, masks and the handwheel list from that placement, so its
 * steps depend on their order. Detaching a channel changes just its axisOfChannel_ entry; the
 * master and slave tables keep the numbers Reattach needs. In the choice functions, a list
 * position is the rank of a code among the mask's set bits.
 */
#include "machine/AxisMap.h"

#include "core/AxisLetters.h"
#include "core/AxisVector.h"
#include "core/ParaFile.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"

namespace talvex {

namespace {

constexpr int kChannels = 9;

} // namespace

bool IsRotaryAxisLetter(int code)
{
    return (code >= 4 && code <= 6) || (code >= 10 && code <= 18);
}

// 0 is a valid axis and channel number, so an empty map needs -1 in the index tables; the zeros of
// the member initialisers would read as axis X or channel 0.
AxisMap::AxisMap()
{
    letterOfAxis_.fill(0);
    axisOfLetter_.fill(-1);
    axisOfChannel_.fill(-1);
    masterChannel_.fill(-1);
    slaveChannel_.fill(-1);
    listedAxis_.fill(-1);
    listPosition_.fill(-1);
}

void AxisMap::Build(const ChannelLetters& entries)
{
    Build(entries, GetMachineSettings().MachineType, GetAxisParameters());
}

// The display and handwheel flags are taken from the axis records here, so a later change to them
// shows at the next Build.
void AxisMap::Build(const ChannelLetters& entries, int machineType, const AxisParameters& axes)
{
    entries_ = entries;
    std::array<bool, kLetterCodeCount> present{};
    for (int code : entries_)
        if (code > 0 && code < kLetterCodeCount)
            present[code] = true;

    letterOfAxis_.fill(0);
    axisOfLetter_.fill(-1);
    axisOfChannel_.fill(-1);
    masterChannel_.fill(-1);
    slaveChannel_.fill(-1);
    usedMask_ = 0;
    displayedMask_ = 0;

    auto assign = [this](int axis, int code) {
        letterOfAxis_[axis] = code;
        axisOfLetter_[code] = axis;
        usedMask_ |= 1 << axis;
    };
    // X..C always have their own axis.
    for (int code = 1; code <= 6; ++code)
        if (present[code])
            assign(code - 1, code);
    // The others fill the free axes in code order; a foam cutter keeps X, Y and Z for the wire's
    // first side and starts at A. A letter that finds no free axis stays unassigned.
    int p = machineType == kFoamCutter ? 3 : 0;
    // With letters X, Y, U and V, a milling machine puts U (code 7) on axis 2 and V (code 8) on
    // axis 3; a foam cutter puts them on axes 3 and 4. The inner loop skips the slot filled on the
    // previous pass.
    for (int code = 7; code < kLetterCodeCount; ++code) {
        if (!present[code])
            continue;
        while (p < kAxisCount && letterOfAxis_[p] != 0)
            ++p;
        if (p >= kAxisCount)
            break;
        assign(p, code);
    }

    for (int c = 0; c < kChannels; ++c) {
        const int code = entries_[c];
        axisOfChannel_[c] = (code > 0 && code < kLetterCodeCount) ? axisOfLetter_[code] : -1;
    }
    for (int a = 0; a < kAxisCount; ++a) {
        for (int c = 0; c < kChannels; ++c) {
            if (axisOfChannel_[c] != a)
                continue;
            // Channels come in rising order, so the letters X, Y, Y, Z give the Y axis master
            // channel 1 and slave channel 2.
            if (masterChannel_[a] < 0)
                masterChannel_[a] = c;
            else
                slaveChannel_[a] = c;
        }
    }

    for (int a = 0; a < kAxisCount; ++a)
        if (axes.Axes[a].DisplayAxis)
            displayedMask_ |= 1 << a;

    listedAxis_.fill(-1);
    listPosition_.fill(-1);
    // Positions 0 to 2 are kept for X, Y and Z, with -1 for an unused one; later axes close up.
    // With X, Z, A and C used and the handwheel flag on C but not on A, the list starts 0, -1, 2,
    // 5.
    int position = 0;
    for (; position < 3; ++position)
        listedAxis_[position] = IsAxisUsed(position) ? position : -1;
    for (int a = 3; a < kAxisCount; ++a)
        if (IsAxisUsed(a) && axes.Axes[a].HandwheelAxis)
            listedAxis_[position++] = a;
    for (int i = 0; i < kAxisCount; ++i)
        if (listedAxis_[i] >= 0)
            listPosition_[listedAxis_[i]] = i;
}

void AxisMap::Read(ParaFile& file)
{
    ChannelLetters entries{};
    bool any = false;
    // The call stands before || so that all nine channels are read; the other way round, reading
    // would stop at the first letter found.
    for (int c = 0; c < kChannels; ++c)
        any = file.GetAxisLetter(c, entries[c]) || any;
    if (any)
        Build(entries);
}

void AxisMap::Write(ParaFile& file) const
{
    for (int c = 0; c < kChannels; ++c)
        file.SetAxisLetter(c, entries_[c] >= 0 && entries_[c] < kLetterCodeCount ? entries_[c] : 0);
}

void AxisMap::DetachSlave(int axis)
{
    if (slaveChannel_[axis] >= 0)
        axisOfChannel_[slaveChannel_[axis]] = -1;
}

void AxisMap::DetachMaster(int axis)
{
    if (masterChannel_[axis] >= 0)
        axisOfChannel_[masterChannel_[axis]] = -1;
}

void AxisMap::Reattach(int axis)
{
    // Both channels are restored whichever was detached, so calling this for an attached axis
    // changes nothing.
    if (masterChannel_[axis] >= 0)
        axisOfChannel_[masterChannel_[axis]] = axis;
    if (slaveChannel_[axis] >= 0)
        axisOfChannel_[slaveChannel_[axis]] = axis;
}

std::string AxisMap::GetLetter(int axis) const
{
    const int code = letterOfAxis_[axis];
    return code > 0 && code < kLetterCodeCount ? std::string(kAxisLetterNames[code]) : std::string();
}

int AxisMap::IndexOfLetter(char letter) const
{
    // The order matches codes 1 to 9: 'A' at index 3 is code 4. A letter without an axis gives -1
    // as well.
    static constexpr char kLetters[] = "XYZABCUVW";
    for (int i = 0; i < 9; ++i)
        if (kLetters[i] == letter)
            return axisOfLetter_[i + 1];
    return -1;
}

unsigned AxisMap::Mask() const
{
    unsigned mask = 0;
    for (int code : entries_)
        if (code >= 0 && code < kLetterCodeCount)
            mask |= 1u << code;
    return mask;
}

bool AxisMap::HasDuplicate(int n) const
{
    for (int c = 0; c < n; ++c)
        if (entries_[c] == entries_[n])
            return true;
    return false;
}

AxisMap& GetAxisMap()
{
    static AxisMap* const map = new AxisMap;
    return *map;
}

// --- letter choices ---------------------------------------------------------------------------

namespace {

std::string ItemText(const AxisChoiceEntry& entry, int code)
{
    return code == 0 ? entry.label : std::string(kAxisLetterNames[code]);
}

} // namespace

void ClearAxisEntry(AxisChoiceEntry& entry)
{
    entry.mask = 0;
    entry.control = nullptr;
    entry.label.clear();
}

void AxisChoiceBind(AxisChoiceEntry& entry, unsigned mask, AxisChoiceControl* control, const std::string& label)
{
    entry.control = control;
    entry.label = label;
    if (control)
        control->Clear();
    // Clear has emptied the control, so the old mask must go too; otherwise Sync would count items
    // that are no longer there.
    entry.mask = 0;
    AxisChoiceSync(entry, mask);
}

void AxisChoiceSync(AxisChoiceEntry& entry, unsigned mask)
{
    if (entry.control) {
        // The list position of the current code. Going from codes 0, 1, 3 to 0, 2, 3 keeps item 0,
        // deletes at 1, inserts at 1 and keeps the last item. A deletion leaves the position alone
        // because the following items move up.
        int position = 0;
        for (int code = 0; code < kLetterCodeCount; ++code) {
            const bool had = (entry.mask & (1u << code)) != 0;
            const bool has = (mask & (1u << code)) != 0;
            if (had && has) {
                ++position;
            } else if (had) {
                entry.control->Delete(position);
            } else if (has) {
                entry.control->Insert(ItemText(entry, code), position++);
            }
        }
    }
    entry.mask = mask;
}

int AxisChoiceGetSelected(const AxisChoiceEntry& entry)
{
    if (!entry.control)
        return 0;
    const int selection = entry.control->GetSelection();
    if (selection < 0)
        return 0;
    // Selections count from 0 and set bits from 1. With codes 0, 1 and 3 offered, selection 2 is
    // the third set bit, code 3.
    const int bit = AxisConfigBitOfNth(entry.mask, selection + 1);
    return bit < 0 || bit >= kLetterCodeCount ? 0 : bit;
}

void AxisChoiceSetSelected(AxisChoiceEntry& entry, int code)
{
    if (!entry.control)
        return;
    // A code that is not offered leaves nothing selected rather than a neighbour's letter.
    if (code < 0 || code >= kLetterCodeCount || (entry.mask & (1u << code)) == 0) {
        entry.control->SetSelection(-1);
        return;
    }
    entry.control->SetSelection(AxisConfigCountSet(entry.mask, code));
}

std::string AxisChoiceGetText(const AxisChoiceEntry& entry)
{
    if (!entry.control)
        return {};
    const int selection = entry.control->GetSelection();
    return selection < 0 || selection >= entry.control->GetCount() ? std::string()
                                                                    : entry.control->GetString(selection);
}

} // namespace talvex
