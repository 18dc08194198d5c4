#pragma once
// The Special page of the configuration dialog as values: drum engraving, laser bias, foam wire
// length, plasma torch height control and the tangential knife, and which of these groups the
// dialog's machine kind lets the operator edit.
namespace talvex {

class AxisParameters;
class MachineSettings;

struct SpecialValues {
    double rotDia = 0;
    int drumAxis = -1; // 1 X onto B, 0 Y onto A, -1 no turning axis
    double drumPosX = 0;
    double drumPosY = 0;
    double drumPosZ = 0;
    bool autoDrumPos = false;
    double laserBias = 0;
    double foamWireLen = 0;
    double thcDivider = 0;
    double thcGain = 0;
    bool thcUseLimits = false;
    double thcMinVolt = 0;
    double thcMaxVolt = 0;
    double thcDeadband = 0;
    double thcJogSpeed = 0;
    int thcAutoMode = -1;
    double tanStopAngle = 0;
    double tanSkipAngle = 0;
    int tangentialMode = 0; // the choice's entry
};

// Entries of "Auto volt activation".
inline constexpr int kThcAutoModes = 3;

// What the page lets the operator edit under a machine kind (a kind outside the seven offered
// enables nothing).
struct SpecialEnables {
    bool laser = false;
    bool drum = false;     // diameter, turning-axis buttons, Z position, "calculated" box
    bool drumPosX = false; // X position of the B axis: only with X projected onto B
    bool drumPosY = false; // Y position of the A axis: only with Y projected onto A
    bool plasma = false;
    bool thcVolts = false; // the voltage window: only with its box ticked
    bool knife = false;
    bool wire = false;
};
SpecialEnables SpecialEnableState(int kind, bool thcUseLimits, int drumAxis);

// The controls for the settings and the axis parameters' copy; a turning axis other than 0 and 1
// is none.
SpecialValues LoadSpecialValues(const MachineSettings& settings, const AxisParameters& axes);
// The controls into them, disabled groups as they show. The auto-volt choice without a selection
// keeps its stored number.
void StoreSpecialValues(const SpecialValues& values, MachineSettings& settings, AxisParameters& axes);

} // namespace talvex
