#pragma once
// The "Variables" page of the configuration dialog as values: the working copy of the global
// variables #100..#999 with the listed range and the selected row, and the tool changer's
// keep-out area with its six optional limits. Without the toolkit.
#include <array>
#include <optional>
#include <string>

namespace talvex {

class AxisParameters;
class MachineSettings;
class Parameters;

// The range of the value field and of the keep-out fields.
inline constexpr double kVariableFieldLimit = 9999.999;

class VariableSettings {
public:
    static constexpr int kFirstGlobal = 100, kEndGlobal = 1000;
    static constexpr int kFirstMacro = 951, kEndMacro = 983;

    // "Show all Variables": for the rest of the run, also after Cancel.
    static bool& ShowAll();
    // The translated description of #n; "-" for a number without one.
    static std::string Description(int number);

    // Every global of `view`, loaded from the variable file where not yet read.
    explicit VariableSettings(Parameters& view);

    int First() const { return ShowAll() ? kFirstGlobal : kFirstMacro; }
    int End() const { return ShowAll() ? kEndGlobal : kEndMacro; }
    int RowCount() const { return End() - First(); }
    int NumberOf(int row) const { return First() + row; }
    // The row's cells: "#n", its description, its value.
    std::string NumberText(int row) const;
    std::string ValueText(int row) const;

    double Value(int number) const;
    void SetValue(int number, double value);

    // The listed range follows "Show all Variables"; no row is selected then.
    void SetShowAll(bool on);
    int Selected() const { return selected_; }
    void Select(int row) { selected_ = row >= 0 && row < RowCount() ? row : -1; }
    // The value field's number into the selected row's variable; nothing without a row.
    void StoreSelected(double value);

    // SetVar for every variable whose value differs from the one read at opening.
    void Save(Parameters& view) const;

private:
    std::array<double, kEndGlobal - kFirstGlobal> values_{};
    std::array<double, kEndGlobal - kFirstGlobal> opening_{};
    int selected_ = -1;
};

// The keep-out limits in the page's order: lower X, upper X, lower Y, upper Y, lower Z, upper Z;
// mask bit 1 << limit. A limit's field is enabled exactly while its box is ticked; an unticked
// limit shows the travel limit, and the value typed before comes back when it is ticked again.
class KeepoutArea {
public:
    static constexpr int kLimits = 6;
    static int Axis(int limit) { return limit / 2; }
    static bool IsUpper(int limit) { return limit % 2 == 1; }
    // The travel limit of the limit's axis record: MinPosition below, MaxPosition above.
    static double Travel(const AxisParameters& axes, int limit);

    // The stored area; `shownTravel` gives the travel limits the greyed fields show.
    KeepoutArea(const MachineSettings& settings, const AxisParameters& shownTravel);

    bool Active() const { return active_; }
    bool Ticked(int limit) const { return ticked_[static_cast<std::size_t>(limit)]; }
    // What the field shows now.
    double Shown(int limit) const { return shown_[static_cast<std::size_t>(limit)]; }

    // A box ticked or unticked; `field` is the field's number now. The value the field is to
    // show, or none when it keeps the text typed.
    std::optional<double> SetTicked(int limit, bool ticked, double field);
    // "activate Keepout Area": with `fields` in order it turns on; each crossed pair (lower above
    // upper) is unticked, the area stays off and the result is false.
    bool Activate(bool on, const std::array<double, kLimits>& fields);
    // The values Save stores: a ticked limit its field; an unticked one, while the area is
    // active, the travel limit of `travel` (the records being saved), otherwise the number it
    // kept (stored, or typed before the box was unticked).
    std::array<double, kLimits> Stored(const std::array<double, kLimits>& fields,
                                       const AxisParameters& travel) const;
    // False, with the crossed pairs and the area turned off, when an active area is crossed.
    bool CheckBeforeSave(const std::array<double, kLimits>& fields, const AxisParameters& travel);
    void Store(MachineSettings& settings, const std::array<double, kLimits>& fields,
               const AxisParameters& travel) const;

    static const char* CrossedMessage();
    static const char* CrossedCaption();

private:
    bool UntickCrossed(const std::array<double, kLimits>& values);

    const AxisParameters& shownTravel_;
    bool active_ = false;
    std::array<bool, kLimits> ticked_{};
    std::array<bool, kLimits> enabled_{};
    std::array<double, kLimits> remembered_{};
    std::array<double, kLimits> shown_{};
};

} // namespace talvex
