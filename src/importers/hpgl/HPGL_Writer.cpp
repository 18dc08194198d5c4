// The G-code writer of HPGL_Parser: one tool per pen, pen-down paths cut at the pen's depth,
// pen-up paths travelled at the safety height.
#include "core/Logging.h"
#include "core/ProgramConstants.h"
#include "core/TextDecoding.h"
#include "core/Translate.h"
#include "importers/hpgl/HPGL_Parser.h"
#include "importers/post/GCodeNumber.h"
#include "importers/post/PostProcessor.h"
#include "machine/MachineSettings.h"
#include "platform/AtomicFile.h"

#include <cmath>
#include <optional>

namespace talvex {

// Builds the program text and remembers what the controller already holds: last position, last
// feed and whether Z is at the safety height. The word methods compare against that memory and
// leave out what has not changed, so a motion written around them would leave the memory stale.
// MakeProgram appends some G and M words straight to the same string.
struct HPGL_Parser::Writer {
    explicit Writer(std::string& program) : out(program) {}

    std::string& out;
    bool lineNumbers = false;
    int lineCounter = 0;
    bool atSafeZ = false;
    // The start values of lastX and lastY are no real tool position. Until the first XY move is
    // out, both words are written even when they compare equal to 0.
    bool forceXY = true;
    double lastF = 0.0;
    double lastX = 0.0; // last written, plotter units
    double lastY = 0.0;
    std::optional<std::int32_t> currentPen;
    double feed = 0.0;
    double offsetX = 0.0, offsetY = 0.0;
    double scaleX = 0.025, scaleY = 0.025;
    double safety = 0.0;
    bool centreAbsolute = false;
    bool outOfRange = false;

    void Line(std::string_view text) { (out += text) += "\r\n"; }
    void Begin()
    {
        if (!lineNumbers)
            return;
        lineCounter += 10;
        out += 'N';
        out += std::to_string(lineCounter);
        out += ' ';
    }
    void End() { out += "\r\n"; }
    // An unusable value is replaced by 0 so that formatting can go on. The flag stays set, and
    // MakeProgram throws the whole text away at its end, so the 0 never reaches a file.
    void Number(double v)
    {
        if (!std::isfinite(v) || std::fabs(v) > kImportBound) {
            outOfRange = true;
            v = 0.0;
        }
        out += FormatGCodeNumber(v);
    }
    void Word(char letter, double v)
    {
        out += ' ';
        out += letter;
        Number(v);
    }
    // Plunges and cuts share this one memory. With a Z feed of 200 and an XY feed of 500, the
    // plunge gets F200, the first cut F500 and the following cuts no F word; the next plunge
    // writes F200 again.
    void Feed(double f)
    {
        if (f == lastF)
            return;
        lastF = f;
        Word('F', f);
    }
    // The comparison is exact and in plotter units; offset and scale apply only to the written
    // word. With x 400, offset -100 and scale 0.025 the word carries (400 - 100) * 0.025 = 7.5 mm.
    void X(double x, bool force)
    {
        if (x == lastX && !force)
            return;
        lastX = x;
        Word('X', (x + offsetX) * scaleX);
    }
    void Y(double y, bool force)
    {
        if (y == lastY && !force)
            return;
        lastY = y;
        Word('Y', (y + offsetY) * scaleY);
    }
    void SafeZ(const char* note = nullptr)
    {
        Begin();
        out += "G0";
        Word('Z', safety);
        if (note)
            out += note;
        End();
        atSafeZ = true;
    }
    void Arc(const HpglItem& item)
    {
        const double i = centreAbsolute ? item.x + offsetX : item.x - lastX;
        const double j = centreAbsolute ? item.y + offsetY : item.y - lastY;
        const double sx = (lastX + offsetX) * scaleX;
        const double sy = (lastY + offsetY) * scaleY;
        const double ex = (item.endX + offsetX) * scaleX;
        const double ey = (item.endY + offsetY) * scaleY;
        lastX = item.endX;
        lastY = item.endY;
        Begin();
        // An arc shorter than the written resolution would end where it starts, which reads
        // as a full circle: it is a straight move.
        if (item.sweep < 180.0 && FormatGCodeNumber(sx) == FormatGCodeNumber(ex) &&
            FormatGCodeNumber(sy) == FormatGCodeNumber(ey)) {
            // Only sweeps below 180 degrees come here. A full circle also ends where it starts,
            // and must stay an arc.
            out += "G1";
            Word('X', ex);
            Word('Y', ey);
        } else {
            out += item.clockwise ? "G2" : "G3";
            Word('X', ex);
            Word('Y', ey);
            Word('I', i * scaleX);
            Word('J', j * scaleY);
        }
        Feed(feed);
        End();
    }
};

// Writes the preamble, then the paths in stored order, then the closing lines. Every false return
// leaves the program empty and the reason in writeError_.
bool HPGL_Parser::MakeProgram(const std::string& inputName, std::string& program)
{
    writeError_.clear();
    skippedInactivePaths = skippedUnknownPenPaths = 0;
    program.clear();
    Writer w(program);
    w.lineNumbers = settings.lineNumbers;
    w.safety = settings.safetyHeight;
    w.centreAbsolute = GetMachineSettings().CenterAbs;

    w.Line("(" + std::string(kProgramName) + " HPGL Import Filter)");
    w.Line("(Filter Version: " + version + ")");
    w.Line("(converted from: " + CommentSafeName(inputName) + " )");
    w.Line(w.centreAbsolute ? "(circle mode JK absolute)" : "(circle mode JK relative)");
    w.Line("%");
    w.Line("");
    // Begin writes the number and Line completes the same line, so numbering starts here: N10,
    // then N20 for G21 and N30 for G90. The lines above carry no number.
    w.Begin();
    w.Line(settings.constantVelocity ? "G64 (constant velocity mode)" : "G61 (exact stop mode)");
    w.Begin();
    w.Line("G21 (Metrisch)");
    w.Begin();
    w.Line("G90");
    if (paths.empty()) {
        writeError_ = Translate("HPGL_Parser:: No NC Data in HPGL File");
        program.clear();
        return false;
    }
    // The safety height is in mm and is not scaled, so this lift can come before the scale is
    // known.
    w.SafeZ(" (move to secure Z-hight)");
    w.Line("");

    OutputScale(w.scaleX, w.scaleY);
    // Offsets are in plotter units, since X and Y add them before scaling. For an X extent of 100
    // to 500, choice 1 gives -100 and choice 2 gives -300, which puts the drawing at -200 to 200.
    // The extents cover pen-down points only, so travels may lie outside.
    if (settings.zeroOffset == 1) {
        w.offsetX = -minX;
        w.offsetY = -minY;
    } else if (settings.zeroOffset == 2) {
        w.offsetX = -(minX + (maxX - minX) / 2);
        w.offsetY = -(minY + (maxY - minY) / 2);
    }

    for (const HpglPath& path : paths) {
        const int index = FindItemByType(path.pen);
        if (index < 0) {
            // The message appears once per program, with the pen of the first such path; later
            // ones are only counted.
            if (skippedUnknownPenPaths++ == 0)
                Message("paths drawn with pen " + std::to_string(path.pen) +
                        ", which has no pen record (SP0 after other pens), are skipped");
            continue;
        }
        const HpglPen& pen = pens[static_cast<std::size_t>(index)];
        if (!pen.active) {
            // A skipped path leaves the writer's position untouched, so the next cut finds that
            // the tool is not at its start and travels there first.
            ++skippedInactivePaths;
            continue;
        }
        // Written as a negated test so that a NaN feed is refused too. Pen-up points go out as G0
        // without F, so travels need no feed.
        if (!path.penUp && !(pen.feed > 0 && pen.zFeed > 0)) {
            // F0 would stop the machine in the cut or be refused half-way through the program.
            writeError_ = FormatTranslated(
                "HPGL_Parser:: pen %d has no feed (XY %s, Z %s mm/min): nothing written", path.pen,
                FormatGCodeNumber(pen.feed).c_str(), FormatGCodeNumber(pen.zFeed).c_str());
            program.clear();
            return false;
        }
        // The optional is empty at first, so even pen 0 gets its tool change. Pen numbers are
        // compared, not tools: two pens sharing a tool still get an M6 between them.
        if (!w.currentPen || *w.currentPen != path.pen) {
            w.currentPen = path.pen;
            w.Line("");
            w.Line("(Tool Change)");
            if (!w.atSafeZ)
                w.SafeZ();
            w.Begin();
            program += "M6 T" + std::to_string(pen.tool);
            w.End();
            w.Begin();
            program += "M3";
            w.Word('S', pen.spindleSpeed);
            w.End();
            // Written even if Z is already safe, because the XY line below has no G word of its
            // own.
            w.SafeZ();
            if (!w.forceXY) {
                // Back over the last position under the G0 of the line before.
                w.Begin();
                const std::size_t words = program.size();
                w.X(w.lastX, true);
                w.Y(w.lastY, true);
                program.erase(words, 1); // the words' own leading blank
                w.End();
            }
        }
        if (path.penUp) {
            if (!w.atSafeZ)
                w.SafeZ();
        } else {
            if (w.forceXY || path.startX != w.lastX || path.startY != w.lastY) {
                // The tool is not where this cut begins.
                if (!w.atSafeZ)
                    w.SafeZ();
                w.Begin();
                program += "G0";
                // At least one coordinate differs here, or forceXY is set, so the G0 has at least
                // one word.
                w.X(path.startX, w.forceXY);
                w.Y(path.startY, w.forceXY);
                w.End();
                w.forceXY = false;
            }
            w.Begin();
            program += "G1";
            // Consecutive cuts that join exactly are not lifted between; each still writes its
            // depth, which goes out unscaled.
            w.Word('Z', pen.depth);
            w.Feed(pen.zFeed);
            w.End();
            w.atSafeZ = false;
        }
        // Arc reads its feed from the writer, as it gets only the item.
        w.feed = pen.feed;
        for (const HpglItem& item : path.items) {
            if (item.kind == kHpglPoint) {
                w.Begin();
                program += path.penUp ? "G0" : "G1";
                w.X(item.x, w.forceXY);
                w.Y(item.y, w.forceXY);
                if (!path.penUp)
                    w.Feed(w.feed);
                w.End();
                w.forceXY = false;
            } else if (item.kind == kHpglArc) {
                w.forceXY = false;
                w.Arc(item);
            }
        }
    }
    w.SafeZ();
    w.Begin();
    w.Line("M5");
    w.Begin();
    w.Line("M30");
    w.Begin();
    w.Line("%");
    if (w.outOfRange) {
        writeError_ = Translate("HPGL_Parser:: a coordinate, feed or height is out of range at the chosen "
                                "scale: nothing written");
        program.clear();
        return false;
    }
    return true;
}

// The text is complete in memory before the file is touched. A refused or failed program takes the
// early return, so no write is attempted.
bool HPGL_Parser::WriteGCode(const std::string& inputName)
{
    std::string program;
    bool made = false;
    try {
        made = MakeProgram(inputName, program);
    } catch (const GCodeWordError& error) {
        // Non-finite values are refused earlier; this keeps a missed one from writing a file.
        writeError_ = error.what();
    }
    if (!made) {
        LogMessage(kLogAlways | 3, "%s", writeError_.c_str());
        return false;
    }
    if (!WriteFileAtomically(inputName + ".nc", program)) {
        writeError_ = Translate("HPGL_Parser:: Could not write NC File");
        LogMessage(kLogAlways | 3, "%s %s.nc", writeError_.c_str(), inputName.c_str());
        return false;
    }
    LogMessage(kLogImportVerbose, "HPGL_Parser:: %s.nc written", inputName.c_str());
    return true;
}

} // namespace talvex
