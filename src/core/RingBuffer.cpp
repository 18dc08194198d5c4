#include "core/RingBuffer.h"

#include "core/Assert.h"

#include <algorithm>

namespace talvex {

RingBuffer::RingBuffer(std::int32_t n, bool compareWithZero) : compareWithZero_(compareWithZero)
{
    n = CheckedLength(n);
    SetCapacity(n);
    n_ = n;
    RingBuffer::Reset();
}

std::int32_t RingBuffer::CheckedLength(std::int32_t n)
{
    TALVEX_REPORT_ASSERT(n >= 0 && n <= kMaxLength, "RingBuffer window length out of range");
    return std::clamp(n, 0, kMaxLength);
}

void RingBuffer::SetCapacity(std::int32_t n)
{
    std::uint32_t mask = 255;
    while (mask < static_cast<std::uint32_t>(n)) {
        mask = 2 * mask + 1;
    }
    mask_ = mask;
    ring_.assign(mask + 1, 0);
}

std::int32_t RingBuffer::Push(std::int32_t x)
{
    // A window of 0 delays nothing (and would otherwise hand out the oldest slot of the ring).
    const std::int32_t out = n_ > 0 ? Get(n_) : x;
    const std::int32_t reference = compareWithZero_ ? 0 : Get(1);
    if (x != reference) {
        pending_ = n_;
    } else if (pending_ > 0) {
        --pending_;
    }
    ring_[static_cast<std::uint32_t>(write_)] = x;
    write_ = static_cast<std::int32_t>((static_cast<std::uint32_t>(write_) + 1) & mask_);
    return out;
}

void RingBuffer::PushUntilSettled(std::int32_t x)
{
    // At least one push, so that priming a new stage with a value other than 0 fills it;
    // n + 1 pushes settle any stage that can settle under x at all.
    std::int32_t pushes = 0;
    do {
        Push(x);
        ++pushes;
    } while (!IsSettled() && pushes <= n_);
    TALVEX_REPORT_ASSERT(IsSettled(), "PushUntilSettled: the input cannot settle the stage");
}

void RingBuffer::Reset()
{
    std::fill(ring_.begin(), ring_.end(), 0);
    write_ = 0;
    pending_ = 0;
}

void RingBuffer::SetLength(std::int32_t n)
{
    n = CheckedLength(n);
    if (Capacity() < n) {
        SetCapacity(n);
    }
    n_ = n;
    Reset();
}

std::int32_t MovingAvg::Push(std::int32_t x)
{
    const std::int32_t old = RingBuffer::Push(x);
    if (n_ <= 0) {
        return x; // a window of 0 averages nothing
    }
    sum_ += static_cast<std::int64_t>(x) - old;
    const std::int64_t t = sum_ + remainder_;
    const std::int64_t result = t / n_; // truncates towards zero
    remainder_ = t - result * n_;
    return static_cast<std::int32_t>(result);
}

void MovingAvg::PushUntilSettled(std::int32_t x)
{
    sum_ = 0;
    remainder_ = 0;
    RingBuffer::PushUntilSettled(x);
    // The window may already have held x before (no push was needed): the sum must match
    // what is in it, or the next pushes would lose or invent counts.
    std::int64_t sum = 0;
    for (std::int32_t k = 1; k <= n_; ++k) {
        sum += Get(k);
    }
    sum_ = sum;
}

void MovingAvg::Reset()
{
    RingBuffer::Reset();
    sum_ = 0;
    remainder_ = 0;
}

} // namespace talvex
