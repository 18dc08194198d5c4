#pragma once

#include "core/LinkedList.h"

#include <cstdint>
#include <vector>

namespace talvex {

// An integer delay line of window length n that also tracks whether its input has come to
// rest: settled once n pushes in a row brought no change. "Change" is an input other than 0
// when comparing with zero, else an input that differs from the previous one. Stages are list
// nodes so that a VectorFilter can chain them.
class RingBuffer : public LinkedNode {
public:
    // Longest window; a longer one is reported and cut to this.
    static constexpr std::int32_t kMaxLength = 1 << 22;

    RingBuffer(std::int32_t n, bool compareWithZero);

    // Stores x and returns the value pushed n pushes ago (x itself for a window of 0).
    virtual std::int32_t Push(std::int32_t x);
    virtual bool IsSettled() const { return pending_ == 0; }
    // Pushes x at least once and then until the stage is settled. An input that can never
    // settle the stage (a value other than 0 when comparing with zero) is reported and stops
    // after n + 1 pushes.
    virtual void PushUntilSettled(std::int32_t x);
    // All values 0, nothing pending.
    virtual void Reset();

    // New window length; the ring grows when needed. Resets the stage.
    void SetLength(std::int32_t n);
    // The value pushed k pushes ago (k = 1 the newest).
    std::int32_t Get(std::int32_t k) const { return ring_[static_cast<std::uint32_t>(write_ - k) & mask_]; }

    std::int32_t Length() const { return n_; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(ring_.size()); }
    bool ComparesWithZero() const { return compareWithZero_; }

protected:
    void SetCapacity(std::int32_t n);
    static std::int32_t CheckedLength(std::int32_t n);

    std::vector<std::int32_t> ring_;
    std::int32_t write_ = 0;
    std::uint32_t mask_ = 0;
    std::int32_t n_ = 0;
    std::int32_t pending_ = 0;
    bool compareWithZero_;
};

// Integer moving average over the window. The remainder of each division is carried to the
// next push, so that over time the outputs add up to the sum of the inputs: no count is lost.
class MovingAvg : public RingBuffer {
public:
    MovingAvg(std::int32_t n, bool compareWithZero) : RingBuffer(n, compareWithZero) {}

    std::int32_t Push(std::int32_t x) override;
    void PushUntilSettled(std::int32_t x) override;
    void Reset() override;

private:
    // Wider than the values so that a full window cannot overflow.
    std::int64_t sum_ = 0;
    std::int64_t remainder_ = 0;
};

} // namespace talvex
