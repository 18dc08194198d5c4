#pragma once
// The general settings of the machine, stored in "ParameterTable.txt" beside the axis parameters:
// machine kind, trajectory tolerances, spindle, coolant, PWM, torch height control, tangential
// knife and foam wire, behaviour at program stop, homing and safety policies, folders, the
// tool-change keep-out area, maintenance intervals and the module address.
//
// Every number starts at 0, every flag false and every text empty; the values come from the file.
// One process-wide object (GetMachineSettings); dialogs edit a copy and assign it back on OK.
#include "core/Vector3D.h"

#include <string>
#include <string_view>

namespace talvex {

class ParaFile;
class Parameters;

class MachineSettings {
public:
    // Reads every key present ("ControllerAdr" only with withAddress), then Validate. Unreadable
    // values keep what the member held and are reported.
    void Load(ParaFile& file, bool withAddress);
    // Validate, then writes every key in the fixed order ("ControllerAdr" only with
    // withAddress). Only the file in memory changes; the caller writes it to disk.
    void Save(ParaFile& file, bool withAddress);
    void Validate();

    // One setting by its key in the file, its value read from text as the file's is (numbers
    // strictly, flags as integers). A key that names no setting or a value that does not read
    // changes nothing. Validate is the caller's.
    enum class KeyResult { kSet, kUnknownKey, kBadValue };
    KeyResult SetKey(std::string_view key, const std::string& text);
    // The value of a setting as the file would hold it; false for a key that names no setting.
    bool KeyText(std::string_view key, std::string& text);
    // Whether the key's value is text (a name, a folder, an address) rather than a number.
    static bool IsTextKey(std::string_view key);

    bool IsDemoMode() const { return (DemoMode & 1) != 0; }
    bool IsHardwareSearchMode() const { return (DemoMode & 2) != 0; }

    std::string Language;
    int MachineType = 0; // machine kind 0..6 (AxisConfig.h)
    std::string MachineDescr;
    double MaxStopAngle = 0;
    double MaxBendAngle = 0;
    double CvAcceler = 0;
    double TrajectTol = 0;
    double CenterTolerance = 0;
    double MinS = 0, MaxS = 0;
    double SpindleDelay = 0;
    double SpindleRamp = 0;
    double MinPwmDuty = 0, MaxPwmDuty = 0, MaxPwmVolt = 0;
    double SCurveTime = 0, SCurveRate = 0, SCurveSpeed = 0;
    double ThcDivider = 0;
    double ThcGain = 0;
    bool ThcUseLimits = false;
    double ThcMinVolt = 0, ThcMaxVolt = 0;
    double ThcDeadband = 0;
    int ThcAutoMode = 0;
    double ThcJogSpeed = 0;
    double CoolantDelay = 0;
    double TanStopAngle = 0, TanSkipAngle = 0;
    double FoamWireLen = 0;
    bool CenterAbs = false;
    bool Multithread = false;
    bool RemoteMode = false;
    bool EnforceSoftLimits = false;
    bool StopOnError = false;
    bool ignoreZPreview = false;
    bool DisplayF = false, DisplayOvr = false, DisplayS = false, DisplayM4 = false, DisplayM7 = false;
    bool CvAccLimited = false;
    bool InvertPwm = false;
    bool RetractZ = false;
    bool SaveZReset = false;
    bool TreatWasZ = false;
    bool SpindleOff = false, CoolantOff = false;
    bool StartupOnEsRel = false;
    bool TangentialMode = false;
    int HomeAfterStop = 0;
    int RedundantCircuit = 0;
    bool EnablePermanent = false;
    bool DefaultCv = false;
    bool IgnoreD = false;
    bool DoReplaceF = false, DoReplaceS = false;
    bool ReplacePerm = false;
    bool LoadLastJob = false;
    int ModalG53 = 0;
    int SafetyDoorMode = 0;
    int WarnHomeMode = 0;
    double BrakeDelay = 0;
    double ReducedSpeed = 0;
    double ReplaceFby = 0, ReplaceSby = 0;
    double DefaultRotDia = 0;
    double DefaultFeed = 0;
    double DefaultRPM = 0;
    double PwmFreq = 0;
    double LaserBias = 0;
    std::string ControllerAdr;
    // Hardware mode, bit 0 run in demo mode, bit 1 search and open the configured modules at
    // start: 0 nothing chosen, 1 demo, 2 modules chosen, 3 modules chosen but demo.
    int DemoMode = 0;
    int ToolChangeMode = 0;
    bool AlwaysG79 = false;
    bool ToolChangeInt = false;
    std::string MacroDir;
    std::string IconDir;
    std::string WatchFileDir;
    int WatchFileMode = 0;
    int RestoreTransformation = 0;
    bool DisplayInch = false;
    Vector3D AtcKeepoutMin;
    Vector3D AtcKeepoutMax;
    bool AtcHasKeepout = false;
    int AtcKeepoutMask = 0;
    bool SaveJogSettings = false;
    double MaintOpHours = 0;
    double MaintTotDays = 0;
    double LubeOpMins = 0, LubeTotMins = 0;
    double LubeDistM = 0;
    double LubePulsSecs = 0;
    std::string MaintPdfName;
    bool MaintDsiplayPdf = false;
    int MistNozzles = 0;

    // Where handwheel counts come from, held at run time only and never stored: 0 none, 1 the
    // handwheel module's panel, 3 a USB handwheel.
    int HandwheelSource = 0;
};

// The one process-wide object.
MachineSettings& GetMachineSettings();

// F (#35) the default feed, S (#48) the default spindle speed and V (#51) the middle of the
// torch-height voltage range: what a program without F, S or V words runs with.
void PublishConfigVariables(const MachineSettings& settings, Parameters& variables);

} // namespace talvex
