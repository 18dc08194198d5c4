// The real machine's position output: machine positions to drive counts, the knife's C axis
// through the tangential filter, backlash or lead-screw offsets through the backlash filter,
// and the way back from the counts read to the machine position. Worker thread only; nothing
// here allocates after the set-up.
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "driver/ModuleStatus.h"
#include "driver/TalvDriver.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/SpindleMapping.h"
#include "motionrules/TraceBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace talvex {

namespace {

constexpr int kDriveChannels = 9;
constexpr int kZAxis = 2;
constexpr int kKnifeAxis = 5;
constexpr double kOutputCycle = 0.005;
// BacklashEna: 2 takes Z's forward offset as soon as Z stops moving down; 3 takes the size of
// the lead-screw tables as the filter's travel (the tables hold the backlash).
constexpr int kBacklashZForward = 2;
constexpr int kBacklashTable = 3;

std::int32_t NearestCount(double x)
{
    return static_cast<std::int32_t>(std::floor(x + 0.5));
}

bool BitSet(std::uint32_t mask, int bit)
{
    return (mask >> bit & 1u) != 0;
}

} // namespace

// ---- set-up -------------------------------------------------------------------------------------

void RealMachine::InitTangentialFilter()
{
    knifeFilter_.Clear();
    tanOn_ = false;
    tanDelay_ = 0;
    tanStart_ = 0;
    knifeChannel_ = -1;
    if (GetMachineSettings().MachineType != kKnifeCutter)
        return;
    const AxisMap& map = GetAxisMap();
    const int k = map.MasterChannelOfAxis(kKnifeAxis);
    if (k < 0 || k >= kDriveChannels)
        return;
    const std::int32_t perRev = std::abs(NearestCount(stepScale_[static_cast<std::size_t>(k)] * 360));
    if (perRev == 0)
        return;
    knifeChannel_ = k;
    countsPerRev_ = perRev;
    halfRev_ = perRev / 2;
    filtered_ = actCounts_;
    prevRaw_ = actCounts_;
    const std::int32_t reduced = prevRaw_[k] % perRev;
    revBase_ = prevRaw_[k] - reduced;
    prevRaw_[k] = reduced;

    const AxisRecord& c = GetAxisParameters().Axes[kKnifeAxis];
    const FilterLengthPair t =
        FilterLengths(GetMachineSettings().TanStopAngle, c.MaxVelocity, c.WorkAcceler, kOutputCycle);
    tanDelay_ = (t.first + t.second) / 2;
    LogMessage(0x44, "Tangential knife filter t1=%d t2=%d", t.first, t.second);
    for (const std::int32_t n : {t.first, t.second})
        if (n != 0)
            knifeFilter_.AddStage(k, std::make_unique<MovingAvg>(n, true));
    if (tanDelay_ != 0) {
        for (int ch = 0; ch < kDriveChannels; ++ch)
            if (ch != k && map.AxisOfChannel(ch) >= 0)
                knifeFilter_.AddStage(ch, std::make_unique<RingBuffer>(tanDelay_, true));
        knifeFilter_.AddExtraStage(std::make_unique<RingBuffer>(tanDelay_, false));
    }
    tanOn_ = true;
}

void RealMachine::InitCompensation()
{
    backlashFilter_.Clear();
    halfBacklash_.fill(0);
    halfBacklashUnits_.fill(0);
    // The filter starts primed with every forward offset: the signs start forward too.
    backlashMask_ = 0;
    RealState().SetBacklashSigns(0);

    const AxisParameters& axes = GetAxisParameters();
    const AxisMap& map = GetAxisMap();
    backlashOn_ = axes.BacklashEna != 0;
    mappingOn_ = SpindleMappingAnyMapping();
    if (mappingOn_) {
        for (int a = 0; a < kDriveChannels; ++a) {
            SpindleMapping& table = GetSpindleMapping(a);
            const AxisRecord& record = axes.Axes[static_cast<std::size_t>(a)];
            if (map.IsAxisUsed(a) && table.IsMappingEnabled() && !table.Fit(record.MinPosition, record.MaxPosition))
                table.SetMappingEnabled(false);
        }
    }
    LogMessage(0x43, "InitCompensation() SMap=%d Backlash=%d", mappingOn_ ? 1 : 0, backlashOn_ ? 1 : 0);
    if (!backlashOn_)
        return;

    GetInternalActPos();
    std::int32_t t1 = 0;
    std::int32_t t2 = 0;
    for (int c = 0; c < kDriveChannels; ++c) {
        const int a = map.AxisOfChannel(c);
        const double scale = stepScale_[static_cast<std::size_t>(c)];
        if (a < 0 || scale == 0)
            continue;
        const AxisRecord& record = axes.Axes[static_cast<std::size_t>(a)];
        double m = 0;
        if (axes.BacklashEna == kBacklashTable) {
            m = GetSpindleMapping(a).GetMaxCorrection();
        } else {
            halfBacklash_[static_cast<std::size_t>(c)] = NearestCount(record.Backlash / 2 * scale);
            m = halfBacklash_[static_cast<std::size_t>(c)] / scale;
            halfBacklashUnits_[static_cast<std::size_t>(a)] = m;
        }
        if (m != 0) {
            const FilterLengthPair t = FilterLengths(std::abs(m), record.MaxVelocity, record.WorkAcceler, kOutputCycle);
            t1 = std::max(t1, t.first);
            t2 = std::max(t2, t.second);
        }
        reversal_[static_cast<std::size_t>(a)] = actCounts_[c] / scale - m;
    }
    LogMessage(0x44, "Backlash filter t1=%d t2=%d", t1, t2);
    if (t1 == 0 && t2 == 0) {
        backlashOn_ = false;
        return;
    }
    for (int c = 0; c < kDriveChannels; ++c) {
        if (map.AxisOfChannel(c) < 0)
            continue;
        for (const std::int32_t n : {t1, t2}) {
            if (n == 0)
                continue;
            auto stage = std::make_unique<MovingAvg>(n, false);
            stage->PushUntilSettled(halfBacklash_[static_cast<std::size_t>(c)]);
            backlashFilter_.AddStage(c, std::move(stage));
        }
    }
    if (t1 + t2 >= 2)
        backlashFilter_.AddExtraStage(std::make_unique<RingBuffer>((t1 + t2) / 2, false));
}

// ---- conversions --------------------------------------------------------------------------------

void RealMachine::MachineToDrive(const AxisVector& position, AxisSteps& counts)
{
    AxisVector p = position;
    if (attachedState) {
        if ((runState.load() & kRunHandwheelJog) != 0)
            attachedState->SwapToolAxis(p);
        else
            attachedState->RemoveToolOffset(p);
    }
    p = GetAxisParameters().GeometryLevel.ToMachine(p);
    const AxisMap& map = GetAxisMap();
    for (int c = 0; c < kDriveChannels; ++c) {
        const int a = map.AxisOfChannel(c);
        if (a < 0)
            continue;
        channelPos_[c] = p[a];
        counts[c] = NearestCount(stepScale_[static_cast<std::size_t>(c)] * p[a]);
    }
}

AxisSteps RealMachine::ForwardCompensation(std::uint32_t directionBits) const
{
    AxisSteps offsets;
    if (!mappingOn_)
        return offsets;
    const AxisMap& map = GetAxisMap();
    for (int c = 0; c < kDriveChannels; ++c) {
        const int a = map.AxisOfChannel(c);
        if (a < 0)
            continue;
        const SpindleMapping& table = GetSpindleMapping(a);
        if (!table.IsMappingEnabled())
            continue;
        const double p = channelPos_[c];
        const double offset = table.InverseMap(p, !BitSet(directionBits, c)) - p;
        offsets[c] = NearestCount(stepScale_[static_cast<std::size_t>(c)] * offset);
    }
    if (IsLogEnabled(0x44)) {
        const auto units = [&](int c) { return offsets[c] / (stepScale_[static_cast<std::size_t>(c)]); };
        LogMessage(0x44, "Forward compensation offset X%f Y%f Z%f", units(0), units(1), units(2));
    }
    return offsets;
}

void RealMachine::ReverseCompensation(const AxisSteps& counts, AxisVector& position) const
{
    // The signs the displayed state has reached with the motion, so they match the counts read.
    const auto signs = static_cast<std::uint32_t>(RealState().GetBacklashSigns());
    const AxisMap& map = GetAxisMap();
    const int axes = std::clamp(axisCount_, 1, TalvDriver::kMaxAxes);
    AxisVector machine;
    for (int a = 0; a < kDriveChannels; ++a) {
        const int c = map.IsAxisUsed(a) ? map.MasterChannelOfAxis(a) : -1;
        if (c < 0 || c >= axes)
            continue;
        const double scale = stepScale_[static_cast<std::size_t>(c)];
        if (scale == 0)
            continue;
        double p = counts[c] / scale;
        if (mappingOn_) {
            const SpindleMapping& table = GetSpindleMapping(a);
            if (table.IsMappingEnabled())
                p = table.Map(p, !BitSet(signs, c));
        } else if (backlashOn_) {
            const std::int32_t half = halfBacklash_[static_cast<std::size_t>(c)];
            p -= (BitSet(signs, c) ? -half : half) / scale;
        }
        machine[a] = p;
    }
    if (mappingOn_ || backlashOn_)
        LogMessage(0x44, "Reverse compensation offset X%f Y%f Z%f", machine[0], machine[1], machine[2]);
    position = GetAxisParameters().GeometryLevel.FromMachine(machine);
    if (attachedState)
        attachedState->ApplyToolOffset(position);
}

// ---- output -------------------------------------------------------------------------------------

void RealMachine::NextPosition(const AxisVector& position, int mode)
{
    laserDue_ = false;
    if (laserMode_ && sHeld_ > 0) {
        // Where in this step the power change was programmed: the module switches there. The
        // point is taken in every axis, so a move along Z or A alone does not pass it at its
        // start; a step that starts on it leaves it behind (a closed path starts where it
        // ends). Words programmed before the pending segment are due with its first position.
        const double tol = GetAxisParameters().PositionTolerance;
        const double d1 = (sStart_ - lastOutput_).Length();
        const double d2 = (position - sStart_).Length();
        const double step = (position - lastOutput_).Length();
        pwmFlyFraction_ = d1 + d2 > 0 ? d1 / (d1 + d2) : 0;
        laserDue_ = sHeldSent_ > 0 || (d1 + d2 <= step + 2 * tol && (d1 > tol || d2 <= tol));
        LogMessage(0x46, "NextPosition() from x=%1.3f y=%1.3f to x=%1.3f y=%1.3f", lastOutput_[0], lastOutput_[1],
                   position[0], position[1]);
    } else {
        LogMessage(0x46, "NextPosition() x=%1.3f y=%1.3f z=%1.3f c=%1.3f", position[0], position[1], position[2],
                   position[kKnifeAxis]);
    }
    lastOutput_ = position;
    AxisSteps u = lastSent_;
    MachineToDrive(position, u);
    const double vOut = velocity_.load();
    const bool knife = tanOn_ && IsKnifeToolActive();
    // The velocity as delayed by the knife filter; without it the profile has sent it already.
    double delayed = vOut;
    bool delayedChanged = false;
    const auto sendVelocity = [&](double v, const char* text) {
        LogMessage(0x44, text, v);
        TalvDriver* driver = ActiveDriver();
        Drive(driver && driver->SetVelocity(ModuleId(), v));
        CheckConnection();
    };
    const AxisSteps none;

    if (tanOn_) {
        AxisSteps w = u - prevRaw_;
        // C turns the short way: 350 to 10 degrees is +20, not -340.
        std::int32_t& turn = w[knifeChannel_];
        if (turn > halfRev_)
            turn -= countsPerRev_;
        else if (turn < -halfRev_)
            turn += countsPerRev_;
        prevRaw_ = u;
        if (knife) {
            AxisSteps b = knifeFilter_.DoFilter(w, vOut);
            filtered_ += b;
            delayedChanged = knifeFilter_.GetExtraOutput(delayed);
            if (tanStart_ < tanDelay_) {
                LogMessage(0x45, "Tangential filter start X%d Y%d Z%d C%d", w[0], w[1], w[2], w[kKnifeAxis]);
                ++tanStart_;
                while (b == none) {
                    if (delayedChanged && delayed != 0)
                        sendVelocity(delayed, "Tangential delayed SetVelocity = %f");
                    if (mode != kPositionFinal || knifeFilter_.IsSettled())
                        return;
                    b = knifeFilter_.DoFilter(none, vOut);
                    filtered_ += b;
                    delayedChanged = knifeFilter_.GetExtraOutput(delayed);
                }
            }
        } else {
            filtered_ += w;
        }
        u = filtered_;
    }

    if (backlashOn_) {
        const AxisParameters& axes = GetAxisParameters();
        const AxisMap& map = GetAxisMap();
        std::uint32_t mask = backlashMask_;
        // One decision per axis, taken at its master channel, so that a gantry's second channel
        // follows it rather than seeing no travel from the reversal point just moved.
        std::array<int, kDriveChannels> turned{};
        for (int a = 0; a < kDriveChannels; ++a) {
            const int c = map.IsAxisUsed(a) ? map.MasterChannelOfAxis(a) : -1;
            const double scale = c >= 0 && c < kDriveChannels ? stepScale_[static_cast<std::size_t>(c)] : 0.0;
            if (scale == 0)
                continue;
            const double p = channelPos_[c];
            const double diff = p - reversal_[static_cast<std::size_t>(a)];
            const double k = 1 / std::abs(scale);
            if (diff < -k) {
                reversal_[static_cast<std::size_t>(a)] = p;
                turned[static_cast<std::size_t>(a)] = -1;
            } else if (diff > k || (a == kZAxis && axes.BacklashEna == kBacklashZForward && diff >= 0)) {
                reversal_[static_cast<std::size_t>(a)] = p;
                turned[static_cast<std::size_t>(a)] = 1;
            }
            if (turned[static_cast<std::size_t>(a)] != 0)
                LogMessage(0x44, "Backlash change axis=%d diff=%1.3f", a, diff);
        }
        AxisSteps offsets;
        for (int c = 0; c < kDriveChannels; ++c) {
            const int a = map.AxisOfChannel(c);
            if (a < 0)
                continue;
            const std::uint32_t bit = 1u << c;
            if (turned[static_cast<std::size_t>(a)] < 0)
                mask |= bit;
            else if (turned[static_cast<std::size_t>(a)] > 0)
                mask &= ~bit;
            const std::int32_t half = halfBacklash_[static_cast<std::size_t>(c)];
            offsets[c] = (mask & bit) != 0 ? -half : half;
        }
        if (mask != backlashMask_) {
            LogMessage(0x44, "Backlash new signs %x", mask);
            backlashMask_ = mask;
            if (TraceBuffer* trace = Trace()) {
                StateChange* change = StateChange::NewWithArg('b', 0);
                change->command.number = static_cast<std::int32_t>(mask);
                trace->WriteWithChange(RefNum(), PendingLine(), outputVelocity_ * feedFactor_, change);
            }
        }
        if (mappingOn_)
            offsets = ForwardCompensation(mask);
        for (;;) {
            const AxisSteps b = backlashFilter_.DoFilter(offsets, delayed);
            LogMessage(0x44, "Backlash blPos = X%d Y%d Z%d", b[0], b[1], b[2]);
            double v = 0;
            if (backlashFilter_.GetExtraOutput(v) && v != 0)
                sendVelocity(v, "Backlash delayed SetVelocity = %f");
            SendPosition(u + b, mode);
            if (mode != kPositionFinal)
                return;
            if (backlashFilter_.IsSettled() && (!knife || knifeFilter_.IsSettled()))
                return;
            LogMessage(0x45, "Backlash filter P1=%1.3f P2=%1.3f P3=%1.3f P4=%1.3f", position[0], position[1],
                       position[2], position[3]);
            if (knife) {
                filtered_ += knifeFilter_.DoFilter(none, vOut);
                u = filtered_;
            }
        }
    }

    const AxisSteps lead = ForwardCompensation(0);
    u += lead;
    for (;;) {
        if (delayedChanged && delayed != 0)
            sendVelocity(delayed, "Tangential delayed SetVelocity = %f");
        SendPosition(u, mode);
        if (!knife || mode != kPositionFinal)
            return;
        if (knifeFilter_.IsSettled()) {
            LogMessage(0x46, "Tangential filter settled!");
            return;
        }
        filtered_ += knifeFilter_.DoFilter(none, vOut);
        delayedChanged = knifeFilter_.GetExtraOutput(delayed);
        LogMessage(0x46, "Tangential filter stop X%d Y%d Z%d C%d", filtered_[0], filtered_[1], filtered_[2],
                   filtered_[kKnifeAxis]);
        // The lead-screw offsets stay on while the filter drains.
        u = filtered_ + lead;
    }
}

void RealMachine::SendPosition(const AxisSteps& counts, int mode)
{
    if (mode == kPositionFinal && (counts == lastSent_ || (runState.load() & kRunBreakRequested) != 0))
        return;
    lastSent_ = counts;
    if (!safety_.IsReady()) {
        DropPendingSegment();
        // Nothing moves on a closed link: the waits of a stopped run's end sequence must not
        // ramp down a velocity and throw this error again, past the run that tells it.
        velocity_ = 0;
        Raise(kErrNetwork);
    }
    // The held S words go out on the fly with the step that reaches their point, once.
    if (laserMode_ && sHeld_ > 0 && laserDue_) {
        laserDue_ = false;
        UpdatePwm(true);
        sHeld_ = 0;
        sSum_ = 0;
    }
    ++positionsSincePoll_;
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = ModuleId();
    ModuleProgress progress;
    for (;;) {
        int level = bufferLevel_.load();
        // Homing moves on while the module holds (bit 15): it must reach its switch.
        if (mode == kPositionHoming)
            level &= module_status::kLevelMask;
        // The records between the positions fill the module's buffer as well.
        std::uint32_t records = 0;
        if (level + RecordsHeld(level, records) < bufferLimit_) {
            std::uint16_t ref = 0;
            int newLevel = 0;
            const bool ok = Drive(driver && driver->NextPosition(id, counts.Data(), axisCount_, &ref, &newLevel));
            motionSent_ = true;
            if (!ok) {
                LogMessage(0x41, "NextPosition SetPosition error");
                CheckConnection();
                return;
            }
            CountPosition(records);
            refNum_ = ref;
            bufferLevel_ = newLevel;
            if (newLevel > module_status::kLevelMask) {
                LogMessage(0x42, "NextPosition Warning");
                if (mode != kPositionHoming)
                    CheckMotionStop(true);
                return;
            }
            if (IsLogEnabled(0x47))
                LogMessage(0x47, "Pos = (%d,%d,%d,%d,%d) buf=%d", counts[0], counts[1], counts[2], counts[3],
                           counts[4], newLevel);
            if (positionsSincePoll_ >= kPositionsPerPoll) {
                DoPollIo(false);
                CheckMotionStop(true);
                clock_->Sleep(kPollPauseMs);
            }
            if (traceCounter_ == 0 && trace_)
                trace_->WriteWithChange(ref, PendingLine(), outputVelocity_ * feedFactor_, nullptr);
            if (++traceCounter_ >= kTraceEvery)
                traceCounter_ = 0;
            return;
        }
        LogMessage(0x47, "NextPosition Sleep (40)");
        clock_->Sleep(kBufferFullWaitMs);
        Callback(0);
        DoPollIo(true);
        LogMessage(0x84, "DoPollIo bufLevel= %d, status= %d", bufferLevel_.load(), moduleStatus_.load());
        CheckMotionStop(true);
        if (LinkFailed()) {
            CheckConnection();
            return;
        }
        if (ModuleStalled(progress, true)) {
            // The module takes nothing more: what it holds is given up, the run ends.
            LogMessage(0x22, "NextPosition module stalled bufLevel=%d", bufferLevel_.load());
            ClearModuleBuffer();
            if (!homing_)
                SendStopCondition();
            DropPendingSegment();
            Raise(kErrNetwork);
        }
    }
}

// ---- what the module holds ----------------------------------------------------------------------

void RealMachine::RestartRecordCount()
{
    TalvDriver* driver = ActiveDriver();
    std::uint32_t count = 0;
    if (driver && driver->GetStreamRecords(ModuleId(), &count))
        recordMark_ = count;
    firstHeld_ = positionsOut_ + 1;
    heldRecords_ = 0;
}

int RealMachine::RecordsHeld(int level, std::uint32_t& count)
{
    // The level the driver returns with a position does not count that position yet.
    const auto held = std::min<std::uint64_t>(static_cast<std::uint64_t>(level & module_status::kLevelMask) + 1, positionsOut_);
    // The records after an executed position ran when it ended (or on arrival).
    for (const std::uint64_t first = positionsOut_ + 1 - held; firstHeld_ < first; ++firstHeld_)
        if (firstHeld_ < positionsOut_)
            heldRecords_ -= recordsAfter_[firstHeld_ % kRecordGroups];
    TalvDriver* driver = ActiveDriver();
    count = recordMark_;
    if (!driver || !driver->GetStreamRecords(ModuleId(), &count))
        count = recordMark_;
    // A count that went back belongs to a new link object: nothing of it is held.
    const auto after = static_cast<std::int32_t>(count - recordMark_);
    if (after < 0) {
        recordMark_ = count;
        return static_cast<int>(heldRecords_);
    }
    return static_cast<int>(heldRecords_) + (held > 0 ? after : 0);
}

void RealMachine::CountPosition(std::uint32_t count)
{
    const auto after = std::max<std::int32_t>(0, static_cast<std::int32_t>(count - recordMark_));
    if (positionsOut_ > 0) {
        recordsAfter_[positionsOut_ % kRecordGroups] = static_cast<std::uint32_t>(after);
        if (firstHeld_ <= positionsOut_)
            heldRecords_ += static_cast<std::uint32_t>(after);
    }
    ++positionsOut_;
    // The position itself is the record counted last.
    recordMark_ = count + 1;
    // The module holds far fewer positions than the ring: an older group is not held any more.
    while (positionsOut_ >= firstHeld_ + kRecordGroups) {
        heldRecords_ -= recordsAfter_[firstHeld_ % kRecordGroups];
        ++firstHeld_;
    }
}

} // namespace talvex
