/*
 * Runs axis steps through chains of delay and averaging stages and works out how long such stages
 * must be. AddStage and AddExtraStage hand stages over to the chains, DoFilter advances them all
 * by one cycle, and Clear deletes them. DoFilter also refreshes settled_ and extraOutput_, which
 * Flush and GetExtraOutput then read.
 */
#include "core/VectorFilter.h"

#include "core/Assert.h"
#include "core/Logging.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace talvex {

namespace {

RingBuffer* Stage(LinkedNode* node)
{
    return static_cast<RingBuffer*>(node);
}

void DeleteStages(LinkedList& chain)
{
    while (LinkedNode* node = chain.PopFirst()) {
        delete Stage(node);
    }
}

int Count(const LinkedList& chain)
{
    int n = 0;
    for (LinkedNode* node = chain.First(); node != nullptr; node = node->Next()) {
        ++n;
    }
    return n;
}

std::int32_t LengthInCycles(double t, double cycleTime)
{
    const double cycles = std::ceil(t / cycleTime);
    // Written as a negation so that a NaN also ends up here.
    if (!(cycles > 0.0)) {
        return 0;
    }
    // Must precede the cast, since converting a double that does not fit the integer is undefined.
    if (cycles >= RingBuffer::kMaxLength) {
        ReportAssertion({__FILE__, __LINE__, "FilterLengths", "length <= RingBuffer::kMaxLength",
                         "filter length too long"});
        return RingBuffer::kMaxLength;
    }
    // Rounded up, so a started cycle counts in full: 0.05 at a cycle time of 0.012 is 4.17 cycles
    // and gives 5.
    return static_cast<std::int32_t>(cycles);
}

} // namespace

VectorFilter::~VectorFilter()
{
    Clear();
}

void VectorFilter::AddStage(int axis, std::unique_ptr<RingBuffer> stage)
{
    if (!TALVEX_REPORT_ASSERT(axis >= 0 && axis < kAxisCount, "VectorFilter::AddStage axis out of range")) {
        return;
    }
    // From here the chain owns the stage; on the early return above, the unique_ptr still owns it
    // and deletes it.
    chains_[axis].AddTail(stage.release());
}

void VectorFilter::AddExtraStage(std::unique_ptr<RingBuffer> stage)
{
    extra_.AddTail(stage.release());
}

AxisSteps VectorFilter::DoFilter(const AxisSteps& input, double extra)
{
    settled_ = true;
    AxisSteps output;
    for (int i = 0; i < kAxisCount; ++i) {
        std::int32_t value = input.AtConst(i);
        for (LinkedNode* node = chains_[i].First(); node != nullptr; node = node->Next()) {
            value = Stage(node)->Push(value);
            if (!Stage(node)->IsSettled()) {
                // One moving axis stage is enough to clear the flag; the extra stages have no say
                // in it.
                settled_ = false;
            }
        }
        output[i] = value;
    }

    // Every extra stage gets the same input; the last one's output is the extra output.
    const auto bits = std::bit_cast<std::int32_t>(static_cast<float>(extra));
    std::int32_t extraOut = bits;
    for (LinkedNode* node = extra_.First(); node != nullptr; node = node->Next()) {
        // The pattern survives only in stages that return values unchanged, as RingBuffer::Push
        // does; a MovingAvg would average bit patterns, not velocities.
        extraOut = Stage(node)->Push(bits);
    }
    extraOutput_ = std::bit_cast<float>(extraOut);

    if (settled_) {
        LogMessage(kLogPositionData | 6, "DoFilter settled!");
    }
    return output;
}

bool VectorFilter::GetExtraOutput(double& value)
{
    // Written even when the result is false. The comparison starts from 0, so a first output of 0
    // counts as unchanged.
    value = extraOutput_;
    if (extraOutput_ == lastReportedExtra_) {
        return false;
    }
    lastReportedExtra_ = extraOutput_;
    return true;
}

void VectorFilter::Flush(const AxisSteps& input)
{
    // Each stage settles within its window (plus one push) after the stage before it came to
    // rest; twice the sum over a chain is ample for any input that can settle it at all.
    std::int64_t limit = 1;
    for (auto& chain : chains_) {
        std::int64_t chainCycles = 1;
        for (LinkedNode* node = chain.First(); node != nullptr; node = node->Next()) {
            Stage(node)->Reset();
            // Stages of length 3 and 5 give 1 + 4 + 6 = 11, so a limit of 22 cycles.
            chainCycles += Stage(node)->Length() + 1;
        }
        limit = std::max(limit, 2 * chainCycles);
    }
    for (std::int64_t i = 0; i < limit; ++i) {
        DoFilter(input, 0.0);
        if (settled_) {
            return;
        }
    }
    ReportAssertion(
        {__FILE__, __LINE__, "VectorFilter::Flush", "settled", "the input cannot settle the filter"});
}

void VectorFilter::Clear()
{
    for (auto& chain : chains_) {
        DeleteStages(chain);
    }
    DeleteStages(extra_);
    settled_ = true;
}

int VectorFilter::StageCount(int axis) const
{
    return (axis >= 0 && axis < kAxisCount) ? Count(chains_[axis]) : 0;
}

int VectorFilter::ExtraStageCount() const
{
    return Count(extra_);
}

FilterLengthPair FilterLengths(double v, double a, double j, double cycleTime)
{
    // A limit that is 0, negative or not a number describes no profile: no stage, and no
    // division by zero.
    if (!(v > 0.0) || !(a > 0.0) || !(j > 0.0) || !(cycleTime > 0.0)) {
        return {};
    }
    // Time to reach v by raising the acceleration at rate j and lowering it again, each for g; the
    // peak is then j * g.
    const double g = std::sqrt(v / j);
    double t1 = g;
    double t2 = g;
    // If that peak exceeds a, the ramp is cut at a: v = 100, a = 20, j = 100 has g = 1 and a peak
    // of 100, so t1 = 0.2 and t2 = 5. At a cycle time of 0.25 the lengths are 1 and 20.
    if (j * g > a) {
        t1 = a / j;
        t2 = v / a;
    }
    return {LengthInCycles(t1, cycleTime), LengthInCycles(t2, cycleTime)};
}

} // namespace talvex
