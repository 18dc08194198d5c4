#pragma once
// HP-GL plots (the language of pen and cutting plotters) read into pens, paths and extents, and
// written as a G-code program with one tool per pen. The reader keeps its own model; the
// post-processor is not involved.
//
// The file is read as one stream: number lists go on across line breaks. Label text (LB, up to
// its terminator), quoted text, PJL lines ("@PJL ...") and the escape sequences of printer
// wrappers are skipped whole, so their letters never run as commands. Bad input never stops the
// read: a command with a number that does not read, or that lies beyond kImportBound, is
// skipped with a message, and so is an unknown command with its numbers; everything else stays.
//
// One object serves one file: ParseFile, then the import settings fill the pen records and the
// writer settings, then WriteGCode. GUI thread (or any one thread).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

// One pen. A new record is active and otherwise all zero before the command that made it.
struct HpglPen {
    bool active = true;
    double dialogVelocity = 0.0; // the per-pen "VS (mm/min)" of the import settings
    std::int32_t number = 0;
    double width = 0.0;        // mm, from PW
    double feed = 0.0;         // mm/min: the VS velocity as read, then the import settings' XY feed
    double spindleSpeed = 0.0; //
    std::int32_t tool = 0;     //
    double depth = 0.0;        // mm, Z of pen-down paths
    bool listed = false;       // selected by SP: the pens the import settings show and fill
    double zFeed = 0.0;        // mm/min, the plunge
};

enum HpglItemKind : std::int32_t { kHpglPoint = 0, kHpglArc = 1, kHpglThreePointArc = 2 };

// A stored point (the end of a straight move) or arc; plotter units.
struct HpglItem {
    std::int32_t kind = kHpglPoint;
    double x = 0.0; // the point, or the arc's centre
    double y = 0.0;
    double sweep = 0.0; // degrees, magnitude
    double endX = 0.0;  // arcs
    double endY = 0.0;
    bool clockwise = false;
};

// A run of items drawn with one pen, all with the pen up (a travel) or all down.
struct HpglPath {
    std::vector<HpglItem> items;
    bool penUp = true;
    std::int32_t pen = 0;
    // Where the pen stood when the first item was stored: a pen-down path is cut from here.
    double startX = 0.0;
    double startY = 0.0;
};

// What the writer reads besides the pen records (the import settings set them).
struct HpglWriterSettings {
    int zeroOffset = 0; // 0 like in file, 1 lower left corner at 0,0, 2 centre at 0,0
    bool corel = false; // "Import from Corel Draw": SC scaling is ignored
    bool metric = true; // off: one plotter unit is 0.0254 mm instead of 0.025 mm
    bool lineNumbers = false;
    bool constantVelocity = false;
    double safetyHeight = 0.0; // mm
};

class HPGL_Parser {
public:
    // Messages kept for the caller; later ones are only counted.
    static constexpr std::size_t kMessageLimit = 100;

    HPGL_Parser();
    virtual ~HPGL_Parser();
    HPGL_Parser(const HPGL_Parser&) = delete;
    HPGL_Parser& operator=(const HPGL_Parser&) = delete;

    // Reads the file; false when it cannot be read (nothing stored, the density is 0).
    bool ParseFile(const std::string& fileName);
    // The same from bytes in memory.
    void ParseText(std::string_view text);

    // Stored items per 100 bytes of file (items later discarded by IN or DF count too).
    double PointDensity() const;
    // Index of the first pen record with that number; -1 when there is none.
    int FindItemByType(double number) const;
    void Clear();

    // Writes the program to name + ".nc", all or nothing; false with the reason in
    // GetWriteError. Paths of inactive pens and of pens without a record are skipped.
    bool WriteGCode(const std::string& inputName);
    // The program as text (what WriteGCode writes); false with the reason in GetWriteError.
    bool MakeProgram(const std::string& inputName, std::string& program);
    const std::string& GetWriteError() const { return writeError_; }

    // Millimetres per plotter unit by the scale rule: Corel mode keeps the plotter-unit scale,
    // otherwise the SC type picks it (1 the window ratio, 2 the SC factors, else the plotter-unit
    // scale); without metric units both are multiplied by 1.016.
    void OutputScale(double& sx, double& sy) const;
    // The same for the given Corel and metric choices instead of the writer's.
    void OutputScale(bool corel, bool metric, double& sx, double& sy) const;
    // The length of the path in mm by the output scale, from where the pen stood before it.
    double PathLength(const HpglPath& path) const;

    // --- what was read ------------------------------------------------------------------
    std::vector<HpglPen> pens;
    std::vector<HpglPath> paths;
    HpglWriterSettings settings;

    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0; // pen-down points, plotter units
    double scaleX = 0.025, scaleY = 0.025;                 // mm per plotter unit
    double ratioX = 0.0, ratioY = 0.0;                     // SC types 0 and 1
    double factorX = 0.0, factorY = 0.0;                   // SC type 2
    std::int32_t scType = 0;
    double p1x = 0.0, p1y = 0.0, p2x = 0.0, p2y = 0.0; // IP window
    std::int32_t totalItems = 0;
    std::int64_t fileLength = 0;
    std::string version = "V1.0";
    std::string lastMessage;
    int lastMessageKind = 0; // 1 an unsupported command, 0 a refused unit

    // Counts for the check tool and the caller's report.
    struct CommandCount {
        std::string name;
        long long count = 0;
        bool supported = false;
    };
    std::vector<CommandCount> CommandCounts() const; // in name order
    long long discardedPaths = 0;                      // paths dropped by IN or DF
    long long discardedItems = 0;
    long long skippedCommands = 0; // bad numbers, out-of-range coordinates, degenerate arcs
    const std::vector<std::string>& Messages() const { return messages_; }
    long long MessageCount() const { return messageCount_; }

    // What the last write left out: paths of inactive pens and of pens without a record.
    long long skippedInactivePaths = 0;
    long long skippedUnknownPenPaths = 0;

protected:
    void Message(std::string text);

private:
    // The reader.
    void ResetPlotter();
    void DiscardDrawing();
    void DoCommand(char a, char b, std::size_t n);
    void AddPoints(std::size_t n);
    void AddArc(double cx, double cy, double sweep);
    void StoreItem(const HpglItem& item);
    void EnsureDefaultPen();
    HpglPen& PenRecord(double number, bool& created);
    void SetScale(std::size_t n);

    // The writer.
    struct Writer;

    std::vector<double> params_;
    HpglPath currentPath_;
    bool penUp_ = true;
    bool newPath_ = false;
    bool absolute_ = true;
    double lastX_ = 0.0, lastY_ = 0.0;
    std::int32_t currentPen_ = 0;
    double penWidthFactor_ = 1.0;
    bool anyExtent_ = false;

    std::array<long long, 52 * 52> commandCounts_{};
    std::vector<std::string> messages_;
    long long messageCount_ = 0;
    std::string writeError_;
};

} // namespace talvex
