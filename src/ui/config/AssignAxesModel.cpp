/*
 * Turns picks on the page into a rebuilt working map. A configuration or gantry pick runs
 * ApplyAssignment, which takes its letters from the configuration table or, for a custom one, from
 * the map itself, and then derives the rows from the map. A pick in a row goes the other way:
 * StoreAxisLetters collects the row letters into the map. Both ways end in BuildMap. Load comes
 * before the picks, since it fills the lists their entries refer to.
 */
#include "ui/config/AssignAxesModel.h"

#include "core/Translate.h"
#include "io/Modbus.h"
#include "machine/AxisConfig.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "ui/config/AxesConfigModel.h"
#include "ui/config/ConfigFields.h"
#include "ui/config/ConfigModel.h"

namespace talvex {

namespace {

unsigned Bit(int code)
{
    // Code 0, no letter, has bit 0 of its own. A code out of range gives the empty set instead of
    // an invalid shift.
    return code >= 0 && code < kLetterCodeCount ? 1u << code : 0u;
}

} // namespace

int OrientationPicture(int orientXY)
{
    return orientXY >= 0 && orientXY <= 3 ? orientXY : -1;
}

AssignAxesModel::AssignAxesModel(ConfigModel& model, AxesConfigModel& axes)
    : model_(model), axes_(axes), listedKind_(model.Kind())
{
}

void AssignAxesModel::BindRow(int row, AxisChoiceControl* control)
{
    if (row >= 0 && row < kAxisRowCount)
        AxisChoiceBind(rows_[static_cast<std::size_t>(row)].letters, 0, control, "-");
}

void AssignAxesModel::Load()
{
    listedKind_ = model_.Kind();
    FillConfigurations();
    // Each step needs the one before: the entry is checked against the list's size, and the gantry
    // variants depend on the configuration.
    configuration_ = ChoiceEntry(model_.Axes().AxisConfig, static_cast<int>(configurations_.size()));
    FillAxisVariants();
    gantry_ = ChoiceEntry(model_.Axes().GantryConfig, static_cast<int>(gantries_.size()));
    ApplyAssignment();
}

void AssignAxesModel::FillConfigurations()
{
    configurations_.clear();
    for (int i = 0; i < AxisConfigRowCount(model_.Kind()); ++i)
        configurations_.push_back(AxisConfigRowName(model_.Kind(), i));
}

void AssignAxesModel::FillAxisVariants()
{
    const int previous = gantry_;
    const int kind = model_.Kind();
    gantries_.clear();
    const int count = AxisConfigGantryCount(kind, configuration_);
    for (int i = 0; i < count; ++i)
        gantries_.push_back(AxisConfigNthGantryName(kind, configuration_, i));
    // The position is kept, not the variant's name: entry 1 stays 1 while the new list has two or
    // more entries, otherwise the first is taken.
    gantry_ = previous < count ? previous : 0;
}

void AssignAxesModel::KindChanged()
{
    ChangeMap([this] {
        const int kind = model_.Kind();
        FillConfigurations();
        // Needs the old kind as well, so listedKind_ may only be updated afterwards.
        configuration_ = AxisConfigMapIndex(listedKind_, kind, configuration_);
        if (configuration_ >= static_cast<int>(configurations_.size()))
            configuration_ = -1; // a kind without configurations
        listedKind_ = kind;
        FillAxisVariants();
        ApplyAssignment();
    });
}

void AssignAxesModel::PickConfiguration(int entry)
{
    ChangeMap([this, entry] {
        configuration_ = entry;
        FillAxisVariants();
        ApplyAssignment();
    });
    model_.SetModified();
    // custom_ is fresh here, because ApplyAssignment has just set it inside the change.
    if (custom_)
        model_.Questions().ShowNotice(
            Translate("Caution! Custom axis configurations are for experts only. Use this only\nif you know "
                      "well what you do. There is no guarantee that all possible\nconfigurations will "
                      "actually work. Carefully test all axes after any\nchange whether the motion is as "
                      "expected."),
            Translate("Custom Axis Configuration"));
}

void AssignAxesModel::PickGantry(int entry)
{
    ChangeMap([this, entry] {
        gantry_ = entry;
        ApplyAssignment();
    });
    model_.SetModified();
}

void AssignAxesModel::UpdateAxisAssignment()
{
    ChangeMap([this] { ApplyAssignment(); });
}

void AssignAxesModel::ApplyAssignment()
{
    const int kind = model_.Kind();
    // A stored configuration outside the list is edited by hand like Custom.
    custom_ = configuration_ < 0 || configuration_ == static_cast<int>(configurations_.size()) - 1;
    // The list's last entry is the custom one: with five entries that is 4. An empty list gives -1
    // and so counts as custom too. The letters then stay as they are and are only rebuilt under
    // the current kind.
    if (custom_) {
        BuildMap(model_.Map().Entries());
    } else {
        ChannelLetters letters{};
        AxisConfigCopyMap(letters, kind, configuration_);
        // gantry_ is a position in the shown list; the table turns it into the option that the
        // slave assignment takes.
        const int option = AxisConfigNthGantry(kind, configuration_, gantry_);
        if (!AxisConfigAssignSlaves(letters, option))
            gantry_ = 0;
        BuildMap(letters);
    }
    UpdateAxisRows();
}

void AssignAxesModel::BuildMap(const ChannelLetters& letters)
{
    // The dialog's kind places U, V and W; the map itself is copied before it is rebuilt.
    const ChannelLetters copy = letters;
    model_.Map().Build(copy, model_.Kind(), model_.Axes());
}

void AssignAxesModel::UpdateAxisRow(int row)
{
    AxisRowState& state = rows_[static_cast<std::size_t>(row)];
    const AxisMap& map = model_.Map();
    const int letter = map.GetEntry(row);
    // The order matters: a duplicate is tested before the rotary letters, so a doubled A shows as
    // a slave, not as rotary.
    if (letter == 0)
        state.type = kRowDisabled;
    else if (map.HasDuplicate(row))
        state.type = kRowSlave;
    else if (IsRotaryAxisLetter(letter))
        state.type = kRowRotary;
    else
        state.type = kRowLinear;
    // Outside custom a row offers just its own letter. In custom it adds "none" and the unused
    // letters: for X with X, Y and Z in use the mask is 0x2 | 0x1 | 0x3f0 = 0x3f3.
    unsigned mask = Bit(letter);
    if (custom_ && mask != 0)
        mask |= 1u | (kAnyAxisLetters & ~map.Mask());
    AxisChoiceSync(state.letters, mask);
    AxisChoiceSetSelected(state.letters, letter);
    state.signal = GetModbus().GetAxisStepMode(row) > 0 ? 1 : 0;
}

void AssignAxesModel::UpdateAxisRows()
{
    for (int row = 0; row < kAxisRowCount; ++row)
        UpdateAxisRow(row);
}

bool AssignAxesModel::ChangeRowType(int row, int type)
{
    if (row < 0 || row >= kAxisRowCount || type < 0 || type >= kRowTypeCount)
        return false;
    const unsigned used = model_.Map().Mask();
    int letter = model_.Map().GetEntry(row);
    // The row's own letter counts as free, or a row could not keep it when only the type changes.
    const unsigned free = Bit(letter) | ~used;
    unsigned mask = 0;
    switch (type) {
    case kRowDisabled:
        letter = 0;
        mask = (free & kAnyAxisLetters) | 1u;
        break;
    case kRowLinear:
        mask = (free & kLinearLetters) | 1u;
        break;
    case kRowRotary:
        mask = (free & kRotaryLetters) | 1u;
        break;
    default:
        // A slave follows an axis that exists, so it chooses among the letters in use.
        mask = used;
        break;
    }
    // The present letter stays if it suits the type, else the lowest suitable code is taken. With
    // X, Y and Z in use, an X row made rotary has mask 0x71 and gets code 4, A. The search starts
    // at 1 so that "none" is not picked.
    if (type != kRowDisabled && (letter == 0 || (mask & Bit(letter)) == 0)) {
        int lowest = 0;
        for (int code = 1; code < kLetterCodeCount && lowest == 0; ++code)
            if (mask & Bit(code))
                lowest = code;
        // No letter suits the type: the channel keeps its axis.
        if (lowest == 0)
            return false;
        letter = lowest;
    }
    AxisRowState& state = rows_[static_cast<std::size_t>(row)];
    state.type = type;
    AxisChoiceSync(state.letters, mask);
    AxisChoiceSetSelected(state.letters, letter);
    // The rows are not refreshed here: UpdateAxisRow would derive the type from the map again and
    // could replace the one just picked.
    ChangeMap([this] { StoreAxisLetters(); });
    model_.SetModified();
    return true;
}

void AssignAxesModel::ChangeRowLetter(int row)
{
    if (row < 0 || row >= kAxisRowCount)
        return;
    ChangeMap([this] {
        // Must precede the refresh, which overwrites the letter choices that are read here.
        StoreAxisLetters();
        UpdateAxisRows();
    });
    model_.SetModified();
}

void AssignAxesModel::PickBacklashMode(int entry)
{
    // Edits pending on the page are taken over before Show fills it again. The map is not rebuilt,
    // so ChangeMap is not needed.
    axes_.ReadBack();
    model_.Axes().BacklashEna = ChoiceValue(entry, model_.Axes().BacklashEna);
    axes_.Show();
    model_.SetModified();
}

void AssignAxesModel::StoreAxisLetters()
{
    ChannelLetters letters{};
    for (int row = 0; row < kAxisRowCount; ++row)
        letters[static_cast<std::size_t>(row)] = AxisChoiceGetSelected(rows_[static_cast<std::size_t>(row)].letters);
    letters[8] = 0;
    BuildMap(letters);
}

void AssignAxesModel::Store()
{
    AxisParameters& axes = model_.Axes();
    axes.AxisConfig = ChoiceValue(configuration_, axes.AxisConfig);
    axes.GantryConfig = ChoiceValue(gantry_, axes.GantryConfig);
    // Comes after the two settings, because BuildMap hands the same axis records to the map.
    // Called directly, it neither reads the page back nor announces a change.
    StoreAxisLetters();
}

std::string AssignAxesModel::RowLetterText(int row) const
{
    if (row < 0 || row >= kAxisRowCount)
        return {};
    return AxisChoiceGetText(rows_[static_cast<std::size_t>(row)].letters);
}

// The steps inside a change call BuildMap without a nested ChangeMap, so the page is read back and
// the handler called once per change.
void AssignAxesModel::ChangeMap(const std::function<void()>& change)
{
    axes_.ReadBack();
    change();
    axes_.MapChanged();
    if (mapChanged_)
        mapChanged_();
}

} // namespace talvex
