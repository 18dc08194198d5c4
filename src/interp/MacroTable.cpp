/*
 * Names the machine's macros, finds their files and supplies the text that describes them. A
 * single index covers both kinds: the built-in rows of the table come first and the numbered user
 * macros follow, so the functions that take a user number add the built-in count before going on.
 * An index becomes a name, the name becomes a path in the macro directory, and the file's first
 * line may hold a label that takes precedence over the default description. No file content is
 * kept here, so an edited label shows on the next request.
 */
#include "interp/MacroTable.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/TextDecoding.h"
#include "core/Translate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace talvex {

namespace {

// Both pointers refer to string literals, so an entry owns nothing and stays valid for the whole
// run.
struct MacroTableEntry {
    // Also the stem of the macro's file: M6 is read from M6.txt, so renaming a row changes which
    // file is looked up.
    const char* name;
    const char* description; // a catalog key
};

// A row's position is its macro index: M3 is 0 and M6 is 3. Inserting a row shifts every index
// after it, the user macros included. The array's size must match the rows: too many do not
// compile, while too few leave entries with null pointers, from which GetMacroName would build a
// string.
constexpr std::array<MacroTableEntry, kBuiltInMacroCount> kMacroTable = {{
    {"M3", "Spindle start CW"},
    {"M4", "Spindle start CCW"},
    {"M5", "Spindle stop"},
    {"M6", "Automatic tool change"},
    {"M7", "Mist coolant on"},
    {"M8", "Flood coolant on"},
    {"M9", "Coolant off"},
    {"M10", "Engage clamping"},
    {"M11", "Release clamping"},
    {"M14", "Pen down"},
    {"M15", "Pen up"},
    {"M41", "Gear shift 1"},
    {"M42", "Gear shift 2"},
    {"M43", "Gear shift 3"},
    {"M44", "Gear shift 4"},
    {"M60", "Workpiece change"},
    {"M61", "Tool preset"},
    {"M66", "Manual tool change"},
    {"G73", "Drill with chip break"},
    {"G74", "Homing"},
    {"G79", "Length measurement"},
    {"G81", "Simple drill"},
    {"G82", "Face drill"},
    {"G83", "Peck drill"},
    {"G84", "Tapping"},
    {"G85", "Reaming"},
    {"G86", "Boring"},
    {"G87", "Countersink"},
    {"G88", "Canned cycle #8"},
    {"G89", "Canned cycle #9"},
    {"Startup", "Machine/Software startup"},
    {"Shutdown", "Machine/Software shutdown"},
    {"PrgStart", "NC-program start"},
    {"PrgEnd", "NC-Program end"},
    {"PrgStop", "NC-Program interruption/abort"},
    {"PrgResume", "NC-Program resume/continue"},
}};

// Matched in exactly this case, at any position in the line.
constexpr const char* kLabelMarker = "#LABEL";
// Nothing but the first line is read; a label line longer than this is not a label anyone wrote.
constexpr std::size_t kFirstLineLimit = 64 * 1024;

// Compares with fixed ASCII characters, so the bytes of a multi-byte UTF-8 character never count
// as blank, whatever the locale.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The file's first line as UTF-8; empty when it cannot be read.
std::string FirstLineOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string bytes(kFirstLineLimit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer ends the read in a failed state, which is expected here; the
    // count of bytes read is what tells how much is real, and the zero padding behind it must go
    // before decoding.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // UTF-16 and UTF-32 need their byte-order mark and whole units: decode before cutting.
    const DecodedText decoded = DecodeText(bytes);
    if (!decoded.ok)
        return {};
    // Without a line break the search gives npos, and substr then takes the whole text.
    const std::size_t end = decoded.text.find_first_of("\r\n");
    return decoded.text.substr(0, end);
}

} // namespace

std::string GetMacroName(int index)
{
    if (index >= 0 && index < kBuiltInMacroCount)
        return kMacroTable[static_cast<std::size_t>(index)].name;
    // User names count from 1: index kBuiltInMacroCount gives "User01", the one after it "User02".
    // Two digits are a minimum width, not a limit.
    if (index >= kBuiltInMacroCount && index < kMacroCount) {
        char name[16];
        std::snprintf(name, sizeof name, "User%02d", index - kBuiltInMacroCount + 1);
        return name;
    }
    return {};
}

// The index is not checked: one out of range has an empty name, and the path then ends in just
// ".txt".
std::string GetMacroFilePath(int index)
{
    return (std::filesystem::path(GetMacroDir()) / (GetMacroName(index) + ".txt")).string();
}

std::string StartupMacroLine()
{
    const std::string path = (std::filesystem::path(GetMacroDir()) / "Startup.txt").string();
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is missing still counts as
    // present. A failed query counts as absent, and the error code keeps it from throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        LogMessage(0x13, "No start-up macro: %s", path.c_str());
        return {};
    }
    // Only the file name goes into the call, not the path that was tested.
    return "CALL \"Startup.txt\"";
}

// Takes the text after the marker, trims it, then strips one pair of enclosing quotes: (#LABEL
// "Nudge X") gives Nudge X. Blanks inside the quotes survive, because trimming comes first. An
// empty result means no label.
std::string MacroLabelOf(const std::string& firstLine)
{
    const std::size_t marker = firstLine.find(kLabelMarker);
    if (marker == std::string::npos)
        return {};
    std::size_t begin = marker + std::char_traits<char>::length(kLabelMarker);
    // The parenthesis must still be open at the marker. In "(a) #LABEL Foo (b)" the nearest one
    // before it closes earlier, so the label runs to the end of the line: "Foo (b)".
    std::size_t end = firstLine.size();
    // Written in a comment, "(#LABEL Nudge X)", the label ends where the comment does.
    if (const std::size_t open = firstLine.rfind('(', marker);
        open != std::string::npos && firstLine.find(')', open) > marker)
        end = std::min(end, firstLine.find(')', begin));
    while (begin < end && IsBlank(firstLine[begin]))
        ++begin;
    while (end > begin && IsBlank(firstLine[end - 1]))
        --end;
    std::string label = firstLine.substr(begin, end - begin);
    // A lone quote is its own first and last character: nothing is left.
    if (!label.empty() && label.front() == '"' && label.back() == '"')
        label = label.size() >= 2 ? label.substr(1, label.size() - 2) : std::string();
    return label;
}

// The label is tried first and is itself used as a catalog key; a missing file, an unreadable one
// or an empty label falls through to the default text.
std::string GetMacroDescription(int index)
{
    std::string label;
    const std::string path = GetMacroFilePath(index);
    std::error_code error;
    // A regular file only: reading a FIFO or a device of the name would block the window.
    if (std::filesystem::is_regular_file(path, error))
        label = MacroLabelOf(FirstLineOf(path));
    if (!label.empty())
        return Translate(label.c_str());
    if (index >= kBuiltInMacroCount && index < kMacroCount)
        return FormatTranslated("User defined macro #%d", index - kBuiltInMacroCount + 1);
    if (index >= 0 && index < kBuiltInMacroCount)
        return Translate(kMacroTable[static_cast<std::size_t>(index)].description);
    return {};
}

// The number counts from 0: 0 describes User01 and has the default text "User defined macro #1".
std::string GetUserMacroDescription(int number)
{
    return GetMacroDescription(number + kBuiltInMacroCount);
}

bool UserMacroExists(int number)
{
    // Needed before the offset is added: -1 would otherwise land on the last built-in macro and
    // report on its file.
    if (number < 0 || number >= kUserMacroCount)
        return false;
    std::error_code error;
    // Any directory entry of that name counts, even a dangling link, whereas GetMacroDescription
    // reads a label only from a regular file.
    return std::filesystem::exists(std::filesystem::symlink_status(GetMacroFilePath(number + kBuiltInMacroCount), error));
}

// The messages and prompts of the standard macro files, for the translation catalog; a text
// used by several files is listed again for each.
const std::array<const char*, kMacroCatalogTextCount> MacroCatalogTexts = {
    "Spindle on, dwell time=",
    "Spindle stop, dwell time=",
    "Flood coolant on",
    "Mist coolant on",
    "Coolant off",
    "Startup Macro",
    "PrgEnd Macro",
    "Shutdown Macro",
    "PrgResume Macro",
    "PrgStop Macro",
    "PrgStart Macro",
    "PrgEnd Macro retract Z",
    "PrgStop Macro retract Z",
    "Please insert tool no. ",
    "Confirm toolchange",
    "manual toolchange",
    "Toolchange aborted",
    "Simulated toolchange, T=",
    "Edge-finder",
    "Z0-finder with mobile tool length probe",
    "Edge-finder with 3D-probe",
    "Edge-finder with 3D-probe (XY)",
    "Edge finder",
    "Start point",
    "Edge-finder with 3D-probe (X only)",
    "left edge not found",
    "Edge-finder with 3D-probe (Y only)",
    "front edge not found",
    "3D-probe must be in front of the workpiece",
    "Distance to corner",
    "Distance to corner (A)",
    "Distance 2nd to 3rd point (B)",
    "3D-probe must be at the left side of workpiece",
    "Center-finder with 3D-probe",
    "Edge-finder with rotation",
    "Start point",
    "left edge not found",
    "front edge not found",
    "Distance to corner (A)",
    "Distance 2nd to 3rd point (B)",
    "3D-probe must be at the left side of workpiece\n(Position '1')",
    "no offset G54..G59 selected",
    "probe switch not triggered",
    "probe switch not released",
    "wall of drill hole not found",
    "3D-probe must be located inside drill hole",
    "Z0-finder (simulation)",
    "Center-finder with 3D-probe (simulation)",
    "Offset G",
    "Z0-finder with 3D-probe",
    "Center-finder (inside) with 3D-probe",
    "Edge-finder with 3D-probe (simulation)",
    "no tool inserted",
    "Tool length = ",
    "Tool length measurement (simulation)",
    "Tool length measurement",
    "Z0-finder with mobile probe",
    "undefined macro parameters, please check variables #951 and up",
    "Please insert tool no. %d\nwith diameter %fmm\nand perform length measurement afterwards.",
    "Please insert tool no. %d\nwith diameter %fmm",
    "Tool length measurement with mobile probe",
    "Plasma torch auto-level",
    "Torch auto Z-level (simulation)",
    "Plasma torch OFF",
    "Plasma torch ON",
    "Plasma off",
    "Plasma on, pierce delay=",
    "ArcOk signal timeout",
    "Waterjet on",
    "Waterjet off",
    "Scan surface with 3D-probe",
    "Continue scanning? (Cancel to set new parameters)",
    "Surface scan",
    "End point",
    "X pitch",
    "Y pitch",
    "Current position was saved as starting point\nMove to end position and restart macro\n(or cancel to start over)",
    "Current position was saved as end point\nPlease enter grid pitch for X/Y directions",
    "Endpoint must be in X+ and Y+ direction\nrelative to starting point",
    "Surface must contain at least two probe\npoints in each direction",
    "Warning: Scanning will take very long\n(more than 200 probe points)",
    "Ready to start scanning?\n(cancel to abort)",
    "Scan surface with 3D-probe (simulation)",
    "Center-finder (outside) with 3D-probe",
    "Center-finder",
    "collision with cylinder",
    "wall of cylinder not found",
    "Z stroke",
    "diameter",
    "3D-probe must be located near center above\nthe cylinder. Please enter approx. diameter\nand distance between start point and\nmeasuring level. (or cancel to abort)",
    "Abort! Please check the machine parameter (variables #951,#952 and #960 - #964) for the tool length probe",
    "Abort! Please check the machine parameter (variables #952 - #953) for the tool length probe",
    "Info! saved tool length = ",
    "Abort! no tool inserted",
    "Abort! probe switch not triggered",
    "Abort! probe switch not released",
    "Info! new tool lenght = ",
    "Info! Spindle on, dwell time=",
    "Info! Spindle stop, dwell time=",
    "Info! Waterjet on, pierce delay=",
    "Info! Waterjet off",
    "Water pressure=",
    " sand flow=",
    "Info! Please insert tool no. ",
    "Info! Mist coolant on",
    "Info! Flood coolant on",
    "Info! Coolant off",
    "Info! PrgEnd Macro retract Z",
    "Info! PrgResume Macro",
    "Info! PrgStart Macro",
    "Info! Shutdown Macro",
    "Info! Startup Macro",
    "Abort! no offset G54..G59 selected",
    "Low on Oil",
    "VFD Alarm",
    "start button",
};

} // namespace talvex
