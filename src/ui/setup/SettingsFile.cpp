#include "ui/setup/SettingsFile.h"

#include "core/AxisLetters.h"
#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/MessageList.h"
#include "core/NumberText.h"
#include "core/OwnFiles.h"
#include "core/ParaFile.h"
#include "core/ParaGroups.h"
#include "core/ParameterFiles.h"
#include "core/Parameters.h"
#include "core/Translate.h"
#include "importers/dxf/DxfImportConfig.h"
#include "input/Hotkeys.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/KeyReader.h"
#include "machine/MachineSettings.h"
#include "machine/SpindleMapping.h"
#include "machine/ToolTable.h"
#include "motionrules/LogicArray.h"
#include "pictures/PictureDecode.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace talvex {

namespace {

constexpr int kSettingsLog = 0x13;
constexpr int kHexBytesPerLine = 32;
constexpr const char* kClearDirectory = "ClearDirectory";

std::string KeyOf(const std::string& line)
{
    return line.substr(0, line.find('='));
}

std::string ValueOf(const std::string& line)
{
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

std::string LowerText(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The extensions a settings file carries for each kind, in the order an export lists them.
const std::vector<std::string>& Extensions(bool icons)
{
    static const std::vector<std::string> macros{".txt"};
    static const std::vector<std::string> pictures{".png", ".jpg"};
    return icons ? pictures : macros;
}

bool HasExtension(const std::string& name, const std::string& extension)
{
    return name.size() > extension.size() &&
           LowerText(name.substr(name.size() - extension.size())) == extension;
}

// A parameter file's name, in any case: never brought in or cleared as a macro or icon.
bool IsParameterFileName(const std::string& name)
{
    const std::string lower = LowerText(name);
    for (int i = 0; i < kParamFileCount; ++i)
        if (lower == LowerText(ParameterFileName(ParamFile(i))))
            return true;
    return false;
}

bool IsCarriedName(const std::string& name, bool icons)
{
    if (name.empty() || name.front() == '.' || IsParameterFileName(name))
        return false;
    const auto& list = Extensions(icons);
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return HasExtension(name, e); });
}

// The regular files of the folder with the extension, hidden ones left out, sorted by name.
std::vector<fs::path> ListFiles(const std::string& folder, const std::string& extension)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.' || !HasExtension(name, extension))
            continue;
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A copy an import writes before it takes the file's place: ".<name>.part<pid>"; an icon waits
// as ".<name>.import<pid>" until its picture has been checked. Hidden, so that no list shows
// them, and numbered, so that a start removes these and never an operator's file of a like name
// in the folders the operator chose.
constexpr std::string_view kPartMark = ".part";
constexpr std::string_view kStagedMark = ".import";

bool IsHiddenNumbered(const std::string& name, std::string_view mark)
{
    const std::size_t at = name.rfind(mark);
    return name.size() > 1 && name.front() == '.' && at != std::string::npos && at > 1 &&
           at + mark.size() < name.size() &&
           name.find_first_not_of("0123456789", at + mark.size()) == std::string::npos;
}

bool IsLeftImportCopy(const std::string& name)
{
    return IsHiddenNumbered(name, kPartMark) || IsHiddenNumbered(name, kStagedMark);
}

// The start-up copy's record in the configuration folder while it runs: the settings file, then
// each file as the copy begins and ends changing it. A copy cut short (a kill, a crash, a power
// failure) leaves it behind, and the next start tells what the files hold.
constexpr const char* kCopyRecordName = ".StartupCopy.txt";
constexpr std::string_view kRecordFile = "File=";
constexpr std::string_view kRecordWriting = "Writing=";
constexpr std::string_view kRecordWritten = "Written=";

std::string CopyRecordPath()
{
    return GetConfigDir() + "/" + kCopyRecordName;
}

class CopyRecord;
CopyRecord* g_copyRecord = nullptr; // the start-up copy's, while it runs (GUI thread)

class CopyRecord {
public:
    explicit CopyRecord(const std::string& settingsFile)
    {
        const std::string path = CopyRecordPath();
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            LogMessage(kSettingsLog, "settings copy record %s not made: %s", path.c_str(), std::strerror(errno));
            return;
        }
        std::error_code ec;
        Note(kRecordFile, fs::absolute(settingsFile, ec).string());
        g_copyRecord = this;
    }
    // The copy came to its end.
    ~CopyRecord()
    {
        if (fd_ < 0)
            return;
        g_copyRecord = nullptr;
        ::close(fd_);
        ::unlink(CopyRecordPath().c_str());
    }
    CopyRecord(const CopyRecord&) = delete;
    CopyRecord& operator=(const CopyRecord&) = delete;

    // On the disk before the file changes, or after it has: a power failure keeps the order.
    void Note(std::string_view key, const std::string& path)
    {
        const std::string line = std::string(key) + ParaFile::EscapeNewlines(path) + "\n";
        if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fsync(fd_) != 0)
            LogMessage(kSettingsLog, "settings copy record: %s not noted", path.c_str());
    }

private:
    int fd_ = -1;
};

void NoteWriting(const fs::path& path)
{
    if (g_copyRecord)
        g_copyRecord->Note(kRecordWriting, path.string());
}

void NoteWritten(const fs::path& path)
{
    if (g_copyRecord)
        g_copyRecord->Note(kRecordWritten, path.string());
}

// Writes the bytes under a temporary name in the file's folder and puts them in place.
bool WriteFileWhole(const fs::path& target, const std::string& bytes)
{
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    const fs::path temp = target.parent_path() /
                          ("." + target.filename().string() + std::string(kPartMark) + std::to_string(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            return false;
        }
    }
    NoteWriting(target);
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    NoteWritten(target);
    return true;
}

// Removes the files a settings file could bring back: non-hidden, of the kind's extensions.
void ClearFolder(const std::string& folder, bool icons)
{
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        const fs::file_status status = it->symlink_status(typeError);
        if (!IsCarriedName(name, icons) || fs::is_directory(status))
            continue;
        doomed.push_back(it->path());
    }
    if (doomed.empty())
        return;
    NoteWriting(folder);
    for (const fs::path& file : doomed) {
        std::error_code removeError;
        fs::remove(file, removeError); // a link goes as a link
        LogMessage(kSettingsLog, "ClearDirectory: %s removed", file.c_str());
    }
    NoteWritten(folder);
}

// A folder inside the configuration folder after that has been moved or removed: what stands
// under its name now (nothing, or a folder made anew, a backup restored) is none of the program's,
// and nothing is made, cleared or written there.
bool InGoneConfigFolder(const std::string& folder)
{
    if (ConfigFolderMoved().empty())
        return false;
    const fs::path below =
        fs::path(folder).lexically_normal().lexically_relative(fs::path(GetConfigDir()).lexically_normal());
    return !below.empty() && *below.begin() != "..";
}

// Reads the section's "Filename" line (after an optional "ClearDirectory") and checks the name.
// Empty when the section is to be skipped. A folder that is `gone` is not cleared.
std::string EmbeddedName(ParaFile& in, bool icons, const std::string& folder, std::vector<std::string>* refused,
                         bool gone)
{
    std::string line = in.NextLine();
    if (KeyOf(line) == kClearDirectory) {
        if (!gone)
            ClearFolder(folder, icons);
        line = in.NextLine();
    }
    if (KeyOf(line) != "Filename")
        return {};
    const std::string given = ValueOf(line);
    const std::string name = BareFileName(given);
    if (name == "." || name == ".." || !IsCarriedName(name, icons)) {
        LogMessage(kSettingsLog, "settings file: embedded file \"%s\" skipped", given.c_str());
        if (refused && !given.empty())
            refused->push_back(given);
        return {};
    }
    return name;
}

// The count after "key=" of the next line; false (section skipped) when it is not a number.
bool EmbeddedCount(ParaFile& in, const char* key, int& count)
{
    const std::string line = in.NextLine();
    if (KeyOf(line) != key)
        return false;
    std::string text = ValueOf(line);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (!TextToIntClamped(text, count)) {
        LogMessage(kSettingsLog, "settings file: %s \"%s\" is no number, section skipped", key, text.c_str());
        return false;
    }
    return true;
}

void RemoveEmbedded(const fs::path& target)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec)))
        return;
    NoteWriting(target);
    if (fs::remove(target, ec)) {
        LogMessage(kSettingsLog, "settings file: %s removed", target.c_str());
        NoteWritten(target);
    }
}

// Each file once, however many sections write it; the message list keeps it after the box.
void AddUnwritten(std::vector<std::string>& unwritten, std::string path, const std::string& reason = {})
{
    if (std::find(unwritten.begin(), unwritten.end(), path) != unwritten.end())
        return;
    Print(reason.empty() ? FormatTranslated("%s could not be written", path.c_str())
                         : FormatTranslated("%s could not be written: %s", path.c_str(), reason.c_str()));
    unwritten.push_back(std::move(path));
}

void AddUnwritten(std::vector<std::string>& unwritten, const ParaFile& file)
{
    AddUnwritten(unwritten, file.GetName().string(), file.LastError());
}

void ReportUnwritten(const fs::path& target, std::vector<std::string>* unwritten, const std::string& reason = {})
{
    LogMessage(kSettingsLog, "settings file: %s could not be written", target.c_str());
    if (unwritten)
        AddUnwritten(*unwritten, target.string(), reason);
}

bool IsKnownHeader(const std::string& line)
{
    return line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
           ParaGroupFlag(std::string_view(line).substr(1, line.size() - 2)) != 0;
}

// Lexically normal, without a trailing separator.
std::string NormalFolder(const std::string& folder)
{
    std::string text = fs::path(folder).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The folder with its links resolved, as far as it exists; empty when that fails.
std::string ResolvedFolder(const std::string& folder)
{
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(folder, ec);
    return ec ? std::string() : NormalFolder(resolved.string());
}

void WriteOrReport(ParaFile& file, std::vector<std::string>* unwritten)
{
    NoteWriting(file.GetName());
    if (file.Write())
        NoteWritten(file.GetName());
    else if (unwritten)
        AddUnwritten(*unwritten, file);
}

struct SectionLine {
    std::string text;
    std::string key;
};

// The rest of the current section's lines, the cursor left where it stands.
std::vector<SectionLine> PeekSectionLines(const ParaFile& in)
{
    std::vector<SectionLine> lines;
    const int end = std::min(in.GetSectionEnd(), static_cast<int>(in.GetLineCount()));
    for (int i = in.GetCursor(); i < end; ++i) {
        std::string text = in.GetLine(static_cast<std::size_t>(i));
        std::string key = KeyOf(text);
        lines.push_back({std::move(text), std::move(key)});
    }
    return lines;
}

// The rest of the current section's lines, read.
std::vector<SectionLine> SectionLines(ParaFile& in)
{
    std::vector<SectionLine> lines = PeekSectionLines(in);
    for (std::size_t i = 0; i < lines.size(); ++i)
        in.NextLine();
    return lines;
}

// The rest of the current section's lines that carry a key and a value, read: the others are
// entries of no reader (see NoteLinesWithoutValue).
std::vector<SectionLine> KeyedSectionLines(ParaFile& in)
{
    std::vector<SectionLine> lines = SectionLines(in);
    std::erase_if(lines, [](const SectionLine& line) { return line.text.find('=') == std::string::npos; });
    return lines;
}

// A machine section's axis map: the nine channel keys, each with a letter text. A section cut
// inside it holds only some of them, and a map rebuilt from those would drop the other axes.
enum class AxisMapKeys { kNone, kWhole, kCut };

AxisMapKeys AxisMapOf(const std::vector<SectionLine>& lines)
{
    unsigned channels = 0;
    bool any = false;
    for (const SectionLine& line : lines) {
        if (!line.key.starts_with("Axis#") || line.text.find('=') == std::string::npos)
            continue;
        any = true;
        const std::string channel = line.key.substr(5);
        if (channel.size() == 1 && channel[0] >= '0' && channel[0] <= '8' && AxisLetterIndex(ValueOf(line.text)) >= 0)
            channels |= 1u << (channel[0] - '0');
    }
    if (channels == 0x1ffu)
        return AxisMapKeys::kWhole;
    return any ? AxisMapKeys::kCut : AxisMapKeys::kNone;
}

void LogMapKept(const char* path)
{
    LogMessage(kSettingsLog, "settings file %s: the axis map of [%s] is not whole, the axes in force kept", path,
               ParaGroupName(kParaMachine).c_str());
}

// The axes a pitch section names by any of their keys, and those of them whose table is not
// whole: a table is taken only with its point count and every point readable.
struct PitchAxes {
    unsigned named = 0;
    unsigned broken = 0;
};

PitchAxes CheckPitchSection(const std::vector<SectionLine>& lines)
{
    PitchAxes axes;
    std::unordered_map<std::string, std::string> values;
    for (const SectionLine& line : lines) {
        if (line.text.find('=') == std::string::npos || !SpindleMapping::IsPitchKey(line.key))
            continue;
        values.emplace(line.key, ValueOf(line.text));
        axes.named |= 1u << (line.key[4] - '0');
    }
    for (int a = 0; a < kPitchAxisCount; ++a) {
        if ((axes.named & (1u << a)) == 0)
            continue;
        const auto value = [&](const std::string& key) {
            const auto found = values.find(key);
            return found == values.end() ? std::optional<std::string>() : found->second;
        };
        bool whole = true;
        int flag = 0;
        for (const char* name : {"Axis0EnableMapping", "Axis0EnableBacklash"})
            if (const auto text = value(SpindleMapping::MakeAxisKey(name, a)))
                whole = whole && KeyReader::ParseInt(*text, flag);
        int count = -1;
        const auto countText = value(SpindleMapping::MakeAxisKey("Axis0NumPoints", a));
        whole = whole && countText && KeyReader::ParseInt(*countText, count) && count >= 0 &&
                count <= static_cast<int>(lines.size());
        for (int i = 0; whole && i < count; ++i) {
            for (const char* name : {"Axis0DrivePos", "Axis0DispPosForw", "Axis0DispPosBack"}) {
                const auto text = value(ParaFile::IndexedKey(SpindleMapping::MakeAxisKey(name, a), i));
                double number = 0;
                whole = whole && text && KeyReader::ParseReal(*text, number);
            }
        }
        if (!whole)
            axes.broken |= 1u << a;
    }
    return axes;
}

// The bits of the file's known sections; the cursor back at the start.
int SectionGroups(ParaFile& in)
{
    int groups = 0;
    for (std::string name = in.NextSection(); !name.empty(); name = in.NextSection())
        groups |= ParaGroupFlag(name);
    in.SetSectionEnd(0);
    return groups;
}

// Every writer ends its lines: a last line without a line end is a file cut inside that line,
// whose value may read as another one ("Resolution_00=10" of "1000.0"). The section it stands
// in; nothing for a whole file.
std::optional<std::string> SectionCutInALine(const ParaFile& in)
{
    const std::size_t count = in.GetLineCount();
    if (count == 0 || in.GetLineType(count - 1) != LineEnd::None)
        return std::nullopt;
    for (std::size_t i = count; i-- > 0;) {
        const std::string& line = in.GetLine(i);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            return line.substr(1, line.size() - 2);
    }
    return std::string();
}

// True when the file ends inside the embedded file whose section the cursor stands in: its count
// says more lines follow than the file holds, or than come before the next known section's
// header. Reads without moving the cursor.
bool EmbeddedCutShort(const ParaFile& in, bool icons, std::string* name = nullptr)
{
    const int lines = static_cast<int>(in.GetLineCount());
    int at = in.GetCursor();
    const auto next = [&]() { return at < lines ? in.GetLine(static_cast<std::size_t>(at++)) : std::string(); };
    std::string line = next();
    if (KeyOf(line) == kClearDirectory)
        line = next();
    if (KeyOf(line) != "Filename")
        return false;
    if (name)
        *name = ValueOf(line);
    line = next();
    std::string text = ValueOf(line);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    int count = 0;
    if (KeyOf(line) != (icons ? "Filesize" : "NumLines") || !TextToIntClamped(text, count) || count <= 0)
        return false;
    if (icons) {
        if (count > kMaxEmbeddedBytes)
            return false;
        count = (count + kHexBytesPerLine - 1) / kHexBytesPerLine;
    }
    for (int read = 0; read < count; ++read, ++at) {
        if (at >= lines)
            return true;
        if (IsKnownHeader(in.GetLine(static_cast<std::size_t>(at))))
            return true;
    }
    return false;
}

// The tables a section replaces whole: each count the export writes after its entries, and the
// key of an entry's first line. A section cut short lacks the count, or entries it counts.
struct CountedTable {
    int group;
    const char* count;
    const char* entry;
    bool required; // the export always writes it
};
constexpr CountedTable kCountedTables[] = {
    {kParaToolList, "numTools", "numT", true},          {kParaIoMapping, "NumInputs", "inSignal", true},
    {kParaIoMapping, "NumOutputs", "outSignal", true},  {kParaIoMapping, "moduleNum", "moduleAdr", false},
    {kParaModbus, "NumDevices", "DevAdr", true},        {kParaModbus, "NumRegisters", "RegNum", true},
};

bool TableCutShort(int group, const std::vector<SectionLine>& lines)
{
    std::unordered_map<std::string, std::string> values;
    for (const SectionLine& line : lines)
        if (line.text.find('=') != std::string::npos)
            values.emplace(line.key, ValueOf(line.text));
    for (const CountedTable& table : kCountedTables) {
        if (table.group != group)
            continue;
        const auto count = values.find(table.count);
        if (count == values.end()) {
            if (table.required || values.count(ParaFile::IndexedKey(table.entry, 0)) != 0)
                return true;
            continue;
        }
        int n = 0;
        if (!TextToIntClamped(count->second, n) || n < 0 || n > static_cast<int>(lines.size()))
            return true;
        for (int i = 0; i < n; ++i)
            if (values.count(ParaFile::IndexedKey(table.entry, i)) == 0)
                return true;
    }
    return false;
}


// The logic lines have no keys and no count of their own: the export counts them on a line before
// its first section, where a cut never reaches and which older readers pass over. None for a file
// without one (an older export, taken as it stands); -1 for a count that is no number.
constexpr const char* kLogicCountKey = "LogicLines";

std::optional<int> LogicLineCount(const ParaFile& in)
{
    for (std::size_t i = 0; i < in.GetLineCount(); ++i) {
        const std::string& line = in.GetLine(i);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            break;
        int count = 0;
        if (KeyOf(line) == kLogicCountKey)
            return TextToIntClamped(ValueOf(line), count) && count >= 0 ? count : -1;
    }
    return std::nullopt;
}

// A count line inside [Logic] is no element: both roads pass over it.
bool IsLogicCountLine(const SectionLine& line)
{
    return line.key == kLogicCountKey;
}

// The rest of the [Logic] section's lines, read: the array's elements.
std::vector<SectionLine> LogicSectionLines(ParaFile& in)
{
    std::vector<SectionLine> lines = SectionLines(in);
    if (std::erase_if(lines, IsLogicCountLine) > 0)
        LogMessage(kSettingsLog, "settings file: a %s line inside [%s] skipped", kLogicCountKey,
                   ParaGroupName(kParaLogic).c_str());
    return lines;
}

// A counted [Logic] section that does not hold the lines its count states: the array reads up to
// the first empty line. kEndsInside when the file ends inside its lines, kShort when the file goes
// on (a count that is no number, an empty line or another section before the count is reached).
enum class LogicCount { kWhole, kEndsInside, kShort };

LogicCount CheckLogicCount(const ParaFile& in)
{
    const std::optional<int> count = LogicLineCount(in);
    if (!count)
        return LogicCount::kWhole;
    if (*count < 0)
        return LogicCount::kShort;
    int lines = 0;
    for (const SectionLine& line : PeekSectionLines(in)) {
        if (IsLogicCountLine(line))
            continue;
        if (line.text.empty())
            return lines < *count ? LogicCount::kShort : LogicCount::kWhole;
        ++lines;
    }
    if (lines >= *count)
        return LogicCount::kWhole;
    return in.GetSectionEnd() < static_cast<int>(in.GetLineCount()) ? LogicCount::kShort : LogicCount::kEndsInside;
}

std::string LogicShortNotice()
{
    return FormatTranslated("The file's [%s] section does not hold the lines its count states.",
                            ParaGroupName(kParaLogic).c_str());
}

// A count of logic lines says the export wrote a [Logic] section: a file without one ends before
// its header.
bool LogicCutBeforeItsHeader(const ParaFile& in, int groups)
{
    return (groups & kParaLogic) == 0 && LogicLineCount(in).has_value();
}

// True when the counted lines of the section the cursor stands in are not whole: a count missing
// or beyond its entries, a macro or icon longer than the rest of the file, a pitch table short
// of its points, logic lines short of the file's count. `embedded` gets the name of a macro or
// icon file. The cursor stays.
bool SectionCutShort(const ParaFile& in, int bit, std::string* embedded = nullptr)
{
    switch (bit) {
    case kParaLogic:
        return CheckLogicCount(in) != LogicCount::kWhole;
    case kParaToolList:
    case kParaIoMapping:
    case kParaModbus:
        return TableCutShort(bit, PeekSectionLines(in));
    case kParaMacros:
    case kParaIcons:
        return EmbeddedCutShort(in, bit == kParaIcons, embedded);
    case kParaPitchCompensation:
        return CheckPitchSection(PeekSectionLines(in)).broken != 0;
    default:
        return false;
    }
}

// No known section's header after the cursor: a section cut short there is where the file ends.
bool LastKnownSection(const ParaFile& in)
{
    for (std::size_t i = static_cast<std::size_t>(in.GetCursor()); i < in.GetLineCount(); ++i)
        if (IsKnownHeader(in.GetLine(i)))
            return false;
    return true;
}

// A file ending inside a section, and the groups an export would have written after it that the
// file does not hold: none of them is imported.
std::string FileEndNotice(int bit, int held)
{
    std::string text = FormatTranslated("The file ends inside its [%s] section: it is cut short.",
                                        ParaGroupName(bit).c_str());
    std::string lacking;
    bool after = false;
    for (const ParaGroupEntry& entry : kParaGroupTable) {
        if (after && (held & entry.bit) == 0)
            lacking += (lacking.empty() ? "" : ", ") + std::string(entry.name);
        after = after || entry.bit == bit;
    }
    if (!lacking.empty())
        text += " " + FormatTranslated("It holds none of the groups that would follow: %s.", lacking.c_str());
    return text;
}

// Of a group given twice only the first copy is taken, on both roads (the interactive readers look
// keys up from the file's start, so its first copy is the one they find). Each macro and icon file
// is a section of its own. `skips` (if any) gets the name, `path` (if any) a log line.
bool RepeatedSection(int bit, int& seen, const std::string& name, SettingsSkips* skips, const char* path)
{
    if (bit == kParaMacros || bit == kParaIcons)
        return false;
    const bool again = (seen & bit) != 0;
    seen |= bit;
    if (!again)
        return false;
    if (path)
        LogMessage(kSettingsLog, "settings file %s: section [%s] given again, skipped", path, name.c_str());
    if (skips && std::find(skips->repeated.begin(), skips->repeated.end(), name) == skips->repeated.end())
        skips->repeated.push_back(name);
    return true;
}

bool IsBlankLine(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// A line without "=" in a section read by key is an entry of no reader: neither road takes it.
// Counted for the operator, the first few logged with their line number. The logic lines have no
// keys, and the macros and icons carry their files' lines.
void NoteLinesWithoutValue(const ParaFile& in, int bit, const std::string& name, SettingsSkips& skips,
                           const char* path)
{
    if (bit == kParaLogic || bit == kParaMacros || bit == kParaIcons)
        return;
    constexpr int kLogged = 10;
    int count = 0;
    const int end = std::min(in.GetSectionEnd(), static_cast<int>(in.GetLineCount()));
    for (int i = in.GetCursor(); i < end; ++i) {
        const std::string& text = in.GetLine(static_cast<std::size_t>(i));
        if (text.find('=') != std::string::npos || IsBlankLine(text))
            continue;
        if (++count <= kLogged)
            LogMessage(kSettingsLog, "settings file %s: line %d of [%s] has no \"=\", skipped: %s", path, i + 1,
                       name.c_str(), text.c_str());
    }
    if (count > kLogged)
        LogMessage(kSettingsLog, "settings file %s: %d lines of [%s] without \"=\" skipped", path, count, name.c_str());
    if (count > 0)
        skips.withoutValue.emplace_back(name, count);
}

} // namespace

bool AcceptSettingsFolder(const std::string& folder, const std::string& current)
{
    if (folder.empty())
        return false;
    const std::string resolved = ResolvedFolder(MakeConfigAbsolute(folder));
    if (resolved.empty())
        return false;
    if (resolved == ResolvedFolder(current))
        return true;
    const fs::path path(folder);
    if (!path.is_relative() || folder.find('\\') != std::string::npos)
        return false;
    for (const fs::path& step : path)
        if (step == "..")
            return false;
    // A proper sub-folder of the configuration folder, links resolved: a macro folder's
    // "ClearDirectory" and files then never reach the parameter files.
    const std::string config = ResolvedFolder(GetConfigDir());
    const fs::path below = fs::path(resolved).lexically_relative(config);
    if (config.empty() || below.empty() || below == "." || *below.begin() == "..")
        return false;
    std::error_code ec;
    for (int i = 0; i < kParamFileCount; ++i)
        if (fs::exists(fs::path(resolved) / ParameterFileName(ParamFile(i)), ec))
            return false;
    return true;
}

// --- embedded files ----------------------------------------------------------------------------

void ExportMacroFiles(ParaFile& out)
{
    for (const fs::path& file : ListFiles(GetMacroDir(), ".txt")) {
        ParaFile macro(ParaFile::kSectionRead);
        if (!macro.Open(file))
            continue;
        out.WriteSectionHeader(ParaGroupName(kParaMacros));
        out.AddLine("Filename=" + file.filename().string());
        out.AddLine("NumLines=" + std::to_string(macro.GetLineCount()));
        for (std::size_t i = 0; i < macro.GetLineCount(); ++i)
            out.AddLine(macro.GetLine(i));
    }
}

void ExportIconFiles(ParaFile& out)
{
    static const char* const kHex = "0123456789ABCDEF";
    for (const std::string& extension : Extensions(true)) {
        for (const fs::path& file : ListFiles(GetIconDir(), extension)) {
            std::ifstream in(file, std::ios::binary);
            if (!in)
                continue;
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad())
                continue;
            out.WriteSectionHeader(ParaGroupName(kParaIcons));
            out.AddLine("Filename=" + file.filename().string());
            out.AddLine("Filesize=" + std::to_string(bytes.size()));
            for (std::size_t at = 0; at < bytes.size(); at += kHexBytesPerLine) {
                std::string line;
                for (std::size_t i = at; i < std::min(bytes.size(), at + kHexBytesPerLine); ++i) {
                    const auto byte = static_cast<unsigned char>(bytes[i]);
                    line += kHex[byte >> 4];
                    line += kHex[byte & 0xf];
                }
                out.AddLine(line);
            }
        }
    }
}

void ImportMacroFiles(ParaFile& in, std::vector<std::string>* unwritten, std::vector<std::string>* refused)
{
    const std::string folder = GetMacroDir();
    const bool gone = InGoneConfigFolder(folder);
    const std::string name = EmbeddedName(in, false, folder, refused, gone);
    int count = 0;
    if (name.empty() || !EmbeddedCount(in, "NumLines", count))
        return;
    if (count < 0) {
        LogMessage(kSettingsLog, "settings file: macro %s with %d lines skipped", name.c_str(), count);
        return;
    }
    const fs::path target = fs::path(folder) / name;
    if (count == 0) {
        if (gone)
            ReportUnwritten(target, unwritten, ParaFile::kFolderGone);
        else
            RemoveEmbedded(target);
        return;
    }
    // Counted lines, not the section: a macro line may begin with "[". The header of a known
    // group, or the file's end, before the count is reached cuts the macro short: the file in
    // the folder stays, and the section goes on from that header.
    const int lines = static_cast<int>(in.GetLineCount());
    in.SetSectionEnd(lines);
    std::string text;
    int read = 0;
    for (; read < count && in.GetCursor() < lines; ++read) {
        if (IsKnownHeader(in.GetLine(static_cast<std::size_t>(in.GetCursor()))))
            break;
        text += in.NextLine();
        text += '\n';
    }
    in.SetSectionEnd(in.GetCursor());
    if (read < count) {
        LogMessage(kSettingsLog, "settings file: macro %s cut short after %d of %d lines, kept", name.c_str(), read,
                   count);
        return;
    }
    if (gone)
        ReportUnwritten(target, unwritten, ParaFile::kFolderGone);
    else if (!WriteFileWhole(target, text))
        ReportUnwritten(target, unwritten);
}

void ImportIconFiles(ParaFile& in, std::vector<std::string>* unwritten, std::vector<std::string>* refused,
                     IconsBudget* icons)
{
    const std::string folder = GetIconDir();
    const bool gone = InGoneConfigFolder(folder);
    const std::string name = EmbeddedName(in, true, folder, refused, gone);
    int size = 0;
    if (name.empty() || !EmbeddedCount(in, "Filesize", size))
        return;
    if (size < 0 || size > kMaxEmbeddedBytes) {
        LogMessage(kSettingsLog, "settings file: icon %s of %d bytes skipped", name.c_str(), size);
        return;
    }
    const fs::path target = fs::path(folder) / name;
    if (size == 0) {
        if (gone)
            ReportUnwritten(target, unwritten, ParaFile::kFolderGone);
        else
            RemoveEmbedded(target);
        return;
    }
    std::string bytes;
    for (int remaining = size; remaining > 0; remaining -= kHexBytesPerLine) {
        const std::string line = in.NextLine();
        const int n = std::min({static_cast<int>(line.size() / 2), kHexBytesPerLine, remaining});
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>(HexTextToIntOr0(line.substr(static_cast<std::size_t>(2 * i), 2)));
    }
    if (gone) {
        ReportUnwritten(target, unwritten, ParaFile::kFolderGone);
        return;
    }
    // Staged beside the target: an icon the picture loader would refuse must not replace the old
    // one, nor reach the loader at the next start.
    const fs::path staged =
        target.parent_path() / ("." + name + std::string(kStagedMark) + std::to_string(::getpid()));
    if (!WriteFileWhole(staged, bytes)) {
        ReportUnwritten(target, unwritten);
        return;
    }
    // Decoded as the icon list will decode it at every start, in the helper process.
    PictureDecoding how;
    how.maxPixels = kMaxIconPixels;
    DecodedPicture picture;
    if (icons && !icons->Next(how)) {
        picture.error = Translate("The picture was not read: the import's time for pictures was used up.");
    } else {
        picture = DecodePicture(staged.string(), how);
        if (icons)
            icons->Spend(picture.helperCpu);
    }
    std::error_code ec;
    if (!picture.Ok()) {
        fs::remove(staged, ec);
        LogMessage(kSettingsLog, "settings file: icon %s refused: %s", name.c_str(), picture.error.c_str());
        if (refused)
            refused->push_back(name + ": " + picture.error);
        return;
    }
    NoteWriting(target);
    fs::rename(staged, target, ec);
    if (ec) {
        fs::remove(staged, ec);
        ReportUnwritten(target, unwritten);
    } else {
        NoteWritten(target);
    }
}

void RemoveLeftImportCopies()
{
    for (const std::string& folder : {GetMacroDir(), GetIconDir()})
        for (const fs::path& file : RemoveLeftFiles(folder, IsLeftImportCopy))
            LogMessage(kSettingsLog, "%s, left by an import cut short, removed", file.c_str());
}

// --- export ------------------------------------------------------------------------------------

bool CheckRegularOrNone(const std::string& path, std::string& error)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        error = Translate("The file is no regular file.");
        return false;
    }
    return true;
}

bool OpenSettingsFile(ParaFile& file, const std::string& path, std::string& error)
{
    // A pipe or a device would block the reader (the import dialog checks its field as typed).
    if (!CheckRegularOrNone(path, error))
        return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > kMaxSettingsFileBytes) {
        error = Translate("The file is too large for a settings file.");
        LogMessage(kSettingsLog, "settings file %s refused: %ju bytes", path.c_str(), size);
        return false;
    }
    if (!file.Open(path)) {
        error = file.LastError();
        return false;
    }
    return true;
}

namespace {

// A parameter file's lines appended as they stand.
void CopyLines(ParaFile& from, ParaFile& out)
{
    for (std::size_t i = 0; i < from.GetLineCount(); ++i)
        out.AddLine(from.GetLine(i));
}

void WriteSections(ParaFile& out, int mask, const SettingsTargets& targets)
{
    const bool addresses = (mask & kParaModuleAddresses) != 0;
    // Before any section, so that a file cut inside its logic lines still says how many it had
    // (the array writes a line per element).
    if (mask & kParaLogic)
        out.AddLine(std::string(kLogicCountKey) + "=" + std::to_string(GetLogicArray().Elements().size()));
    if (mask & kParaMachine) {
        out.WriteSectionHeader(ParaGroupName(kParaMachine));
        // Folders never set (a first start stores none) are exported as the ones in force.
        MachineSettings settings = GetMachineSettings();
        if (settings.MacroDir.empty())
            settings.MacroDir = MakeConfigRelative(GetMacroDir());
        if (settings.IconDir.empty())
            settings.IconDir = MakeConfigRelative(GetIconDir());
        settings.Save(out, addresses);
        GetAxisMap().Write(out);
        GetAxisParameters().Save(out);
    }
    if (mask & kParaOffsets) {
        out.WriteSectionHeader(ParaGroupName(kParaOffsets));
        GetAxisParameters().SaveOffsets(out);
    }
    if (mask & kParaToolList) {
        out.WriteSectionHeader(ParaGroupName(kParaToolList));
        GetToolTable().Save(out);
    }
    if (mask & kParaHotkeys) {
        out.WriteSectionHeader(ParaGroupName(kParaHotkeys));
        if (targets.hotkeys)
            targets.hotkeys->ExportFile(false, out);
        else
            CopyLines(GetParameterFile(ParamFile::Hotkeys), out);
    }
    if (mask & kParaGuiParameters) {
        out.WriteSectionHeader(ParaGroupName(kParaGuiParameters));
        GetGuiParameters().Save(out);
    }
    if (mask & kParaUserVariables) {
        out.WriteSectionHeader(ParaGroupName(kParaUserVariables));
        if (targets.variables) {
            Parameters::WriteGlobals(*targets.variables, out);
        } else {
            const auto lock = Parameters::VariableLock();
            CopyLines(GetParameterFile(ParamFile::VariableTable), out);
        }
    }
    if (mask & kParaIoMapping) {
        out.WriteSectionHeader(ParaGroupName(kParaIoMapping));
        GetIoMapping().WriteToFile(out, addresses);
    }
    if (mask & kParaMacros)
        ExportMacroFiles(out);
    if (mask & kParaIcons)
        ExportIconFiles(out);
    if (mask & kParaLogic) {
        out.WriteSectionHeader(ParaGroupName(kParaLogic));
        GetLogicArray().Save(out);
    }
    if (mask & kParaModbus) {
        out.WriteSectionHeader(ParaGroupName(kParaModbus));
        GetModbus().SaveTable(out);
    }
    if (mask & kParaPitchCompensation) {
        out.WriteSectionHeader(ParaGroupName(kParaPitchCompensation));
        SpindleMappingSaveAll(out);
    }
    if (mask & kParaImportFilter) {
        out.WriteSectionHeader(ParaGroupName(kParaImportFilter));
        DxfImportConfig config;
        config.ReadFromFile(GetParameterFile(ParamFile::GuiSettings));
        std::string ignored;
        config.WriteToFile(out, ignored);
    }
}

} // namespace

namespace {

fs::path ResolvedFolderPath(const std::string& folder)
{
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::path(folder).lexically_normal(), ec);
    if (!resolved.has_filename())
        resolved = resolved.parent_path();
    return ec ? fs::path() : resolved;
}

// Why the export must not replace the file at `target` (links resolved); empty when it may. The
// backup folder and the desktop icons' files hold exports; every other file of the program's
// (a parameter file, a macro, the log) is its own.
std::string ExportTargetRefusal(const fs::path& target)
{
    const fs::path folder = target.parent_path();
    const bool exportFile =
        !IsParameterFileName(target.filename().string()) &&
        (folder == ResolvedFolderPath(GetBackupDir()) ||
         (folder == ResolvedFolderPath(GetUserDataDir()) && target.extension() == kIconSettingsExtension));
    if (!exportFile && IsProgramOwnFile(target.string()))
        return Translate("The file is one of the program's own files.");
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    constexpr fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (fs::exists(status) && ((status.permissions() & writable) == fs::perms::none || ::access(target.c_str(), W_OK) != 0))
        return Translate("The file is write-protected.");
    return {};
}

} // namespace

bool ExportSettings(const std::string& path, int mask, const SettingsTargets& targets, std::string* error)
{
    std::error_code ec;
    bool written = false;
    std::string reason;
    // The rename below would put a regular file in place of a pipe, a device or a folder.
    if (!CheckRegularOrNone(path, reason)) {
        LogMessage(kSettingsLog, "settings export to %s refused: %s", path.c_str(), reason.c_str());
        if (error)
            *error = reason;
        return false;
    }
    // A link stays a link: the file it names is the one replaced.
    fs::path target(path);
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        const fs::path named = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = named.is_absolute() ? named : target.parent_path() / named;
    }
    if (fs::is_symlink(fs::symlink_status(target, ec)))
        reason = Translate("The file is a link that leads to no file.");
    else if (CheckRegularOrNone(target.string(), reason))
        reason = ExportTargetRefusal(fs::weakly_canonical(target, ec));
    if (!reason.empty()) {
        LogMessage(kSettingsLog, "settings export to %s refused: %s", path.c_str(), reason.c_str());
        if (error)
            *error = reason;
        return false;
    }
    // The writers that store their file on the way store the temporary one; the target is
    // replaced only by a complete file, with the permissions the old one had.
    const fs::path temp = target.parent_path() / (target.filename().string() + ".tmp" + std::to_string(::getpid()));
    const fs::file_status old = fs::status(target, ec);
    fs::remove(temp, ec);
    {
        ParaFile out(ParaFile::kSequentialWrite);
        if (!out.Create(temp)) {
            reason = out.LastError();
        } else {
            WriteSections(out, mask, targets);
            // An empty file is written all the same.
            written = out.Write();
            if (!written)
                reason = out.LastError();
        }
    }
    if (written && fs::exists(old))
        fs::permissions(temp, old.permissions(), ec);
    if (written) {
        fs::rename(temp, target, ec);
        if (ec) {
            reason = ec.message();
            written = false;
        }
    }
    if (!written) {
        fs::remove(temp, ec);
        LogMessage(kSettingsLog, "settings export to %s failed: %s", path.c_str(), reason.c_str());
        if (error)
            *error = reason;
    }
    return written;
}

// --- interactive import ------------------------------------------------------------------------

SettingsImport::SettingsImport(SettingsTargets targets, SettingsQuestionPort* question,
                               IconsBudget icons)
    : targets_(targets), question_(question), icons_(icons)
{
}

void SettingsImport::WriteTarget(ParaFile& file)
{
    WriteOrReport(file, &unwritten_);
}

bool SettingsImport::ImportFile(const std::string& path, int mask)
{
    error_.clear();
    iconsLeft_ = icons_;
    if ((mask & kParaModuleAddresses) && GetMachineSettings().IsHardwareSearchMode() && question_ &&
        !question_->AskYesNo(Translate("The file to import includes hardware module addresses.\nLoading them will "
                                       "disconnect the current modules. Are\nyou sure you want to do that?\n"
                                       "(Choosing NO will keep the connected modules)"),
                             Translate("Import Parameters")))
        mask &= ~kParaModuleAddresses;
    if ((mask & kParaAllGroups) == 0) {
        error_ = Translate("Choose at least one group.");
        return false;
    }
    ParaFile in(ParaFile::kSectionRead);
    if (!OpenSettingsFile(in, path, error_))
        return false;
    if (const auto cut = SectionCutInALine(in)) {
        LogMessage(kSettingsLog, "settings file %s not imported: it ends inside a line of [%s]", path.c_str(),
                   cut->c_str());
        if (!cut->empty())
            damaged_.push_back(*cut);
        cutShort_ = true;
        return true;
    }
    fileGroups_ = SectionGroups(in);
    path_ = path;
    machineTaken_ = false;
    bool ended = false; // the file is known to end inside a section
    int seen = 0;
    for (std::string name = in.NextSection(); !name.empty(); name = in.NextSection()) {
        const int bit = ParaGroupFlag(name);
        if (bit == 0) {
            LogMessage(kSettingsLog, "settings file: section [%s] skipped", name.c_str());
            continue;
        }
        const bool wanted = (mask & bit) || (bit == kParaIoMapping && (mask & kParaModuleAddresses));
        if (RepeatedSection(bit, seen, name, wanted ? &skipped_ : nullptr, path.c_str()))
            continue;
        // As at start-up, a table or embedded file short of its count is not taken: its group
        // stays as it is and is named. Where the file ends there, the groups after it are missing
        // too, chosen or not.
        std::string embedded;
        const bool cut = SectionCutShort(in, bit, &embedded);
        if (cut && bit == kParaLogic && CheckLogicCount(in) == LogicCount::kShort) {
            fileEnds_.push_back(LogicShortNotice());
        } else if (cut && LastKnownSection(in)) {
            fileEnds_.push_back(FileEndNotice(bit, fileGroups_));
            ended = true;
        }
        if (!wanted)
            continue;
        if (cut) {
            const std::string named = embedded.empty() ? name : name + " " + embedded;
            LogMessage(kSettingsLog, "settings file %s: section [%s] cut short, kept", path.c_str(), named.c_str());
            damaged_.push_back(named);
            continue;
        }
        NoteLinesWithoutValue(in, bit, name, skipped_, path.c_str());
        imported_ |= bit;
        ImportSection(in, bit, mask);
    }
    if (!ended && LogicCutBeforeItsHeader(in, fileGroups_)) {
        LogMessage(kSettingsLog, "settings file %s: it ends before its [%s] section", path.c_str(),
                   ParaGroupName(kParaLogic).c_str());
        fileEnds_.push_back(FileEndNotice(kParaLogic, fileGroups_));
        if (mask & kParaLogic)
            damaged_.push_back(ParaGroupName(kParaLogic));
    }
    // A parameter table with an axis map is a configured machine (a first start counts as done):
    // the map goes in last, so that an import cut short by a crash is no machine.
    if (machineTaken_) {
        ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
        GetAxisMap().Write(table);
        WriteTarget(table);
    }
    // As at the close: the operator hears why first.
    if (!unwritten_.empty() && folderGone_.empty()) {
        folderGone_ = ConfigFolderMoved();
        if (!folderGone_.empty())
            Print(folderGone_);
    }
    return true;
}

void SettingsImport::ImportSection(ParaFile& in, int bit, int mask)
{
    const bool addresses = (mask & kParaModuleAddresses) != 0;
    const auto damaged = [this](int group) {
        LogMessage(kSettingsLog, "settings file: section [%s] damaged, group kept", ParaGroupName(group).c_str());
        damaged_.push_back(ParaGroupName(group));
    };
    switch (bit) {
    case kParaMachine: {
        MachineSettings& settings = GetMachineSettings();
        const std::string macroPath = GetMacroDir(), iconPath = GetIconDir();
        // The section names the safe height too; as at start-up it is taken only with the
        // file's own offsets.
        const bool offsets = (fileGroups_ & mask & kParaOffsets) != 0;
        const double safeZ = GetAxisParameters().SafeZLevel;
        // The axis map is taken only whole; otherwise the axes in force stay.
        const AxisMapKeys map = AxisMapOf(PeekSectionLines(in));
        if (map == AxisMapKeys::kCut) {
            LogMapKept(path_.c_str());
            mapKept_ = true;
        }
        if (map == AxisMapKeys::kWhole)
            GetAxisMap().Read(in);
        GetAxisParameters().Load(in);
        if (!offsets)
            GetAxisParameters().SafeZLevel = safeZ;
        settings.Load(in, addresses);
        TakeFolder(in, "MacroDir", settings.MacroDir, macroPath, &SetMacroDir);
        TakeFolder(in, "IconDir", settings.IconDir, iconPath, &SetIconDir);
        // The table gets its axis map when the whole file is in (see ImportFile).
        ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
        GetAxisParameters().Save(table);
        settings.Save(table, addresses);
        WriteTarget(table);
        if (map == AxisMapKeys::kWhole)
            GetAxisMap().Read(in);
        machineTaken_ = true;
        break;
    }
    case kParaOffsets: {
        GetAxisParameters().LoadOffsets(in);
        ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
        GetAxisParameters().SaveOffsets(table);
        WriteTarget(table);
        break;
    }
    case kParaToolList: {
        ParaFile& file = GetParameterFile(ParamFile::ToolTable);
        if (GetToolTable().Load(in)) {
            if (!GetToolTable().Save(file))
                AddUnwritten(unwritten_, file);
        } else {
            damaged(bit);
            GetToolTable().Load(file);
        }
        break;
    }
    case kParaHotkeys:
        if (targets_.hotkeys) {
            ParaFile& file = GetParameterFile(ParamFile::Hotkeys);
            if (targets_.hotkeys->ImportFile(false, in)) {
                if (!targets_.hotkeys->ExportFile(true, file))
                    AddUnwritten(unwritten_, file);
            } else {
                damaged(bit);
                targets_.hotkeys->ImportFile(false, file);
            }
        }
        break;
    case kParaGuiParameters:
        if (targets_.mainWindow) {
            // A settings file never chooses a program to run.
            GuiParameters& gui = GetGuiParameters();
            const bool editor = gui.externalEditor;
            const std::string editorPath = gui.externalEditorPath;
            gui.Load(in);
            if (gui.externalEditor != editor || gui.externalEditorPath != editorPath) {
                editorNotTaken_ = gui.externalEditorPath;
                LogMessage(kSettingsLog, "settings file: external editor %s not taken over", gui.externalEditorPath.c_str());
            }
            gui.externalEditor = editor;
            gui.externalEditorPath = editorPath;
            ParaFile& file = GetParameterFile(ParamFile::GuiSettings);
            gui.Save(file);
            WriteTarget(file);
        }
        break;
    case kParaUserVariables:
        if (targets_.variables) {
            ParaFile& file = GetParameterFile(ParamFile::VariableTable);
            Parameters::LoadVariables(*targets_.variables, in);
            if (!Parameters::WriteGlobals(*targets_.variables, file))
                AddUnwritten(unwritten_, file);
        }
        break;
    case kParaIoMapping: {
        IoMapping& io = GetIoMapping();
        io.CloseModules();
        if (addresses) {
            io.LoadModuleList(in);
            imported_ |= kParaModuleAddresses;
        }
        io.CheckModulesOpen();
        io.ReadMapping(in);
        // The mapping is in force until the program ends; the next start reads the file.
        ParaFile& mapping = GetParameterFile(ParamFile::MappingTable);
        if (!io.WriteToFile(mapping, addresses))
            for (const ParaFile* file : {&mapping, &GetParameterFile(ParamFile::ParameterTable)})
                if (file->IsModified())
                    AddUnwritten(unwritten_, *file);
        break;
    }
    case kParaMacros:
        ImportMacroFiles(in, &unwritten_, &refused_);
        break;
    case kParaIcons:
        ImportIconFiles(in, &unwritten_, &refused_, &iconsLeft_);
        break;
    case kParaLogic: {
        ParaFile elements(ParaFile::kSequentialWrite);
        for (const SectionLine& line : LogicSectionLines(in))
            elements.AddLine(line.text);
        elements.SetSectionEnd(static_cast<int>(elements.GetLineCount()));
        GetLogicArray().Load(elements);
        ParaFile& file = GetParameterFile(ParamFile::LogicArray);
        GetLogicArray().Save(file);
        WriteTarget(file);
        break;
    }
    case kParaModbus: {
        GetModbus().LoadTable(in);
        ParaFile& file = GetParameterFile(ParamFile::ModbusTable);
        GetModbus().SaveTable(file);
        WriteTarget(file);
        break;
    }
    case kParaPitchCompensation: {
        // Only the axes the section names; each of their tables is whole (see ImportFile).
        const PitchAxes axes = CheckPitchSection(PeekSectionLines(in));
        if (axes.named == 0)
            break;
        ParaFile& file = GetParameterFile(ParamFile::SpindleMapping);
        bool read = true;
        for (int a = 0; a < kPitchAxisCount; ++a)
            if (axes.named & (1u << a))
                read = GetSpindleMapping(a).Load(a, in) && read;
        if (!read) {
            damaged(bit);
            SpindleMappingLoadAll(file);
        } else if (!SpindleMappingSaveAll(file)) {
            AddUnwritten(unwritten_, file);
        }
        break;
    }
    case kParaImportFilter: {
        DxfImportConfig config;
        config.ReadFromFile(in);
        ParaFile& file = GetParameterFile(ParamFile::GuiSettings);
        std::string error;
        if (!config.WriteToFile(file, error))
            AddUnwritten(unwritten_, file);
        break;
    }
    default:
        break;
    }
}

// An empty or missing value means the folder in force; so does one that is not taken.
void SettingsImport::TakeFolder(ParaFile& in, const char* key, std::string& member, const std::string& inForce,
                                void (*set)(std::string_view))
{
    std::string given;
    in.GetString(key, given);
    if (!given.empty() && AcceptSettingsFolder(given, inForce))
        return;
    if (!given.empty()) {
        LogMessage(kSettingsLog, "settings file: folder %s=%s not taken, %s kept", key, given.c_str(), inForce.c_str());
        refused_.push_back(std::string(key) + "=" + given);
    }
    member = MakeConfigRelative(inForce);
    set(member);
}

std::string UnwrittenNotice(const std::vector<std::string>& files)
{
    std::string names;
    for (const std::string& name : files)
        names += "\n" + name;
    return FormatTranslated("These files could not be written:%s", names.c_str());
}

void ShowUnwrittenSettings(const std::vector<std::string>& files)
{
    ShowMessageBox(Translate("Import Parameters"), UnwrittenNotice(files));
}

std::optional<CutStartupCopy> TakeCutStartupCopy()
{
    const std::string path = CopyRecordPath();
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
        return std::nullopt;
    ParaFile record(ParaFile::kSectionRead);
    const bool read = record.Open(path);
    fs::remove(path, ec);
    CutStartupCopy cut;
    if (!read) {
        LogMessage(kSettingsLog, "settings copy record %s unreadable: %s", path.c_str(), record.LastError().c_str());
        return cut;
    }
    // A file written again and cut short the second time holds the file's settings all the same.
    const auto listed = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (std::size_t i = 0; i < record.GetLineCount(); ++i) {
        const std::string& line = record.GetLine(i);
        const auto value = [&](std::string_view key) { return ParaFile::UnescapeNewlines(line.substr(key.size())); };
        if (line.starts_with(kRecordFile)) {
            cut.file = value(kRecordFile);
        } else if (line.starts_with(kRecordWriting)) {
            if (const std::string name = value(kRecordWriting); !listed(cut.writing, name))
                cut.writing.push_back(name);
        } else if (line.starts_with(kRecordWritten)) {
            const std::string name = value(kRecordWritten);
            std::erase(cut.writing, name);
            if (!listed(cut.written, name))
                cut.written.push_back(name);
        }
    }
    std::erase_if(cut.writing, [&](const std::string& name) { return listed(cut.written, name); });
    LogMessage(kSettingsLog, "the settings copy of %s at the last start was cut short after %zu files", cut.file.c_str(),
               cut.written.size());
    return cut;
}

std::string CutStartupCopyNotice(const CutStartupCopy& cut)
{
    const auto names = [](const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& name : list)
            text += "\n" + name;
        return text;
    };
    std::string text =
        FormatTranslated("The copy of the settings file %s at the last start was cut short.", cut.file.c_str());
    text += "\n\n" + (cut.written.empty()
                           ? Translate("It had written no file yet.")
                           : FormatTranslated("These files hold its settings:%s", names(cut.written).c_str()));
    if (!cut.writing.empty())
        text += "\n\n" + FormatTranslated("It was writing this one, which holds either its settings or the former "
                                           "ones:%s",
                                           names(cut.writing).c_str());
    return text + "\n\n" + Translate("Every other file holds what it held before the copy.");
}

std::string AxisMapKeptNotice()
{
    return FormatTranslated("The axis map in the file's [%s] section is not whole: the axes in force have been kept.",
                            ParaGroupName(kParaMachine).c_str());
}

std::string SkippedNotice(const SettingsSkips& skips)
{
    std::string text;
    if (!skips.repeated.empty()) {
        std::string names;
        for (const std::string& name : skips.repeated)
            names += (names.empty() ? "" : ", ") + name;
        text = FormatTranslated(
            "These sections are given more than once in the file; only their first copy has been taken: %s",
            names.c_str());
    }
    if (!skips.withoutValue.empty()) {
        std::string counts;
        for (const auto& [name, count] : skips.withoutValue)
            counts += (counts.empty() ? "" : ", ") + FormatTranslated("%d in [%s]", count, name.c_str());
        text += (text.empty() ? "" : "\n\n") + FormatTranslated("Lines without \"=\" have been skipped: %s", counts.c_str());
    }
    return text;
}

std::string SettingsImport::ClosingNotice() const
{
    std::string text = folderGone_;
    if (!damaged_.empty()) {
        std::string names;
        for (const std::string& name : damaged_)
            names += (names.empty() ? "" : ", ") + name;
        text += (text.empty() ? "" : "\n\n") +
                FormatTranslated("These groups were damaged in the file and have been kept: %s", names.c_str());
    }
    for (const std::string& end : fileEnds_)
        text += (text.empty() ? "" : "\n\n") + end;
    if (mapKept_)
        text += (text.empty() ? "" : "\n\n") + AxisMapKeptNotice();
    if (cutShort_)
        text += (text.empty() ? "" : "\n\n") +
                Translate("The file ends inside a line: it is cut short, and nothing of it has been imported.");
    if (const std::string skipped = SkippedNotice(skipped_); !skipped.empty())
        text += (text.empty() ? "" : "\n\n") + skipped;
    if (!unwritten_.empty())
        text += (text.empty() ? "" : "\n\n") + UnwrittenNotice(unwritten_);
    if (!refused_.empty()) {
        std::string names;
        for (const std::string& name : refused_)
            names += "\n" + name;
        text += (text.empty() ? "" : "\n\n") +
                FormatTranslated("These folders and files named in the file have been refused:%s", names.c_str());
    }
    if (!editorNotTaken_.empty())
        text += (text.empty() ? "" : "\n\n") +
                FormatTranslated("The external editor \"%s\" named in the file has not been taken over.",
                                 editorNotTaken_.c_str());
    return text;
}

// --- start-up copy -----------------------------------------------------------------------------

namespace {

bool HasKey(const std::vector<SectionLine>& lines, const std::string& key)
{
    return std::any_of(lines.begin(), lines.end(), [&](const SectionLine& l) { return l.key == key; });
}

// "name_NN" with two or more digits.
bool IsIndexedKey(const std::string& key, const std::string& name)
{
    if (key.size() < name.size() + 3 || key.compare(0, name.size() + 1, name + "_") != 0)
        return false;
    return std::all_of(key.begin() + static_cast<std::ptrdiff_t>(name.size() + 1), key.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool IsModuleKey(const std::string& key)
{
    return key == "moduleNum" || IsIndexedKey(key, "moduleAdr") || IsIndexedKey(key, "moduleType");
}

// The keys of a table that no count of it covers, written after its last count: the module
// aliases of the mapping, and the Modbus table's line settings and axis assignments. A section
// cut after its counts lacks them; each one the section lacks keeps its stored line.
bool IsAliasKey(const std::string& key)
{
    return IsIndexedKey(key, "ModuleCacheName") || IsIndexedKey(key, "ModuleCacheMAC");
}

bool IsUncountedModbusKey(const std::string& key)
{
    if (key.empty() || key == "NumDevices" || key == "NumRegisters")
        return false;
    for (const char* counted : {"DevAdr", "DevName", "RegNum", "RegName", "RegAdr", "RegInterval", "RegWrite", "RegSize"})
        if (IsIndexedKey(key, counted))
            return false;
    return true;
}

bool IsEditorKey(const std::string& key)
{
    return key == "ExternerEditor" || key == "ExternEditorPath";
}

// The target's lines whose key passes, kept for after the replacement.
template <class Keep>
std::vector<std::string> KeptLines(ParaFile& target, Keep keep)
{
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < target.GetLineCount(); ++i)
        if (keep(KeyOf(target.GetLine(i))))
            kept.push_back(target.GetLine(i));
    return kept;
}

bool IsNumberText(const std::string& text)
{
    double value = 0;
    return TextToDouble(text, value);
}

void Replace(ParaFile& target, const std::vector<SectionLine>& lines, std::vector<std::string>& unwritten,
             bool (*drop)(const std::string&) = nullptr, const std::vector<std::string>& kept = {})
{
    target.Clear();
    for (const SectionLine& line : lines)
        if (!drop || !drop(line.key))
            target.AddLine(line.text);
    for (const std::string& line : kept)
        target.AddLine(line);
    WriteOrReport(target, &unwritten);
}

// Keys whose readers take any text (names, folders, letters, comments); the others of these files
// are read as numbers.
bool IsTextKey(ParamFile file, const std::string& key)
{
    switch (file) {
    case ParamFile::ParameterTable:
        return MachineSettings::IsTextKey(key) || key.starts_with("Axis#") || key.starts_with("CommentG");
    case ParamFile::GuiSettings:
        return GuiParameters::IsTextKey(key) || DxfImportConfig::IsTextKey(key);
    case ParamFile::Hotkeys:
        return Hotkeys::IsTextKey(key);
    default:
        return false;
    }
}

// Entries set by key: an existing one is replaced, otherwise the line is appended; keys the
// section lacks keep their stored lines, so no section empties a file. A value that is no number
// where a number is read and stored is one its reader refuses: the stored line stays. A text that
// looks like a number ("MachineDescr=1000") is replaced as any text.
template <class Skip>
void MergeByKey(ParamFile which, const std::vector<SectionLine>& lines, std::vector<std::string>& unwritten,
                Skip skip)
{
    ParaFile& target = GetParameterFile(which);
    for (const SectionLine& line : lines) {
        if (line.text.find('=') == std::string::npos || line.key.empty() || skip(line.key))
            continue;
        const std::string value = ValueOf(line.text);
        std::string stored;
        if (target.GetRaw(line.key, stored) && IsNumberText(stored) && !IsNumberText(value) &&
            !IsTextKey(which, line.key)) {
            LogMessage(kSettingsLog, "settings file: %s=%s is no number, %s kept", line.key.c_str(), value.c_str(),
                       stored.c_str());
            continue;
        }
        target.SetRaw(line.key, value);
    }
    WriteOrReport(target, &unwritten);
}

void MergeByKey(ParamFile which, const std::vector<SectionLine>& lines, std::vector<std::string>& unwritten)
{
    MergeByKey(which, lines, unwritten, [](const std::string&) { return false; });
}

std::string StoredFolder(ParaFile& table, const char* key, const char* fallback)
{
    std::string value;
    table.GetRaw(key, value);
    return UsableSubFolder(value, key, fallback);
}

} // namespace

SettingsOutline OutlineSettings(ParaFile& in)
{
    SettingsOutline outline;
    if (const auto cut = SectionCutInALine(in)) {
        outline.cutSection = *cut;
        outline.cut = true;
    }
    int seen = 0;
    for (std::string name = in.NextSection(); !name.empty(); name = in.NextSection()) {
        const int bit = ParaGroupFlag(name);
        outline.groups |= bit;
        // A copy no road takes says nothing of the file.
        if (bit != 0 && RepeatedSection(bit, seen, name, nullptr, nullptr))
            continue;
        if (bit == kParaMachine) {
            const AxisMapKeys map = AxisMapOf(SectionLines(in));
            outline.machine = outline.machine || map == AxisMapKeys::kWhole;
            outline.mapCut = outline.mapCut || map == AxisMapKeys::kCut;
        }
        if (!outline.cut && SectionCutShort(in, bit)) {
            outline.cutSection = name;
            outline.cut = true;
            outline.countShort = bit == kParaLogic && CheckLogicCount(in) == LogicCount::kShort;
        }
    }
    if (!outline.cut && LogicCutBeforeItsHeader(in, outline.groups)) {
        outline.cutSection = ParaGroupName(kParaLogic);
        outline.cut = true;
    }
    in.SetSectionEnd(0);
    return outline;
}

std::string SettingsRefusal(const SettingsOutline& outline)
{
    if (outline.groups == 0)
        return Translate("The file holds no settings.");
    if (outline.countShort)
        return LogicShortNotice();
    if (outline.cut)
        return FormatTranslated("The file ends inside its [%s] section: it is cut short.", outline.cutSection.c_str());
    return {};
}

bool ImportSettings(const std::string& path, StartupCopyReport* report)
{
    StartupCopyReport local;
    StartupCopyReport& done = report ? *report : local;
    done = {};
    ParaFile in(ParaFile::kSectionRead);
    std::string error;
    if (!OpenSettingsFile(in, path, error)) {
        LogMessage(kSettingsLog, "settings file %s not copied: %s", path.c_str(), error.c_str());
        done.refusal = error;
        return false;
    }
    // A cut-short file is refused before any parameter file is changed.
    const SettingsOutline outline = OutlineSettings(in);
    done.refusal = SettingsRefusal(outline);
    if (!done.refusal.empty()) {
        LogMessage(kSettingsLog, "settings file %s not copied: %s", path.c_str(), done.refusal.c_str());
        done.cutSection = outline.cutSection;
        return false;
    }
    done.groups = outline.groups;
    done.machine = outline.machine;
    CopyRecord record(path);
    // The start waits for the icons' decoding: a few seconds in all.
    IconsBudget icons;
    std::vector<std::string>& unwritten = done.unwritten;
    ParaFile& parameters = GetParameterFile(ParamFile::ParameterTable);
    // The machine settings are not loaded yet: the folders are those stored.
    const std::string macroDir = StoredFolder(parameters, "MacroDir", "macros");
    const std::string iconDir = StoredFolder(parameters, "IconDir", "icons");
    SetMacroDir(macroDir);
    SetIconDir(iconDir);
    std::vector<SectionLine> mapLines;
    int seen = 0;
    for (std::string name = in.NextSection(); !name.empty(); name = in.NextSection()) {
        const int bit = ParaGroupFlag(name);
        if (bit != 0) {
            if (RepeatedSection(bit, seen, name, &done.skipped, path.c_str()))
                continue;
            NoteLinesWithoutValue(in, bit, name, done.skipped, path.c_str());
        }
        switch (bit) {
        case kParaMachine: {
            std::vector<SectionLine> lines = KeyedSectionLines(in);
            const struct {
                const char* key;
                const std::string& stored;
                void (*set)(std::string_view);
                std::string (*current)();
            } folders[] = {{"MacroDir", macroDir, &SetMacroDir, &GetMacroDir},
                           {"IconDir", iconDir, &SetIconDir, &GetIconDir}};
            for (const auto& folder : folders) {
                for (SectionLine& line : lines) {
                    if (line.key != folder.key)
                        continue;
                    const std::string value = ValueOf(line.text);
                    if (value.empty()) {
                        // The folder in force, as the file's own export would have named it.
                        line.text = line.key + "=" + folder.stored;
                    } else if (AcceptSettingsFolder(value, folder.current())) {
                        folder.set(value);
                    } else {
                        LogMessage(kSettingsLog, "settings file: folder %s not taken, %s kept", value.c_str(),
                                   folder.stored.c_str());
                        line.text = line.key + "=" + folder.stored;
                    }
                }
            }
            // The controller address stays; so do the work offsets and the safe height when the
            // file brings no offsets of its own (the export writes some of them here too). The
            // axis map is taken only whole, and last: a table with one is a configured machine.
            const bool offsets = (outline.groups & kParaOffsets) != 0;
            const AxisMapKeys map = AxisMapOf(lines);
            if (map == AxisMapKeys::kCut) {
                LogMapKept(path.c_str());
                done.mapKept = true;
            }
            MergeByKey(ParamFile::ParameterTable, lines, unwritten, [&](const std::string& key) {
                return key == "ControllerAdr" || (!offsets && AxisParameters::IsOffsetKey(key)) ||
                       key.starts_with("Axis#");
            });
            if (map == AxisMapKeys::kWhole)
                for (const SectionLine& line : lines)
                    if (line.key.starts_with("Axis#"))
                        mapLines.push_back(line);
            break;
        }
        case kParaOffsets:
            MergeByKey(ParamFile::ParameterTable, SectionLines(in), unwritten);
            break;
        case kParaImportFilter:
            MergeByKey(ParamFile::GuiSettings, SectionLines(in), unwritten);
            break;
        case kParaGuiParameters:
            // A settings file never chooses a program to run.
            MergeByKey(ParamFile::GuiSettings, SectionLines(in), unwritten, &IsEditorKey);
            break;
        case kParaIoMapping: {
            ParaFile& mapping = GetParameterFile(ParamFile::MappingTable);
            const std::vector<SectionLine> lines = KeyedSectionLines(in);
            // Without a module list of its own the stored one stays.
            const bool modules = HasKey(lines, "moduleNum");
            const auto keep = [&](const std::string& key) {
                return (!modules && IsModuleKey(key)) || (IsAliasKey(key) && !HasKey(lines, key));
            };
            Replace(mapping, lines, unwritten, modules ? nullptr : &IsModuleKey, KeptLines(mapping, keep));
            break;
        }
        case kParaPitchCompensation: {
            // The axes the section names replace their tables (each whole, see Outline); the
            // others keep theirs, and so do the surface map and any other key.
            ParaFile& mapping = GetParameterFile(ParamFile::SpindleMapping);
            const std::vector<SectionLine> lines = SectionLines(in);
            const unsigned named = CheckPitchSection(lines).named;
            if (named == 0)
                break;
            const auto ofNamedAxis = [named](const std::string& key) {
                return SpindleMapping::IsPitchKey(key) && (named & (1u << (key[4] - '0'))) != 0;
            };
            const std::vector<std::string> kept =
                KeptLines(mapping, [&](const std::string& key) { return !ofNamedAxis(key); });
            mapping.Clear();
            for (const std::string& line : kept)
                mapping.AddLine(line);
            for (const SectionLine& line : lines)
                if (ofNamedAxis(line.key) && line.text.find('=') != std::string::npos)
                    mapping.AddLine(line.text);
            WriteOrReport(mapping, &unwritten);
            break;
        }
        case kParaToolList:
            Replace(GetParameterFile(ParamFile::ToolTable), KeyedSectionLines(in), unwritten);
            break;
        case kParaHotkeys:
            MergeByKey(ParamFile::Hotkeys, SectionLines(in), unwritten);
            break;
        case kParaUserVariables: {
            const auto lock = Parameters::VariableLock();
            MergeByKey(ParamFile::VariableTable, SectionLines(in), unwritten);
            break;
        }
        case kParaLogic:
            // One element a line, no keys: the section is the whole array, as the import takes it.
            Replace(GetParameterFile(ParamFile::LogicArray), LogicSectionLines(in), unwritten);
            break;
        case kParaModbus: {
            ParaFile& table = GetParameterFile(ParamFile::ModbusTable);
            const std::vector<SectionLine> lines = KeyedSectionLines(in);
            Replace(table, lines, unwritten, nullptr, KeptLines(table, [&](const std::string& key) {
                        return IsUncountedModbusKey(key) && !HasKey(lines, key);
                    }));
            break;
        }
        case kParaMacros:
            ImportMacroFiles(in, &unwritten);
            break;
        case kParaIcons:
            ImportIconFiles(in, &unwritten, nullptr, &icons);
            break;
        default:
            LogMessage(kSettingsLog, "settings file: section [%s] skipped", name.c_str());
            break;
        }
    }
    if (!mapLines.empty())
        MergeByKey(ParamFile::ParameterTable, mapLines, unwritten);
    LogMessage(kSettingsLog, unwritten.empty() ? "settings file %s copied into the parameter files"
                                               : "settings file %s copied, but not every file could be written",
               path.c_str());
    return true;
}

} // namespace talvex
