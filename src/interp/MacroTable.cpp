#include "interp/MacroTable.h"

#include "core/Directories.h"
#include "core/TextDecoding.h"
#include "core/Translate.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace talvex {

namespace {

struct MacroTableEntry {
    const char* name;
    const char* description; // a catalog key
};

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

constexpr const char* kLabelMarker = "#LABEL";
// Nothing but the first line is read; a label line longer than this is not a label anyone wrote.
constexpr std::size_t kFirstLineLimit = 64 * 1024;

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
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // UTF-16 and UTF-32 need their byte-order mark and whole units: decode before cutting.
    const DecodedText decoded = DecodeText(bytes);
    if (!decoded.ok)
        return {};
    const std::size_t end = decoded.text.find_first_of("\r\n");
    return decoded.text.substr(0, end);
}

} // namespace

std::string GetMacroName(int index)
{
    if (index >= 0 && index < kBuiltInMacroCount)
        return kMacroTable[static_cast<std::size_t>(index)].name;
    if (index >= kBuiltInMacroCount && index < kMacroCount) {
        char name[16];
        std::snprintf(name, sizeof name, "User%02d", index - kBuiltInMacroCount + 1);
        return name;
    }
    return {};
}

std::string GetMacroFilePath(int index)
{
    return (std::filesystem::path(GetMacroDir()) / (GetMacroName(index) + ".txt")).string();
}

std::string MacroLabelOf(const std::string& firstLine)
{
    const std::size_t marker = firstLine.find(kLabelMarker);
    if (marker == std::string::npos)
        return {};
    std::size_t begin = marker + std::char_traits<char>::length(kLabelMarker);
    std::size_t end = firstLine.size();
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

std::string GetUserMacroDescription(int number)
{
    return GetMacroDescription(number + kBuiltInMacroCount);
}

bool UserMacroExists(int number)
{
    if (number < 0 || number >= kUserMacroCount)
        return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(GetMacroFilePath(number + kBuiltInMacroCount), error));
}

} // namespace talvex
