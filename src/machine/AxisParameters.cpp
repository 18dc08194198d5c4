/*
 * Holds the axis, jog, handwheel and offset settings and moves them between members and parameter
 * files. Load reads the axis records, validates them, reads the general keys and then sorts the
 * jog lists, returning how their positions moved; Save validates again before writing. Work
 * offsets and park positions have their own load and save pair, which depends on a built axis map
 * and on the limits in the axis records, so both must be in place first. Loading and saving the
 * other settings share one key list per group, which keeps the two directions in step.
 */
#include "machine/AxisParameters.h"

#include "core/AxisVector.h"
#include "core/Geometry.h"
#include "core/ParaFile.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/KeyReader.h"
#include "machine/MachineSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

namespace {

constexpr int kAxisC = 5;

// Homing orders 0..5: the axis homed at each step.
constexpr int kHomingOrders[6][9] = {
    {2, 8, 0, 1, 3, 4, 5, 6, 7}, // Z first, X next, then Y
    {2, 8, 1, 0, 3, 4, 5, 6, 7}, // Z first, Y next, then X
    {2, 8, 3, 4, 5, 0, 1, 6, 7}, // Z first, ABC before XY
    {0, 1, 3, 4, 5, 2, 6, 7, 8}, // X first, Z last
    {2, 8, 0, 1, 3, 4, 5, 6, 7}, // Z first, X+Y simultaneously (same order, X and Y together)
    {0, 2, 8, 1, 3, 4, 5, 6, 7}, // X first, Z next, then Y
};

// The keys of one axis record in the order of writing and reading.
template <class Record, class Visit> void ForEachAxisKey(Record& a, Visit&& v)
{
    // A key added here is both read and written, since Load and Save walk this same list. Renaming
    // one cuts it off from values already stored under the old name.
    v("Resolution", a.Resolution);
    v("MaxVelocity", a.MaxVelocity);
    v("RefVelocity", a.RefVelocity);
    v("RefInching", a.RefInching);
    v("StopAcceler", a.StopAcceler);
    v("WorkAcceler", a.WorkAcceler);
    v("MaxJumpVel", a.MaxJumpVel);
    v("MinPosition", a.MinPosition);
    v("MaxPosition", a.MaxPosition);
    v("HomePosition", a.HomePosition);
    v("RefOffset", a.RefOffset);
    v("SlaveOffset", a.SlaveOffset);
    v("RefTolerance", a.RefTolerance);
    v("Backlash", a.Backlash);
    v("DisplayAxis", a.DisplayAxis);
    v("HandwheelAxis", a.HandwheelAxis);
    v("DirInverted", a.DirInverted);
    v("SlaveInverted", a.SlaveInverted);
    v("HomeSwitchMode", a.HomeSwitchMode);
    v("HomeExclude", a.HomeExclude);
    v("SignalType", a.SignalType);
}

// The general keys after the axis records. Loading reads "DisplayPrecision" first; otherwise
// both directions follow the order of writing.
template <class Params, class Visit> void ForEachGeneralKey(Params& p, bool loading, Visit&& v)
{
    if (loading)
        v("DisplayPrecision", p.DisplayPrecision);
    v("HomingOrder", p.HomingOrder);
    v("AbsEncType", p.AbsEncType);
    v("OrientXY", p.OrientXY);
    if (!loading)
        v("DisplayPrecision", p.DisplayPrecision);
    v("AxisConfig", p.AxisConfig);
    v("GantryConfig", p.GantryConfig);
    for (int i = 0; i < 5; ++i) {
        v(ParaFile::IndexedKey("JogSpeed", i), p.JogSpeed[i]);
        v(ParaFile::IndexedKey("JogStep", i), p.JogStep[i]);
    }
    v("JogRapid", p.JogRapid);
    v("SafeZLevel", p.SafeZLevel);
    v("RunFromRapid", p.RunFromRapid);
    v("BacklashEna", p.BacklashEna);
    v("JogFastLin", p.JogFastLin);
    v("JogSlowLin", p.JogSlowLin);
    v("JogFastRot", p.JogFastRot);
    v("JogSlowRot", p.JogSlowRot);
    v("DrumAxis", p.DrumAxis);
    v("DrumPosX", p.DrumPos.x);
    v("DrumPosY", p.DrumPos.y);
    v("DrumPosZ", p.DrumPos.z);
    v("DrumEngraving", p.DrumEngraving);
    v("AutoDrumPos", p.AutoDrumPos);
    v("GantryHomeMode", p.GantryHomeMode);
    // Each handwheel setting takes two keys: "WheelLinSpeed1" holds the choice and
    // "WheelLinSpeed1v" the value.
    auto wheel = [&v](const char* key, auto& setting) {
        v(key, setting.choice);
        v(std::string(key) + "v", setting.value);
    };
    wheel("WheelLinSpeed1", p.WheelLinSpeed1);
    wheel("WheelLinSpeed2", p.WheelLinSpeed2);
    wheel("WheelRotSpeed1", p.WheelRotSpeed1);
    wheel("WheelRotSpeed2", p.WheelRotSpeed2);
    wheel("WheelLinStep1", p.WheelLinStep1);
    wheel("WheelLinStep2", p.WheelLinStep2);
    wheel("WheelRotStep1", p.WheelRotStep1);
    wheel("WheelRotStep2", p.WheelRotStep2);
    v("WheelVelMode", p.WheelVelMode);
    v("WheelPitch4Steps", p.WheelPitch4Steps);
    v("WheelFovrOnStart", p.WheelFovrOnStart);
    v("WheelEnaAlways", p.WheelEnaAlways);
    v("WheelHideIo", p.WheelHideIo);
    v("WheelAccFactor", p.WheelAccFactor);
    v("WheelFilterTime", p.WheelFilterTime);
}

// "OffsetG54".."OffsetG59", "OffsetG92" (and the comments likewise, without G92).
std::string SystemKey(const char* base, int i)
{
    // The second digit is counted up from '4', so index 1 gives "55" and index 5 gives "59"; index
    // 6 becomes "92".
    return std::string(base) + (i < 6 ? std::string("5") + static_cast<char>('4' + i) : std::string("92"));
}

std::string LevelPrefix(int i)
{
    return std::string("G5") + static_cast<char>('4' + i);
}

bool IsJogEntry(double v)
{
    // NaN fails the first test and infinity the second. Keeping NaN out matters because std::sort
    // needs values that can be ordered.
    return v > 0 && std::isfinite(v);
}

// Sorts a jog list's entries (the values above 0) into its first slots, each once; for each
// slot up to the last one not empty, the position its choice names now. A slot whose value is
// dropped (or a gap) names the value of the nearest slot kept, on a tie the smaller value.
std::vector<int> OrderJogList(std::array<double, 5>& list)
{
    // The list {50, 10, 0, 50, 20} becomes {10, 20, 50, 0, 0} and the result is {2, 0, 0, 2, 1}.
    // The gap in slot 2 lies equally near 10 and 50 and takes the smaller one, position 0.
    std::vector<double> sorted;
    for (double v : list)
        if (IsJogEntry(v))
            sorted.push_back(v);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const auto positionOf = [&sorted](double v) {
        return static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
    };
    const int slots = static_cast<int>(list.size());
    int end = slots;
    while (end > 0 && list[static_cast<std::size_t>(end - 1)] == 0)
        --end;
    std::vector<int> moved(static_cast<std::size_t>(end), 0);
    for (int s = 0; s < end; ++s) {
        // Larger than any possible distance, so the first entry met is accepted. When the list has
        // no entry, the position stays 0.
        int bestDistance = slots;
        for (int k = 0; k < slots; ++k) {
            const double v = list[static_cast<std::size_t>(k)];
            if (!IsJogEntry(v))
                continue;
            const int distance = std::abs(k - s);
            int& best = moved[static_cast<std::size_t>(s)];
            if (distance < bestDistance || (distance == bestDistance && positionOf(v) < best)) {
                bestDistance = distance;
                best = positionOf(v);
            }
        }
    }
    // The list may be overwritten only now, because the loop above still needed the values in
    // their old slots.
    list.fill(0);
    std::copy(sorted.begin(), sorted.end(), list.begin());
    return moved;
}

int MovedPosition(int position, const std::vector<int>& moved, int count)
{
    const int before = static_cast<int>(moved.size());
    if (position < 0)
        return position;
    if (position < before)
        return moved[static_cast<std::size_t>(position)];
    // A position past the old slots keeps its distance from the end of the list: when 5 slots
    // shrink to 3 entries, position 5 becomes 3.
    return position + count - before;
}

// The handwheel's acceleration reduction as the page can show it, 5 to 100 %; 0 stays for
// Validate to make the default of.
void ClampWheelAccFactor(double& factor)
{
    // NaN compares false with both limits, so std::clamp would hand it back unchanged.
    if (std::isnan(factor))
        factor = 50;
    else if (factor != 0)
        factor = std::clamp(factor, 5.0, 100.0);
}

int EntryCount(const std::array<double, 5>& list)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), IsJogEntry));
}

} // namespace

AxisParameters::AxisParameters()
{
    // The tags 0 to 6 are the numbers that Level takes. The geometry level gets -1 because Level
    // does not reach it.
    G53Level.SetTag(0);
    GeometryLevel.SetTag(-1);
    for (int i = 0; i < 6; ++i)
        WorkLevels[i].SetTag(i + 1);
}

Transformation& AxisParameters::Level(int n)
{
    // Level(1) is the first work level, G54; a number outside 1 to 6 falls back to G53. The result
    // refers to the member itself, so changes through it stay.
    return n <= 0 || n > 6 ? G53Level : WorkLevels[n - 1];
}

const Transformation& AxisParameters::Level(int n) const
{
    return n <= 0 || n > 6 ? G53Level : WorkLevels[n - 1];
}

void AxisParameters::LoadAxisRecords(KeyReader& r)
{
    for (int a = 0; a < kAxisCount; ++a)
        ForEachAxisKey(Axes[a], KeyLoad{r, a});
}

void AxisParameters::LoadGeneral(KeyReader& r)
{
    ForEachGeneralKey(*this, true, KeyLoad{r});
}

bool JogListOrder::Moved() const
{
    // A list that was already ascending, without gaps or repeats, maps each slot to itself, such
    // as {0, 1, 2}, and does not count as moved.
    for (const std::vector<int>* moved : {&speeds, &steps})
        for (std::size_t i = 0; i < moved->size(); ++i)
            if ((*moved)[i] != static_cast<int>(i))
                return true;
    return false;
}

int JogListOrder::SpeedPosition(int position) const
{
    return MovedPosition(position, speeds, speedCount);
}

int JogListOrder::StepPosition(int position) const
{
    return MovedPosition(position, steps, stepCount);
}

JogListOrder AxisParameters::Load(ParaFile& file)
{
    KeyReader r(file);
    LoadAxisRecords(r);
    // Right after the records: the jog and handwheel values read below are clamped at the next
    // Save, not now.
    Validate();
    LoadGeneral(r);
    ClampWheelAccFactor(WheelAccFactor);
    // Needs the general keys, which bring both the lists and the choices pointing into them. The
    // caller gets the order so that it can move positions kept elsewhere.
    JogListOrder order = OrderJogLists();
    GeometryLevel.Load("G53", r);
    GeometryLevel.SetOffset(AxisVector{});
    r.Report();
    return order;
}

void AxisParameters::Save(ParaFile& file)
{
    // This corrects the members themselves, so values in memory may differ after a save.
    Validate();
    for (int a = 0; a < kAxisCount; ++a)
        ForEachAxisKey(Axes[a], KeyStore{file, a});
    ForEachGeneralKey(*this, false, KeyStore{file});
    GeometryLevel.Save("G53", file);
}

void AxisParameters::LoadOffsets(ParaFile& file)
{
    LoadOffsets(file, GetAxisMap());
}

void AxisParameters::LoadOffsets(ParaFile& file, const AxisMap& map)
{
    KeyReader r(file);
    for (int i = 0; i < kOffsetCount; ++i) {
        if (i < 6)
            r.Text(SystemKey("CommentG", i), OffsetComments[i]);
        const std::string name = SystemKey("OffsetG", i);
        for (int j = 0; j < kAxisCount; ++j) {
            // An unused axis gets 0 instead of keeping an offset from an earlier configuration;
            // SaveOffsets then writes that 0, as it writes all axes.
            if (map.IsAxisUsed(j))
                r.RealIdx(name, j, Offsets[i][j]);
            else
                Offsets[i][j] = 0.0;
        }
    }
    for (int i = 0; i < 6; ++i) {
        WorkLevels[i].Load(LevelPrefix(i), r);
        // The level takes its offset from the values read above, so the offset loop has to run
        // first. G92 has no level of its own.
        WorkLevels[i].SetOffset(Offsets[i]);
    }
    for (int j = 0; j < kAxisCount; ++j) {
        if (map.IsAxisUsed(j)) {
            r.RealIdx("ParkPos", j, ParkPos[j]);
            FitToLimits(Axes[j].MinPosition, ParkPos[j], Axes[j].MaxPosition);
        } else {
            ParkPos[j] = 0.0;
        }
    }
    // LoadGeneral fills the same member, so a value read here replaces the one from Load.
    r.Real("SafeZLevel", SafeZLevel);
    r.Report();
}

void AxisParameters::SaveOffsets(ParaFile& file) const
{
    for (int i = 0; i < kOffsetCount; ++i) {
        if (i < 6)
            file.SetString(SystemKey("CommentG", i), OffsetComments[i]);
        const std::string name = SystemKey("OffsetG", i);
        for (int j = 0; j < kAxisCount; ++j)
            file.SetDoubleIdx(name, j, Offsets[i][j]);
    }
    for (int i = 0; i < 6; ++i)
        WorkLevels[i].Save(LevelPrefix(i), file);
    for (int j = 0; j < kAxisCount; ++j)
        file.SetDoubleIdx("ParkPos", j, ParkPos[j]);
    file.SetDouble("SafeZLevel", SafeZLevel);
}

bool AxisParameters::IsOffsetKey(std::string_view key)
{
    const auto startsWith = [key](const std::string& prefix) { return key.substr(0, prefix.size()) == prefix; };
    if (key == "SafeZLevel" || startsWith("ParkPos_"))
        return true;
    // The added "_" ties the match to the complete name: "OffsetG54_0" passes, "OffsetG541" does
    // not. A new key in SaveOffsets needs a matching test in this function.
    for (int i = 0; i < kOffsetCount; ++i)
        if ((i < 6 && key == SystemKey("CommentG", i)) || startsWith(SystemKey("OffsetG", i) + "_"))
            return true;
    for (int i = 0; i < 6; ++i)
        if (startsWith(LevelPrefix(i) + "Trans"))
            return true;
    return false;
}

void AxisParameters::Validate()
{
    Validate(GetMachineSettings().MachineType);
}

void AxisParameters::Validate(int machineType)
{
    for (AxisRecord& a : Axes) {
        // Later limits build on earlier ones, so the order counts: with MaxVelocity 200,
        // WorkAcceler 50 and StopAcceler 100, the work value rises to 200 and then the stop value
        // follows to 200.
        if (a.Resolution < 1)
            a.Resolution = 1;
        if (a.MaxVelocity < 0.1)
            a.MaxVelocity = 0.1;
        if (a.RefVelocity < 0.01)
            a.RefVelocity = 0.01;
        // Full speed within one second at least.
        if (a.WorkAcceler < a.MaxVelocity)
            a.WorkAcceler = a.MaxVelocity;
        if (a.StopAcceler < a.WorkAcceler)
            a.StopAcceler = a.WorkAcceler;
        // The minimum wins when the limits cross: 100 and 50 become 100 and 100, and the home
        // position is then forced to 100.
        if (a.MaxPosition < a.MinPosition)
            a.MaxPosition = a.MinPosition;
        if (a.HomePosition > a.MaxPosition)
            a.HomePosition = a.MaxPosition;
        if (a.HomePosition < a.MinPosition)
            a.HomePosition = a.MinPosition;
    }

    for (int i = 0; i < 5; ++i) {
        if (JogSpeed[i] < 0)
            JogSpeed[i] = 0;
        if (JogStep[i] < 0)
            JogStep[i] = 0;
    }
    // Negative values have become 0 by now, so a negative first slot gets the default too.
    if (JogSpeed[0] == 0)
        JogSpeed[0] = 100;
    if (JogStep[0] == 0)
        JogStep[0] = 1;
    if (WheelAccFactor == 0)
        WheelAccFactor = 50;
    ClampWheelAccFactor(WheelAccFactor);

    PathFeedMin = 0.01;
    // Restarts at 0 so that a lowered axis velocity can bring the maximum down. On a knife cutter
    // with C at 3600 and the other axes at 200 or less, C is left out and the result is at most
    // 200.
    PathFeedMax = 0;
    double resolution = 1;
    for (int a = 0; a < kAxisCount; ++a) {
        // A knife cutter's C only turns the blade.
        if (!(machineType == kKnifeCutter && a == kAxisC) && Axes[a].MaxVelocity > PathFeedMax)
            PathFeedMax = Axes[a].MaxVelocity;
        if (Axes[a].Resolution > resolution)
            resolution = Axes[a].Resolution;
    }
    // Half a step of the finest of all nine axes, used or not: a highest resolution of 1000 gives
    // 0.0005. Starting from 1 rules out a division by zero.
    PositionTolerance = 0.5 / resolution;
}

JogListOrder AxisParameters::OrderJogLists()
{
    JogListOrder order;
    order.speeds = OrderJogList(JogSpeed);
    order.steps = OrderJogList(JogStep);
    // Counted after sorting, because repeats have been removed by then and would otherwise be
    // included.
    order.speedCount = EntryCount(JogSpeed);
    order.stepCount = EntryCount(JogStep);
    // Choices are positions in the speed list and must move with it. When {300, 100, 0, 0, 0}
    // becomes {100, 300, 0, 0, 0}, choice 0 turns into 1 and still means 300. A new choice of a
    // jog speed has to join this list.
    for (int* p : {&JogFastLin, &JogSlowLin, &JogFastRot, &JogSlowRot, &WheelLinSpeed1.choice,
                   &WheelLinSpeed2.choice, &WheelRotSpeed1.choice, &WheelRotSpeed2.choice})
        *p = order.SpeedPosition(*p);
    for (int* p : {&WheelLinStep1.choice, &WheelLinStep2.choice, &WheelRotStep1.choice, &WheelRotStep2.choice})
        *p = order.StepPosition(*p);
    return order;
}

int AxisParameters::MapAxis(int step) const
{
    // An unknown order homes the axes in index order and returns the step unchecked. With a known
    // order, a step outside the table gives -1; order 0, step 2 gives axis 0, X.
    if (HomingOrder < 0 || HomingOrder > 5)
        return step;
    return step >= 0 && step < kAxisCount ? kHomingOrders[HomingOrder][step] : -1;
}

AxisParameters& GetAxisParameters()
{
    // Created at the first call and not destroyed, so it can still be used while other static
    // objects are torn down at exit.
    static AxisParameters* const params = new AxisParameters;
    return *params;
}

} // namespace talvex
