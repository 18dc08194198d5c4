/*
 * Turns a horseshoe hole list into one program that runs the outline first and then cuts the stud,
 * nail, spike, trotter and slider holes. The constructor derives the sibling file names and reads
 * the outline and the settings; Load then has to accept the list and the model before Generate can
 * write anything. Generate fixes the offsets and the model height first, because the outline copy
 * changes the offsets and the cutters add them to their coordinates. Each list line becomes a
 * HoleRecord, a cutter collects its path in path_, and only a finished path is handed to the
 * post-processor. The written program is run once through the interpreter, and if it is refused
 * the output file is put back as it was.
 */
#include "importers/horseshoe/Horseshoe_Import.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/TextDecoding.h"
#include "core/Translate.h"
#include "importers/ImportFile.h"
#include "importers/horseshoe/HorseshoeView.h"
#include "interp/GCodeParser.h"
#include "machine/MachineState.h"
#include "platform/AtomicFile.h"
#include "views/preview/PreviewStage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace talvex {

namespace fs = std::filesystem;

namespace {

// Ties the text that opens a hole's record to its kind. A line is matched by containing the text
// anywhere, and the first entry found decides.
struct HoleMarker {
    const char* text;
    HoleKind kind;
};
// In the order a line is tested.
constexpr HoleMarker kHoleMarkers[] = {
    {"*** StudHole ***", HoleKind::kStud},     {"*** Nailhole ***", HoleKind::kNail},
    {"*** SpikeHole ***", HoleKind::kSpike},   {"*** TrotterHole ***", HoleKind::kTrotter},
    {"*** SliderHole ***", HoleKind::kSlider},
};

// CreateLayers prepares a layer for each of these names, and CutRecord and the cutters pick layers
// by the same literal texts. A name changed here has to be changed there too, or the paths go to a
// layer without these settings.
const char* const kLayerNames[] = {"studs", "nails", "spikes", "trotter", "slider"};

// The most skipped holes whose log lines are kept for the caller.
constexpr std::size_t kKeptSkipLines = 100;

// Removes spaces and tabs at the end only, so "12.5 \t" becomes "12.5". Blanks in front are
// dropped by TakeAfterKey.
std::string TrimBlanksRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// The text up to the next comma; the rest goes on after it (nothing when there is no comma).
std::string TakeUpToComma(std::string& rest)
{
    // Without a comma, find gives npos and substr takes the whole text as the value.
    const std::size_t comma = rest.find(',');
    std::string value = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    return value;
}

// A text file in any encoding the loader knows, as UTF-8 lines without their line ends.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines)
{
    // Cleared first, so a failed read leaves an empty list instead of the lines of an earlier
    // call.
    lines.clear();
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    const DecodedText decoded = DecodeText(*bytes);
    if (!decoded.ok)
        return false;
    std::string_view text = decoded.text;
    // Empty lines inside the text are kept, which lets Generate report index + 1 as the line
    // number. A line end at the very end adds no further line: "a\nb\n" gives two.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return true;
}

// Load needs just one such line to recognise the list. Whether the record behind the marker can be
// read is settled later, hole by hole, in ParseHoleRecord.
bool HasHoleMarker(const std::string& line)
{
    return std::any_of(std::begin(kHoleMarkers), std::end(kHoleMarkers),
                       [&](const HoleMarker& m) { return line.find(m.text) != std::string::npos; });
}

// Writing it would not need to empty or create anything first: an existing file that may be
// written, or a folder that takes a new one.
bool CanWriteFile(const std::string& name)
{
    std::error_code ec;
    if (fs::exists(name, ec))
        return fs::is_regular_file(name, ec) && ::access(name.c_str(), W_OK) == 0;
    const fs::path folder = fs::path(name).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

// Calls found(letter, code, text, fraction) for each word of a program line outside its comments
// and quoted texts that is a letter and a number ("G01", "m30", "M30.0", "M+2"): the letter in
// upper case, the integer part limited to 1000 (as the interpreter takes an M word's value), the
// text as written, and whether a point follows the digits.
template <typename Found>
void ScanWholeWords(const std::string& line, Found&& found)
{
    int depth = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '(' || line[i] == ')') {
            // Comments may nest, and a closing bracket without an opening one leaves the depth at
            // 0. Otherwise the depth would turn negative and a later opening bracket would not
            // start a comment.
            depth += line[i] == '(' ? 1 : (depth > 0 ? -1 : 0);
            continue;
        }
        if (depth == 0 && line[i] == '"') {
            // To the closing quote; a backslash escapes the character after it.
            for (++i; i < line.size() && line[i] != '"'; ++i)
                if (line[i] == '\\')
                    ++i;
            continue;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
        if (depth > 0 || letter < 'A' || letter > 'Z')
            continue;
        std::size_t end = i + 1;
        // The interpreter reads a plus sign before the digits as part of the number.
        if (end < line.size() && line[end] == '+')
            ++end;
        const std::size_t first = end;
        int code = 0;
        // The limit is applied at every digit, so a long row of digits cannot overflow the int.
        // "M300" gives 300, and "M12345" stays at 1000.
        for (; end < line.size() && line[end] >= '0' && line[end] <= '9'; ++end)
            code = std::min(code * 10 + (line[end] - '0'), 1000);
        const bool digits = end > first;
        const bool fraction = end < line.size() && line[end] == '.';
        if (fraction)
            for (++end; end < line.size() && line[end] >= '0' && line[end] <= '9'; ++end) {
            }
        if (digits)
            found(letter, code, line.substr(i, end - i), fraction);
        // The loop's own increment then continues right after the word, so "X10Y20" yields X 10
        // and Y 20. A letter without digits is passed over without a call.
        i = end - 1;
    }
}

// The last motion word (G0 to G3, as written: "G01") of a program line outside its comments;
// empty when it has none.
std::string LastMotionWord(const std::string& line)
{
    std::string word;
    // Later words overwrite earlier ones, so "G00 G01" gives "G01". Words with a decimal point are
    // not taken, since something like "G2.1" is not the plain motion G2.
    ScanWholeWords(line, [&](char letter, int code, const std::string& text, bool fraction) {
        if (letter == 'G' && code <= 3 && !fraction)
            word = text;
    });
    return word;
}

// The line ends the program outside its comments: M2 or M30, each with any fraction, as the
// interpreter stops a main program at either.
bool HasProgramEnd(const std::string& line)
{
    bool end = false;
    // Comparing the whole number keeps "M300" or "M20" from being taken for an end, while "M02"
    // and "M30.0" are.
    ScanWholeWords(line, [&](char letter, int code, const std::string&, bool) {
        if (letter == 'M' && (code == 2 || code == 30))
            end = true;
    });
    return end;
}

// The program's first pass, as the preview runs it once the program is loaded: the error that
// ends it, empty when there is none.
std::string FirstPassError(const std::string& program)
{
    PreviewStage stage;
    // The parser and the stage are given the same state object, so both work on one machine state
    // during the check.
    MachineState view(ActiveState(), ".check");
    stage.SetMachineState(&view);
    GCodeParser parser;
    parser.NewMainFile(program);
    parser.Attach(&stage, &view);
    parser.Rewind();
    try {
        parser.ExecuteProgram("%");
    } catch (const Error_t& error) {
        // The end sequence's errors are not the lines': they reach the caller.
        return ErrorText(error);
    }
    // A failed run can show in two ways, as a thrown Error_t or as the parser's own status. Both
    // end up as the returned text, and the caller takes an empty text as success.
    return parser.IsOk() ? std::string() : parser.GetErrorMessage();
}

} // namespace

// Lists each setting's file key with a pointer to its field. Load, Save and Check all walk this
// list, so a setting added here is read, written and checked without further code. The pointers
// lead into this object and are valid only while it lives. The 56 entries are 6 stud and spike
// values, 8 rectangles of 5 values and 10 single values.
std::vector<std::pair<std::string, double*>> HorseshoeSettings::Keys()
{
    std::vector<std::pair<std::string, double*>> keys;
    keys.reserve(56);
    const auto visit = [&](std::string key, double& value) { keys.emplace_back(std::move(key), &value); };
    visit("horse_stud0_dia", studDia[0]);
    visit("horse_stud1_dia", studDia[1]);
    visit("horse_spike0_dia", spikeDia[0]);
    visit("horse_spike0_Z", spikeZ[0]);
    visit("horse_spike1_dia", spikeDia[1]);
    visit("horse_spike1_Z", spikeZ[1]);
    const auto rect = [&](const std::string& stem, HorseRect& r) {
        visit(stem + "_Xi", r.Xi);
        visit(stem + "_Yi", r.Yi);
        visit(stem + "_Xo", r.Xo);
        visit(stem + "_Yo", r.Yo);
        visit(stem + "_Z", r.Z);
    };
    rect("horse_nail0", nail[0]);
    rect("horse_nail1", nail[1]);
    visit("horse_feedrate", feedrate);
    visit("horse_step_Z", stepZ);
    visit("horse_drill_Z", drillZ);
    visit("horse_tool_R", toolR);
    visit("horse_step_R", stepR);
    visit("horse_start_Z", startZ);
    visit("horse_final_Z", finalZ);
    visit("horse_spindleRPM", spindleRPM);
    visit("horse_rampAng", rampAng);
    visit("horse_safe_Z", safeZ);
    // The file's order: 06, 16, 08, 18.
    rect("horse_trot06", trot[0]);
    // The array is indexed by the hole type of the list, not by the file's order: types 0, 1, 2
    // and 3 are 06, 08, 16 and 18. Only the order of the calls here follows the file.
    rect("horse_trot16", trot[2]);
    rect("horse_trot08", trot[1]);
    rect("horse_trot18", trot[3]);
    rect("horse_slider0", slider[0]);
    rect("horse_slider1", slider[1]);
    return keys;
}

void HorseshoeSettings::Load(ParaFile& file)
{
    for (const auto& [key, value] : Keys())
        file.GetDouble(key, *value);
}

bool HorseshoeSettings::Save(ParaFile& file)
{
    for (const auto& [key, value] : Keys())
        file.SetDouble(key, *value);
    return file.Write();
}

std::string HorseshoeSettings::Check() const
{
    // Keys hands out pointers to non-const fields, so this const method walks a copy.
    HorseshoeSettings copy = *this;
    for (const auto& [key, value] : copy.Keys())
        if (!std::isfinite(*value))
            return key + " is not a number";
    // Each loop of the cutters advances by these steps.
    if (!(stepZ > 0.0))
        return "horse_step_Z must be above 0";
    // With a step of 0 the stud spiral would never get nearer to its final radius, and with a
    // stepZ of 0 the nail ramp would never come down to finalZ.
    if (!(stepR > 0.0))
        return "horse_step_R must be above 0";
    if (toolR < 0.0)
        return "horse_tool_R must not be below 0";
    return {};
}

// One instance is shared by the whole process. Constructing a Horseshoe_Import loads its settings
// file into it, and the cutters read it at the time Generate runs, so changes made between the two
// take effect.
HorseshoeSettings& GetHorseshoeSettings()
{
    static HorseshoeSettings settings;
    return settings;
}

const char* HoleKindName(HoleKind kind)
{
    // Indexed by the enum's value, so the order has to follow HoleKind.
    static const char* const kNames[] = {"stud", "nail", "spike", "trotter", "slider"};
    return kNames[static_cast<int>(kind)];
}

// Cuts the text down to what follows the key and its blanks: "Type: 1, X: 5" with the key "Type: "
// leaves "1, X: 5". Without the key it returns false and leaves the text as it was, so the caller
// can look for another key in it.
bool Horseshoe_Import::TakeAfterKey(std::string& text, std::string_view key)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    const std::size_t begin = text.find_first_not_of(' ', at + key.size());
    text = begin == std::string::npos ? std::string() : text.substr(begin);
    return true;
}

// Returns false in two cases that the reason tells apart: empty for a line that is no hole, filled
// for a hole that cannot be read. In the second case record.kind is already set, and Generate
// counts the loss under it. The fields have to stand in the order Type, X, Y, Height, Angle,
// because each step consumes the text up to its value. "Type: 1, X: 10, Y: 20, Height: 8, Angle:
// 30" gives type 1 at (10, 20), height 8 and angle 30.
bool ParseHoleRecord(std::string_view line, HoleRecord& record, std::string& reason)
{
    reason.clear();
    std::string rest;
    bool marked = false;
    for (const HoleMarker& m : kHoleMarkers) {
        const std::size_t at = line.find(m.text);
        if (at == std::string_view::npos)
            continue;
        record = HoleRecord{};
        record.kind = m.kind;
        rest = std::string(line.substr(at + std::string_view(m.text).size()));
        marked = true;
        break;
    }
    if (!marked)
        return false;
    const auto fail = [&](std::string why) {
        reason = std::move(why);
        return false;
    };
    // The type may be missing; the record then keeps the default that HoleRecord gives it. A type
    // that is there but unreadable drops the hole.
    if (Horseshoe_Import::TakeAfterKey(rest, "Type: ")) {
        const std::string value = TakeUpToComma(rest);
        if (!TextToIntClamped(value, record.type))
            return fail("unreadable type \"" + value + "\"");
    }
    for (const auto& [key, target] : {std::pair{"X: ", &record.x}, std::pair{"Y: ", &record.y}}) {
        if (!Horseshoe_Import::TakeAfterKey(rest, key))
            return fail(std::string("no ") + key[0]);
        const std::string value = TakeUpToComma(rest);
        if (!TextToDouble(value, *target))
            return fail(std::string("unreadable ") + key[0] + " \"" + value + "\"");
    }
    if (!Horseshoe_Import::TakeAfterKey(rest, "Height: "))
        return fail("no height");
    std::string height;
    // The height ends at a comma only when an angle follows. Otherwise it is the rest of the line,
    // and rest is emptied so that the search for the angle finds nothing.
    if (rest.find("Angle") != std::string::npos) {
        height = TakeUpToComma(rest);
    } else {
        height = TrimBlanksRight(rest);
        rest.clear();
    }
    if (!TextToDouble(height, record.height))
        return fail("unreadable height \"" + height + "\"");
    if (Horseshoe_Import::TakeAfterKey(rest, "Angle: ")) {
        const std::string angle = TrimBlanksRight(rest);
        if (!TextToDouble(angle, record.angle))
            return fail("unreadable angle \"" + angle + "\"");
        // Without an angle this stays false, which tells Generate to carry on with the angle of an
        // earlier hole.
        record.hasAngle = true;
    }
    return true;
}

Horseshoe_Import::Horseshoe_Import(std::string inputName, HorseshoeView* view, ParaFile* settings)
    : inputName_(std::move(inputName)), view_(view), settingsFile_(settings)
{
    // The extension is what follows the last dot of the file's own name.
    const std::string file = fs::path(inputName_).filename().string();
    // For "shop/a.b.txt" the file name is 7 characters long with its last dot at 3, so 4
    // characters are cut and "shop/a.b" is left. Searching the file name alone keeps a dot in a
    // folder's name, as in "my.shoes/list", from being taken for the extension.
    const std::size_t dot = file.rfind('.');
    baseName_ =
        dot == std::string::npos ? inputName_ : inputName_.substr(0, inputName_.size() - (file.size() - dot));
    outputName_ = baseName_ + ".nc";
    modelName_ = baseName_ + ".stl";
    outlineName_ = baseName_ + ".din";
    if (!view_) {
        ownView_ = std::make_unique<StlBoundsView>();
        view_ = ownView_.get();
    }
    // A missing outline is only noted here, since a constructor returns nothing; Load turns it
    // into a refusal.
    outlineRead_ = ReadTextLines(outlineName_, outline_);
    if (!settingsFile_)
        settingsFile_ = &GetParameterFile(ParamFile::GuiSettings);
    GetHorseshoeSettings().Load(*settingsFile_);
}

Horseshoe_Import::~Horseshoe_Import() = default;

// Returns false so that a bool method can end with "return Fail(...)". Load returns a number and
// therefore calls it for the stored reason only.
bool Horseshoe_Import::Fail(std::string reason)
{
    error_ = std::move(reason);
    LogMessage(kLogImportVerbose, "Horseshoe import: %s", error_.c_str());
    return false;
}

// Returns 100 to claim the file and 0 to leave it to another importer. The state of an earlier
// call is reset first. The tests run from the names to the contents, and the model comes last
// because loading it changes what the view shows.
int Horseshoe_Import::Load()
{
    accepted_ = false;
    modelRefused_ = false;
    error_.clear();
    std::error_code ec;
    // An input named "shoe.nc" yields itself as the output name. The second test finds the same
    // file under another name, such as a link; when the output does not exist yet, the error goes
    // to ec and the result is false.
    if (outputName_ == inputName_ || fs::equivalent(outputName_, inputName_, ec)) {
        Fail(inputName_ + ": the program would replace the hole list");
        return 0;
    }
    if (!CanWriteFile(outputName_)) {
        Fail(outputName_ + ": cannot be written");
        return 0;
    }
    if (!ReadTextLines(inputName_, holeList_)) {
        Fail(inputName_ + ": cannot be read");
        return 0;
    }
    if (!outlineRead_) {
        Fail(outlineName_ + ": no outline program");
        return 0;
    }
    if (std::none_of(holeList_.begin(), holeList_.end(), HasHoleMarker)) {
        Fail(inputName_ + ": no hole marker");
        return 0;
    }
    // Only a recognised list replaces the model the view shows.
    modelLoaded_ = view_->LoadWorkpieceModel(modelName_);
    if (!modelLoaded_) {
        // A model that is there but refused makes the list a horseshoe list whose conversion
        // tells why; a missing one leaves the file to the next importer.
        const std::string why = view_->ModelError();
        Fail(modelName_ + ": " + (why.empty() ? std::string("no readable STL model") : why));
        // The file is claimed with 100 although accepted_ stays false. Generate sees this flag,
        // returns false and leaves the reason stored here in place.
        modelRefused_ = !why.empty();
        return modelRefused_ ? 100 : 0;
    }
    accepted_ = true;
    return 100;
}

// Returns the outline up to its program end, rewritten for the second head, and as a side effect
// moves offsetX_ and offsetY_. Generate therefore has to set the offsets from the model before
// this call and may pass them on only afterwards.
std::string Horseshoe_Import::CopyOutline()
{
    // The outline ends with its program end: what follows ("%" and the like) would stand inside
    // the hole program, and the end itself would stop the run before the holes.
    const auto programEnd = std::find_if(outline_.begin(), outline_.end(), HasProgramEnd);
    // One past the program end line, so that line is still visited and can be replaced. Without a
    // program end, the whole outline is copied.
    const std::size_t end = programEnd == outline_.end()
                                ? outline_.size()
                                : static_cast<std::size_t>(programEnd - outline_.begin()) + 1;

    // The rapid position an "M05" line stands for: that of the second-last "G00" line below the
    // first line, read as it stands in the file.
    bool rapidFound = false;
    double rapidX = 0.0;
    double rapidY = 0.0;
    int rapids = 0;
    for (std::size_t i = end; i-- > 1;) {
        const std::string& line = outline_[i];
        // The counter rises only on lines with "G00", as the first test ends the expression for
        // the others. With such lines at indexes 3, 9 and 14, the search from the end passes 14
        // and takes 9.
        if (line.find("G00") == std::string::npos || ++rapids < 2)
            continue;
        const std::size_t x = line.find('X');
        // The X text runs from behind the X to the Y: "G00 X12.5 Y-3" gives "12.5 ", trimmed to
        // "12.5", and "-3" for Y.
        std::string xText = x == std::string::npos ? std::string() : line.substr(x + 1);
        xText = xText.substr(0, xText.find('Y'));
        const std::size_t y = line.find('Y');
        const std::string yText = y == std::string::npos ? std::string() : line.substr(y + 1);
        rapidX = TextToDoubleOr0(TrimBlanksRight(xText));
        rapidY = TextToDoubleOr0(TrimBlanksRight(yText));
        rapidFound = true;
        break;
    }

    std::string out;
    std::string motion; // the outline's modal motion so far
    for (std::size_t i = 0; i < end; ++i) {
        std::string line = outline_[i];
        // The outline's head is the machine's second Z head.
        std::replace(line.begin(), line.end(), 'Z', 'W');
        // A line with M05 is left out of the copy, and each one adds the rapid position to the
        // offsets. When no second-last "G00" line was found, it is dropped without a shift.
        if (line.find("M05") != std::string::npos) {
            if (rapidFound) {
                offsetX_ += rapidX;
                offsetY_ += rapidY;
            }
            continue;
        }
        // The program end is replaced as a whole line by a rapid move of W to 0 in machine
        // coordinates, so other words on that line are dropped as well.
        if (i + 1 == end && programEnd != outline_.end())
            line = "G53 G0 W0";
        // Noted before the test for G64, so a motion word on the same line counts. "G64 G01"
        // becomes "G64 G01 T1 M6" followed by "G54 G01".
        if (const std::string word = LastMotionWord(line); !word.empty())
            motion = word;
        // The tool change ends the modal motion, which the outline's next lines may rely on.
        if (line.find("G64") != std::string::npos)
            line += std::string(" T1 M6") + std::string(kProgramLineEnd) + "G54" +
                    (motion.empty() ? "" : " " + motion);
        out += line;
        out += kProgramLineEnd;
    }
    return out;
}

// Fills the post-processor's general values from the settings. modelHeight_ has to be known by
// now; Generate takes it from the view's bounds.
void Horseshoe_Import::SetUpPostProcessor()
{
    const HorseshoeSettings& s = GetHorseshoeSettings();
    pp_.SetHorseShoeMode(true);
    pp_.lineNumbers = false;
    pp_.topOfMaterial = modelHeight_;
    pp_.peckDepth = s.drillZ;
    pp_.infeedPerPass = s.drillZ;
    // The setting is a radius, the post-processor takes a diameter.
    pp_.toolDiameter = 2.0 * s.toolR;
    pp_.maxXYFeed = s.feedrate;
    pp_.maxZFeed = s.feedrate;
    pp_.spindleSpeed = s.spindleRPM;
    pp_.rampAngle = s.rampAng;
    pp_.safetyHeight = s.safeZ;
}

void Horseshoe_Import::CreateLayers()
{
    const HorseshoeSettings& s = GetHorseshoeSettings();
    for (const char* name : kLayerNames) {
        pp_.PP_SmartWOP(LayerRecord{name, 0}, 0, std::string());
        tLayer& l = pp_.layers[static_cast<std::size_t>(pp_.FindOrAddLayer(name))];
        // The holes use tool 2, while the outline's tool change in CopyOutline calls T1.
        l.tool = 2;
        l.spindleSpeed = s.spindleRPM;
        const std::string_view layer = name;
        if (layer == "studs") {
            l.zValue = s.finalZ;
            l.topOfMaterial = modelHeight_;
        } else if (layer == "spikes") {
            // Type 0's depth, whatever the list holds.
            l.zValue = modelHeight_ - s.spikeZ[0];
            // With a model 10 mm high and a spikeZ[0] of 4, the layer's depth value is 6 and its
            // top 10.
            l.topOfMaterial = modelHeight_;
        } else {
            // The nail, trotter and slider cutters work out a z for each corner of their ramps, so
            // these layers keep the z of the lines instead of taking one depth for the layer.
            l.keepZ = true;
            l.zFeed = s.feedrate;
            l.xyFeed = s.feedrate;
        }
    }
}

// Needs a Load that accepted the list and writes at most one program per object. Unreadable or
// skipped holes do not stop it; they are counted by kind in counts_. A failure to write the
// program or a refusal by the interpreter does.
bool Horseshoe_Import::Generate()
{
    if (modelRefused_)
        return false; // the reason stands from Load
    if (!accepted_)
        return Fail(FormatTranslated("%s: not a horseshoe hole list", inputName_.c_str()));
    // Checked before accepted_ is cleared, so after refused settings have been corrected Generate
    // can be called again on the same object.
    HorseshoeSettings& settings = GetHorseshoeSettings();
    if (const std::string bad = settings.Check(); !bad.empty())
        return Fail(FormatTranslated("The horseshoe settings are refused: %s", bad.c_str()));
    // One program per object: the post-processor is filled once.
    accepted_ = false;

    view_->SetMarkedTool(1);
    Vector3D min;
    Vector3D max;
    view_->GetWorkpieceBounds(min, max);
    // Moves the model's lowest corner to zero: a min.x of -60 gives an offset of 60. CopyOutline
    // may add to this.
    offsetX_ = -min.x;
    offsetY_ = -min.y;
    modelHeight_ = max.z - min.z;
    // A failed save is only logged, because the program is made from the values in memory.
    if (!settings.Save(*settingsFile_))
        LogMessage(kLogAlways | 3, "Horseshoe import: the settings could not be saved: %s",
                   settingsFile_->LastError().c_str());
    const std::string outline = CopyOutline();
    view_->SetWorkpieceOffset({offsetX_, offsetY_, 0.0});

    SetUpPostProcessor();
    CreateLayers();
    counts_ = {};
    skippedLog_.clear();
    double lastAngle = 0.0;
    for (std::size_t i = 0; i < holeList_.size(); ++i) {
        HoleRecord record;
        std::string reason;
        if (!ParseHoleRecord(holeList_[i], record, reason)) {
            if (!reason.empty()) {
                HoleCounts& counts = counts_[static_cast<std::size_t>(record.kind)];
                ++counts.records;
                ++counts.unreadable;
                LogMessage(kLogImportDebug, "Horseshoe import: line %zu: %s hole dropped: %s", i + 1,
                           HoleKindName(record.kind), reason.c_str());
            }
            continue;
        }
        // The list counts angles clockwise; a record without one keeps the last given.
        if (record.hasAngle)
            lastAngle = -record.angle;
        // For records with the angles 30, none and 45, the holes are turned by -30, -30 and -45.
        // Holes before the first given angle use 0, and a dropped record does not change the angle
        // carried on.
        record.angle = lastAngle;
        CutRecord(record, static_cast<int>(i + 1));
    }

    // Has to be read before WriteGCode replaces the file, as it is the only copy to restore from.
    // No value means there was nothing to read, and a refused program is then removed instead.
    const std::optional<std::string> previous = ReadWholeFile(outputName_);
    if (!pp_.WriteGCode(baseName_, true, 0, &outline))
        return Fail(pp_.GetWriteError());
    if (const std::string error = FirstPassError(outputName_); !error.empty()) {
        // A program the interpreter refuses is no result: the output goes back to what it was.
        std::error_code ec;
        if (previous ? !WriteFileAtomically(outputName_, *previous) : !fs::remove(outputName_, ec))
            LogMessage(kLogAlways | 3, "Horseshoe import: %s could not be restored", outputName_.c_str());
        return Fail(FormatTranslated("The horseshoe program is refused: %s", error.c_str()));
    }
    return true;
}

HoleOutcome Horseshoe_Import::CutHole(const HoleRecord& r)
{
    // Tested before any cutter runs, so that no path is built from such values. It applies to all
    // kinds alike, even to stud holes, whose cutter does not use the height.
    if (std::fabs(r.x) > kImportBound || std::fabs(r.y) > kImportBound || std::fabs(r.height) > kImportBound)
        return Skip("a position or height beyond 1e9 mm");
    switch (r.kind) {
    case HoleKind::kStud:
        return CutStudHole(r.type, r.x, r.y);
    case HoleKind::kNail:
        return CutNailHole(r.type, r.x, r.y, r.height, r.angle);
    case HoleKind::kSpike:
        return CutSpikeHole(r.type, r.x, r.y, r.height);
    case HoleKind::kTrotter:
        return CutTrotterHole(r.type, r.x, r.y, r.height, r.angle);
    case HoleKind::kSlider:
        return CutSliderHole(r.type, r.x, r.y, r.height, r.angle);
    }
    return HoleOutcome::kNothing;
}

// Runs one cutter and books its outcome. The path is collected in path_ first, so a hole given up
// halfway leaves no part of itself in the program.
void Horseshoe_Import::CutRecord(const HoleRecord& r, int lineNumber)
{
    HoleCounts& counts = counts_[static_cast<std::size_t>(r.kind)];
    ++counts.records;
    path_.clear();
    skipReason_.clear();
    const HoleOutcome outcome = CutHole(r);
    if (outcome == HoleOutcome::kNothing) {
        ++counts.noSize;
        return;
    }
    if (outcome == HoleOutcome::kSkipped) {
        ++counts.skipped;
        const std::string line = "line " + std::to_string(lineNumber) + ": " + HoleKindName(r.kind) +
                                 " hole of type " + std::to_string(r.type) + " skipped: " + skipReason_;
        LogMessage(kLogImportVerbose, "Horseshoe import: %s", line.c_str());
        // The log gets a line for every skipped hole; the list kept for the caller stops growing
        // at the limit.
        if (skippedLog_.size() < kKeptSkipLines)
            skippedLog_.push_back(line);
        return;
    }
    ++counts.cut;
    // The stud and spike cutters do not set currentLayer_, which may still hold the layer of an
    // earlier hole, so their layers are named here.
    const std::string layer = r.kind == HoleKind::kStud    ? "studs"
                              : r.kind == HoleKind::kSpike ? "spikes"
                                                           : currentLayer_;
    for (const PathStep& step : path_) {
        if (step.arc)
            pp_.AddArc(step.arcRecord, layer, false);
        else
            pp_.AddLine(step.line, layer);
    }
    path_.clear();
}

// Ends a cutter with a reason and throws away what it has collected so far. CutRecord adds the
// line number and the kind to the reason.
HoleOutcome Horseshoe_Import::Skip(std::string reason)
{
    skipReason_ = std::move(reason);
    path_.clear();
    return HoleOutcome::kSkipped;
}

// Turns a point given from the hole's centre by the hole's angle, then adds the hole's position
// and the offsets. With a quarter turn counter-clockwise, a hole at (50, 20) and no offsets, (10,
// 0) becomes (50, 30). The caller has to set holeX_, holeY_ and holeAngle_ first.
void Horseshoe_Import::ToWork(double u, double v, double& x, double& y) const
{
    double angle = 0.0;
    double radius = 0.0;
    CartesianToPolar(u, v, angle, radius);
    PolarToCartesian(angle + holeAngle_, radius, x, y);
    x += holeX_ + offsetX_;
    y += holeY_ + offsetY_;
}

// Sets the pen without adding an element. The pen is kept in work coordinates, and the next
// AddLineTo starts from it.
void Horseshoe_Import::SetStartPoint(double u, double v, double z)
{
    ToWork(u, v, penX_, penY_);
    penZ_ = z;
}

bool Horseshoe_Import::AddLineTo(double u, double v, double z)
{
    // At the limit nothing is added and the pen stays where it is; the cutter then skips the whole
    // hole.
    if (path_.size() >= static_cast<std::size_t>(kMaxHoleElements))
        return false;
    PathStep step;
    step.line.x1 = penX_;
    step.line.y1 = penY_;
    step.line.z1 = penZ_;
    ToWork(u, v, penX_, penY_);
    penZ_ = z;
    step.line.x2 = penX_;
    step.line.y2 = penY_;
    step.line.z2 = penZ_;
    path_.push_back(step);
    return true;
}

// Unlike AddLineTo, this takes a centre already in work coordinates, does not turn it and does not
// move the pen. The angles are in degrees.
bool Horseshoe_Import::AddArc(double cx, double cy, double r, double from, double to)
{
    if (path_.size() >= static_cast<std::size_t>(kMaxHoleElements))
        return false;
    PathStep step;
    step.arc = true;
    step.arcRecord = ArcRecord{cx, cy, 0.0, r, from, to};
    path_.push_back(step);
    return true;
}

// Clears the hole with circles that grow from the inside out, joined by a short line and a quarter
// arc. With a diameter of 10, a toolR of 1.5 and a stepR of 2, the final radius is 3.5, and the
// circles have the radii 0.5, 2.5 and 3.5. The last step is shortened from 2 to 1 to end on the
// final radius.
HoleOutcome Horseshoe_Import::CutStudHole(int type, double x, double y)
{
    const HorseshoeSettings& s = GetHorseshoeSettings();
    if (type < 0 || type > 1)
        return HoleOutcome::kNothing;
    const double cx = offsetX_ + x;
    const double cy = offsetY_ + y;
    const double R = s.studDia[static_cast<std::size_t>(type)] / 2.0 - s.toolR;
    // A hole narrower than the tool is not cut wider than it is.
    if (R < 0.0)
        return HoleOutcome::kNothing;
    double r = s.stepR - s.toolR;
    if (r >= 0.0)
        AddArc(cx, cy, r, 45.0, 360.0);
    else
        r = 0.0;
    double step = s.stepR;
    while (r < R) {
        step = std::min(step, R - r);
        // A round adds three elements, so there has to be room for all three. The results of the
        // AddArc calls below need no test for that reason.
        if (path_.size() + 3 > static_cast<std::size_t>(kMaxHoleElements))
            return Skip("more than " + std::to_string(kMaxHoleElements) + " elements");
        path_.push_back({false, LineRecord{cx + r, cy, 0.0, cx + r, cy + step, 0.0}, {}});
        AddArc(cx, cy + step, r, 0.0, 90.0);
        r += step;
        // The quarter arc ended at the top of the new circle, at 90 degrees. This arc goes on from
        // there to 360 degrees, where the next joining line starts.
        AddArc(cx, cy, r, 90.0, 360.0);
    }
    // The circles so far leave out the quarter from 0 to 90 degrees; this one closes the last
    // circle.
    if (!AddArc(cx, cy, r, 0.0, 90.0))
        return Skip("more than " + std::to_string(kMaxHoleElements) + " elements");
    return HoleOutcome::kCut;
}

HoleOutcome Horseshoe_Import::CutSpikeHole(int type, double x, double y, double height)
{
    const HorseshoeSettings& s = GetHorseshoeSettings();
    if (type < 0 || type > 1)
        return HoleOutcome::kNothing;
    const auto t = static_cast<std::size_t>(type);
    // The radius of the tool centre's circle. A hole no wider than the tool gives 0 or less and
    // counts as having no size.
    const double radius = s.spikeDia[t] / 2.0 - s.toolR;
    if (!(radius > 0.0))
        return HoleOutcome::kNothing;
    // A full circle; the depth cut is the layer's, the z only kept.
    path_.push_back(
        {true, {}, ArcRecord{offsetX_ + x, offsetY_ + y, height - s.spikeZ[t], radius, 0.0, 0.0}});
    return HoleOutcome::kCut;
}

// Ramps down around the inner rectangle to finalZ and then, if the outer size is at least as
// large, cuts the taper above it. The type chooses one of two sizes; any other counts as having no
// size.
HoleOutcome Horseshoe_Import::CutNailHole(int type, double x, double y, double height, double angle)
{
    const HorseshoeSettings& s = GetHorseshoeSettings();
    if (type < 0 || type > 1)
        return HoleOutcome::kNothing;
    const HorseRect& size = s.nail[static_cast<std::size_t>(type)];
    holeX_ = x;
    holeY_ = y;
    holeAngle_ = angle;
    currentLayer_ = "nails";
    const double a = size.Xi / 2.0 - s.toolR;
    const double b = size.Yi / 2.0 - s.toolR;
    if (a < 0.0 || b < 0.0)
        return HoleOutcome::kNothing;
    // The slope below divides by a + b. It is 0 when both inner sides equal the tool's diameter.
    if (a + b == 0.0)
        return Skip("the inner size leaves no ramp (a + b = 0)");

    // The ramp down the inner rectangle, then five sides at the final depth.
    const double k = s.stepZ / (2.0 * (a + b));
    double z = height + s.startZ;
    SetStartPoint(a, b, z);
    const double corners[4][2] = {{-a, b}, {-a, -b}, {a, -b}, {a, b}};
    // The drop of a side is proportional to its length, and the four add up to stepZ. With a = 3,
    // b = 2 and stepZ = 1, k is 0.1 and the drops are 0.3, 0.2, 0.3 and 0.2.
    const double drops[4] = {k * a, k * b, k * a, k * b};
    int n = 4;
    // n falls from 4 to -1 over five sides. The first of them still slopes down to finalZ; the
    // other four go once round at that depth and level the floor.
    for (int side = 0; n >= 0; side = (side + 1) % 4) {
        z -= drops[side];
        if (z <= s.finalZ) {
            z = s.finalZ;
            --n;
        }
        if (!AddLineTo(corners[side][0], corners[side][1], z))
            return Skip("more than " + std::to_string(kMaxHoleElements) + " elements");
    }

    const double c = size.Xo / 2.0 - s.toolR;
    const double d = size.Yo / 2.0 - s.toolR;
    // The taper sets its own start point, so no line joins it to the ramp. If it is skipped, the
    // ramp is dropped with it, because both share path_.
    if (a <= c && b <= d)
        return CutTaperedPocket(a, b, c, d, height, size.Z);
    return HoleOutcome::kCut;
}

HoleOutcome Horseshoe_Import::CutTaperedPocket(double a, double b, double c, double d, double top,
                                               double depth)
{
    const HorseshoeSettings& s = GetHorseshoeSettings();
    if (c + d == 0.0)
        return Skip("the outer size leaves no pocket (c + d = 0)");
    if (depth == 0.0)
        return Skip("the taper has no depth");
    const double k = s.stepZ / (2.0 * (c + d));
    const double kc = k * c;
    const double kd = k * d;
    const double sx = (c - a) / depth;
    const double sy = (d - b) / depth;
    double z = top + s.startZ;
    // The path starts startZ above the top, so the rectangle is widened along the same slope to
    // have the size c by d exactly at the top. In the example above, a startZ of 1 gives X = 5.5.
    double X = c + s.startZ * sx;
    double Y = d + s.startZ * sy;
    SetStartPoint(X, Y, z);
    const auto lower = [&](double by) {
        z -= by;
        X -= sx * by;
        Y -= sy * by;
    };
    const std::string tooMany = "more than " + std::to_string(kMaxHoleElements) + " elements";
    for (;;) {
        lower(kc);
        if (!AddLineTo(-X, Y, z))
            return Skip(tooMany);
        // Tested after the line is added, so the last line may end a little below 0 or inside the
        // inner size. When a equals c, X does not shrink, and z or Y ends the loop.
        if (z < 0.0 || X < a)
            break;
        lower(kd);
        if (!AddLineTo(-X, -Y, z))
            return Skip(tooMany);
        if (z < 0.0 || Y < b)
            break;
        lower(kc);
        if (!AddLineTo(X, -Y, z))
            return Skip(tooMany);
        if (z < 0.0 || X < a)
            break;
        lower(kd);
        if (!AddLineTo(X, Y, z))
            return Skip(tooMany);
        if (z < 0.0 || !(Y >= b))
            break;
    }
    return HoleOutcome::kCut;
}

// Shared by the trotter and slider holes, which have a taper but no ramp of their own. An outer
// size below the inner one counts as having no size here, whereas a nail hole is still cut by its
// ramp.
HoleOutcome Horseshoe_Import::CutRectHole(const HorseRect& size, double x, double y, double height,
                                          double angle)
{
    const HorseshoeSettings& s = GetHorseshoeSettings();
    holeX_ = x;
    holeY_ = y;
    holeAngle_ = angle;
    const double a = size.Xi / 2.0 - s.toolR;
    const double b = size.Yi / 2.0 - s.toolR;
    if (a < 0.0 || b < 0.0)
        return HoleOutcome::kNothing;
    const double c = size.Xo / 2.0 - s.toolR;
    const double d = size.Yo / 2.0 - s.toolR;
    if (!(a <= c && b <= d))
        return HoleOutcome::kNothing;
    // The taper spans the whole height, down to the inner size at z 0.
    return CutTaperedPocket(a, b, c, d, height, height);
}

HoleOutcome Horseshoe_Import::CutTrotterHole(int type, double x, double y, double height, double angle)
{
    if (type < 0 || type > 3)
        return HoleOutcome::kNothing;
    // CutRecord reads this layer name after the cutter has returned.
    currentLayer_ = "trotter";
    return CutRectHole(GetHorseshoeSettings().trot[static_cast<std::size_t>(type)], x, y, height, angle);
}

HoleOutcome Horseshoe_Import::CutSliderHole(int type, double x, double y, double height, double angle)
{
    if (type < 0 || type > 1)
        return HoleOutcome::kNothing;
    currentLayer_ = "slider";
    return CutRectHole(GetHorseshoeSettings().slider[static_cast<std::size_t>(type)], x, y, height, angle);
}

ImporterFactory HorseshoeImporterFactory(HorseshoeView* view)
{
    // The lambda keeps the bare pointer, so a view passed in has to outlive the factory and its
    // importers. With a null pointer each importer makes its own StlBoundsView.
    return [view](const std::string& fileName) { return std::make_unique<Horseshoe_Import>(fileName, view); };
}

} // namespace talvex
