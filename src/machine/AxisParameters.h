#pragma once
// What the system knows about the nine logical axes X Y Z A B C U V W (index 0..8): one record
// per axis (resolution, velocities, accelerations, travel, homing), the work offsets G54..G59 and
// G92, the global coordinate levels (G53, G54..G59 and the machine-geometry level), park
// position and safe Z, homing order, axis configuration and gantry, jog, drum-engraving and
// handwheel settings. Stored in "ParameterTable.txt" beside the machine settings.
//
// Units: mm (degrees for rotary axes); the record velocities and path feed limits per second,
// accelerations per second squared, resolution in steps per mm (degree), jog speeds per minute.
//
// One process-wide object (GetAxisParameters). Start-up order, binding because offsets need the
// axis map and validation needs the machine kind: MachineSettings::Load, the variables, Load,
// AxisMap::Read, LoadOffsets, the tool table, MachineSettings::Save.
#include "core/AxisVector.h"
#include "core/Vector3D.h"
#include "machine/Transformation.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

class AxisMap;
class KeyReader;
class ParaFile;

struct AxisRecord {
    double Resolution = 0;   // steps per unit
    double MaxVelocity = 0;
    double RefVelocity = 0;  // homing search
    double RefInching = 0;   // final homing approach; 0 means DefaultInchingVelocity
    double StopAcceler = 0;  // emergency stop
    double WorkAcceler = 0;
    double MaxJumpVel = 0;   // velocity step allowed without a ramp
    double MinPosition = 0;  // soft limits
    double MaxPosition = 0;
    double RefOffset = 0;    // home offset of the master drive
    double SlaveOffset = 0;  // home offset of the gantry slave drive
    double RefTolerance = 0;
    double HomePosition = 0;
    double Backlash = 0;
    bool DisplayAxis = false;
    bool HandwheelAxis = false;
    bool DirInverted = false;
    bool SlaveInverted = false;
    bool HomeExclude = false;
    int HomeSwitchMode = 0;
    int SignalType = 0;

    double DefaultInchingVelocity() const { return RefVelocity / 10.0; }
};

// Where putting the jog lists in order moved their values, for positions into the lists that are
// kept elsewhere. A stored position names a slot of the list as stored.
struct JogListOrder {
    std::vector<int> speeds; // for each speed slot up to the last one not empty, its position now
    std::vector<int> steps;
    int speedCount = 0; // entries now
    int stepCount = 0;

    // False when every slot kept its position.
    bool Moved() const;
    // A stored speed (step) slot: past the last slot not empty ("rapid") and beyond keep their
    // distance to the end, a negative one (a typed handwheel value) stays.
    int SpeedPosition(int position) const;
    int StepPosition(int position) const;
};

// A handwheel speed or step: the dialog's choice and its value.
struct WheelSetting {
    int choice = 0;
    double value = 0;
};

class AxisParameters {
public:
    static constexpr int kOffsetCount = 7; // G54..G59, then G92
    static constexpr int kG92 = 6;

    AxisParameters();

    // The axis records, Validate, the general keys and the machine-geometry level ("G53").
    // Unreadable values keep what the member held and are reported. The jog lists come out in
    // order (OrderJogLists), which is returned.
    JogListOrder Load(ParaFile& file);
    // Offsets, comments, the six work levels, park position and safe Z. Offsets and park
    // positions of axes the map does not use load as 0. The first form uses the process-wide map.
    void LoadOffsets(ParaFile& file);
    void LoadOffsets(ParaFile& file, const AxisMap& map);
    // Validate, then everything Load reads, in the same order. Only the file in memory changes.
    void Save(ParaFile& file);
    void SaveOffsets(ParaFile& file) const;
    // True for the keys SaveOffsets writes (a work level's transformation in any length).
    static bool IsOffsetKey(std::string_view key);
    // Clamps and derived values; the path feed maximum leaves out C on a knife cutter. The first
    // form takes the machine kind from the process-wide settings.
    void Validate();
    void Validate(int machineType);
    // The jog speeds and steps ascending from slot 0 without gaps; values listed twice and
    // values that are no number above 0 are dropped. The hotkey and handwheel positions keep
    // naming the values of their slots (one on a dropped slot the nearest value kept; "rapid",
    // past the speeds, stays past them).
    JogListOrder OrderJogLists();

    // The logical axis to home at step 0..8.
    int MapAxis(int step) const;

    // The global level of coordinate system n: 0 G53, 1..6 G54..G59.
    Transformation& Level(int n);
    const Transformation& Level(int n) const;

    std::array<AxisRecord, 9> Axes;
    double PathFeedMin = 0;
    double PathFeedMax = 0;
    std::array<AxisVector, kOffsetCount> Offsets; // G54..G59, G92
    std::array<std::string, 6> OffsetComments;    // G54..G59
    Transformation G53Level;                      // tag 0, never saved
    Transformation GeometryLevel;                 // tag -1, saved under "G53"
    std::array<Transformation, 6> WorkLevels;     // G54..G59, tags 1..6
    AxisVector ParkPos;
    double SafeZLevel = 0;
    bool RunFromRapid = false;
    double PositionTolerance = 0; // half the smallest step length
    int DisplayPrecision = 0;
    int HomingOrder = 0; // 0..5 the homing orders, 6 custom macro
    int OrientXY = 0;
    int AxisConfig = 0;   // row within the machine kind
    int GantryConfig = 0; // gantry option 0..6
    int DrumAxis = 0;
    Vector3D DrumPos;
    bool DrumEngraving = false;
    bool AutoDrumPos = false;
    bool GantryHomeMode = false;
    std::array<double, 5> JogSpeed{};
    std::array<double, 5> JogStep{};
    int JogFastLin = 0, JogSlowLin = 0, JogFastRot = 0, JogSlowRot = 0;
    bool JogRapid = false;
    WheelSetting WheelLinSpeed1, WheelLinStep1, WheelLinSpeed2, WheelLinStep2;
    WheelSetting WheelRotSpeed1, WheelRotStep1, WheelRotSpeed2, WheelRotStep2;
    bool WheelVelMode = false;
    bool WheelPitch4Steps = false;
    bool WheelFovrOnStart = false;
    bool WheelEnaAlways = false;
    bool WheelHideIo = false;
    double WheelAccFactor = 0;
    int WheelFilterTime = 0;
    int BacklashEna = 0;
    int AbsEncType = 0;

private:
    void LoadAxisRecords(KeyReader& r);
    void LoadGeneral(KeyReader& r);
};

// The one process-wide object.
AxisParameters& GetAxisParameters();

} // namespace talvex
