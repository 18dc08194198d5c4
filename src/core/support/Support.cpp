/*
 * Packs supportfile.zip for a support request and leads the operator through the dialogue around
 * it. CreateSupportFile() asks its questions, then WritePackage() builds the archive in a
 * PendingFile, while the request and the exported settings pass through a WorkFolder that is
 * removed on every exit. Files enter the archive through AddFileToZip(), and a false from the
 * archive stops further entries. The support address and the pointer to the main window's object
 * are plain globals without a lock, which fits the rule of one GUI thread.
 */
#include "core/support/Support.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/OwnFiles.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "core/support/PendingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace talvex {

namespace fs = std::filesystem;

namespace {

std::string g_supportAddress;
Support* g_supportObject = nullptr;

// A private folder for the files that only pass into the package; removed with the object.
class WorkFolder {
public:
    // mkdtemp() replaces the X characters in place and creates the folder for this user alone,
    // which is why it gets the writable buffer of the string. On failure path_ stays empty and
    // error_ holds the reason; WritePackage() tests for that.
    WorkFolder()
    {
        std::string pattern = (fs::path(GetTempDir()) / "talvex-support-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
        else
            error_ = std::strerror(errno);
    }
    ~WorkFolder()
    {
        // A destructor must not throw, so the error code overload is used; the empty test skips a
        // folder that was never created.
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    // Two objects with one path would remove the same folder twice.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const fs::path& Path() const { return path_; }
    const std::string& Error() const { return error_; }

private:
    fs::path path_;
    std::string error_;
};

bool WriteWholeFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows up in fail() here and not after the result
    // was given.
    out.close();
    return !out.fail();
}

std::string NotStored(const std::string& reason)
{
    return reason + "\n" + Translate("The supportfile.zip was not stored.");
}

} // namespace

const std::string& SupportAddress()
{
    return g_supportAddress;
}

void SetSupportAddress(const std::string& address)
{
    g_supportAddress = address;
}

Support* SupportObject()
{
    return g_supportObject;
}

void SetSupportObject(Support* support)
{
    g_supportObject = support;
}

Support::Support() : Support(GetParameterFile(ParamFile::Dealer)) {}

Support::Support(ParaFile& dealer) : archives_(OpenZipArchive)
{
    std::string address(kSupportMailDefault);
    dealer.GetString("Support_mail", address);
    SetSupportAddress(address);
}

Support::~Support() = default;

std::string Support::RequestText(const std::string& description)
{
    return Translate("\n\nUser needs support: \n") + "\n\n" +
           Translate("The user describes the problem as following:\n\n") + description;
}

void Support::CreateSupportFile(const std::string& request, SupportDialogs* parent)
{
    if (!parent)
        return;
    bool withProgram = false;
    std::error_code error;
    // The error code form does not throw; a program file that was deleted since it was loaded is
    // not offered, and withProgram stays false.
    if (!ncFile.empty() && fs::is_regular_file(ncFile, error))
        withProgram = parent->AskYesNo(
            Translate("Send G-Code File"),
            Translate("Do you want to send the actual loaded NC-file for debugging purpose?"));
    parent->Show(
        kMessageCaption,
        FormatTranslated("Please choose a folder on a local drive to save\nthe supportfile.zip. You have to "
                         "send this file as attachment to the\nfollowing email address: %s",
                         SupportAddress().c_str()));
    std::string folder;
    if (!parent->ChooseFolder(folder) || folder.empty())
        return;
    bool settingsMissing = false;
    const std::string failure = WritePackage(folder, request, withProgram, settingsMissing);
    if (!failure.empty()) {
        parent->Show(kMessageCaption, failure);
        return;
    }
    if (settingsMissing)
        Print(Translate("The settings export is not available: the package holds no config.ini."));
    Print(Translate("All information stored successfully."));
    Print(Translate("Please send the supportfile.zip to: "));
    Print(SupportAddress());
}

// Goes through package file, work folder, settings export and archive in that order; a failure at
// any of them logs the cause and returns a text for the operator. settingsMissing is set only once
// the export has answered Written or NotAvailable.
std::string Support::WritePackage(const std::string& folder, const std::string& request, bool withProgram,
                                  bool& settingsMissing)
{
    PendingFile package(fs::path(folder) / "supportfile.zip");
    if (!package.IsCreated()) {
        LogMessage(kLogAlways | 2, "Support: folder %s cannot be written: %s", folder.c_str(),
                   package.Error().c_str());
        return NotStored(FormatTranslated("The folder %s cannot be written.", folder.c_str()));
    }
    WorkFolder work;
    const fs::path message = work.Path() / "message.txt";
    // With an empty work path, message would be a bare relative name; the test on the left keeps
    // it from being written.
    if (work.Path().empty() || !WriteWholeFile(message, request)) {
        LogMessage(kLogAlways | 2, "Support: no temporary file: %s",
                   work.Error().empty() ? std::strerror(errno) : work.Error().c_str());
        return NotStored(Translate("A temporary file cannot be written."));
    }
    const fs::path config = work.Path() / "config.ini";
    const SettingsExport exported =
        exporter_ ? exporter_(config.string(), kAllGroups) : SettingsExport::NotAvailable;
    if (exported == SettingsExport::Failed) {
        LogMessage(kLogAlways | 2, "Support: settings export failed");
        return NotStored(Translate("The settings cannot be exported."));
    }
    settingsMissing = exported == SettingsExport::NotAvailable;

    const std::string cannotWrite =
        FormatTranslated("The supportfile.zip cannot be written in %s.", folder.c_str());
    std::unique_ptr<PackageArchive> zip = archives_(package.Path().string());
    if (!zip) {
        LogMessage(kLogAlways | 2, "Support: %s cannot be opened", package.Path().c_str());
        return cannotWrite;
    }
    bool written = AddFileToZip(*zip, message.string());
    if (written && !settingsMissing)
        written = AddFileToZip(*zip, config.string());
    if (written)
        written = AddFileToZip(*zip, (fs::path(GetUserDataDir()) / kLogFileName).string());
    if (written && withProgram)
        written = AddFileToZip(*zip, ncFile);
    // Finish() stands on the left so that the archive is closed even when an entry failed.
    written = zip->Finish() && written;
    // The archive object goes before Commit() puts the package in place, so nothing holds the file
    // open any more.
    zip.reset();
    if (!written || !package.Commit()) {
        LogMessage(kLogAlways | 2, "Support: %s cannot be written %s", package.Target().c_str(),
                   package.Error().c_str());
        return cannotWrite;
    }
    return std::string();
}

bool Support::AddFileToZip(PackageArchive& zip, const std::string& path)
{
    if (!zip.BeginEntry(BareFileName(path)))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogMessage(kLogAlways | 2, "Support: cannot read %s: %s", path.c_str(), std::strerror(errno));
        return true;
    }
    // Only the head of a long file: its bytes as they are, since a cut UTF-8 text is no text.
    std::vector<char> buffer(64 * 1024);
    std::size_t left = kMaxEntryBytes;
    while (left > 0) {
        // With a limit of 1000000 and a buffer of 65536 bytes, a long file takes 15 full reads,
        // 983040 bytes, and a last one of 16960. At the end of a shorter file the next read yields
        // a count of 0, which ends the loop.
        in.read(buffer.data(), static_cast<std::streamsize>(std::min(buffer.size(), left)));
        const auto count = static_cast<std::size_t>(in.gcount());
        if (count == 0)
            break;
        if (!zip.Write(buffer.data(), count))
            return false;
        left -= count;
    }
    if (in.bad())
        LogMessage(kLogAlways | 2, "Support: read error in %s", path.c_str());
    return true;
}

} // namespace talvex
