#pragma once
// The "Assign Axes" page of the configuration dialog apart from its window: the axis
// configurations of the dialog's machine kind and their gantry variants, and the eight channel
// rows (type, letter, signal mode) over the working axis map. The map is always built under the
// dialog's kind with the working axis records. Before each change of the map the Axes Config
// page is read back into the record of the letter it shows; after it that page shows the
// selected letter's record under the new map, and the change is announced. Without the toolkit;
// GUI thread only.
#include "machine/AxisMap.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace talvex {

class AxesConfigModel;
class ConfigModel;

enum AxisRowType : int { kRowDisabled, kRowLinear, kRowRotary, kRowSlave, kRowTypeCount };
inline constexpr int kAxisRowCount = 8;
// Letter sets by code bit: X Y Z A B C U V W, the linear and the rotary ones.
inline constexpr unsigned kAnyAxisLetters = 0x3fe;
inline constexpr unsigned kLinearLetters = 0x38e;
inline constexpr unsigned kRotaryLetters = 0x70;

struct AxisRowState {
    int type = kRowDisabled;
    int signal = 0; // 0 "Step/Dir incremental", 1 "Step/Dir+ MODBUS"
    AxisChoiceEntry letters;
};

// The entries of "Homing order", "Backlash compensation" and the origin buttons.
inline constexpr int kHomingOrders = 7;
inline constexpr int kBacklashModes = 4;
// The picture of an "OrientXY": the value in 0..3, else none (-1).
int OrientationPicture(int orientXY);

class AssignAxesModel {
public:
    AssignAxesModel(ConfigModel& model, AxesConfigModel& axes);
    AssignAxesModel(const AssignAxesModel&) = delete;
    AssignAxesModel& operator=(const AssignAxesModel&) = delete;

    // The letter choice of row 0..7; it is cleared and offers nothing until the rows refresh.
    void BindRow(int row, AxisChoiceControl* control);
    // Called after every rebuild of the working map, once the Axes Config page shows again.
    void SetMapChangedHandler(std::function<void()> handler) { mapChanged_ = std::move(handler); }

    // Opening: the kind's configurations with the stored one, its gantry variants with the stored
    // one, the assignment applied. The Axes Config page is not loaded yet.
    void Load();
    // The dialog's machine kind changed: the configuration carried over to the new kind's list,
    // the gantry list refilled and the assignment applied.
    void KindChanged();
    // "Configuration" picked: the gantry list refilled, the assignment applied; Custom, also when
    // picked again, brings the caution.
    void PickConfiguration(int entry);
    // "Gantry" picked.
    void PickGantry(int entry);
    // The assignment applied again (also by "Gantry homing mode" and the advanced axis options).
    void UpdateAxisAssignment();
    // A row's type picked. False when no letter suits the type: nothing changes.
    bool ChangeRowType(int row, int type);
    // A row's letter picked (the letter choice holds it).
    void ChangeRowLetter(int row);
    // "Backlash compensation" picked: the mode goes into the working copy and the Axes Config
    // page shows again, its Backlash field enabled unless the mode is off.
    void PickBacklashMode(int entry);
    // The rows' letters into the working map (channel 8, the spindle's, without a letter).
    void StoreAxisLetters();
    // "AxisConfig" and "GantryConfig" into the working copy, the letters into the map.
    void Store();

    const std::vector<std::string>& Configurations() const { return configurations_; }
    int Configuration() const { return configuration_; }
    const std::vector<std::string>& Gantries() const { return gantries_; }
    int Gantry() const { return gantry_; }
    // The custom configuration is selected (or the kind has none): the rows carry the map.
    bool IsCustom() const { return custom_; }
    const AxisRowState& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // The text of the row's letter, "-" without one.
    std::string RowLetterText(int row) const;

private:
    void FillConfigurations();
    void FillAxisVariants();
    void ApplyAssignment();
    void UpdateAxisRow(int row);
    void UpdateAxisRows();
    void BuildMap(const ChannelLetters& letters);
    // The Axes Config page read back, the change made, the page shown again, the change announced.
    void ChangeMap(const std::function<void()>& change);

    ConfigModel& model_;
    AxesConfigModel& axes_;
    std::function<void()> mapChanged_;
    std::vector<std::string> configurations_;
    int configuration_ = -1;
    std::vector<std::string> gantries_;
    int gantry_ = -1;
    bool custom_ = false;
    int listedKind_ = 0; // the kind whose configurations are listed
    std::array<AxisRowState, kAxisRowCount> rows_{};
};

} // namespace talvex
