#pragma once
// Operating hours, user run time and travel, with lubrication and maintenance reminders.
//
// The counters live in "storage.txt". The operating total is kept there scrambled under
// "SysHiRooT" and mirrored in the machine-wide value "SysRun"; at loading the larger copy wins
// and restores the other, so that deleting one copy does not reset the machine's hours.
// The main window owns one timer, calls Tick once a second and adds the travel of the active
// back end. GUI thread only.
#include "core/Encryptions.h"
#include "platform/StoreRegistry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talvex {

class MachineSettings;
class ParaFile;

class MachineTimer : public encryptions, public StoreRegistry {
public:
    // Local time in seconds.
    using Clock = std::function<double()>;

    // `storage` defaults to the "storage.txt" of the parameter file set, `clock` to the system's
    // local time. Nothing is read before the first use.
    MachineTimer();
    MachineTimer(ParaFile& storage, Clock clock);
    ~MachineTimer() override = default;
    MachineTimer(const MachineTimer&) = delete;
    MachineTimer& operator=(const MachineTimer&) = delete;

    // Once a second with whether the active back end executes. The counters advance by a
    // second when it ran at this tick and the one before; every 21 counted seconds the file is
    // written.
    void Tick(bool running);
    void AddTravel(double distance);

    // The rules are the intervals "MaintOpHours", "MaintTotDays", "LubeOpMins", "LubeTotMins" and
    // "LubeDistM" of the machine settings (the process-wide ones unless given); 0 switches a
    // rule off.
    //
    // True when lubrication is due; it is then recorded already and the caller pulses the
    // lubrication output.
    bool CheckLubeRequired();
    bool CheckLubeRequired(const MachineSettings& rules);
    bool CheckMaintenance();
    bool CheckMaintenance(const MachineSettings& rules);
    // The reminder: the hours when the hour rule is exceeded, otherwise the days.
    std::string MaintenanceMessage();
    std::string MaintenanceMessage(const MachineSettings& rules);
    // Records a maintenance now.
    void ClearMaintenance();
    void ClearUserRunTimer();

    std::string FormatOperatingTime();
    std::string FormatUserRunTime();
    double HoursSinceMaintenance();
    double DaysSinceMaintenance();
    double Now() const;

    // Counters, seconds (travel in machine units).
    double OperatingTotal() { return (EnsureLoaded(), operatingTotal_); }
    double UserRunTime() { return (EnsureLoaded(), userRunTime_); }
    double Travel() { return (EnsureLoaded(), travel_); }
    bool IsLoaded() const { return loaded_; }

    // "DDD-hh:mm:ss" and two blanks; more digits of days when needed.
    static std::string FormatDuration(double seconds);
    // The seconds of a text of that form; 0 for anything else.
    static double ParseDuration(std::string_view text);

    // Reads the counters (the first Tick does this).
    void Load();
    // The larger of the file copy and the machine-wide copy, restoring the smaller one.
    double LoadTotalTime();
    // Both copies get the total and the file is written.
    void SaveTotalTime(double seconds);

    static constexpr const char* kTotalKey = "SysHiRooT";

private:
    void EnsureLoaded()
    {
        if (!loaded_)
            Load();
    }
    void ClearLubrication(double now);
    bool WriteStorage();

    ParaFile& storage_;
    Clock clock_;

    bool runningAtLastTick_ = false;
    bool loaded_ = false;
    bool firstLubeCheck_ = true;
    double operatingTotal_ = 0;
    double userRunTime_ = 0;
    double travel_ = 0;
    double lastLubeRunTime_ = 0;
    double lastMaintRunTime_ = 0;
    double lastLubeAbsTime_ = 0;
    double lastMaintAbsTime_ = 0;
    std::int32_t ticksSinceSave_ = 0;
};

// The system's local time in seconds.
double LocalTimeSeconds();

} // namespace talvex
