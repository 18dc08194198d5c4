#pragma once
// The map between the nine drive channels of the motion module, the axis letter codes and the
// nine logical axes X Y Z A B C U V W (index 0..8): which letter each channel carries, which
// channels drive each axis (a master and, for a gantry, a slave), the axes in use and shown, and
// the ordered list of axes offered to handwheel and hotkeys.
//
// Stored in "ParameterTable.txt" as "Axis#0".."Axis#8" with the letter texts of AxisLetters.h.
// One process-wide map (GetAxisMap); the configuration dialog builds a copy and assigns it back.
// Channel and axis arguments lie in 0..8 and letter codes in 0..27; only IsAxisUsed checks.
#include "machine/AxisConfig.h"

#include <array>
#include <string>

namespace talvex {

class AxisParameters;
class ParaFile;

inline constexpr int kLetterCodeCount = 28;

// Codes 4..6 (A B C) and 10..18 (A1..C3): shown in degrees.
bool IsRotaryAxisLetter(int code);

class AxisMap {
public:
    AxisMap();

    // Rebuilds every member from the nine channel letters; the machine kind places U, V, W and
    // the numbered letters, the axis records give the displayed and handwheel axes. The first
    // form takes both from the process-wide settings.
    void Build(const ChannelLetters& entries);
    void Build(const ChannelLetters& entries, int machineType, const AxisParameters& axes);
    // Reads "Axis#0".."Axis#8"; builds when at least one key holds a letter text, otherwise the
    // map stays as it was.
    void Read(ParaFile& file);
    void Write(ParaFile& file) const;

    // Gantry homing moves one side alone: the slave (or master) channel drives no axis until
    // Reattach.
    void DetachSlave(int axis);
    void DetachMaster(int axis);
    void Reattach(int axis);

    int GetEntry(int channel) const { return entries_[channel]; }
    const ChannelLetters& Entries() const { return entries_; }
    int LetterOfAxis(int axis) const { return letterOfAxis_[axis]; }
    // Letter text, empty when the axis has none.
    std::string GetLetter(int axis) const;
    int AxisOfLetter(int code) const { return axisOfLetter_[code]; }
    bool HasLetter(int code) const { return IsAxisUsed(axisOfLetter_[code]); }
    // 'X'..'W' -> the axis of that letter; any other character -1.
    int IndexOfLetter(char letter) const;
    int AxisOfChannel(int channel) const { return axisOfChannel_[channel]; }
    bool IsChannelUsed(int channel) const { return axisOfChannel_[channel] >= 0; }
    int MasterChannelOfAxis(int axis) const { return masterChannel_[axis]; }
    int SlaveChannel(int axis) const { return slaveChannel_[axis]; }
    bool IsAxisUsed(int axis) const { return axis >= 0 && axis < 9 && (usedMask_ & (1 << axis)) != 0; }
    bool IsAxisDisplayed(int axis) const { return (displayedMask_ & (1 << axis)) != 0; }
    int UsedMask() const { return usedMask_; }
    int DisplayedMask() const { return displayedMask_; }
    int ListedAxis(int position) const { return listedAxis_[position]; }
    int ListPosition(int axis) const { return listPosition_[axis]; }

    // On the channel letters alone: the set of letter codes present (bit 0 when a channel is
    // empty), and whether channel n repeats the letter of a lower channel.
    unsigned Mask() const;
    bool HasDuplicate(int n) const;

private:
    ChannelLetters entries_{};
    std::array<int, 9> letterOfAxis_{};
    std::array<int, kLetterCodeCount> axisOfLetter_{};
    std::array<int, 9> axisOfChannel_{};
    std::array<int, 9> masterChannel_{};
    std::array<int, 9> slaveChannel_{};
    int usedMask_ = 0;
    int displayedMask_ = 0;
    std::array<int, 9> listedAxis_{};
    std::array<int, 9> listPosition_{};
};

// The one process-wide map.
AxisMap& GetAxisMap();

// The list control of a letter choice, implemented by the dialog that shows it.
class AxisChoiceControl {
public:
    virtual ~AxisChoiceControl() = default;
    virtual void Clear() = 0;
    virtual int GetCount() const = 0;
    virtual void Insert(const std::string& text, int position) = 0;
    virtual void Delete(int position) = 0;
    virtual int GetSelection() const = 0; // -1 when none
    virtual void SetSelection(int position) = 0; // -1 clears
    virtual std::string GetString(int position) const = 0;
};

// Binds a letter choice to a set of letter codes: the items are the set bits of the mask in code
// order, code 0 shown with the label.
struct AxisChoiceEntry {
    unsigned mask = 0;
    AxisChoiceControl* control = nullptr; // not owned
    std::string label;
};

void ClearAxisEntry(AxisChoiceEntry& entry);
void AxisChoiceBind(AxisChoiceEntry& entry, unsigned mask, AxisChoiceControl* control, const std::string& label);
void AxisChoiceSync(AxisChoiceEntry& entry, unsigned mask);
int AxisChoiceGetSelected(const AxisChoiceEntry& entry);
void AxisChoiceSetSelected(AxisChoiceEntry& entry, int code);
std::string AxisChoiceGetText(const AxisChoiceEntry& entry);

} // namespace talvex
