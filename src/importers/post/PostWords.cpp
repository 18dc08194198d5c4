// The word writers with their modal memory, the line formatter and the element writer.
#include "importers/post/GCodeNumber.h"
#include "importers/post/PostProcessor.h"

#include "core/Logging.h"
#include "machine/AxisParameters.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace talvex {
namespace {

// Turns positions, feeds and contour elements into G-code words and lines while remembering what
// the machine was last told. Most axis and feed writers compare a value with its last-value field
// and return an empty string when nothing changed, so the text of a word depends on the calls
// before it. Block writers join words, AppendLine stores the finished line, and WriteElement
// combines them into the approach and cut of one element. The position fields hold drawing
// coordinates; zeroOffset is added to the printed number alone. Relative arcs read lastX and lastY
// as their start point, so call order matters.
constexpr double kUnset = std::numeric_limits<double>::max();

// " X10.5": a blank, the letter and the number.
std::string NumberWord(const char* letter, double value)
{
    std::string word = " ";
    word += letter;
    word += FormatGCodeNumber(value, letter);
    return word;
}

} // namespace

std::string PostProcessor::GWord(std::string_view g)
{
    std::string word = " ";
    word += g;
    return word;
}

std::string PostProcessor::XWord(double x)
{
    // The comparison is exact and made before the offset is added: with lastX 10 and an offset of
    // 5, X 10 gives no word, while X 12 prints 17 and leaves lastX at 12.
    if (x == lastX)
        return {};
    lastX = x;
    return NumberWord("X", x + zeroOffset[0]);
}

std::string PostProcessor::YWord(double y)
{
    if (y == lastY)
        return {};
    lastY = y;
    return NumberWord("Y", y + zeroOffset[1]);
}

std::string PostProcessor::ZWord(double z, bool modal)
{
    // With modal false the word is written even at an unchanged height. The height is noted either
    // way, so later modal calls compare with it.
    if (modal && z == lastZ)
        return {};
    lastZ = z;
    return NumberWord("Z", z + zeroOffset[2]);
}

std::string PostProcessor::IWord(double i)
{
    if (i == lastI)
        return {};
    lastI = i;
    return NumberWord("I", i);
}

std::string PostProcessor::KWord(double k)
{
    if (k == lastK)
        return {};
    lastK = k;
    return NumberWord("K", k);
}

std::string PostProcessor::RWord(double r)
{
    // The tool stands at the retract plane after a cycle.
    lastZ = r;
    return NumberWord("R", r + zeroOffset[2]);
}

std::string PostProcessor::PWord(double p)
{
    return NumberWord("P", p);
}

std::string PostProcessor::QWord(double q)
{
    return NumberWord("Q", q);
}

std::string PostProcessor::FeedWord(double f)
{
    if (f == lastF)
        return {};
    // The interpreter refuses a feed below the machine's least one: no program is written with it.
    if (!(f > 0.0))
        throw GCodeWordError("the feed F" + FormatGCodeNumber(f, "F") + " is not above 0");
    // PathFeedMin is multiplied by 60 before the comparison: a least value of 2 refuses F119 and
    // accepts F120.
    if (const double least = GetAxisParameters().PathFeedMin * 60.0; f < least)
        throw GCodeWordError("the feed F" + FormatGCodeNumber(f, "F") +
                             " is below the machine's least feed F" + FormatGCodeNumber(least, "F"));
    // Noted after both checks, so a refused feed does not count as written.
    lastF = f;
    return NumberWord("F", f);
}

std::string PostProcessor::SWord(double s)
{
    // The fraction is cut off before formatting, so 99.9 gives S99. No last value is kept, so the
    // word appears at every call.
    return " S" + FormatGCodeWhole(std::trunc(s), "S");
}

std::string PostProcessor::RapidXY(double x, double y)
{
    // The words are made before the G0 is added: an unmoved axis drops out, and a move to the
    // current point gives an empty string, which AppendLine skips.
    const std::string words = XWord(x) + YWord(y);
    if (words.empty())
        return {};
    return " G0 " + words;
}

std::string PostProcessor::RapidZ(double z, bool modal)
{
    const std::string word = ZWord(z, modal);
    if (word.empty())
        return {};
    return " G0 " + word;
}

std::string PostProcessor::DrillXYZ(double x, double y, double z)
{
    // All three words are written in full, but only X and Y are noted here; the R word that
    // follows in a cycle block sets lastZ.
    lastX = x;
    lastY = y;
    return NumberWord("X", x + zeroOffset[0]) + NumberWord("Y", y + zeroOffset[1]) +
           NumberWord("Z", z + zeroOffset[2]);
}

std::string PostProcessor::ArcWords(double endX, double endY, double centreX, double centreY, bool clockwise)
{
    double i = centreX + zeroOffset[0];
    double j = centreY + zeroOffset[1];
    if (!arcCentresAbsolute) {
        // A centre relative to a position never written would be a number near the largest double.
        if (lastX == kUnset || lastY == kUnset)
            throw GCodeWordError("an arc starts at a position not yet written");
        // Relative centres are measured from where the last block ended: a start of (10, 0) and a
        // centre of (15, 0) give I 5 and J 0. The offset would cancel out in the difference, so it
        // is not added.
        i = centreX - lastX;
        j = centreY - lastY;
    }
    // The end point is written even when it is unchanged: a full circle ends where it starts and
    // would otherwise lose its X and Y.
    return GWord(clockwise ? "G2" : "G3") + NumberWord("X", endX + zeroOffset[0]) +
           NumberWord("Y", endY + zeroOffset[1]) + NumberWord("I", i) + NumberWord("J", j);
}

std::string PostProcessor::ArcBlock(double endX, double endY, double centreX, double centreY, bool clockwise,
                                    double feed)
{
    std::string block = ArcWords(endX, endY, centreX, centreY, clockwise) + FeedWord(feed);
    lastX = endX;
    lastY = endY;
    return block;
}

std::string PostProcessor::ArcBlockZ(double endX, double endY, double centreX, double centreY, bool clockwise,
                                     double feed, double z)
{
    std::string block = ArcWords(endX, endY, centreX, centreY, clockwise);
    block += ZWord(z, true);
    block += FeedWord(feed);
    lastX = endX;
    lastY = endY;
    return block;
}

std::string PostProcessor::M15Block(double r)
{
    std::string block = "M15";
    // RWord also sets lastZ to r, so a following modal Z word at that height is left out.
    if (r != lastR)
        block += RWord(r);
    lastR = r;
    return block;
}

std::string PostProcessor::M14Block(double p, double q)
{
    std::string block = "M14";
    // P and Q are compared here and not in PWord and QWord, because the drill cycles use those
    // writers too and need their words every time.
    if (p != lastP)
        block += PWord(p);
    if (q != lastQ)
        block += QWord(q);
    lastP = p;
    lastQ = q;
    return block;
}

std::string PostProcessor::RotationBlock(double x, double y, double r)
{
    // This R is the rotation angle. It bypasses RWord, which would add the Z offset and change
    // lastZ.
    return "G68" + XWord(x) + YWord(y) + NumberWord("R", r);
}

std::string PostProcessor::FormatLine(std::string_view line)
{
    std::string text;
    AppendLine(text, line);
    return text;
}

void PostProcessor::AppendLine(std::string& out, std::string_view line)
{
    // A move that turned out unnecessary arrives empty and uses up no line number.
    if (line.empty())
        return;
    if (!lineNumbers) {
        out += line;
        out += kProgramLineEnd;
        return;
    }
    // Raised before writing, so a counter that starts at 0 numbers the first line N10.
    lineCounter += 10;
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, lineCounter).ptr;
    // "N<counter> " and the line, each pair of blanks made one, pairs taken from the left.
    out += 'N';
    out.append(number, end);
    out += ' ';
    // Starts true because the blank after the number is already written: " G0  X1" becomes "N10 G0
    // X1". A dropped blank closes its pair, so three blanks in a row leave two.
    bool blankOpen = true; // the last blank written may take the next one in
    for (const char c : line) {
        if (c == ' ' && blankOpen) {
            blankOpen = false;
            continue;
        }
        out += c;
        blankOpen = c == ' ';
    }
    out += kProgramLineEnd;
}

void PostProcessor::WriteElement(const tElement& e, bool& firstElement, std::string& out, bool useElementZ,
                                 double zBase, bool insidePass)
{
    const bool circle = e.type == kElementCircle;
    // The first element also brings the tool to the contour; later ones start where the one before
    // ended. The caller therefore keeps one flag for a whole contour and sets it again for each
    // new pass.
    if (firstElement) {
        firstElement = false;
        // Inside a pass WritePasses has already chosen the travel height, and a lift here would
        // undo its short hop.
        if (!tangentialKnife && !insidePass)
            AppendLine(out, RapidZ(safetyHeight, true));
        if (circle)
            AppendLine(out, RapidXY(e.centre.x, e.centre.y + e.radius));
        else
            AppendLine(out, RapidXY(e.start.x, e.start.y));
        if (laserMode) {
            AppendLine(out, " M3" + SWord(currentS));
        } else if (tangentialKnife) {
            AppendLine(out, RapidZ(currentTopOfMaterial + 2.0, true));
            AppendLine(out, M14Block(currentZFeed, currentFinalDepth));
        } else {
            // Element heights count from zBase: in a pass that starts at -2.5, a start.z of 0
            // plunges to -2.5.
            const double z = useElementZ ? e.start.z + zBase : currentFinalDepth;
            AppendLine(out, " G1" + ZWord(z, true) + FeedWord(currentZFeed));
        }
    }

    switch (e.type) {
    case kElementLine:
    case kElementPolyLine: {
        if (e.type == kElementLine)
            LogMessage(kLogImportDebug, "Line X: %f, Y: %f", e.end.x, e.end.y);
        else
            LogMessage(kLogImportDebug, "Polyline X: %f Y: %f", e.end.x, e.end.y);
        std::string block = " G1" + XWord(e.end.x) + YWord(e.end.y);
        if (useElementZ)
            block += ZWord(e.end.z + zBase, true);
        // The plunge noted its own feed, so the first cut after it writes F again when the two
        // feeds differ.
        block += FeedWord(currentXYFeed);
        AppendLine(out, block);
        break;
    }
    case kElementArc:
    case kElementPolyArc:
        if (e.type == kElementArc)
            LogMessage(kLogImportDebug, "Arc, X: %f Y: %f CX: %f CY %f", e.end.x, e.end.y, e.centre.x,
                       e.centre.y);
        else
            LogMessage(kLogImportDebug, "PolyArc, X: %f Y: %f CX: %f CY %f CW; %d", e.end.x, e.end.y,
                       e.centre.x, e.centre.y, e.clockwise ? 1 : 0);
        if (useElementZ)
            AppendLine(out, ArcBlockZ(e.end.x, e.end.y, e.centre.x, e.centre.y, e.clockwise, currentXYFeed,
                                      e.end.z + zBase));
        else
            AppendLine(out, ArcBlock(e.end.x, e.end.y, e.centre.x, e.centre.y, e.clockwise, currentXYFeed));
        break;
    case kElementCircle: {
        // One clockwise turn from the top point back to it, whatever the drawn direction.
        const double topY = e.centre.y + e.radius;
        LogMessage(kLogImportDebug, "Circle to X: %f, Y: %f", e.end.x, e.end.y);
        if (useElementZ)
            AppendLine(out, ArcBlockZ(e.centre.x, topY, e.centre.x, e.centre.y, true, currentXYFeed,
                                      e.end.z + zBase));
        else
            AppendLine(out, ArcBlock(e.centre.x, topY, e.centre.x, e.centre.y, true, currentXYFeed));
        break;
    }
    default:
        out += "(Error: not supported element in file)";
        out += kProgramLineEnd;
        break;
    }
}

} // namespace talvex
