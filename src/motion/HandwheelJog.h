#pragma once
// The arithmetic of the handwheel jog and of the handwheel module's display, apart from the
// module I/O: the filter that turns the handwheel's counter and time stamps into a target count
// and a feed-forward speed, the steering that turns a wanted velocity into the commanded one
// within the acceleration, speed and soft limits, and the display text's character code.
//
// Counter and time stamps are 32-bit words that wrap; differences are taken in wrapping 32-bit
// arithmetic before they become doubles. Time stamps count in 0.1 µs.
#include "core/AxisVector.h"
#include "core/RingBuffer.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvex {

class MachineState;

// The handwheel's counts, filtered: a moving average over n samples of 10 ms (n = filter time
// / 10 ms + 1) gives the target in counts from the start, held within the whole counts of
// lo..hi (counts turned beyond are dropped); the speed of the last n counts gives the
// feed-forward, which decays to 0 over five samples without a count and is 0 at a limit.
class HandwheelCountFilter {
public:
    static constexpr double kTicksPerSecond = 10'000'000;
    static constexpr int kIdleSamples = 5;
    static constexpr int kMaxLength = 10'000;

    // step: units per count, for the feed-forward; lo and hi: the count range.
    void Start(std::uint32_t counter, std::uint32_t edge, std::uint32_t stamp, int filterTimeMs, double step,
               double lo, double hi);
    // One poll's words. A sample is taken when the time stamp moved, or at every call with
    // everyPoll (a handwheel without its own clock). True when a sample was taken.
    bool Update(std::uint32_t counter, std::uint32_t edge, std::uint32_t stamp, bool everyPoll);

    // The target in counts from the start, within lo..hi.
    double Position() const { return static_cast<double>(distance_) / n_; }
    // Units per second.
    double Feed() const { return ff_; }
    // The target in 1/n counts.
    std::int64_t Distance() const { return distance_; }
    int Length() const { return n_; }
    std::uint32_t LastCount() const { return lastCount_; }

private:
    void HoldInRange();

    RingBuffer counts_{1, false};
    RingBuffer times_{1, false};
    MovingAvg average_{1, false};
    int n_ = 1;
    double step_ = 0;
    double lo_ = 0;
    double hi_ = 0;
    std::uint32_t lastCount_ = 0;
    std::uint32_t lastStamp_ = 0;
    int idle_ = 0;
    double ff_ = 0;
    std::int64_t distance_ = 0;
    // The counts turned since the start, within the whole counts of the range.
    std::int64_t raw_ = 0;
    std::int64_t rawLo_ = 0;
    std::int64_t rawHi_ = 0;
};

// The commanded velocity of a handwheel jog (machine units per second), steered toward the
// wanted one every 10 ms.
class HandwheelSteering {
public:
    static constexpr double kCycle = 0.01;

    // mask: the axes that move; vmax: speed limit along the jog; accel: acceleration along it
    // (for braking); the change per cycle comes from each axis's WorkAcceler and accFactor
    // (percent).
    void Start(int mask, double vmax, double accel, double accFactor);
    // Lowers v so that every axis of the mask can still stop, at 70 % of the possible braking
    // speed, before the soft limit (of view) it runs toward. Returns the factor applied.
    double Brake(const MachineState& view, const AxisVector& actual, AxisVector& v) const;
    // Takes v as the next commanded velocity: its change per cycle keeps every axis within its
    // step, its speed every axis within vmax, and axes outside the mask stand.
    const AxisVector& Steer(const AxisVector& v);

    const AxisVector& Velocity() const { return vc_; }
    double Speed() const { return vc_.Length(); }
    // The direction target for the module: the velocity scaled to 1.28 vmax (0 when standing).
    AxisVector Direction() const;
    // The speed as a fraction of vmax in 2^-30.
    std::int32_t Ratio() const;
    double MaxSpeed() const { return vmax_; }
    double MaxChange(int axis) const { return dvmax_[static_cast<std::size_t>(axis)]; }

private:
    bool InMask(int axis) const { return (mask_ >> axis & 1) != 0; }

    int mask_ = 0;
    double vmax_ = 0;
    double accel_ = 0;
    std::array<double, kAxisCount> dvmax_{};
    AxisVector vc_;
};

// UTF-8 to the display's Latin-1: a character outside Latin-1, or a byte that is no valid
// UTF-8, becomes '?'. The text ends at a zero character.
std::string DisplayLatin1(std::string_view utf8);

// The display's character code of a Latin-1 text: characters below 160 as they are, 160..255
// through the module's table. At most 60 characters; ends at a zero character.
std::string TranscodeDisplayText(std::string_view latin1);

// The display record for a text (UTF-8): FF 01 00 for an empty text, else FF 02 00 and the
// first 57 characters, coded.
std::string DisplayRecord(std::string_view utf8);

} // namespace talvex
