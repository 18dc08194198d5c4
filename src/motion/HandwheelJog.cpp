/*
 * Turns raw handwheel counts into a smoothed position and a feed-forward speed, limits the
 * velocity wanted from them to what the axes can follow, and packs text for the handwheel's
 * display. Filter and steering are both started before a jog and keep state from cycle to cycle.
 * In each cycle the counter words go through the filter, the caller forms a wanted velocity from
 * the result, Brake reduces it near the axis limits and Steer moves the commanded velocity toward
 * it. Direction and Ratio then describe the velocity Steer left, so they are read after it.
 */
#include "motion/HandwheelJog.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "machine/AxisParameters.h"
#include "machine/MachineState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvex {

namespace {

constexpr double kRatioOne = 1073741824; // 2^30
constexpr double kDirectionScale = 1.28;

std::int32_t WrappedDifference(std::uint32_t a, std::uint32_t b)
{
    // Unsigned subtraction wraps, so a counter that rolls over still gives the short way: 2 minus
    // 0xFFFFFFFF is 3.
    return static_cast<std::int32_t>(a - b);
}

// The widest count range taken, so that counts times the filter length stay far from overflow.
constexpr double kMostCounts = 1e12;

std::int64_t DistanceOf(double counts, int n)
{
    // Distances are held as counts times the window length: 5 counts with a length of 3 are 15.
    return static_cast<std::int64_t>(std::clamp(counts, -kMostCounts, kMostCounts) * n);
}

// Display characters 160..255.
constexpr unsigned char kDisplayCode[96] = {
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xDF, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0x41, 0x41, 0x41, 0xEA, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0x9C, 0x4F, 0x4F, 0x4F, 0xEC, 0x99, 0xF7, 0xEE, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x1C, 0xE7,
    0x85, 0xE0, 0x83, 0xEB, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xE1, 0x8C, 0x8B,
    0xA1, 0x9B, 0x95, 0xE2, 0x93, 0xED, 0x94, 0xF8, 0xEF, 0x97, 0xE3, 0x96, 0x81, 0x79, 0x1C, 0x98,
};

constexpr std::size_t kDisplayMaxChars = 60;
constexpr std::size_t kDisplayTextChars = 57;

} // namespace

// ---- count filter ---------------------------------------------------------------------------

void HandwheelCountFilter::Start(std::uint32_t counter, std::uint32_t edge, std::uint32_t stamp,
                                 int filterTimeMs, double step, double lo, double hi)
{
    // A filter time of 25 ms gives a length of 3; zero still gives 1, so n_ is never zero.
    n_ = std::clamp(filterTimeMs / 10 + 1, 1, kMaxLength);
    step_ = step;
    lo_ = lo;
    hi_ = hi;
    lastCount_ = counter;
    lastStamp_ = stamp;
    idle_ = 0;
    ff_ = 0;
    distance_ = 0;
    raw_ = 0;
    // The range is rounded inward to whole counts and always contains 0, the start: -3.4 to 7.9
    // becomes -3 to 7.
    rawLo_ = static_cast<std::int64_t>(std::clamp(std::ceil(lo), -kMostCounts, 0.0));
    rawHi_ = static_cast<std::int64_t>(std::clamp(std::floor(hi), 0.0, kMostCounts));
    counts_.SetLength(n_);
    times_.SetLength(n_);
    average_.SetLength(n_);
    // Preloaded with the starting words, because Update measures new words against the older ones
    // Push returns.
    counts_.PushUntilSettled(static_cast<std::int32_t>(counter));
    times_.PushUntilSettled(static_cast<std::int32_t>(edge));
}

bool HandwheelCountFilter::Update(std::uint32_t counter, std::uint32_t edge, std::uint32_t stamp,
                                  bool everyPoll)
{
    // An unchanged stamp means no new report. With everyPoll the update runs regardless, so the
    // average and the fading of the speed go on while the wheel is silent.
    if (!everyPoll && stamp == lastStamp_)
        return false;
    const auto old = static_cast<std::uint32_t>(counts_.Push(static_cast<std::int32_t>(counter)));
    // Counts turned on beyond the range are not kept, not even in the average's window: turning
    // back moves away from the limit at once.
    const std::int64_t wanted = raw_ + WrappedDifference(counter, lastCount_);
    const std::int64_t raw = std::clamp(wanted, rawLo_, rawHi_);
    // With raw_ at 98, rawHi_ at 100 and five counts turned, wanted is 103 but raw is 100; for n_
    // of 3 the average receives 2 * 3 = 6.
    const std::int64_t moved = (raw - raw_) * n_;
    raw_ = raw;
    // A jump beyond what the average can carry in one sample is cut; the range holds the target.
    distance_ += average_.Push(static_cast<std::int32_t>(std::clamp<std::int64_t>(
        moved, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    if (counter != lastCount_) {
        idle_ = 0;
        const auto oldEdge = static_cast<std::uint32_t>(times_.Push(static_cast<std::int32_t>(edge)));
        const std::int32_t ticks = WrappedDifference(edge, oldEdge);
        // Edges at the same time (or out of order) tell no speed: the last one stands.
        if (ticks > 0)
            ff_ = step_ * WrappedDifference(counter, old) / ticks * kTicksPerSecond;
        lastCount_ = counter;
    } else {
        // While the wheel stands, the report's stamp takes the place of an edge time, so the next
        // edge is not timed against one from long before the pause.
        times_.Push(static_cast<std::int32_t>(stamp));
        if (idle_ >= kIdleSamples) {
            ff_ = 0;
        } else {
            // Raised before the division, so idle_ is at least 1 there; the bound falls to a half,
            // then a third, of its first value as the pause goes on.
            ++idle_;
            // At most one step in the time the wheel has stood.
            const double most = std::abs(step_) / (idle_ * HandwheelSteering::kCycle);
            ff_ = std::clamp(ff_, -most, most);
        }
    }
    lastStamp_ = stamp;
    // At the end of the range the feed-forward would push on past the held target, so it is
    // dropped.
    if (raw != wanted)
        ff_ = 0;
    HoldInRange();
    return true;
}

void HandwheelCountFilter::HoldInRange()
{
    // The average stays within the counts it was given; this only guards the bound.
    const double position = Position();
    if (position <= hi_ && position >= lo_)
        return;
    // The bound is rounded inward again: hi_ of 7.9 with n_ of 3 sets 21, which is 7 counts.
    distance_ = position > hi_ ? DistanceOf(std::floor(hi_), n_) : DistanceOf(std::ceil(lo_), n_);
    average_.SetLength(n_);
    ff_ = 0;
}

// ---- steering -------------------------------------------------------------------------------

void HandwheelSteering::Start(int mask, double vmax, double accel, double accFactor)
{
    mask_ = mask;
    vmax_ = vmax;
    accel_ = accel;
    const AxisParameters& axes = GetAxisParameters();
    // The largest velocity change of each axis in one cycle; accFactor is a percentage, so 50
    // allows half of WorkAcceler.
    for (int i = 0; i < kAxisCount; ++i)
        dvmax_[static_cast<std::size_t>(i)] =
            axes.Axes[static_cast<std::size_t>(i)].WorkAcceler * accFactor / 100 * kCycle;
    vc_.Clear();
}

// Scales all components by one factor, taken from the axis that has to slow down most, so the
// direction of travel is kept.
double HandwheelSteering::Brake(const MachineState& view, const AxisVector& actual, AxisVector& v) const
{
    double s = 1;
    for (int i = 0; i < kAxisCount; ++i) {
        if (!InMask(i) || v[i] == 0)
            continue;
        const double limit = v[i] > 0 ? view.GetAxisMaxLimit(i) : view.GetAxisMinLimit(i);
        const double distance = limit - actual[i];
        if ((v[i] > 0 && distance > 0) || (v[i] < 0 && distance < 0)) {
            // The speed from which accel_ stops within the distance, less a margin: 200 and a
            // distance of 4 give 40 * 0.7 = 28, so a wanted 56 makes s 0.5.
            const double most = std::sqrt(2 * accel_ * std::abs(distance)) * 0.7;
            if (std::abs(v[i]) > most)
                s = std::min(s, most / std::abs(v[i]));
        } else {
            LogMessage(0x44, "static V Limit Overshot axis=%d", i);
        }
    }
    if (s < 1) {
        v *= s;
        LogMessage(0x44, "static V Limit Braking");
    }
    return s;
}

// Each call is one cycle's step from the previous commanded velocity, so a second call in the same
// cycle would double the allowed acceleration.
const AxisVector& HandwheelSteering::Steer(const AxisVector& v)
{
    AxisVector dv = v - vc_;
    double s = 1;
    for (int i = 0; i < kAxisCount; ++i) {
        const double most = dvmax_[static_cast<std::size_t>(i)];
        // A change of (6, 2) with 3 allowed on both axes gives s = 0.5 and is applied as (3, 1).
        if (InMask(i) && std::abs(dv[i]) > most)
            s = std::min(s, most / std::abs(dv[i]));
    }
    // The change keeps its direction.
    vc_ += dv * s;
    s = 1;
    for (int i = 0; i < kAxisCount; ++i) {
        // The change above was added to all axes; those outside the mask are cleared here so that
        // their position error moves nothing.
        if (!InMask(i))
            vc_[i] = 0;
        else if (std::abs(vc_[i]) > vmax_)
            s = std::min(s, vmax_ / std::abs(vc_[i]));
    }
    // The cap applies to single axes with a common factor: (20, 5) with vmax_ 10 becomes (10,
    // 2.5).
    vc_ *= s;
    // A wanted velocity that is no number must not stick in the commanded one.
    for (int i = 0; i < kAxisCount; ++i)
        if (!std::isfinite(vc_[i]))
            vc_[i] = 0;
    return vc_;
}

// Scaled to vmax_ whatever the present speed, since Ratio carries the speed as a share of vmax_.
// At standstill there is no direction, and the zero vector avoids a division by zero.
AxisVector HandwheelSteering::Direction() const
{
    const double speed = Speed();
    if (speed == 0)
        return {};
    return vc_ * (vmax_ / speed * kDirectionScale);
}

std::int32_t HandwheelSteering::Ratio() const
{
    // Written this way round so that a vmax_ that is no number also gives 0.
    if (!(vmax_ > 0))
        return 0;
    // Half of vmax_ gives 536870912; capping the speed keeps the result at 2^30 or less, within 32
    // bits.
    return RoundToInt(std::min(Speed(), vmax_) / vmax_ * kRatioOne);
}

// ---- display --------------------------------------------------------------------------------

std::string DisplayLatin1(std::string_view utf8)
{
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead == 0)
            break;
        int extra = 0;
        std::uint32_t code = lead;
        if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3;
            code = lead & 0x07;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0x80) {
            out.push_back('?'); // a continuation byte or a lead byte no character starts with
            ++i;
            continue;
        }
        int taken = 0;
        // Only genuine continuation bytes are taken, so a broken sequence costs one question mark
        // and the character after it is still read.
        while (taken < extra && i + 1 + taken < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + 1 + taken]) & 0xC0) == 0x80) {
            // Each continuation byte adds six bits: 0xC3 0xA9 starts with 3 and becomes 3 * 64 +
            // 41 = 233.
            code = code << 6 | (static_cast<unsigned char>(utf8[i + 1 + taken]) & 0x3F);
            ++taken;
        }
        i += 1 + taken;
        // Every valid sequence of three or four bytes lies beyond Latin-1; a shorter code in
        // one is an overlong form.
        if (taken < extra || extra >= 2 || code > 0xFF)
            out.push_back('?');
        else
            out.push_back(static_cast<char>(code));
    }
    return out;
}

std::string TranscodeDisplayText(std::string_view latin1)
{
    std::string out;
    for (const char ch : latin1) {
        // Where char is signed, codes from 128 up would be negative, pass as below 160 and miss
        // the table.
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0 || out.size() == kDisplayMaxChars)
            break;
        out.push_back(static_cast<char>(c < 160 ? c : kDisplayCode[c - 160]));
    }
    return out;
}

std::string DisplayRecord(std::string_view utf8)
{
    const std::string text = DisplayLatin1(utf8);
    // The explicit length keeps the closing zero byte, which would otherwise end the string early.
    if (text.empty())
        return std::string("\xFF\x01\x00", 3);
    // Cut after the conversion to one byte per character, so no character is split; 3 leading
    // bytes and 57 of text make at most 60.
    return std::string("\xFF\x02\x00", 3) +
           TranscodeDisplayText(std::string_view(text).substr(0, kDisplayTextChars));
}

} // namespace talvex
