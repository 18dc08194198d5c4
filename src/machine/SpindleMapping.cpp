/*
 * Corrects axis positions by measured points that pair a drive position with the displacement
 * reached going forward and backward. Points are entered or loaded first; Fit then validates them,
 * runs a cubic spline through each direction and samples it into evenly spaced tables, which Map
 * and InverseMap interpolate linearly. Changing points clears valid_, and until the next
 * successful Fit both mappings return their input unchanged. The free functions at the end work on
 * one shared set of mappings, one per axis, and load, save or switch them together.
 */
#include "machine/SpindleMapping.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/Translate.h"
#include "machine/AxisMap.h"
#include "machine/KeyReader.h"

#include <interpolation.h>

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr std::string_view kAxisPrefix = "Axis0";
constexpr std::string_view kPlainKeys[] = {"EnableMapping", "EnableBacklash", "NumPoints"};
constexpr std::string_view kPointKeys[] = {"DrivePos", "DispPosForw", "DispPosBack"};

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// A good status, like an unknown one, gives an empty text.
std::string PitchStatusText(int status)
{
    switch (status) {
    case kPitchNotAscending:
        return Translate("function is not monotonically increasing");
    case kPitchDeviation:
        return Translate("position deviation too high (>1%)");
    case kPitchSlope:
        return Translate("velocity continuity problem");
    case kPitchRange:
        return Translate("range does not match axis stroke");
    case kPitchBacklash:
        return Translate("backlash too high or negative");
    default:
        return {};
    }
}

SpindleMapping::SpindleMapping()
{
    Reset();
}

// Leaves a mapping that passes positions through, since valid_ is false. The unit range and small
// step are placeholders that Fit replaces.
void SpindleMapping::Reset()
{
    mappingEnabled_ = backlashEnabled_ = valid_ = false;
    drive_.clear();
    forward_.clear();
    backward_.clear();
    pointStatus_.clear();
    rangeStart_ = 0;
    rangeEnd_ = 1;
    minCorrection_ = maxCorrection_ = maxBacklash_ = 0;
    step_ = 0.001;
    status_ = kPitchGood;
    errorPosition_ = 0;
}

// Keeps the points sorted by drive position and returns the index of the new one. An equal
// position goes behind the existing one: adding 10 to 0, 10, 20 returns 2. Such a duplicate is
// accepted here but refused by Validate. The four vectors must stay the same length, as one index
// serves them all.
int SpindleMapping::AddPoint(double drive, double forward, double backward)
{
    const auto at = std::upper_bound(drive_.begin(), drive_.end(), drive) - drive_.begin();
    drive_.insert(drive_.begin() + at, drive);
    forward_.insert(forward_.begin() + at, forward);
    backward_.insert(backward_.begin() + at, backward);
    pointStatus_.insert(pointStatus_.begin() + at, kPitchGood);
    valid_ = false;
    return static_cast<int>(at);
}

bool SpindleMapping::GetPoint(int i, double& drive, double& forward, double& backward) const
{
    if (i < 0 || i >= GetPointCount())
        return false;
    drive = drive_[i];
    forward = forward_[i];
    backward = backward_[i];
    return true;
}

// The point keeps its index even if its new drive position belongs elsewhere; Validate reports the
// broken order.
void SpindleMapping::SetPoint(int i, double drive, double forward, double backward)
{
    if (i < 0 || i >= GetPointCount())
        return;
    drive_[i] = drive;
    forward_[i] = forward;
    backward_[i] = backward;
    valid_ = false;
}

void SpindleMapping::RemovePoint(int i)
{
    if (i < 0 || i >= GetPointCount())
        return;
    drive_.erase(drive_.begin() + i);
    forward_.erase(forward_.begin() + i);
    backward_.erase(backward_.begin() + i);
    pointStatus_.erase(pointStatus_.begin() + i);
    valid_ = false;
}

int SpindleMapping::GetPointStatus(int i) const
{
    return i >= 0 && i < GetPointCount() ? pointStatus_[i] : kPitchGood;
}

// The overall status and position hold the latest failure, while each point keeps its own. Without
// a point index, as for a fault between points, only the overall values change.
void SpindleMapping::Fail(int status, double position, int point)
{
    status_ = status;
    errorPosition_ = position;
    if (point >= 0)
        pointStatus_[point] = status;
}

// Checks all points even after a failure, so that every bad one gets a status; where a point
// breaks several rules, the last one tested stays. Backward values count only while backlash is
// enabled.
bool SpindleMapping::Validate(double start, double end)
{
    // An empty range has no table step; it cannot be fitted.
    if (GetPointCount() < 2 || !(start < end) || !std::isfinite(end - start)) {
        status_ = kPitchRange;
        return false;
    }
    status_ = kPitchGood;
    errorPosition_ = 0;
    std::fill(pointStatus_.begin(), pointStatus_.end(), kPitchGood);
    // One percent of the range is the tolerance: for 0 to 1000 it is 10, so a displacement may be
    // up to 10 off its drive position and the backlash may be 0 to 10.
    const double e = (end - start) * 0.01;
    bool ok = true;
    for (int i = 0; i < GetPointCount(); ++i) {
        const double d = drive_[i], f = forward_[i], b = backward_[i];
        // A value that is no number is as far off as it gets.
        const bool finite = std::isfinite(d) && std::isfinite(f) && (!backlashEnabled_ || std::isfinite(b));
        if (!finite || std::fabs(f - d) > e || (backlashEnabled_ && std::fabs(b - d) > e)) {
            Fail(kPitchDeviation, d, i);
            ok = false;
        }
        if (backlashEnabled_ && (b - f < 0 || b - f > e)) {
            Fail(kPitchBacklash, d, i);
            ok = false;
        }
        if (i >= 1) {
            const double dd = d - drive_[i - 1];
            // Passing this test makes dd positive, so the slopes below never divide by zero.
            if (!(d > drive_[i - 1]) || !(f > forward_[i - 1]) ||
                (backlashEnabled_ && !(b > backward_[i - 1]))) {
                Fail(kPitchNotAscending, d, i);
                ok = false;
            } else {
                const double sf = (f - forward_[i - 1]) / dd;
                const double sb = (b - backward_[i - 1]) / dd;
                // The slope limit catches jumps that the deviation limit lets through. In a range
                // of 1000, going from 0 to 0 and from 100 to 106 is within 10, but the slope of
                // 1.06 fails.
                if (sf < 0.95 || sf > 1.05 || (backlashEnabled_ && (sb < 0.95 || sb > 1.05))) {
                    Fail(kPitchSlope, d, i);
                    ok = false;
                }
            }
        }
    }
    const int last = GetPointCount() - 1;
    // The outer points may miss the ends of the range by a tenth of it, for example by 100 in a
    // range of 1000. The spline is extended over such a gap.
    if (std::fabs(drive_[0] - start) > 10 * e) {
        Fail(kPitchRange, drive_[0], 0);
        ok = false;
    }
    if (std::fabs(drive_[last] - end) > 10 * e) {
        Fail(kPitchRange, drive_[last], last);
        ok = false;
    }
    return ok;
}

// Needs rangeStart_ and step_ to be set. The correction extremes are widened, not restarted, so
// that they cover both directions; Fit zeroes them beforehand.
bool SpindleMapping::FillTable(const std::vector<double>& values, std::array<double, kTableSize>& table)
{
    alglib::spline1dinterpolant spline;
    try {
        alglib::real_1d_array x, y;
        x.setcontent(static_cast<alglib::ae_int_t>(drive_.size()), drive_.data());
        y.setcontent(static_cast<alglib::ae_int_t>(values.size()), values.data());
        alglib::spline1dbuildcubic(x, y, spline);
    } catch (const alglib::ap_error& e) {
        LogMessage(0x12, "SpindleMapping: spline failed: %s", e.msg.c_str());
        Fail(kPitchNotAscending, drive_.front());
        return false;
    }
    bool ok = true;
    for (int k = 0; k < kTableSize; ++k) {
        const double x = rangeStart_ + k * step_;
        table[k] = alglib::spline1dcalc(spline, x);
        minCorrection_ = std::min(minCorrection_, table[k] - x);
        maxCorrection_ = std::max(maxCorrection_, table[k] - x);
        // A spline may swing between rising points, so the samples are tested as well. InverseMap
        // searches the table and divides by neighbouring differences, which requires strictly
        // rising values.
        if (k > 0 && !(table[k] > table[k - 1])) {
            Fail(kPitchNotAscending, x);
            ok = false;
        }
    }
    return ok;
}

// The ranges and steps are set only after validation has passed, and before the tables, which are
// sampled with them. On failure the tables may hold old or partial values, but valid_ keeps them
// from being used.
bool SpindleMapping::Fit(double start, double end)
{
    valid_ = Validate(start, end);
    if (!valid_)
        return false;
    rangeStart_ = start;
    rangeEnd_ = end;
    minCorrection_ = maxCorrection_ = maxBacklash_ = 0;
    step_ = (end - start) / kTableSteps;
    if (!FillTable(forward_, forwardTable_))
        valid_ = false;
    if (backlashEnabled_) {
        if (!FillTable(backward_, backwardTable_))
            valid_ = false;
        // Both curves can be sound at the points and still cross between them, so the backlash is
        // checked again at each table position.
        for (int k = 0; k < kTableSize; ++k) {
            const double backlash = backwardTable_[k] - forwardTable_[k];
            maxBacklash_ = std::max(maxBacklash_, backlash);
            if (backlash < 0) {
                Fail(kPitchBacklash, rangeStart_ + k * step_);
                valid_ = false;
            }
        }
    } else {
        // With backlash off both directions share one curve, so Map and InverseMap need no special
        // case.
        backwardTable_ = forwardTable_;
    }
    return valid_;
}

double SpindleMapping::Map(double x, bool forward) const
{
    if (!valid_ || !std::isfinite(x))
        return x;
    const auto& t = forward ? forwardTable_ : backwardTable_;
    // Outside the range the first or last table segment is continued as a straight line, so the
    // output does not jump at the ends.
    if (x < rangeStart_)
        return t[0] + (t[1] - t[0]) * (x - rangeStart_) / step_;
    if (x >= rangeEnd_ - step_)
        return t[kTableSteps] + (t[kTableSteps] - t[kTableSteps - 1]) * (x - rangeEnd_) / step_;
    // With a start of 0 and a step of 0.5, x = 1.3 gives u = 2.6 and k = 2: the result lies 0.6 of
    // the way from t[2] to t[3]. The clamp guards against rounding at the edges.
    const double u = (x - rangeStart_) / step_;
    const int k = std::clamp(static_cast<int>(u), 0, kTableSteps - 1);
    return t[k] + (t[k + 1] - t[k]) * (u - k);
}

double SpindleMapping::InverseMap(double y, bool forward) const
{
    if (!valid_ || !std::isfinite(y))
        return y;
    const auto& t = forward ? forwardTable_ : backwardTable_;
    // Finds the first entry not below y; the segment begins one before it. With t[2] = 1.1 and
    // t[3] = 1.6, y = 1.35 gives k = 2 and f = 0.5, so a step of 0.5 from 0 yields 1.25. The clamp
    // picks an end segment for values outside, matching the extension in Map.
    const auto first = std::lower_bound(t.begin(), t.end(), y) - t.begin();
    const int k = std::clamp(static_cast<int>(first) - 1, 0, kTableSteps - 1);
    const double f = (y - t[k]) / (t[k + 1] - t[k]);
    return (k + f) * step_ + rangeStart_;
}

// Replaces the first '0' with the axis digit: "Axis0NumPoints" for axis 3 becomes
// "Axis3NumPoints". A single character is written, so the axis must be 0 to 9.
std::string SpindleMapping::MakeAxisKey(std::string_view name, int axis)
{
    std::string key(name);
    if (const auto at = key.find('0'); at != std::string::npos)
        key[at] = static_cast<char>('0' + axis);
    return key;
}

// Accepts just the keys that Save writes, since SpindleMappingSaveAll removes what matches.
// "Axis3DrivePos_12" matches; "Axis3DrivePos_" lacks an index and does not.
bool SpindleMapping::IsPitchKey(std::string_view key)
{
    if (key.size() <= kAxisPrefix.size() || !key.starts_with("Axis") || key[4] < '0' || key[4] > '8')
        return false;
    const std::string_view rest = key.substr(kAxisPrefix.size());
    for (std::string_view plain : kPlainKeys)
        if (rest == plain)
            return true;
    for (std::string_view name : kPointKeys)
        if (rest.size() > name.size() + 1 && rest.starts_with(name) && rest[name.size()] == '_' &&
            AllDigits(rest.substr(name.size() + 1)))
            return true;
    return false;
}

bool SpindleMapping::Load(int axis, ParaFile& file)
{
    KeyReader reader(file);
    const bool ok = Load(axis, reader);
    // Report stands first so that it runs even when the load has already failed.
    return reader.Report() == 0 && ok;
}

// Points are taken in file order without sorting, and the mapping is not valid afterwards: Fit has
// to follow. A zero or negative count leaves it without points.
bool SpindleMapping::Load(int axis, KeyReader& reader)
{
    ParaFile& file = reader.File();
    Reset();
    reader.Flag(MakeAxisKey("Axis0EnableMapping", axis), mappingEnabled_);
    reader.Flag(MakeAxisKey("Axis0EnableBacklash", axis), backlashEnabled_);
    int count = 0;
    reader.Int(MakeAxisKey("Axis0NumPoints", axis), count);
    bool ok = true;
    // Each real point has lines of its own; a larger count is damage and must not make the
    // loop run for ever.
    const int lines = static_cast<int>(file.GetLineCount());
    if (count > lines) {
        LogMessage(0x12, "SpindleMapping: %s announces %d points for axis %d but has %d lines",
                   file.GetName().c_str(), count, axis, lines);
        count = lines;
        ok = false;
    }
    const std::string driveKey = MakeAxisKey("Axis0DrivePos", axis);
    const std::string forwardKey = MakeAxisKey("Axis0DispPosForw", axis);
    const std::string backwardKey = MakeAxisKey("Axis0DispPosBack", axis);
    for (int i = 0; i < count; ++i) {
        // A missing (or unreadable) value repeats the one before it in the same point.
        double d = 0;
        reader.RealIdx(driveKey, i, d);
        double f = d;
        reader.RealIdx(forwardKey, i, f);
        double b = f;
        reader.RealIdx(backwardKey, i, b);
        drive_.push_back(d);
        forward_.push_back(f);
        backward_.push_back(b);
        pointStatus_.push_back(kPitchGood);
    }
    return ok;
}

void SpindleMapping::Save(int axis, ParaFile& file) const
{
    file.SetBool(MakeAxisKey("Axis0EnableMapping", axis), mappingEnabled_);
    file.SetBool(MakeAxisKey("Axis0EnableBacklash", axis), backlashEnabled_);
    file.SetInt(MakeAxisKey("Axis0NumPoints", axis), GetPointCount());
    const std::string driveKey = MakeAxisKey("Axis0DrivePos", axis);
    const std::string forwardKey = MakeAxisKey("Axis0DispPosForw", axis);
    const std::string backwardKey = MakeAxisKey("Axis0DispPosBack", axis);
    for (int i = 0; i < GetPointCount(); ++i) {
        file.SetDoubleIdx(driveKey, i, drive_[i]);
        file.SetDoubleIdx(forwardKey, i, forward_[i]);
        file.SetDoubleIdx(backwardKey, i, backward_[i]);
    }
}

// An axis out of range is clamped, so -1 yields the mapping of axis 0 and callers always get a
// usable reference.
SpindleMapping& GetSpindleMapping(int axis)
{
    static std::array<SpindleMapping, kPitchAxisCount> axes;
    return axes[static_cast<std::size_t>(std::clamp(axis, 0, kPitchAxisCount - 1))];
}

bool SpindleMappingAnyMapping()
{
    for (int a = 0; a < kPitchAxisCount; ++a)
        if (GetAxisMap().IsAxisUsed(a) && GetSpindleMapping(a).IsMappingEnabled())
            return true;
    return false;
}

bool SpindleMappingAnyBacklash()
{
    for (int a = 0; a < kPitchAxisCount; ++a)
        if (GetAxisMap().IsAxisUsed(a) && GetSpindleMapping(a).IsBacklashEnabled())
            return true;
    return false;
}

// Switching on takes effect only for used axes with a valid fit, so Fit must come first. The
// others are switched off, even when `on` is true.
void SpindleMappingEnableAll(bool on)
{
    for (int a = 0; a < kPitchAxisCount; ++a) {
        SpindleMapping& m = GetSpindleMapping(a);
        m.SetMappingEnabled(GetAxisMap().IsAxisUsed(a) && on && m.IsValid());
    }
}

void SpindleMappingEnableBacklashAll(bool on)
{
    for (int a = 0; a < kPitchAxisCount; ++a) {
        SpindleMapping& m = GetSpindleMapping(a);
        m.SetBacklashEnabled(GetAxisMap().IsAxisUsed(a) && on && m.IsValid());
    }
}

double SpindleMappingAxisBacklash(int axis)
{
    return GetSpindleMapping(axis).GetMaxBacklash();
}

// All axes are included, used or not; the result is never below zero.
double SpindleMappingMaxBacklash()
{
    double most = 0;
    for (int a = 0; a < kPitchAxisCount; ++a)
        most = std::max(most, SpindleMappingAxisBacklash(a));
    return most;
}

bool SpindleMappingLoadAll(ParaFile& file)
{
    KeyReader reader(file);
    bool ok = true;
    // Load stands before `ok` in the expression; the other way round, one failed axis would keep
    // the later ones from loading.
    for (int a = 0; a < kPitchAxisCount; ++a)
        ok = GetSpindleMapping(a).Load(a, reader) && ok;
    return reader.Report() == 0 && ok;
}

bool SpindleMappingSaveAll(ParaFile& file)
{
    const bool inPlace = file.GetMode() == ParaFile::kUpdate;
    if (inPlace) {
        // Points of larger earlier tables go; the surface map and anything else stays.
        std::vector<std::string> stale;
        // Keys are collected first and removed afterwards, because removing during the walk would
        // disturb the line indices.
        for (std::size_t i = 0; i < file.GetLineCount(); ++i) {
            const std::string& line = file.GetLine(i);
            const std::string key = line.substr(0, line.find('='));
            if (SpindleMapping::IsPitchKey(key))
                stale.push_back(key);
        }
        for (const std::string& key : stale)
            file.Remove(key);
    }
    for (int a = 0; a < kPitchAxisCount; ++a)
        GetSpindleMapping(a).Save(a, file);
    // Only an in-place update is written here. In other modes the values are just set in `file`,
    // and the result is true.
    return !inPlace || file.Write();
}

} // namespace talvex
