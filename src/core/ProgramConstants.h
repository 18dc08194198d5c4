#pragma once
// Constants shared by the whole program, and the program-update account.
#include <optional>
#include <string>
#include <string_view>

namespace talvex {

class ParaFile;

inline constexpr std::string_view kProgramName = "Talvex2T";
inline constexpr std::string_view kProgramVersion = "V3.42 03-Jan-2026";
// Base names of the PDF manuals; translatable, so that a language can name its own file.
inline constexpr std::string_view kUserManualName = "Talvex2_UserManualEnglish";
inline constexpr std::string_view kReferenceManualName = "Talvex2_ReferenceManualEnglish";
// Filters of the program-file and drawing-import choosers. The HPGL pattern "*plt" has no dot
// on purpose: it takes any name ending in "plt".
inline constexpr std::string_view kNcFileWildcard =
    "All files (*.*)|*.*|DIN/ISO files (*.din;*.iso;*.nc;*.tap)|*.din;*.iso;*.nc;*.tap|Text files (*.txt)|*.txt";
// A name with one of the extensions of the program chooser's own filters ("din", "iso", "nc",
// "tap", "txt"), in any case: the files the job queue takes for programs.
bool IsProgramFileName(std::string_view name);
inline constexpr std::string_view kDrawingFileWildcard =
    "All files (*.*)|*.*|HPGL files (*.hpg;*.hpgl;*plt)|*.hpg;*.hpgl;*plt|DXF files (*.dxf)|*.dxf";
// Support address when "dealer.txt" names none; deployment data, empty in this build.
inline constexpr std::string_view kSupportMailDefault = "";
// Limits named by the configuration dialog's plausibility checks.
inline constexpr std::string_view kFrequencyLimitText = "1.6MHz";
inline constexpr std::string_view kRampLimitText = "1.5 seconds";

// Version number of a version text: the characters after the first one up to the first blank,
// points removed, read as a decimal number up to the first non-digit ("V3.42 03-Jan-2026" ->
// 342); 0 when no digit follows.
int VersionNumber(std::string_view versionText);
// The three lines that start a new program, each ended by a carriage return alone: its creator,
// the local time and date of `when` (seconds since 1970), and "%".
std::string NewNcFileHeader(long long when);
// The digits of a version text with its points removed, read up to the first non-digit ("3.43"
// -> 343, "3.5" -> 35); none when it does not begin with a digit or does not fit an int.
std::optional<int> VersionDigits(std::string_view text);

// The account of the program-update server. Deployment data kept in "dealer.txt"; until a
// server host is set there no update server is contacted. The password is kept scrambled in
// the file and is never logged or shown.
class UpdateAccount {
public:
    UpdateAccount();

    const std::string& ServerHost() const { return host_; }
    const std::string& User() const { return user_; }
    // For the FTP client only.
    const std::string& Password() const { return password_; }
    bool HasServer() const { return !host_.empty(); }

    // Keys "UpdateServerHost", "UpdateUser" and "UpdatePassword" (scrambled); a missing key
    // keeps the default, a password that cannot be unscrambled too (logged without its value).
    void Load(ParaFile& file);
    void Save(ParaFile& file) const;
    void Set(std::string host, std::string user, std::string password);

    static constexpr std::string_view kDefaultUser = "downloaduser";

private:
    std::string host_;
    std::string user_;
    std::string password_;
};

} // namespace talvex
