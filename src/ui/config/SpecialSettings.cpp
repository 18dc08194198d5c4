/*
 * Copies the Special page's values between the stored settings and a plain struct, and works out
 * which control groups a machine kind unlocks. Loading and storing mirror each other field by
 * field, so a value added to one has to be added to the other. The enable state depends on its
 * arguments alone and must be asked for again when the kind, the voltage box or the turning axis
 * changes.
 */
#include "ui/config/SpecialSettings.h"

#include "machine/AxisConfig.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "ui/config/ConfigFields.h"

namespace talvex {

SpecialEnables SpecialEnableState(int kind, bool thcUseLimits, int drumAxis)
{
    SpecialEnables e;
    // Leaves before the kind is looked up any further; the default struct has every group off.
    if (kind < 0 || kind >= AxisConfigCount())
        return e;
    e.laser = IsLaserMachineType(kind);
    e.drum = kind == kMillingMachine || kind == kLaserEngraver || kind == kPlasmaCutter;
    // With drumAxis -1 both positions stay off even on a drum machine; with 1 only X opens, with 0
    // only Y.
    e.drumPosX = e.drum && drumAxis == 1;
    e.drumPosY = e.drum && drumAxis == 0;
    e.plasma = kind == kPlasmaCutter;
    e.thcVolts = e.plasma && thcUseLimits;
    e.knife = kind == kKnifeCutter;
    e.wire = kind == kFoamCutter;
    return e;
}

SpecialValues LoadSpecialValues(const MachineSettings& s, const AxisParameters& axes)
{
    SpecialValues v;
    v.drumAxis = axes.DrumAxis == 0 || axes.DrumAxis == 1 ? axes.DrumAxis : -1;
    v.rotDia = s.DefaultRotDia;
    v.drumPosX = axes.DrumPos.x;
    v.drumPosY = axes.DrumPos.y;
    v.drumPosZ = axes.DrumPos.z;
    v.autoDrumPos = axes.AutoDrumPos;
    v.laserBias = s.LaserBias;
    v.foamWireLen = s.FoamWireLen;
    v.thcDivider = s.ThcDivider;
    v.thcGain = s.ThcGain;
    v.thcUseLimits = s.ThcUseLimits;
    v.thcMinVolt = s.ThcMinVolt;
    v.thcMaxVolt = s.ThcMaxVolt;
    v.thcDeadband = s.ThcDeadband;
    v.thcJogSpeed = s.ThcJogSpeed;
    v.thcAutoMode = ChoiceEntry(s.ThcAutoMode, kThcAutoModes);
    v.tanStopAngle = s.TanStopAngle;
    v.tanSkipAngle = s.TanSkipAngle;
    v.tangentialMode = s.TangentialMode ? 1 : 0;
    return v;
}

void StoreSpecialValues(const SpecialValues& v, MachineSettings& s, AxisParameters& axes)
{
    s.DefaultRotDia = v.rotDia;
    s.ThcDivider = v.thcDivider;
    s.ThcGain = v.thcGain;
    s.ThcUseLimits = v.thcUseLimits;
    s.ThcMinVolt = v.thcMinVolt;
    s.ThcMaxVolt = v.thcMaxVolt;
    s.ThcDeadband = v.thcDeadband;
    s.ThcJogSpeed = v.thcJogSpeed;
    // The present setting is passed in as the fallback, so s must already hold the stored number
    // when this runs.
    s.ThcAutoMode = ChoiceValue(v.thcAutoMode, s.ThcAutoMode);
    s.TanStopAngle = v.tanStopAngle;
    s.TanSkipAngle = v.tanSkipAngle;
    s.TangentialMode = v.tangentialMode != 0;
    s.FoamWireLen = v.foamWireLen;
    axes.DrumPos.x = v.drumPosX;
    axes.DrumPos.y = v.drumPosY;
    axes.DrumPos.z = v.drumPosZ;
    axes.DrumAxis = v.drumAxis == 0 || v.drumAxis == 1 ? v.drumAxis : -1;
    axes.AutoDrumPos = v.autoDrumPos;
    s.LaserBias = v.laserBias;
}

} // namespace talvex
