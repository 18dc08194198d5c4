#pragma once
// The "Axes Config" page of the configuration dialog apart from its window: the record of one
// assigned axis of the working copy shown in the page's fields, in mm or degrees and per second
// or per minute, and the fields read back into it with the corrections the operator is asked for
// and the two hardware limits. The page keeps the letter it shows, not a record: the letter's
// record follows the working axis map. Without the toolkit; GUI thread only.
#include "machine/AxisMap.h"

#include <array>
#include <string>

namespace talvex {

class ConfigModel;
struct AxisRecord;

enum AxisField : int {
    kResolutionField,  // "Resolution"
    kMaxVelocityField, // "max. Velocity"
    kRefVelocityField, // "homing Velocity"
    kInchingField,     // "inching Velocity"
    kStopAccelField,   // "EStop Acceleration"
    kWorkAccelField,   // "work Acceleration"
    kMaxJerkField,     // "max. Jerk"
    kMinPositionField, // "min. Position"
    kMaxPositionField, // "max. Position"
    kHomePositionField, // "Home Switch Position"
    kRefOffsetField,   // "Home Offset (master)"
    kSlaveOffsetField, // "Home Offset (slave)"
    kToleranceField,   // "Home Switch Tolerance"
    kBacklashField,    // "Backlash"
    kAxisFieldCount
};

// "Home Switch at": 0 none, 1 outside min., 2 outside max., 3 inside min., 4 inside max.
inline constexpr int kHomeSwitchModes = 5;
inline constexpr int kSignalTypes = 2;

struct AxisFieldRange {
    double minimum = 0;
    double maximum = 0;
};

// What the page's controls hold: the text fields with whether the operator typed into them,
// their enabled state and the range their key filters keep, the boxes and choices, the time unit
// and the unit texts of the shown axis.
struct AxisPageValues {
    std::array<std::string, kAxisFieldCount> text;
    std::array<bool, kAxisFieldCount> edited{};
    std::array<bool, kAxisFieldCount> enabled{};
    std::array<AxisFieldRange, kAxisFieldCount> range{};
    bool inching = false; // "inching Velocity" ticked
    bool display = false;
    bool handwheel = false;
    bool dirInverted = false;
    bool slaveInverted = false;
    bool slaveEnabled = false; // "Dir inverted (slave)" enabled
    bool homeExclude = false;
    int homeSwitchMode = -1;
    int signalType = -1;
    int unit = 0; // "Unit": 0 per second, 1 per minute
    std::string resolutionUnit, distanceUnit, velocityUnit, accelerationUnit;
    std::array<std::string, 2> unitEntries;
};

// The page's controls: the window, or a fake in tests. Put shows every value; a text that is
// not edited is shown as the program's own.
class AxisPagePort {
public:
    virtual ~AxisPagePort() = default;
    virtual AxisPageValues Get() const = 0;
    virtual void Put(const AxisPageValues& values) = 0;
};

class AxesConfigModel {
public:
    AxesConfigModel(ConfigModel& model, AxisPagePort& page);
    AxesConfigModel(const AxesConfigModel&) = delete;
    AxesConfigModel& operator=(const AxesConfigModel&) = delete;

    // The controls as built, before any axis is shown: base ranges, the dependent fields disabled.
    static AxisPageValues InitialValues();
    // The "Select Axis" list position shown last in this process: the next dialog opens on it.
    static int& LastShownIndex();

    // Opening: "Select Axis" bound to the assigned letters, the position shown last selected,
    // that axis shown.
    void Load(AxisChoiceControl* selectAxis);
    // The record of the letter selected in "Select Axis" into the fields; with no letter to show,
    // only the units change and the fields keep their text.
    void Show();
    // The fields into the record of the shown letter; false when the operator declined a
    // correction. Nothing happens while no record has been shown.
    bool ReadBack();
    // "Select Axis" or "Unit" changed: the shown axis read back, then shown as now chosen.
    void SelectionChanged();
    // The working map was rebuilt: the list follows the assigned letters, the shown letter stays
    // selected while it is one of them, and the selected letter's record is shown.
    void MapChanged();
    // "inching Velocity" ticked or cleared: the typed homing velocity becomes the record's, then
    // the inching field follows the box.
    void InchingToggled(bool on);
    // "Home Switch at" changed: the position field and the offsets' minima follow the mode.
    void HomeSwitchModeChanged();

    // The letter whose record the fields show; 0 before any.
    int ShownLetter() const { return shownLetter_; }
    double TimeFactor() const { return factor_; }
    const AxisChoiceEntry& SelectAxis() const { return selectAxis_; }

private:
    AxisRecord* ShownRecord() const;
    void UpdateUnits(AxisPageValues& v);
    void ShowInching(AxisPageValues& v, const AxisRecord& r, bool on) const;
    void UpdateLimitField(AxisPageValues& v, const AxisRecord& r) const;
    double Read(const AxisPageValues& v, AxisField field) const;
    bool Ask(const char* question) const;
    void Notice(const char* notice, const char* limit) const;

    ConfigModel& model_;
    AxisPagePort& page_;
    AxisChoiceEntry selectAxis_;
    int shownLetter_ = 0;
    double factor_ = 1.0;
};

} // namespace talvex
