/*
 * Counts operating seconds and travel, and compares them and the local clock with the values noted
 * at the last lubrication or maintenance to tell whether a new one is due. Counters are read on
 * first use through EnsureLoaded; Tick then advances them and saves them at intervals, while the
 * clear operations move the noted values up to the present. The operating total leaves through
 * FormatDuration and Encode and returns through Decode and ParseDuration, so the two text
 * functions must agree on one form. Changes go into storage_ first and reach the file with
 * WriteStorage.
 */
#include "machine/MachineTimer.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "machine/KeyReader.h"
#include "machine/MachineSettings.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace talvex {

namespace {

// Fills the one "%d" of a translated text; a translation without it is shown as it stands.
std::string FillNumber(std::string text, long long value)
{
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(value));
    return text;
}

// The bounds are checked here, so a position past the end is simply refused. `limit` is exclusive:
// with 60, "59" passes and "60" fails, although `value` has been set by then.
bool TwoDigits(std::string_view text, std::size_t at, int limit, int& value)
{
    if (at + 2 > text.size())
        return false;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return false;
    value = (a - '0') * 10 + (b - '0');
    return value < limit;
}

} // namespace

double LocalTimeSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The zone's offset is added to the UTC count: one hour east of UTC the result is 3600 higher.
    // A daylight saving change therefore shifts it by that step too.
    return static_cast<double>(now) + static_cast<double>(local.tm_gmtoff);
}

MachineTimer::MachineTimer() : MachineTimer(GetParameterFile(ParamFile::Storage), {}) {}

// Only a reference to the storage is kept, so it must outlive the timer. An empty clock is allowed
// and makes Now use the system's local time.
MachineTimer::MachineTimer(ParaFile& storage, Clock clock) : storage_(storage), clock_(std::move(clock)) {}

double MachineTimer::Now() const
{
    return clock_ ? clock_() : LocalTimeSeconds();
}

std::string MachineTimer::FormatDuration(double seconds)
{
    // The negated comparison also catches NaN, along with negative values and fractions of the
    // first second.
    if (!(seconds >= 1.0))
        return "000-00:00:00  ";
    // Beyond any real machine life; keeps the conversion defined.
    const auto s = static_cast<long long>(std::fmin(seconds, 1e15));
    char text[64];
    // 90061 seconds become "001-01:01:01" and two blanks: one day (86400), one hour (3600), one
    // minute and one second.
    std::snprintf(text, sizeof text, "%03lld-%02lld:%02lld:%02lld  ", s / 86400, s % 86400 / 3600,
                  s % 3600 / 60, s % 60);
    return text;
}

double MachineTimer::ParseDuration(std::string_view text)
{
    // Days, "-", hours ":" minutes ":" seconds, then blanks only. Anything else (a damaged or
    // foreign copy) is no duration at all.
    std::size_t i = 0;
    long long days = 0;
    // Ten digits at most keep the sum well inside long long. An eleventh digit would stand where
    // the "-" is expected, and the text is refused.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 10)
        days = days * 10 + (text[i++] - '0');
    if (i == 0 || i >= text.size() || text[i] != '-')
        return 0;
    int hours = 0, minutes = 0, secs = 0;
    // With three digits of days i is 3, so hours start at 4, minutes at 7, seconds at 10, and the
    // blanks at i + 9 = 12. The size is tested before the colons are indexed.
    if (!TwoDigits(text, i + 1, 24, hours) || text.size() < i + 9 || text[i + 3] != ':' ||
        !TwoDigits(text, i + 4, 60, minutes) || text[i + 6] != ':' || !TwoDigits(text, i + 7, 60, secs))
        return 0;
    for (std::size_t k = i + 9; k < text.size(); ++k)
        if (text[k] != ' ')
            return 0;
    return static_cast<double>(days) * 86400 + hours * 3600 + minutes * 60 + secs;
}

bool MachineTimer::WriteStorage()
{
    return storage_.Write();
}

void MachineTimer::Load()
{
    KeyReader reader(storage_);
    reader.Real("TravelDistance", travel_);
    reader.Real("LastLubeRunTime", lastLubeRunTime_);
    reader.Real("LastLubeAbsTime", lastLubeAbsTime_);
    reader.Real("LastMaintRunTime", lastMaintRunTime_);
    reader.Real("LastMaintAbsTime", lastMaintAbsTime_);
    // Set before the steps below, which use the counters through the public operations.
    loaded_ = true;
    // Without a stored run time the counter starts at zero and that zero is written at once.
    if (!reader.Real("RunTime", userRunTime_))
        ClearUserRunTimer();
    reader.Report();
    operatingTotal_ = LoadTotalTime();
    // Zero means that neither copy held a duration of a second or more. The user run time is then
    // the best figure at hand and becomes the start of the total in both places.
    if (operatingTotal_ == 0) {
        SaveTotalTime(userRunTime_);
        operatingTotal_ = userRunTime_;
        LogMessage(0x13, "Runtimer newly initialised");
    }
}

double MachineTimer::LoadTotalTime()
{
    // A decoding failure shows as "Error" in the text. It counts as 0, like a text of the wrong
    // form, so a damaged copy loses to a readable one that is above zero.
    auto decoded = [](const std::string& scrambled) {
        const std::string plain = encryptions::Decode(scrambled);
        return plain.find("Error") == std::string::npos ? ParseDuration(plain) : 0.0;
    };
    std::string fileText, registryText;
    storage_.GetString(kTotalKey, fileText);
    ReadSysRun(registryText);
    const double inFile = decoded(fileText);
    const double inRegistry = decoded(registryText);
    if (inRegistry < inFile) {
        if (!WriteSysRun(encryptions::Encode(FormatDuration(inFile))))
            LogMessage(0x12, "Warning: machine-wide copy of the operating time not written");
        LogMessage(0x12, "Warning: Restore RunTimer 1");
    } else if (inRegistry > inFile) {
        // The text is taken over still encoded. This changes storage_ only; a later WriteStorage
        // carries it to the file.
        storage_.SetString(kTotalKey, registryText);
        LogMessage(0x12, "Warning: Restore RunTimer 2");
    }
    return std::fmax(inFile, inRegistry);
}

void MachineTimer::SaveTotalTime(double seconds)
{
    const std::string text = encryptions::Encode(FormatDuration(seconds));
    if (!WriteSysRun(text))
        LogMessage(0x12, "Warning: machine-wide copy of the operating time not written");
    storage_.SetString(kTotalKey, text);
    WriteStorage();
}

void MachineTimer::Tick(bool running)
{
    EnsureLoaded();
    // A second counts only between two running ticks: four running ticks in a row add 3 seconds,
    // as the first one just marks the start.
    if (running && runningAtLastTick_) {
        operatingTotal_ += 1;
        userRunTime_ += 1;
        ++ticksSinceSave_;
    }
    if (ticksSinceSave_ > 20) {
        // These values are set before SaveTotalTime because that call also writes the file; set
        // afterwards, they would wait for the next save.
        storage_.SetDouble("RunTime", userRunTime_);
        storage_.SetDouble("TravelDistance", travel_);
        SaveTotalTime(std::floor(operatingTotal_));
        ticksSinceSave_ = 0;
    }
    runningAtLastTick_ = running;
}

void MachineTimer::AddTravel(double distance)
{
    EnsureLoaded();
    travel_ += distance;
}

bool MachineTimer::CheckLubeRequired()
{
    return CheckLubeRequired(GetMachineSettings());
}

// The first check after a start differs from later ones: it also holds the operating interval
// against clock time, so a long standstill makes lubrication due. With LubeOpMins at 30, more than
// 1800 seconds since the last one suffice. A due result resets the reference values, so the next
// call normally answers false.
bool MachineTimer::CheckLubeRequired(const MachineSettings& rules)
{
    EnsureLoaded();
    const double now = Now();
    bool due = false;
    if (firstLubeCheck_) {
        // A stored lubrication in the future means the clock went back: lubricate to be safe.
        due = lastLubeAbsTime_ > now;
        if (rules.LubeOpMins > 0)
            due = due || now - lastLubeAbsTime_ > rules.LubeOpMins * 60;
        firstLubeCheck_ = false;
    }
    if (rules.LubeOpMins > 0)
        due = due || operatingTotal_ - lastLubeRunTime_ > rules.LubeOpMins * 60;
    if (rules.LubeTotMins > 0)
        due = due || now - lastLubeAbsTime_ > rules.LubeTotMins * 60;
    if (rules.LubeDistM > 0)
        due = due || travel_ > rules.LubeDistM * 1000;
    LogMessage(0x16, "CheckLubeRequired travel=%f", travel_);
    if (due)
        ClearLubrication(now);
    return due;
}

void MachineTimer::ClearLubrication(double now)
{
    // The rules work on differences from these values, so all of them restart from zero here.
    lastLubeRunTime_ = operatingTotal_;
    lastLubeAbsTime_ = now;
    travel_ = 0;
    storage_.SetDouble("LastLubeRunTime", lastLubeRunTime_);
    storage_.SetDouble("LastLubeAbsTime", lastLubeAbsTime_);
    LogMessage(0x13, "Lubrication timer cleared");
    // The next tick writes everything.
    ticksSinceSave_ = 100;
}

double MachineTimer::HoursSinceMaintenance()
{
    EnsureLoaded();
    return (operatingTotal_ - lastMaintRunTime_) / 3600;
}

double MachineTimer::DaysSinceMaintenance()
{
    EnsureLoaded();
    return (Now() - lastMaintAbsTime_) / 86400;
}

bool MachineTimer::CheckMaintenance()
{
    return CheckMaintenance(GetMachineSettings());
}

bool MachineTimer::CheckMaintenance(const MachineSettings& rules)
{
    EnsureLoaded();
    // Both limits are exclusive, so exactly MaintOpHours is not yet due. Unlike lubrication, a due
    // result resets nothing and stays until ClearMaintenance.
    const bool due = (rules.MaintOpHours > 0 && HoursSinceMaintenance() > rules.MaintOpHours) ||
                     (rules.MaintTotDays > 0 && DaysSinceMaintenance() > rules.MaintTotDays);
    storage_.SetDouble("TravelDistance", travel_);
    WriteStorage();
    LogMessage(0x13, "Maintenance timer check, required=%d", due ? 1 : 0);
    return due;
}

std::string MachineTimer::MaintenanceMessage()
{
    return MaintenanceMessage(GetMachineSettings());
}

std::string MachineTimer::MaintenanceMessage(const MachineSettings& rules)
{
    const double hours = HoursSinceMaintenance();
    // The cast cuts off fractions: 250.7 hours are shown as 250. The day text is used whenever
    // this test fails, even if no rule is exceeded.
    if (rules.MaintOpHours > 0 && hours > rules.MaintOpHours)
        return FillNumber(
            Translate("The machine has been operated for more than %d hours\nsince the last "
                      "maintenance. Please schedule a machine\nmaintenance as soon as possible."),
            static_cast<long long>(hours));
    return FillNumber(Translate("The last maintenance was more than %d days ago\nPlease schedule a machine "
                                "maintenance as soon\nas possible."),
                      static_cast<long long>(DaysSinceMaintenance()));
}

void MachineTimer::ClearMaintenance()
{
    EnsureLoaded();
    lastMaintRunTime_ = operatingTotal_;
    lastMaintAbsTime_ = Now();
    storage_.SetDouble("LastMaintRunTime", lastMaintRunTime_);
    storage_.SetDouble("LastMaintAbsTime", lastMaintAbsTime_);
    storage_.SetDouble("TravelDistance", travel_);
    LogMessage(0x13, "Maintenance timer cleared");
    WriteStorage();
}

// Load calls this too, with loaded_ already set; otherwise EnsureLoaded would enter Load again
// without end. The operating total is not touched.
void MachineTimer::ClearUserRunTimer()
{
    EnsureLoaded();
    userRunTime_ = 0;
    storage_.SetDouble("RunTime", 0);
    LogMessage(0x13, "User Runtimer cleared");
    WriteStorage();
}

std::string MachineTimer::FormatOperatingTime()
{
    EnsureLoaded();
    return FormatDuration(operatingTotal_);
}

std::string MachineTimer::FormatUserRunTime()
{
    EnsureLoaded();
    return FormatDuration(userRunTime_);
}

} // namespace talvex
