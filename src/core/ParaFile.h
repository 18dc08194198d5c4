#pragma once
// A parameter file held in memory as lines: sections "[name]" and entries "key=value".
//
// The key of a line is the exact text before its first "=" (no trimming, case-sensitive); a
// line without "=" has the whole line as key and an empty value. Every line keeps the line end
// it was read with; lines the program adds end with CR LF, and so does a last line read without
// a line end once a line is added after it. Files are read as UTF-8, UTF-16 or UTF-32 (by
// byte-order mark) or Windows-1252, and always written as UTF-8 without a mark.
//
// Modes: kUpdate replaces the first matching line in place or appends; kSectionRead only reads
// (lookups from line 0 to the end of the current section, setters do nothing); kSequentialWrite
// always appends (export files with one section per group).
//
// Not thread-safe: one thread at a time per object.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace talvex {

enum class LineEnd : std::uint8_t { None, CrLf, Lf, Cr };

class ParaFile {
public:
    enum Mode : int { kUpdate = 0, kSectionRead = 1, kSequentialWrite = 2 };

    // LastError of a file with a file mode (a private one) that is a symbolic link: never read.
    static constexpr const char* kLinkedPrivateFile = "a symbolic link: a private file is not read through a link";

    explicit ParaFile(int mode);
    // Writes the file when it is still modified (logged as a missing Write), then closes it.
    virtual ~ParaFile();
    ParaFile(const ParaFile&) = delete;
    ParaFile& operator=(const ParaFile&) = delete;

    // --- the text file underneath -------------------------------------------------------
    // Reads the file into the lines; false (lines empty, reason in LastError) when it is missing
    // or not readable text. The section end becomes 0 and the cursor 0.
    bool Open(const std::filesystem::path& file);
    // Creates an empty file on disk and opens it; false when the file exists already or cannot
    // be created.
    bool Create(const std::filesystem::path& file);
    // Permissions of the file: Create makes it with this mode less the umask, each Write leaves
    // it with exactly this mode, and Open takes from a file it finds every right this mode does
    // not give. Unset: 0666 less the umask for new files, a replaced file's own unchanged.
    void SetFileMode(std::optional<mode_t> mode) { fileMode_ = mode; }
    // Ties the file to the folder its name is in now, keeping the folder open: from then on a
    // Write writes nothing, and fails with kFolderGone, once that path names another folder or
    // none (the folder moved or removed meanwhile, maybe one made anew under its name). Open and
    // Create end the tie. False, and no tie, when the folder is not there.
    bool HoldFolder();
    static constexpr const char* kFolderGone = "its folder has been moved or removed";
    // Drops the lines; the object keeps its name.
    void Close();
    bool IsOpened() const { return opened_; }
    bool Exists() const;
    const std::filesystem::path& GetName() const { return name_; }
    std::size_t GetLineCount() const { return lines_.size(); }
    const std::string& GetLine(std::size_t i) const { return lines_[i].text; }
    LineEnd GetLineType(std::size_t i) const { return lines_[i].end; }
    void AddLine(std::string text, LineEnd end = LineEnd::CrLf);
    // Removes every line in memory, so that the setters that follow append from the start.
    void Clear();
    // Why the last Open, Create or Write failed.
    const std::string& LastError() const { return lastError_; }

    // --- parameter access ---------------------------------------------------------------
    int GetMode() const { return mode_; }
    bool IsModified() const { return modified_; }
    // Writes every line now (atomically, through a temporary file); clears the modified flag
    // on success, logs and keeps it otherwise.
    bool Write();
    void SyncFile();

    bool OpenSection(const std::filesystem::path& file, std::string_view section);
    std::string NextSection();
    std::string NextLine();
    void WriteSectionHeader(std::string_view section);
    // Sets the section end to the line count: lookups then cover the whole file and NextLine
    // walks it from the cursor.
    void SetSectionEnd(int end) { sectionEnd_ = end; }
    int GetSectionEnd() const { return sectionEnd_; }
    // The line NextLine reads next; with SetSectionEnd(GetCursor()) NextSection goes on from it.
    int GetCursor() const { return cursor_; }

    int FindKey(std::string_view key);

    bool GetRaw(std::string_view key, std::string& value);
    bool GetRawByKey(std::string_view key, std::string& value) { return GetRaw(key, value); }
    void SetRaw(std::string_view key, std::string_view value);
    void SetRawByKey(std::string_view key, std::string_view value) { SetRaw(key, value); }

    // The number getters are false, and keep `value`, when the key is missing or its value is
    // no number (logged with the key).
    bool GetInt(std::string_view key, int& value);
    void SetInt(std::string_view key, int value);
    bool GetBool(std::string_view key, bool& value);
    void SetBool(std::string_view key, bool value);
    bool GetDouble(std::string_view key, double& value);
    void SetDouble(std::string_view key, double value);
    // A double given as text, stored unchanged.
    void SetDoubleText(std::string_view key, std::string_view text) { SetRaw(key, text); }
    bool GetString(std::string_view key, std::string& value);
    void SetString(std::string_view key, std::string_view value);

    // Indexed keys "name_NN" (at least two digits).
    static std::string IndexedKey(std::string_view name, int index);
    bool GetIntIdx(std::string_view name, int index, int& value);
    void SetIntIdx(std::string_view name, int index, int value);
    bool GetBoolIdx(std::string_view name, int index, bool& value);
    bool GetDoubleIdx(std::string_view name, int index, double& value);
    void SetDoubleIdx(std::string_view name, int index, double value);
    // Raw text, no newline escaping either way.
    bool GetStringIdx(std::string_view name, int index, std::string& value);
    void SetStringIdx(std::string_view name, int index, std::string_view value);

    // Input/output keys "inName_NN" / "outName_NN".
    static std::string IoKey(bool output, std::string_view name, int index);
    bool GetIoInt(bool output, std::string_view name, int index, int& value);
    void SetIoInt(bool output, std::string_view name, int index, int value);
    bool GetIoBool(bool output, std::string_view name, int index, bool& value);
    bool GetIoDouble(bool output, std::string_view name, int index, double& value);
    void SetIoDouble(bool output, std::string_view name, int index, double value);
    // Reads with newline unescaping; SetIoString stores raw.
    bool GetIoString(bool output, std::string_view name, int index, std::string& value);
    void SetIoString(bool output, std::string_view name, int index, std::string_view value);

    // Three floats under name_00..name_02; reading stops at the first missing one (false).
    bool GetVector3(std::string_view name, float& a, float& b, float& c);
    void SetVector3(std::string_view name, float a, float b, float c);

    void Remove(std::string_view key);
    void RemoveIdx(std::string_view name, int index) { Remove(IndexedKey(name, index)); }

    // "Axis#n" = the name of an entry of the axis letter table.
    void SetAxisLetter(int axis, int letterIndex);
    bool GetAxisLetter(int axis, int& letterIndex);

    // --- value encodings, shared with other readers of this format ------------------------
    // Integer reading: leading white space, sign, digits up to the first other character,
    // clamped to the int range; 0 without digits.
    static int ParseInt(std::string_view text);
    // Nine decimals, trimmed to at least one; magnitudes the fixed formatter cannot show
    // (above 4294967295) are written in full so that they read back unchanged.
    static std::string FormatDouble(double value);
    static double ParseDouble(std::string_view text);
    // LF and CR as backslash-n and backslash-r, so that a value stays on its line.
    static std::string EscapeNewlines(std::string_view text);
    static std::string UnescapeNewlines(std::string_view text);

private:
    void LogNoNumber(std::string_view key, const std::string& raw) const;

    struct Line {
        std::string text;
        LineEnd end;
    };

    int mode_;
    int cursor_ = 0;
    int sectionEnd_ = 0;
    bool modified_ = false;
    bool opened_ = false;
    std::optional<mode_t> fileMode_;
    void ReleaseFolder();

    // The folder held, see HoldFolder: open, so that its number is not given to a folder made
    // anew under its name while the program runs.
    int folderFd_ = -1;
    std::filesystem::path name_;
    std::vector<Line> lines_;
    std::string lastError_;
};

} // namespace talvex
