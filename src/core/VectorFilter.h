#pragma once

#include "core/AxisVector.h"
#include "core/LinkedList.h"
#include "core/RingBuffer.h"

#include <array>
#include <cstdint>
#include <memory>

namespace talvex {

// Nine chains of filter stages, one per axis, plus one extra chain for a scalar (the nominal
// velocity) that travels through the stages as the bit pattern of a single-precision float.
// The filter owns its stages. Used by one thread only.
class VectorFilter {
public:
    VectorFilter() = default;
    VectorFilter(const VectorFilter&) = delete;
    VectorFilter& operator=(const VectorFilter&) = delete;
    virtual ~VectorFilter();

    // Appends a stage to the end of an axis chain (0..8; another axis is reported and the
    // stage dropped) or to the extra chain.
    void AddStage(int axis, std::unique_ptr<RingBuffer> stage);
    void AddExtraStage(std::unique_ptr<RingBuffer> stage);

    // Runs one cycle: each axis value through its chain in order, the extra value into every
    // extra stage. Records whether every axis stage is settled.
    AxisSteps DoFilter(const AxisSteps& input, double extra);
    // The extra output of the last DoFilter (the extra value itself when the extra chain is
    // empty); true when it differs from the one returned by the previous call.
    bool GetExtraOutput(double& value);
    bool IsSettled() const { return settled_; }

    // Resets the axis stages and runs the filter with the input (extra value 0) until it is
    // settled. An input that cannot settle the stages is reported; the filter then stops
    // after as many cycles as any input would need.
    void Flush(const AxisSteps& input);
    // Deletes every stage of all ten chains.
    void Clear();

    int StageCount(int axis) const;
    int ExtraStageCount() const;

private:
    std::array<LinkedList, kAxisCount> chains_;
    LinkedList extra_;
    bool settled_ = true;
    float extraOutput_ = 0.0f;
    float lastReportedExtra_ = 0.0f;
};

struct FilterLengthPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

// The two moving-average lengths, in cycles, of the jerk-limited profile of velocity v,
// acceleration a and jerk j. An input that is not a positive number gives 0 for both (no
// stage); lengths are capped at RingBuffer::kMaxLength.
FilterLengthPair FilterLengths(double v, double a, double j, double cycleTime);

} // namespace talvex
