#pragma once
// Lead-screw pitch correction of one axis.
//
// The operator measures, at a number of commanded (drive) positions, the true position the axis
// reaches when approaching in the positive direction and, for backlash, in the negative one.
// Fit turns the points into two tables of 1001 true positions over a drive range through a
// cubic spline; Map (drive -> true) and InverseMap (true -> drive) then only interpolate in the
// tables, so they are cheap enough for every interpolated position. Without a valid fit both
// are the identity.
//
// Nine process-wide objects exist, one per axis X Y Z A B C U V W, stored in
// "SpindleMapping.txt". They have no lock: one thread at a time changes them, and not while a
// back end maps positions through them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

class KeyReader;
class ParaFile;

// Results of Validate and Fit, also kept per point.
enum PitchStatus : std::int32_t {
    kPitchGood = 0,
    kPitchNotAscending = 1,
    kPitchDeviation = 2, // a true position more than 1 % of the range off its drive position
    kPitchSlope = 3,     // slope between neighbours outside 0.95 .. 1.05
    kPitchRange = 4,     // too few points, empty range, or the points do not span it
    kPitchBacklash = 5,  // backward below forward, or backlash above 1 % of the range
};

// The operator's text of a status ("function is not monotonically increasing", ...),
// translated; empty for kPitchGood and unknown codes.
std::string PitchStatusText(int status);

class SpindleMapping {
public:
    static constexpr int kTableSteps = 1000;
    static constexpr int kTableSize = kTableSteps + 1;

    SpindleMapping();
    virtual ~SpindleMapping() = default;

    // No points, flags off, range 0..1. The tables keep their contents until the next fit.
    void Reset();

    // Inserts where the drive position keeps the points ascending; returns the index.
    int AddPoint(double drive, double forward, double backward);
    // False for an index outside the points.
    bool GetPoint(int i, double& drive, double& forward, double& backward) const;
    void SetPoint(int i, double drive, double forward, double backward);
    void RemovePoint(int i);
    int GetPointStatus(int i) const;

    // Checks the points for a fit over start..end; the status and error position say what
    // failed first (a later failure overwrites an earlier one).
    bool Validate(double start, double end);
    // Validates and fills both tables; false leaves the correction off (identity).
    bool Fit(double start, double end);

    // Drive position -> true position, and back; `forward` selects the table of the direction.
    // Beyond the range the first or last table segment is extended.
    double Map(double drive, bool forward) const;
    double InverseMap(double position, bool forward) const;

    void SetMappingEnabled(bool on) { mappingEnabled_ = on; }
    bool IsMappingEnabled() const { return mappingEnabled_; }
    void SetBacklashEnabled(bool on) { backlashEnabled_ = on; }
    bool IsBacklashEnabled() const { return backlashEnabled_; }
    bool IsValid() const { return valid_; }
    int GetPointCount() const { return static_cast<int>(drive_.size()); }
    int GetStatus() const { return status_; }
    double GetErrorPosition() const { return errorPosition_; }
    double GetRangeStart() const { return rangeStart_; }
    double GetRangeEnd() const { return rangeEnd_; }
    double GetMinCorrection() const { return minCorrection_; }
    double GetMaxCorrection() const { return maxCorrection_; }
    double GetMaxBacklash() const { return maxBacklash_; }

    // Reads the points of `axis` (0..8); does not fit. False when the file announces more
    // points than it can hold or holds unreadable values (what it holds is read; the damage is
    // logged and named to the operator).
    bool Load(int axis, ParaFile& file);
    // The same through a reader that collects unreadable values for one report.
    bool Load(int axis, KeyReader& reader);
    void Save(int axis, ParaFile& file) const;

    // "Axis0DrivePos" with the axis digit in place of the "0".
    static std::string MakeAxisKey(std::string_view name, int axis);
    // Whether a key of "SpindleMapping.txt" belongs to the pitch tables of some axis.
    static bool IsPitchKey(std::string_view key);

private:
    void Fail(int status, double position, int point = -1);
    bool FillTable(const std::vector<double>& values, std::array<double, kTableSize>& table);

    bool mappingEnabled_ = false;
    bool backlashEnabled_ = false;
    bool valid_ = false;
    double rangeStart_ = 0;
    double rangeEnd_ = 1;
    double minCorrection_ = 0;
    double maxCorrection_ = 0;
    double maxBacklash_ = 0;
    double step_ = 0.001;
    std::vector<double> drive_;
    std::vector<double> forward_;
    std::vector<double> backward_;
    std::vector<std::int32_t> pointStatus_;
    std::array<double, kTableSize> forwardTable_{};
    std::array<double, kTableSize> backwardTable_{};
    std::int32_t status_ = kPitchGood;
    double errorPosition_ = 0;
};

inline constexpr int kPitchAxisCount = 9;

// The table of axis 0..8.
SpindleMapping& GetSpindleMapping(int axis);

// Whether some axis in use (by the process-wide axis map) has the correction, or the backlash
// correction, switched on.
bool SpindleMappingAnyMapping();
bool SpindleMappingAnyBacklash();
// Switches the correction (backlash correction) of every axis: on only where the axis is in use
// and its last fit succeeded, off everywhere else.
void SpindleMappingEnableAll(bool on);
void SpindleMappingEnableBacklashAll(bool on);

// Largest maximum backlash of one axis, and of all nine.
double SpindleMappingAxisBacklash(int axis);
double SpindleMappingMaxBacklash();

// Load or Save for axes 0..8. SaveAll into a file open for update first removes the pitch
// keys left from earlier tables (other keys of the file, the surface map, stay) and then writes
// the file; into an export file it only adds the keys. False when a load found damage or the
// write failed.
bool SpindleMappingLoadAll(ParaFile& file);
bool SpindleMappingSaveAll(ParaFile& file);

} // namespace talvex
