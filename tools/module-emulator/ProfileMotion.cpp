// The emulated module's profile mode: the path through the buffered positions is followed with
// a ramped path velocity and the axes through a moving average, as a motion module does.
//
// Each position is one 5 ms step at the velocity commanded when it was queued: its length on
// the path is that velocity (a share of vmax) times 5 ms. The path velocity rises and falls with
// the acceleration of record 3 and never exceeds, anywhere, what the velocity commands ahead
// (times the feed override) and the end of the buffer still allow: a backward limit
// sqrt(v² + 2 a d) from every such point. A feed override change is ramped like any other: a
// lower override never makes the velocity fall faster than the acceleration.
// The raw path point feeds a moving average of the filter time, whose output is what the axes
// do. Time runs in ticks of 1.25 ms, the filter word's unit.
#include "module-emulator/EmulatedModule.h"

#include "module-emulator/ModuleEmulator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvex::emu {

namespace {

constexpr double kTickSeconds = 0.00125;

// The most the velocity v may become this tick so that a point d ahead is still reached at no
// more than c, braking at a: v'^2 = c^2 + 2 a (d - (v + v') dt / 2), the path of this tick
// taken off first (without it the velocity runs one tick ahead of the braking curve).
double BrakingLimit(double c, double d, double v, double a)
{
    const double adt = a * kTickSeconds;
    const double rhs = c * c + 2 * a * d - adt * v;
    return (-adt + std::sqrt(adt * adt + 4 * std::max(0.0, rhs))) / 2;
}
constexpr int64_t kTickMicros = 1250;
constexpr int kTicksPerSample = 4;
constexpr double kStepSeconds = 0.005;

double Share(uint16_t word)
{
    return word / 65535.0;
}

// The full count of a position whose low 16 bits travel, relative to the previous count.
int32_t Unwrapped(uint16_t low, int32_t previous)
{
    const auto prev = static_cast<uint32_t>(previous);
    const auto delta = static_cast<int16_t>(static_cast<uint16_t>(low - (prev & 0xFFFF)));
    return static_cast<int32_t>(prev + static_cast<uint32_t>(static_cast<int32_t>(delta)));
}

} // namespace

void EmulatedModule::SetProfileMode(bool on)
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    profile_ = on;
    ResetProfileLocked();
}

void EmulatedModule::SetHoldingFlag(bool on)
{
    std::lock_guard lock(mutex_);
    holdingFlag_ = on;
}

void EmulatedModule::RecordProfile(bool on)
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    recording_ = on;
}

std::vector<ProfileSample> EmulatedModule::TakeProfile()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return std::exchange(samples_, {});
}

void EmulatedModule::ResetProfileLocked()
{
    // The axes stand where they are: the path starts there again, at rest.
    pathVelocity_ = 0;
    into_ = 0;
    from_ = counts_;
    for (size_t i = 0; i < raw_.size(); ++i)
        raw_[i] = counts_[i];
    window_.clear();
    windowSum_ = {};
    steadyTicks_ = 0;
    tickCarry_ = 0;
}

void EmulatedModule::AdvanceProfileLocked(int64_t micros)
{
    if (micros <= 0)
        return;
    tickCarry_ += static_cast<double>(micros) * owner_.timeScale_;
    while (tickCarry_ >= kTickMicros) {
        // At rest with nothing to do: the time is not banked.
        if (positions_ == 0 && pathVelocity_ == 0 && steadyTicks_ >= static_cast<int>(window_.size()) &&
            !window_.empty() && !recording_) {
            tickCarry_ = 0;
            break;
        }
        tickCarry_ -= kTickMicros;
        ProfileTickLocked();
    }
}

void EmulatedModule::ExecuteHeadPositionLocked()
{
    const StreamEntry entry = buffer_.front();
    buffer_.pop_front();
    --positions_;
    const uint8_t* d = entry.data.data();
    lastRecords_[entry.code].assign(d, d + entry.size);
    lastRef_ = static_cast<int16_t>(ReadLe16(d));
    const int axes = std::min<int>((entry.size - 2) / 2, static_cast<int>(from_.size()));
    for (int i = 0; i < axes; ++i)
        from_[i] = Unwrapped(ReadLe16(d + 2 + 2 * i), from_[i]);
    RunHeadEntries();
    ++stats_.positionsExecuted;
    if (stats_.lowestLevel < 0 || positions_ < stats_.lowestLevel)
        stats_.lowestLevel = positions_;
    if (positions_ == 0)
        ++stats_.dryRuns;
}

void EmulatedModule::ProfileTickLocked()
{
    const double override = std::max(0, feedOverride_) / 1024.0;
    const double a = pathAccel_;
    double v = pathVelocity_;

    if (positions_ > 0) {
        // The head entry is a position (records ahead of it ran when they were reached).
        double command = Share(velocityWord_);
        const double headLength = command * kStepSeconds;
        // The most the velocity may reach this tick; limits further away than its braking
        // distance cannot bind.
        const double reach = a > 0 ? v + a * kTickSeconds : 1e9;
        double allowedAhead = 1e9;
        double distance = headLength - into_;
        bool first = true;
        for (const StreamEntry& entry : buffer_) {
            if (first) {
                first = false;
                continue;
            }
            if (a > 0 && 2 * a * distance > reach * reach)
                break;
            if (entry.code == 4) {
                command = Share(ReadLe16(entry.data.data()));
                const double cap = command * override;
                double limit = a > 0 ? BrakingLimit(cap, distance, v, a) : cap;
                // What the record asked under the override it came with binds as it is; what a
                // lower override (a hold) asks on top of it is braked to at the acceleration,
                // never harder: too little room is reached late, as a module reaches it.
                const double queued = std::max<int>(0, entry.feedOverride) / 1024.0;
                if (a > 0 && queued > override)
                    limit = std::max(limit, std::min(BrakingLimit(command * queued, distance, v, a),
                                                     v - a * kTickSeconds));
                allowedAhead = std::min(allowedAhead, limit);
            } else if (entry.code == 2) {
                distance += command * kStepSeconds;
            }
        }
        // The end of the buffer is reached at rest.
        if (!(a > 0 && 2 * a * distance > reach * reach))
            allowedAhead = std::min(allowedAhead, a > 0 ? BrakingLimit(0, std::max(0.0, distance), v, a) : 1e9);
        const double cap = Share(velocityWord_) * override;
        double next = a > 0 ? std::min(v + a * kTickSeconds, allowedAhead) : std::min(cap, allowedAhead);
        // The velocity in force is ramped down to (an override turned down).
        if (next > cap)
            next = a > 0 ? std::max(cap, v - a * kTickSeconds) : cap;
        next = std::max(0.0, next);
        into_ += (v + next) / 2 * kTickSeconds;
        v = next;
        // Positions passed run with the records behind them.
        double length = Share(velocityWord_) * kStepSeconds;
        while (positions_ > 0 && into_ >= length) {
            into_ -= length;
            ExecuteHeadPositionLocked();
            length = Share(velocityWord_) * kStepSeconds;
        }
        if (positions_ == 0) {
            into_ = 0;
            v = 0;
        }
        raw_ = {};
        for (size_t i = 0; i < raw_.size(); ++i)
            raw_[i] = from_[i];
        if (positions_ > 0 && length > 0) {
            const StreamEntry& head = buffer_.front();
            const uint8_t* d = head.data.data();
            const int axes = std::min<int>((head.size - 2) / 2, static_cast<int>(from_.size()));
            const double t = std::min(1.0, into_ / length);
            for (int i = 0; i < axes; ++i) {
                const int32_t to = Unwrapped(ReadLe16(d + 2 + 2 * i), from_[i]);
                raw_[i] = from_[i] + (to - from_[i]) * t;
            }
        }
    } else {
        v = 0;
        for (size_t i = 0; i < raw_.size(); ++i)
            raw_[i] = from_[i];
    }
    pathVelocity_ = v;

    // The moving average of the filter time.
    if (!window_.empty() && window_.back() == raw_)
        ++steadyTicks_;
    else
        steadyTicks_ = 0;
    window_.push_back(raw_);
    for (size_t i = 0; i < raw_.size(); ++i)
        windowSum_[i] += raw_[i];
    while (static_cast<int>(window_.size()) > filterTicks_) {
        for (size_t i = 0; i < raw_.size(); ++i)
            windowSum_[i] -= window_.front()[i];
        window_.pop_front();
    }
    const double n = static_cast<double>(window_.size());
    std::array<double, 9> output{};
    for (size_t i = 0; i < counts_.size(); ++i) {
        output[i] = windowSum_[i] / n;
        counts_[i] = static_cast<int32_t>(std::lround(output[i]));
    }

    moduleMicros_ += kTickMicros;
    if (recording_ && ++tickCount_ % kTicksPerSample == 0) {
        ProfileSample sample;
        sample.micros = moduleMicros_;
        sample.counts = counts_;
        sample.position = output;
        sample.velocity = v;
        samples_.push_back(sample);
    }
    AxesMovedLocked();
}

} // namespace talvex::emu
