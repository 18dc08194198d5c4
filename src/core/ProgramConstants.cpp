/*
 * Builds the header of new programs, recognises program files by extension, reads version texts as
 * comparable numbers, and loads and saves the update account. VersionNumber strips the leading
 * letter and the date and leaves the digits to VersionDigits. The account starts with defaults,
 * which Load overrides from the file and Save writes back with the password encoded.
 */
#include "core/ProgramConstants.h"

#include "core/Encryptions.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/Translate.h"

#include <cctype>
#include <ctime>

#include <cstdint>
#include <limits>

namespace talvex {

namespace {

// The account's password as the server was set up with it; a setting, not a secret of ours.
constexpr std::string_view kDefaultPassword = "Rq7mTa#58";

} // namespace

std::string NewNcFileHeader(long long when)
{
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    char time[16], date[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return FormatTranslated("(NC-Program created by %s)", std::string(kProgramName).c_str()) + "\r" +
           FormatTranslated("(created %s on %s)", time, date) + "\r%\r";
}

bool IsProgramFileName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // A name ending in a point gives an empty extension, which matches nothing; "part.NC" is
    // lowered to "nc" and accepted.
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view known : {"din", "iso", "nc", "tap", "txt"})
        if (extension == known)
            return true;
    return false;
}

int VersionNumber(std::string_view versionText)
{
    // substr(1) on an empty view would throw.
    if (versionText.empty())
        return 0;
    std::string_view v = versionText.substr(1);
    // Without a blank, find returns npos and the whole rest is taken. A number too large for int
    // ends as 0, like a text without digits.
    return VersionDigits(v.substr(0, v.find(' '))).value_or(0);
}

std::optional<int> VersionDigits(std::string_view text)
{
    std::int64_t number = 0;
    bool any = false;
    for (char c : text) {
        if (c == '.')
            continue;
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is;
        // "2147483648" gives none.
        if (number > std::numeric_limits<int>::max())
            return std::nullopt;
        any = true;
    }
    if (!any)
        return std::nullopt;
    return static_cast<int>(number);
}

UpdateAccount::UpdateAccount() : user_(kDefaultUser), password_(kDefaultPassword) {}

void UpdateAccount::Set(std::string host, std::string user, std::string password)
{
    host_ = std::move(host);
    user_ = std::move(user);
    password_ = std::move(password);
}

void UpdateAccount::Load(ParaFile& file)
{
    file.GetString("UpdateServerHost", host_);
    file.GetString("UpdateUser", user_);
    std::string scrambled;
    if (file.GetRaw("UpdatePassword", scrambled)) {
        // A key that is present but empty differs from a missing one, which leaves the password as
        // it was.
        if (scrambled.empty()) {
            password_.clear(); // an account without password
            return;
        }
        const std::string plain = encryptions::Decode(scrambled);
        // Decode reports failure through these two special texts, so they must be ruled out before
        // the result is taken as a password.
        if (plain == encryptions::kLengthError || plain == encryptions::kCrcError)
            LogMessage(0x12, "UpdatePassword in %s cannot be read; the default account is used",
                       file.GetName().c_str());
        else
            password_ = plain;
    }
}

void UpdateAccount::Save(ParaFile& file) const
{
    file.SetString("UpdateServerHost", host_);
    file.SetString("UpdateUser", user_);
    // An empty password is stored as an empty value, not encoded, because Load recognises it by
    // that.
    file.SetRaw("UpdatePassword", password_.empty() ? std::string() : encryptions::Encode(password_));
}

} // namespace talvex
