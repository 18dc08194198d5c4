/*
 * Holds a parameter file in memory as a list of lines, each with its own line end, and reads or
 * changes "key=value" entries in it. Open decodes and splits the file; the typed getters and
 * setters go through GetRaw and SetRaw, which work on the raw text; Write joins the lines and
 * replaces the file atomically. The mode decides whether setters replace, append or do nothing.
 * cursor_ and sectionEnd_ mark the reading place and the end of the current section, and modified_
 * makes the destructor save what was not written.
 */
#include "core/ParaFile.h"

#include "core/AxisLetters.h"
#include "core/Directories.h"
#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/TextDecoding.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace talvex {

namespace fs = std::filesystem;

namespace {

// A line without "=" counts as a key as a whole; GetRaw then gives it an empty value.
std::string_view KeyOf(std::string_view line)
{
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? line : line.substr(0, eq);
}

// None adds nothing, so a last line that had no line end is written back without one.
std::string_view EndText(LineEnd end)
{
    switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::None: return "";
    }
    return "";
}

// A bare file name has no parent path; "." gives the folder calls a real directory to work on.
fs::path FolderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

bool IsWideSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

ParaFile::ParaFile(int mode) : mode_(mode) {}

// The order matters: Close empties the lines that Write needs, and the held folder must stay open
// until Write has compared it with the path.
ParaFile::~ParaFile()
{
    if (modified_) {
        LogMessage(0x11, "Parameter file %s Close() without Write()!", name_.c_str());
        Write();
    }
    Close();
    ReleaseFolder();
}

// The error code overload does not throw; an unreachable path counts as not existing, and so does
// a folder of that name.
bool ParaFile::Exists() const
{
    std::error_code ec;
    return !name_.empty() && fs::is_regular_file(name_, ec);
}

// Closes first, so a failed open leaves no lines of the previous file behind. name_ is set before
// the checks and stays set on failure. A held folder is released, so HoldFolder has to be called
// again after this.
bool ParaFile::Open(const fs::path& file)
{
    Close();
    name_ = file;
    ReleaseFolder();
    lastError_.clear();
    // A private file is read and kept only as itself: through a link its rights would be taken
    // from whatever file the link names, outside the configuration folder too.
    std::error_code linkEc;
    if (fileMode_ && fs::is_symlink(file, linkEc)) {
        lastError_ = kLinkedPrivateFile;
        LogMessage(0x11, "Parameter file %s is a symbolic link: not read", file.c_str());
        return false;
    }
    // Binary mode leaves the line ends as they are stored, so the loop below can record them.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        lastError_ = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // A private file found readable by group or others is tightened now, not only at its next save.
    if (fileMode_ && !LimitAccess(file, *fileMode_))
        LogMessage(0x12, "Parameter file %s: permissions not limited", file.c_str());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        lastError_ = "read error";
        return false;
    }
    DecodedText decoded = DecodeText(bytes);
    if (!decoded.ok) {
        lastError_ = decoded.error;
        return false;
    }
    const std::string& t = decoded.text;
    std::size_t start = 0;
    // Splits at CR LF, LF or a lone CR and remembers which it was: "a=1\r\nb=2" gives "a=1" with
    // CrLf and, after the loop, "b=2" with None.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\r' && t[i] != '\n')
            continue;
        LineEnd end = LineEnd::Lf;
        std::size_t next = i + 1;
        if (t[i] == '\r') {
            end = LineEnd::Cr;
            if (next < t.size() && t[next] == '\n') {
                end = LineEnd::CrLf;
                ++next;
            }
        }
        lines_.push_back({t.substr(start, i - start), end});
        start = next;
        // The loop's own increment then lands on the first character of the next line, past both
        // characters of a CR LF.
        i = next - 1;
    }
    // Text that ends in a line end leaves nothing over here, so no empty extra line is added.
    if (start < t.size())
        lines_.push_back({t.substr(start), LineEnd::None});
    opened_ = true;
    return true;
}

bool ParaFile::Create(const fs::path& file)
{
    Close();
    name_ = file;
    ReleaseFolder();
    lastError_.clear();
    std::error_code ec;
    if (fs::exists(file, ec)) {
        lastError_ = "the file exists already";
        return false;
    }
    // O_EXCL makes the creation itself fail when the file exists, so one that appears after the
    // check above is not overwritten. The file is empty until Write.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode_ ? (*fileMode_ & 0777) : 0666);
    if (fd < 0) {
        lastError_ = std::string("cannot create: ") + std::strerror(errno);
        return false;
    }
    ::close(fd);
    opened_ = true;
    return true;
}

// Call it after Open or Create, which set the name and release an earlier hold. From then on Write
// refuses to save unless the path still leads to this same folder.
bool ParaFile::HoldFolder()
{
    ReleaseFolder();
    if (name_.empty())
        return false;
    // Only a number of a folder would be given again once the folder is removed; one that stays
    // open keeps its own.
    folderFd_ = ::open(FolderOf(name_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return folderFd_ >= 0;
}

void ParaFile::ReleaseFolder()
{
    if (folderFd_ >= 0)
        ::close(folderFd_);
    // Makes a second call harmless and switches off the folder check in Write.
    folderFd_ = -1;
}

// Drops the content but keeps the name, the last error and the held folder.
void ParaFile::Close()
{
    lines_.clear();
    opened_ = false;
    cursor_ = 0;
    sectionEnd_ = 0;
}

// Appends behind the last line of the whole file, not of the current section. modified_ is left to
// the callers: SetRaw and WriteSectionHeader set it afterwards.
void ParaFile::AddLine(std::string text, LineEnd end)
{
    // A last line read without a line end (hand-edited, or written by another tool) would have
    // the new line glued onto it.
    if (!lines_.empty() && lines_.back().end == LineEnd::None)
        lines_.back().end = LineEnd::CrLf;
    lines_.push_back({std::move(text), end});
}

// Unlike Close it leaves the file opened, and clearing alone does not mark it as modified.
void ParaFile::Clear()
{
    lines_.clear();
    cursor_ = 0;
    sectionEnd_ = 0;
}

// On failure modified_ stays set, so the destructor tries once more. The reason is left in
// lastError_.
bool ParaFile::Write()
{
    if (folderFd_ >= 0) {
        // Written into a folder made anew under the old name, the file would start a first start
        // there, or go over a backup restored in its place; the folder itself may have gone
        // anywhere.
        if (!PathNamesHeldFolder(FolderOf(name_).string(), folderFd_)) {
            lastError_ = kFolderGone;
            LogMessage(0x11, "Parameter file %s not written: %s", name_.c_str(), kFolderGone);
            return false;
        }
    }
    std::string bytes;
    // Each line gets back the end it was read with, so a file with mixed line ends keeps them.
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += EndText(line.end);
    }
    // errno is looked at before LogMessage is called, which could change it.
    if (name_.empty() || !WriteFileAtomically(name_, bytes, fileMode_)) {
        // A full disk is no matter of rights: the operator must hear which it is.
        lastError_ = IsNoRoomError(errno) ? "the disk is full" : "write failed";
        LogMessage(0x11, "Parameter file %s write failed!", name_.c_str());
        return false;
    }
    modified_ = false;
    return true;
}

void ParaFile::SyncFile()
{
    LogMessage(0x16, "#PARAFILE SyncFile called");
}

// Goes through the headers from the top until one matches exactly, upper and lower case included;
// of several equal ones the first wins. On success NextLine starts with the line below the header;
// on failure the lines are dropped.
bool ParaFile::OpenSection(const fs::path& file, std::string_view section)
{
    if (!Open(file))
        return false;
    for (;;) {
        const std::string name = NextSection();
        if (name.empty()) {
            Close();
            return false;
        }
        if (name == section)
            return true;
    }
}

// Starts at the end of the previous section, so lines the caller left unread are skipped. With the
// lines "[A]", "x=1", "[B]" the first call returns "A" and sets cursor_ to 1 and sectionEnd_ to 2;
// the second returns "B", the third an empty text.
std::string ParaFile::NextSection()
{
    const int count = static_cast<int>(lines_.size());
    // Lines may have been removed since sectionEnd_ was set.
    cursor_ = std::min(sectionEnd_, count);
    std::string header;
    bool found = false;
    while (cursor_ < count) {
        const std::string& line = lines_[cursor_++].text;
        // The brackets must be the very first and last characters; a blank behind "]" makes it an
        // ordinary line.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            header = line.substr(1, line.size() - 2);
            found = true;
            break;
        }
    }
    if (!found)
        return {};
    sectionEnd_ = cursor_;
    // A leading "[" is enough to end the section, even when the line has no closing bracket.
    while (sectionEnd_ < count && (lines_[sectionEnd_].text.empty() || lines_[sectionEnd_].text.front() != '['))
        ++sectionEnd_;
    return header;
}

// An empty result means the end of the section or an empty line; the two look the same to the
// caller.
std::string ParaFile::NextLine()
{
    const int end = std::min(sectionEnd_, static_cast<int>(lines_.size()));
    if (cursor_ < end)
        return lines_[cursor_++].text;
    return {};
}

void ParaFile::WriteSectionHeader(std::string_view section)
{
    if (mode_ != kSequentialWrite)
        return;
    AddLine("[" + std::string(section) + "]");
    modified_ = true;
}

// Returns the line index or -1. The search runs from the first line up to sectionEnd_, and the
// first match wins. Keys are compared exactly, so in "Speed =5" the key includes the blank.
int ParaFile::FindKey(std::string_view key)
{
    // In update mode the whole file counts as one section, lines added since the last call
    // included.
    if (mode_ == kUpdate)
        sectionEnd_ = static_cast<int>(lines_.size());
    const int end = std::min(sectionEnd_, static_cast<int>(lines_.size()));
    for (int i = 0; i < end; ++i)
        if (KeyOf(lines_[i].text) == key)
            return i;
    return -1;
}

// Splits at the first "=", so "a=b=c" gives "b=c". When the key is missing value is not touched;
// the typed getters build on this to keep the caller's default.
bool ParaFile::GetRaw(std::string_view key, std::string& value)
{
    const int i = FindKey(key);
    if (i < 0)
        return false;
    const std::string& line = lines_[i].text;
    const std::size_t eq = line.find('=');
    value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    return true;
}

// The value goes in as it stands: a line break in it would start a new line at the next Open,
// which is why SetString escapes first.
void ParaFile::SetRaw(std::string_view key, std::string_view value)
{
    if (mode_ == kSectionRead)
        return;
    // Update mode replaces the first match in place, keeping its position and line end. Otherwise
    // the line is appended without a search, so setting a key twice writes it twice.
    const int i = mode_ == kUpdate ? FindKey(key) : -1;
    std::string text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append("=").append(value);
    if (i < 0)
        AddLine(std::move(text));
    else
        lines_[i].text = std::move(text);
    modified_ = true;
}

// Reads the leading digits and ignores what follows: "12 mm" gives 12, "2.7" gives 2, and text
// without digits gives 0.
int ParaFile::ParseInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWideSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // The limit is one above INT_MAX because INT_MIN has that magnitude: "-2147483648" comes
        // out exact, while a longer number cannot overflow v.
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1; // saturate, the clamp below decides
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

namespace {

// Digits after the blanks and the sign that ParseInt skips.
bool HasLeadingDigit(std::string_view text)
{
    // Has to skip the same characters as ParseInt, or GetInt would reject numbers that ParseInt
    // can read.
    std::size_t i = 0;
    while (i < text.size() && IsWideSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

} // namespace

// A value that is no number would read as 0, which a range check then turns into some limit:
// the caller's default is kept instead, and the key named.
void ParaFile::LogNoNumber(std::string_view key, const std::string& raw) const
{
    // The key is a string_view that may have no terminating null, so its length is passed along.
    LogMessage(0x12, "Parameter file %s: %.*s=%s is no number, default kept", name_.c_str(),
               static_cast<int>(key.size()), key.data(), raw.c_str());
}

// A missing key fails silently, a text that is no number is logged; both leave value as it was.
bool ParaFile::GetInt(std::string_view key, int& value)
{
    std::string raw;
    if (!GetRaw(key, raw))
        return false;
    if (!HasLeadingDigit(raw)) {
        LogNoNumber(key, raw);
        return false;
    }
    value = ParseInt(raw);
    return true;
}

void ParaFile::SetInt(std::string_view key, int value)
{
    SetRaw(key, FormatInt(value));
}

// Any number other than 0 is true, so "2" is too. The word "true" is no number and keeps the
// default.
bool ParaFile::GetBool(std::string_view key, bool& value)
{
    int v = 0;
    if (!GetInt(key, v))
        return false;
    value = v != 0;
    return true;
}

void ParaFile::SetBool(std::string_view key, bool value)
{
    SetRaw(key, value ? "1" : "0");
}

std::string ParaFile::FormatDouble(double value)
{
    // Infinities and NaN come out as "OVFL", "-OVFL" or "NAN", which GetDouble rejects when
    // reading, so the caller's default stays.
    if (!std::isfinite(value) || std::fabs(value) <= 4294967295.0)
        return FormatFixed(value, 9, true);
    // The fixed formatter shows such magnitudes as "OVFL", which would read back as 0 and lose
    // the value: the file gets every digit instead.
    char buf[400];
    // The buffer is large enough: the largest double has 309 digits before the point, and sign,
    // point and 9 decimals bring it to 320 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 9);
    std::string s(buf, r.ptr);
    // Same form as the trimmed fixed text: 5000000000 ends up as "5000000000.0", with one decimal
    // kept.
    while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    return s;
}

// Gives 0 for text that is no number; GetDouble is the one that can tell the difference.
double ParaFile::ParseDouble(std::string_view text)
{
    return TextToDoubleOr0(std::string(text));
}

bool ParaFile::GetDouble(std::string_view key, double& value)
{
    std::string raw;
    if (!GetRaw(key, raw))
        return false;
    // TextToDouble may write to its output even when it fails, so the caller's default is
    // protected by a local. It needs the whole text to be a number: "12 mm", which GetInt reads as
    // 12, fails here.
    double parsed = 0.0;
    if (!TextToDouble(raw, parsed)) {
        LogNoNumber(key, raw);
        return false;
    }
    value = parsed;
    return true;
}

void ParaFile::SetDouble(std::string_view key, double value)
{
    SetRaw(key, FormatDouble(value));
}

// Keeps a text of several lines on one line of the file, as a real line break would cut the value
// off at the next reading.
std::string ParaFile::EscapeNewlines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // A lone CR ends a line for the reader just as LF does.
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string ParaFile::UnescapeNewlines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Other backslash pairs, and a backslash at the very end, stay as they are.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
            out += text[i + 1] == 'n' ? '\n' : '\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool ParaFile::GetString(std::string_view key, std::string& value)
{
    std::string raw;
    if (!GetRaw(key, raw))
        return false;
    value = UnescapeNewlines(raw);
    return true;
}

void ParaFile::SetString(std::string_view key, std::string_view value)
{
    SetRaw(key, EscapeNewlines(value));
}

// At least two digits: index 3 of "Speed" gives "Speed_03", index 120 gives "Speed_120". The keys
// in existing files depend on this form.
std::string ParaFile::IndexedKey(std::string_view name, int index)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%02d", index);
    return std::string(name) + digits;
}

bool ParaFile::GetIntIdx(std::string_view name, int index, int& value)
{
    return GetInt(IndexedKey(name, index), value);
}

void ParaFile::SetIntIdx(std::string_view name, int index, int value)
{
    SetInt(IndexedKey(name, index), value);
}

bool ParaFile::GetBoolIdx(std::string_view name, int index, bool& value)
{
    return GetBool(IndexedKey(name, index), value);
}

bool ParaFile::GetDoubleIdx(std::string_view name, int index, double& value)
{
    return GetDouble(IndexedKey(name, index), value);
}

void ParaFile::SetDoubleIdx(std::string_view name, int index, double value)
{
    SetDouble(IndexedKey(name, index), value);
}

// Raw text here and in SetStringIdx, unlike GetString: a backslash followed by "n" comes back as
// those two characters.
bool ParaFile::GetStringIdx(std::string_view name, int index, std::string& value)
{
    return GetRaw(IndexedKey(name, index), value);
}

void ParaFile::SetStringIdx(std::string_view name, int index, std::string_view value)
{
    SetRaw(IndexedKey(name, index), value);
}

// Output 3 of "Delay" has the key "outDelay_03", the input "inDelay_03".
std::string ParaFile::IoKey(bool output, std::string_view name, int index)
{
    return IndexedKey(std::string(output ? "out" : "in") + std::string(name), index);
}

bool ParaFile::GetIoInt(bool output, std::string_view name, int index, int& value)
{
    return GetInt(IoKey(output, name, index), value);
}

void ParaFile::SetIoInt(bool output, std::string_view name, int index, int value)
{
    SetInt(IoKey(output, name, index), value);
}

bool ParaFile::GetIoBool(bool output, std::string_view name, int index, bool& value)
{
    return GetBool(IoKey(output, name, index), value);
}

bool ParaFile::GetIoDouble(bool output, std::string_view name, int index, double& value)
{
    return GetDouble(IoKey(output, name, index), value);
}

void ParaFile::SetIoDouble(bool output, std::string_view name, int index, double value)
{
    SetDouble(IoKey(output, name, index), value);
}

bool ParaFile::GetIoString(bool output, std::string_view name, int index, std::string& value)
{
    return GetString(IoKey(output, name, index), value);
}

void ParaFile::SetIoString(bool output, std::string_view name, int index, std::string_view value)
{
    SetRaw(IoKey(output, name, index), value);
}

// The components are the indices 0 to 2. Each is stored as soon as it is read, so if the second is
// missing a has already changed while b and c have not.
bool ParaFile::GetVector3(std::string_view name, float& a, float& b, float& c)
{
    float* targets[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        if (!GetDoubleIdx(name, i, v))
            return false;
        *targets[i] = static_cast<float>(v);
    }
    return true;
}

// A float is written by its exact value to 9 decimals, so 0.1f appears as "0.100000001" and reads
// back as the same float.
void ParaFile::SetVector3(std::string_view name, float a, float b, float c)
{
    SetDoubleIdx(name, 0, a);
    SetDoubleIdx(name, 1, b);
    SetDoubleIdx(name, 2, c);
}

// Works in update mode only. Of several lines with the same key the first goes, and the next one
// is then found in its place.
void ParaFile::Remove(std::string_view key)
{
    if (mode_ != kUpdate)
        return;
    const int i = FindKey(key);
    if (i < 0)
        return;
    lines_.erase(lines_.begin() + i);
    sectionEnd_ = static_cast<int>(lines_.size());
    // The lines behind the erased one moved up by one; cursor_ follows, so NextLine goes on with
    // the same line as before.
    if (cursor_ > i)
        --cursor_;
}

// The file holds the letter's name, not its index, under a key such as "Axis#2". An index outside
// the table writes nothing.
void ParaFile::SetAxisLetter(int axis, int letterIndex)
{
    if (letterIndex < 0 || letterIndex >= static_cast<int>(kAxisLetterNames.size()))
        return;
    SetRaw("Axis#" + std::to_string(axis), kAxisLetterNames[letterIndex]);
}

// Unlike the other getters this one changes its output on failure: a missing key or an unknown
// letter sets letterIndex to 0, and only the result tells that from a real index 0.
bool ParaFile::GetAxisLetter(int axis, int& letterIndex)
{
    std::string raw;
    const int found = GetRaw("Axis#" + std::to_string(axis), raw) ? AxisLetterIndex(raw) : -1;
    letterIndex = found < 0 ? 0 : found;
    return found >= 0;
}

} // namespace talvex
