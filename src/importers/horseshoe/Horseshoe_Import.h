#pragma once
// The horseshoe member of the drawing import, the last of the chain. A hole list lies beside the
// shoe's binary STL model (same base name, ".stl") and its outline program (".din"); the output
// (".nc" in place of the list's extension) is the outline program with a few fixed substitutions,
// followed by the program that cuts the listed stud, nail, spike, trotter and slider holes, each
// kind on a layer of its own, with the sizes of the "horse_" settings. No dialog.
//
// Load only decides: it writes nothing, and the model is read only once the list is recognised.
// Generate writes the outline copy and the hole program as one file at the end, all or nothing.
// Settings that would make a cutter loop for ever are refused, and a hole whose sizes leave a
// division by zero or that would take more than kMaxHoleElements elements is skipped and logged.
#include "importers/DrawingImport.h"
#include "importers/post/PostProcessor.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvex {

class ParaFile;
class HorseshoeView;

// The most elements one hole may take; a hole that needs more is skipped.
inline constexpr int kMaxHoleElements = 100000;

// A rectangular hole size: inner width and length (the through-hole), outer width and length (the
// top of the tapered pocket), depth of the taper; mm.
struct HorseRect {
    double Xi = 0.0, Yi = 0.0, Xo = 0.0, Yo = 0.0, Z = 0.0;
};

// The 56 "horse_" settings. One set serves every import of the process (GetHorseshoeSettings).
struct HorseshoeSettings {
    std::array<double, 2> studDia{10.0, 12.0};
    std::array<double, 2> spikeDia{2.5, 4.0};
    std::array<double, 2> spikeZ{6.0, 6.0};
    std::array<HorseRect, 2> nail{HorseRect{2.5, 3.6, 5.0, 6.2, 4.9}, HorseRect{2.8, 4.0, 5.3, 6.5, 5.7}};
    double feedrate = 2000.0;
    double stepZ = 1.0;
    double drillZ = 2.0;
    double toolR = 1.0;
    double stepR = 1.5;
    double startZ = 1.0;
    double finalZ = -1.0;
    double spindleRPM = 18000.0;
    double rampAng = 30.0;
    double safeZ = 20.0;
    // By trotter type: 0 trot06, 1 trot08, 2 trot16, 3 trot18.
    std::array<HorseRect, 4> trot{HorseRect{3.2, 4.4, 6.3, 7.5, 6.0}, HorseRect{2.2, 3.4, 6.3, 7.5, 6.0},
                                  HorseRect{3.5, 4.7, 6.5, 7.7, 6.0}, HorseRect{2.4, 3.6, 6.5, 7.7, 6.0}};
    std::array<HorseRect, 2> slider{HorseRect{2.2, 3.4, 6.3, 7.5, 6.0}, HorseRect{2.2, 3.4, 6.3, 7.5, 6.0}};

    // The 56 keys with the values they name, in the file's order.
    std::vector<std::pair<std::string, double*>> Keys();
    // Keys present replace the values; missing keys keep theirs.
    void Load(ParaFile& file);
    // Sets the keys and writes the file; false when it cannot be written.
    bool Save(ParaFile& file);
    // Empty when the cutters can work with these values, else the reason.
    std::string Check() const;
};

HorseshoeSettings& GetHorseshoeSettings();

enum class HoleKind { kStud, kNail, kSpike, kTrotter, kSlider };
inline constexpr int kHoleKindCount = 5;
const char* HoleKindName(HoleKind kind);

// One line of the hole list with a marker.
struct HoleRecord {
    HoleKind kind = HoleKind::kStud;
    int type = 0;
    double x = 0.0, y = 0.0, height = 0.0;
    bool hasAngle = false;
    double angle = 0.0; // as the list gives it: clockwise
};

// Reads the fields after the marker; false (reason set) when a field is missing or unreadable.
// Without a marker, false with an empty reason.
bool ParseHoleRecord(std::string_view line, HoleRecord& record, std::string& reason);

// What a cutter made of a hole.
enum class HoleOutcome {
    kCut,     // its path was collected
    kNothing, // a type without a size, or a size the tool does not fit into
    kSkipped, // no sound path (a division by zero) or too many elements; the reason is kept
};

// What became of the records of one kind.
struct HoleCounts {
    long long records = 0;    // lines with the kind's marker
    long long cut = 0;        // holes cut
    long long unreadable = 0; // a field missing or unreadable: dropped
    long long noSize = 0;     // a type without a size, or a size smaller than the tool: nothing cut
    long long skipped = 0;    // sizes without a sound path, or too many elements: skipped and logged
};

class Horseshoe_Import : public DrawingImporter {
public:
    // `view` null: a stand-in that only reads the model's extent. `settings` null: the process's
    // "GuiSettings.txt". Reads the outline program and the settings; touches no file.
    explicit Horseshoe_Import(std::string inputName, HorseshoeView* view = nullptr,
                              ParaFile* settings = nullptr);
    ~Horseshoe_Import() override;
    Horseshoe_Import(const Horseshoe_Import&) = delete;
    Horseshoe_Import& operator=(const Horseshoe_Import&) = delete;

    // 100 when the hole list holds a marker and the outline, the model and a writable output
    // name are there, else 0 (the reason in GetError). Writes nothing.
    int Load() override;
    // Writes the output and runs its first pass as the preview does; false (the reason in
    // GetError) when not accepted, the settings are refused, the write failed or the interpreter
    // refuses the program; the output file then stays as it was.
    bool Generate();
    bool Convert(wxWindow* /*parent*/) override { return Generate(); }
    std::string GetOutputName() override { return outputName_; }
    std::string ConversionError() const override { return error_; }

    const std::string& GetError() const { return error_; }
    const std::string& GetBaseName() const { return baseName_; }
    const PostProcessor& GetPostProcessor() const { return pp_; }
    const HoleCounts& Counts(HoleKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    // The log lines of the skipped holes (the first 100).
    const std::vector<std::string>& SkippedHoles() const { return skippedLog_; }
    double OffsetX() const { return offsetX_; }
    double OffsetY() const { return offsetY_; }
    double ModelHeight() const { return modelHeight_; }

    // The text after the first occurrence of key, leading blanks removed; false, text unchanged,
    // without it.
    static bool TakeAfterKey(std::string& text, std::string_view key);
    // The outline program up to its program end (M2 or M30) as it goes into the output, lines
    // ending in CR LF; the offsets grow by the rapid position each "M05" line stands for.
    std::string CopyOutline();

private:
    // The path of one hole, collected before it goes into the post-processor so that a hole is
    // added whole or not at all.
    struct PathStep {
        bool arc = false;
        LineRecord line;
        ArcRecord arcRecord;
    };

    bool Fail(std::string reason);
    void SetUpPostProcessor();
    void CreateLayers();
    void CutRecord(const HoleRecord& record, int lineNumber);
    HoleOutcome CutHole(const HoleRecord& record);
    // The cutters collect the hole's path; a skipped hole leaves its reason in skipReason_.
    HoleOutcome CutStudHole(int type, double x, double y);
    HoleOutcome CutNailHole(int type, double x, double y, double height, double angle);
    HoleOutcome CutSpikeHole(int type, double x, double y, double height);
    HoleOutcome CutTrotterHole(int type, double x, double y, double height, double angle);
    HoleOutcome CutSliderHole(int type, double x, double y, double height, double angle);
    HoleOutcome CutTaperedPocket(double a, double b, double c, double d, double top, double depth);
    HoleOutcome Skip(std::string reason);
    HoleOutcome CutRectHole(const HorseRect& size, double x, double y, double height, double angle);
    void SetStartPoint(double u, double v, double z);
    bool AddLineTo(double u, double v, double z);
    bool AddArc(double cx, double cy, double r, double from, double to);
    // The hole's frame: (u, v) turned by the hole angle about the hole centre.
    void ToWork(double u, double v, double& x, double& y) const;

    PostProcessor pp_;
    std::string outputName_;
    std::string inputName_;
    std::string baseName_;
    std::string modelName_;
    std::string outlineName_;
    std::unique_ptr<HorseshoeView> ownView_;
    HorseshoeView* view_ = nullptr;
    ParaFile* settingsFile_ = nullptr;
    std::vector<std::string> holeList_;
    std::vector<std::string> outline_;
    bool outlineRead_ = false;
    bool accepted_ = false;
    bool modelRefused_ = false; // a hole list whose model the STL reader refused
    bool modelLoaded_ = false;
    std::string error_;

    // The pen of the hole cutters and the hole being cut.
    double penX_ = 0.0, penY_ = 0.0, penZ_ = 0.0;
    std::string currentLayer_;
    double offsetX_ = 0.0, offsetY_ = 0.0;
    double holeX_ = 0.0, holeY_ = 0.0, holeAngle_ = 0.0;
    double modelHeight_ = 0.0;
    std::vector<PathStep> path_;
    std::string skipReason_;

    std::array<HoleCounts, kHoleKindCount> counts_{};
    std::vector<std::string> skippedLog_;
};

// The factory for the chain's horseshoe slot; `view` null for the stand-in.
ImporterFactory HorseshoeImporterFactory(HorseshoeView* view = nullptr);

} // namespace talvex
