// The handwheel jog of an emulated motion module. Record 25 switches it on (its first word: the
// most the velocity ratio may change per 5 ms, in 2^-30 of the full speed) or off (0); while it
// is on, record 26 gives the velocity ratio wanted (2^-30) and a direction in axis counts, 1/256
// of which is one 5 ms step at the full speed. Every 5 ms of motion time the ratio moves toward
// the wanted one and each axis count moves by direction × ratio / 2^38.
#include "module-emulator/EmulatedModule.h"

#include "module-emulator/ModuleEmulator.h"

#include <algorithm>
#include <cmath>

namespace talvex::emu {

namespace {

constexpr double kWheelRatioOne = 1073741824.0; // 2^30
constexpr double kWheelStepsPerDirection = 256.0;

int32_t WheelLe32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

bool EmulatedModule::HandwheelJogOn()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return wheelJog_.on;
}

int32_t EmulatedModule::HandwheelJogRatio()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return static_cast<int32_t>(wheelJog_.ratio);
}

void EmulatedModule::HandwheelJogRecord(uint8_t code, const uint8_t* d, size_t n)
{
    if (code == 25) {
        const int32_t step = WheelLe32(d);
        if (step <= 0) {
            StopHandwheelJogLocked();
            return;
        }
        if (!wheelJog_.on)
            wheelJog_.progress = 0;
        wheelJog_.on = true;
        wheelJog_.ratioStep = step;
        return;
    }
    // A target without the jog switched on is only kept as the last record.
    if (!wheelJog_.on)
        return;
    wheelJog_.wantedRatio = std::max(0, WheelLe32(d));
    wheelJog_.direction.fill(0);
    const size_t axes = std::min((n - 4) / 4, wheelJog_.direction.size());
    for (size_t i = 0; i < axes; ++i)
        wheelJog_.direction[i] = WheelLe32(d + 4 + 4 * i);
}

void EmulatedModule::AdvanceHandwheelJogLocked(int64_t elapsed)
{
    if (!wheelJog_.on || elapsed <= 0)
        return;
    wheelJog_.progress += static_cast<double>(elapsed) * owner_.timeScale_;
    while (wheelJog_.progress >= kPositionMicros) {
        wheelJog_.progress -= kPositionMicros;
        const int64_t change =
            std::clamp(wheelJog_.wantedRatio - wheelJog_.ratio, -wheelJog_.ratioStep, wheelJog_.ratioStep);
        wheelJog_.ratio += change;
        for (size_t i = 0; i < counts_.size(); ++i) {
            double& f = wheelJog_.fraction[i];
            f += wheelJog_.direction[i] * (static_cast<double>(wheelJog_.ratio) / kWheelRatioOne) /
                 kWheelStepsPerDirection;
            const double whole = std::trunc(f);
            counts_[i] = static_cast<int32_t>(static_cast<uint32_t>(counts_[i]) +
                                              static_cast<uint32_t>(static_cast<int32_t>(whole)));
            f -= whole;
        }
        AxesMovedLocked();
        if (!wheelJog_.on)
            break;
    }
}

void EmulatedModule::StopHandwheelJogLocked()
{
    wheelJog_ = HandwheelJog{};
}

} // namespace talvex::emu
