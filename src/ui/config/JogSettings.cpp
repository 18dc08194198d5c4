/*
 * Keeps the jog speed and step lists of the working axis parameters in step with the hotkey and
 * handwheel positions that index them. Positions count entries from 0, and with rapid on, the
 * index after the last speed means rapid. Typed text is parsed and inserted in ascending order,
 * then the positions are shifted to go on naming their entries. Hotkey positions are clamped and
 * written back, while a handwheel choice beyond its list stays stored and reads as no entry.
 */
#include "ui/config/JogSettings.h"

#include "core/NumberText.h"
#include "core/Translate.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

std::string JogNumber(double value)
{
    return FormatFixed(value, 9, true);
}

const char* JogUnit(bool rotary)
{
    return rotary ? "^0" : "mm";
}

// Every position at `slot` or above (`by` 1), or above it (`by` -1), follows its entry.
void ShiftJogPosition(int& position, int slot, int by)
{
    if (position < 0)
        return; // a typed value names no entry
    // An insertion at 1 turns position 1 into 2, since its entry moved up. A deletion at 1 leaves
    // position 1 alone, so it now names the entry that followed.
    if (by > 0 ? position >= slot : position > slot)
        position += by;
}

} // namespace

int JogCount(const JogList& list)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](double v) { return v > 0; }));
}

// Stops at the first slot that is empty or holds a larger value: 300 into {100, 500, 0, 0, 0}
// takes slot 1 and gives {100, 300, 500, 0, 0}. This relies on an ascending list with its empty
// slots at the end.
int InsertJogEntry(JogList& list, double value)
{
    int slot = kJogSlots - 1;
    for (int i = 0; i < kJogSlots - 1; ++i) {
        const double at = list[static_cast<std::size_t>(i)];
        if (at == value)
            return -1;
        if (at == 0 || at > value) {
            slot = i;
            break;
        }
    }
    for (int i = kJogSlots - 1; i > slot; --i)
        list[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i - 1)];
    list[static_cast<std::size_t>(slot)] = value;
    return slot;
}

void RemoveJogEntry(JogList& list, int slot)
{
    for (int i = slot; i < kJogSlots - 1; ++i)
        list[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i + 1)];
    list[kJogSlots - 1] = 0;
}

int ClampChoice(int position, int count)
{
    // The upper bound goes first: with an empty list it turns position 0 into -1, which the last
    // line lifts back to 0.
    if (position > count - 1)
        position = count - 1;
    return position < 0 ? 0 : position;
}

void ReadComboValue(int selection, const std::string& text, WheelSetting& setting)
{
    setting.choice = selection;
    if (selection >= 0)
        return;
    // A text such as "250 mm/min" is cut to "250" before it is parsed.
    const std::string number = text.substr(0, text.find_first_not_of("0123456789-+.,"));
    double value = 0;
    // A speed or step of 0 or less means nothing to the handwheel.
    setting.value = TextToDouble(number, value) && value > 0 ? value : 1.0;
}

int AccelSliderPosition(double accFactor)
{
    // Clamped while a double: a stored value beyond the int range must not reach the cast.
    if (!(accFactor >= 5.0))
        return 1; // also a value that is no number
    // Rounds down to whole steps: 37 gives position 7, which the label shows as 35 %, and 150
    // gives 20.
    return static_cast<int>(std::floor(std::min(accFactor, 100.0) / 5.0));
}

int FilterSliderPosition(int filterTime)
{
    return std::clamp(static_cast<int>(std::floor(filterTime / 10.0)), 0, 25);
}

std::string AccelSliderLabel(int position)
{
    return FormatTranslated("%d %%", position * 5);
}

std::string FilterSliderLabel(int position)
{
    return FormatTranslated("%d ms", position * 10);
}

bool JogSettings::AddSpeed(const std::string& text)
{
    double value = 0;
    if (!CanAddSpeed() || !TextToDouble(text, value) || value <= 0)
        return false;
    // The shift below needs the slot taken here. It keeps the order within each hotkey pair, so
    // EnforceOrder is not called.
    const int slot = InsertJogEntry(axes_.JogSpeed, value);
    if (slot < 0)
        return false;
    ShiftSpeedPositions(slot, 1);
    return true;
}

bool JogSettings::AddStep(const std::string& text)
{
    double value = 0;
    if (!CanAddStep() || !TextToDouble(text, value) || value <= 0)
        return false;
    const int slot = InsertJogEntry(axes_.JogStep, value);
    if (slot < 0)
        return false;
    ShiftStepPositions(slot, 1);
    return true;
}

bool JogSettings::DeleteSpeed(int row)
{
    if (row < 0 || row >= SpeedCount())
        return false;
    RemoveJogEntry(axes_.JogSpeed, row);
    ShiftSpeedPositions(row, -1);
    // With rapid off, a hotkey on a deleted last entry now points beyond the list; this clamps it
    // to the new count.
    EnforceOrder();
    return true;
}

bool JogSettings::DeleteStep(int row)
{
    if (row < 0 || row >= StepCount())
        return false;
    RemoveJogEntry(axes_.JogStep, row);
    ShiftStepPositions(row, -1);
    return true;
}

void JogSettings::SetRapid(bool on)
{
    axes_.JogRapid = on;
    EnforceOrder();
}

void JogSettings::ShiftSpeedPositions(int slot, int by)
{
    for (int h = 0; h < kHotkeyCount; ++h)
        ShiftJogPosition(HotkeyPosition(h), slot, by);
    for (int box = 0; box < kWheelBoxes; box += 2)
        ShiftJogPosition(Wheel(box).choice, slot, by);
}

void JogSettings::ShiftStepPositions(int slot, int by)
{
    for (int box = 1; box < kWheelBoxes; box += 2)
        ShiftJogPosition(Wheel(box).choice, slot, by);
}

std::vector<std::string> JogSettings::SpeedListTexts() const
{
    std::vector<std::string> texts;
    for (double v : axes_.JogSpeed)
        if (v > 0)
            texts.push_back(FormatTranslated("%s mm/min", JogNumber(v).c_str()));
    if (axes_.JogRapid)
        texts.push_back(Translate("rapid"));
    return texts;
}

std::vector<std::string> JogSettings::StepListTexts() const
{
    std::vector<std::string> texts;
    for (double v : axes_.JogStep)
        if (v > 0)
            texts.push_back(FormatTranslated("%s mm", JogNumber(v).c_str()));
    texts.push_back(Translate("continous"));
    return texts;
}

std::vector<std::string> JogSettings::SpeedChoiceTexts(bool rotary) const
{
    std::vector<std::string> texts;
    const std::string unit = Translate(JogUnit(rotary));
    for (double v : axes_.JogSpeed)
        if (v > 0)
            texts.push_back(JogNumber(v) + " " + unit + "/min");
    if (axes_.JogRapid)
        texts.push_back(Translate("rapid"));
    return texts;
}

// Has no line for continuous jogging, unlike the step list box, so its size equals the StepCount()
// that WheelEntry checks against.
std::vector<std::string> JogSettings::StepChoiceTexts(bool rotary) const
{
    std::vector<std::string> texts;
    const std::string unit = Translate(JogUnit(rotary));
    for (double v : axes_.JogStep)
        if (v > 0)
            texts.push_back(JogNumber(v) + " " + unit);
    return texts;
}

int& JogSettings::HotkeyPosition(int hotkey) const
{
    switch (hotkey) {
    case kFastLin:
        return axes_.JogFastLin;
    case kSlowLin:
        return axes_.JogSlowLin;
    case kFastRot:
        return axes_.JogFastRot;
    default:
        return axes_.JogSlowRot;
    }
}

WheelSetting& JogSettings::Wheel(int box) const
{
    // The order carries meaning: even indexes are speeds and indexes from 4 up are rotary, so box
    // 5 is WheelRotStep1.
    std::array<WheelSetting*, kWheelBoxes> boxes = {
        &axes_.WheelLinSpeed1, &axes_.WheelLinStep1, &axes_.WheelLinSpeed2, &axes_.WheelLinStep2,
        &axes_.WheelRotSpeed1, &axes_.WheelRotStep1, &axes_.WheelRotSpeed2, &axes_.WheelRotStep2};
    return *boxes[static_cast<std::size_t>(std::clamp(box, 0, kWheelBoxes - 1))];
}

int JogSettings::SelectHotkey(int hotkey)
{
    int& position = HotkeyPosition(hotkey);
    position = ClampChoice(position, SpeedChoiceCount());
    return position;
}

int JogSettings::WheelEntry(int box) const
{
    const int count = IsSpeedBox(box) ? SpeedChoiceCount() : StepCount();
    const int position = Wheel(box).choice;
    // A choice left beyond the list by a deletion or by switching rapid off also gives -1, and
    // stays stored unchanged.
    return position >= 0 && position < count ? position : -1;
}

std::string JogSettings::WheelText(int box) const
{
    return JogNumber(Wheel(box).value);
}

void JogSettings::PickHotkey(int hotkey, int entry)
{
    if (entry < 0)
        return;
    const bool fast = hotkey == kFastLin || hotkey == kFastRot;
    int& picked = HotkeyPosition(hotkey);
    int& partner = HotkeyPosition(fast ? hotkey + 1 : hotkey - 1);
    picked = entry;
    // The partner moves before EnforceOrder, which would raise the fast position to the slow one:
    // picking fast 1 while slow is 3 would jump back to 3. Here slow drops to 1 instead.
    if (fast ? entry < partner : partner < entry)
        partner = entry;
    EnforceOrder();
}

void JogSettings::EnforceOrder()
{
    // Relies on each slow hotkey following its fast one in the enum. With three choices, fast 0
    // and slow 4 first become 4 and 4, then both are clamped to 2.
    for (int fast : {kFastLin, kFastRot}) {
        int& f = HotkeyPosition(fast);
        const int s = HotkeyPosition(fast + 1);
        if (f < s)
            f = s;
        SelectHotkey(fast);
        SelectHotkey(fast + 1);
    }
}

} // namespace talvex
