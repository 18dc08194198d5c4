/*
 * Finds a newer installer on the FTP server, downloads it and tells the operator to run it. A
 * check connects, lists the files, picks the highest version and disconnects; the list and the
 * chosen index stay in the object, and ProceedUpdate works from them, connecting again if needed.
 * Without such a find ProceedUpdate returns without a word, so a check has to come first. Download
 * fills a PendingFile, so the target is replaced only once the announced bytes have arrived and
 * been flushed. The steps share the connected flag, which makes a second open or close harmless.
 */
#include "core/support/ProgUpdate.h"

#include "core/Logging.h"
#include "core/OwnFiles.h"
#include "core/Translate.h"
#include "core/support/PendingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace talvex {

namespace {

// The lines of the update go to the log whatever its level and categories.
constexpr int kUpdateLog = kLogAlways | 3;

// The box after a failed exchange: a server that let the answer limit run out is named as such.
std::string ServerFailureText(const FtpClient& ftp, const char* otherwise)
{
    return ftp.TimedOut() ? Translate("The update server did not answer.") : Translate(otherwise);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

ProgUpdate::ProgUpdate(UpdateAccount account, std::unique_ptr<FtpClient> client,
                       std::unique_ptr<UpdateDialogs> dialogs)
    : account_(std::move(account)), ftp(std::move(client)), dialogs_(std::move(dialogs))
{
}

ProgUpdate::~ProgUpdate()
{
    CloseFTP();
}

// Reuses an open session, so it can be called before each step. RunUpdateCommand connects first to
// tell a failed connection from a check that found nothing; CheckForUpdate then runs on that same
// session.
bool ProgUpdate::InitFTP()
{
    if (connected)
        return true;
    // Without a host there is no server to ask.
    if (!account_.HasServer() || !ftp->Connect(account_.ServerHost(), account_.User(), account_.Password())) {
        LogMessage(kUpdateLog, "Couldn't connect to ftp");
        return false;
    }
    connected = true;
    return true;
}

void ProgUpdate::CloseFTP()
{
    if (!connected)
        return;
    ftp->Close();
    connected = false;
}

// Needs an open connection. True means a newer version was found; false covers a failed listing as
// well as a list without one.
bool ProgUpdate::GetUpdateList()
{
    if (!connected)
        return false;
    // A failed listing must not leave the last check's find pointing into an emptied list.
    fileList.clear();
    newestIndex = -1;
    updateFound = false;
    if (!ftp->ListNames(kPattern, fileList)) {
        LogMessage(kUpdateLog, "Update list not available");
        return false;
    }
    return FindNewestUpdate();
}

// A name counts when the part before its first '_' equals kProgramName and "_V" comes before "_S".
// With "_V" at 6 and "_S" at 11 the digits are substr(8, 3), three characters; a version number of
// 250 is shown to the operator as 2.50.
bool ProgUpdate::FindNewestUpdate()
{
    newestVersion = 0;
    newestIndex = -1;
    updateFound = false;
    installedVersion = VersionNumber(kProgramVersion);
    int best = installedVersion;
    int bestIndex = -1;
    for (std::size_t i = 0; i < fileList.size(); ++i) {
        const std::string& name = fileList[i];
        if (name.substr(0, name.find('_')) != kProgramName)
            continue;
        const std::size_t v = name.find("_V");
        // Both searches take the first match, so a "_S" ahead of "_V" drops the name; the test
        // against v + 2 also keeps the unsigned length s - v - 2 from wrapping round.
        const std::size_t s = name.find("_S");
        if (v == std::string::npos || s == std::string::npos || s < v + 2)
            continue;
        // A number too large for the version field is not a version.
        const std::optional<int> number = VersionDigits(std::string_view(name).substr(v + 2, s - v - 2));
        if (!number)
            continue;
        // Strictly greater: the installed version is no update, and of two files with the same
        // version the first listed wins.
        if (*number > best) {
            best = *number;
            bestIndex = static_cast<int>(i);
        }
    }
    if (bestIndex != -1) {
        newestIndex = bestIndex;
        newestVersion = best;
        updateFound = true;
    }
    return updateFound;
}

bool ProgUpdate::CheckForUpdate()
{
    if (!InitFTP())
        return false;
    const bool listed = GetUpdateList();
    // The results outlive the connection, so VersionText and ProceedUpdate can be used after it is
    // closed.
    CloseFTP();
    return listed && updateFound;
}

std::string ProgUpdate::VersionText() const
{
    if (!updateFound)
        return std::string();
    return FormatTranslated("New Update available, Version: %.2f.", newestVersion / 100.0);
}

void ProgUpdate::RunUpdateCommand(UpdateFileChooser* chooser)
{
    if (!InitFTP()) {
        dialogs_->Show(kMessageCaption,
                       ServerFailureText(*ftp, "No connection to the server could be established."));
        return;
    }
    // Other failures and a check without a find pass on: updateFound is false then, and
    // ProceedUpdate returns at its first test.
    if (!CheckForUpdate() && ftp->TimedOut()) {
        dialogs_->Show(kMessageCaption, Translate("The update server did not answer."));
        return;
    }
    ProceedUpdate(std::string(), chooser);
}

// Within the limit, 1003 bytes give {100, 103}: nine reads of 100 and one of 103 make up the file.
// With 7 bytes the first portion is 0 and the tenth read asks for all 7.
ProgUpdate::Portions ProgUpdate::ReadPortions(std::int64_t size)
{
    // Ten portions move the progress in ten steps; a large file in steps of kMaxRead, since a
    // tenth of what a server announces is no size for a buffer.
    if (size <= 10 * kMaxRead)
        return {size / 10, size / 10 + size % 10};
    return {kMaxRead, kMaxRead};
}

void ProgUpdate::ProceedUpdate(const std::string& path, UpdateFileChooser* chooser)
{
    if (!updateFound || newestIndex < 0 || static_cast<std::size_t>(newestIndex) >= fileList.size())
        return;
    if (!InitFTP()) {
        dialogs_->Show(kMessageCaption,
                       ServerFailureText(*ftp, "No connection to the server could be established."));
        return;
    }
    const std::string name = fileList[static_cast<std::size_t>(newestIndex)];
    const std::int64_t size = ftp->FileSize(name);
    // An empty installer would count as downloaded before a byte was read.
    if (size <= 0) {
        LogMessage(kUpdateLog, "Couldn't get the file size for \"%s\" (%lld)", name.c_str(),
                   static_cast<long long>(size));
        dialogs_->Show(kMessageCaption, ServerFailureText(*ftp, "An error occurred while retrieving the file."));
        CloseFTP();
        return;
    }
    // Integer division comes first, so only whole megabytes are shown: 5767168 bytes (5.5 MB)
    // appear as 5.00, and anything below 1048576 as 0.00.
    const double wholeMegabytes = static_cast<double>(size / 1048576);
    if (!dialogs_->AskYesNo(
            Translate("Proceed Update"),
            FormatTranslated("Your installed version is: %.2f\nThe current version is:    %.2f\n"
                             "The size of the file is %.2f MB\n\nDo you want to continue?",
                             installedVersion / 100.0, newestVersion / 100.0, wholeMegabytes))) {
        CloseFTP();
        return;
    }
    std::string target = path;
    if (chooser && !chooser->Choose(target)) {
        CloseFTP();
        return;
    }
    // Download closes the connection on all of its paths, so there is no CloseFTP here.
    // installerPath is set only for a committed file.
    if (Download(name, size, target)) {
        installerPath = target;
        ShowInstallNotice();
    }
}

bool ProgUpdate::Download(const std::string& name, std::int64_t size, const std::string& path)
{
    // The file is made before anything is read, so that a target that cannot be written is
    // told at once.
    std::unique_ptr<PendingFile> output;
    // Declared after output and so destroyed before it: on an early return the handle is closed
    // before PendingFile removes the file under it.
    std::unique_ptr<std::FILE, FileCloser> file;
    // The chooser asks before replacing a file; the program's own are never replaced.
    if (!path.empty() && IsProgramOwnFile(path)) {
        LogMessage(kUpdateLog, "Update file %s refused: one of the program's own files", path.c_str());
        dialogs_->Show(kMessageCaption, FormatTranslated("The file %s cannot be created.", path.c_str()) + "\n" +
                                            Translate("The file is one of the program's own files."));
        CloseFTP();
        return false;
    }
    if (!path.empty()) {
        output = std::make_unique<PendingFile>(path);
        if (output->IsCreated())
            file.reset(std::fopen(output->Path().c_str(), "wb"));
    }
    if (!file) {
        LogMessage(kUpdateLog, "Update file %s cannot be created: %s", path.c_str(),
                   output ? output->Error().c_str() : "no file chosen");
        dialogs_->Show(kMessageCaption, FormatTranslated("The file %s cannot be created.", path.c_str()));
        CloseFTP();
        return false;
    }
    std::unique_ptr<DownloadProgress> progress =
        dialogs_->OpenProgress(Translate("Download Update"), name, size);
    std::unique_ptr<FtpDownload> stream = ftp->OpenDownload(name);
    if (!stream) {
        LogMessage(kUpdateLog, "Couldn't get the file");
        dialogs_->Show(kMessageCaption, ServerFailureText(*ftp, "An error occurred while retrieving the file."));
        CloseFTP();
        return false;
    }
    const Portions portions = ReadPortions(size);
    std::vector<char> buffer(
        static_cast<std::size_t>(std::max<std::int64_t>({portions.first, portions.later, 1})));
    std::int64_t received = 0;
    int reads = 0;
    int silentFailures = 0;
    bool complete = false;
    bool noAnswer = false;
    while (true) {
        // Never beyond the announced size: a server that sends more is not believed either.
        const std::int64_t portion = std::min(reads < 9 ? portions.first : portions.later, size - received);
        const FtpRead read = stream->Read(buffer.data(), static_cast<std::size_t>(portion));
        // A reported count above the request would make fwrite read past the buffer, hence the
        // limit.
        const std::size_t count = std::min(read.count, static_cast<std::size_t>(portion));
        // Bytes are stored before the error flags are looked at, so data delivered together with
        // an error still count, and a read that completes the size is not judged by its own flags
        // at all.
        if (count > 0) {
            if (std::fwrite(buffer.data(), 1, count, file.get()) != count) {
                LogMessage(kUpdateLog, "Update file %s write error: %s", path.c_str(), std::strerror(errno));
                break;
            }
            received += static_cast<std::int64_t>(count);
            progress->Update(received);
        }
        if (received == size) {
            // A server that announced fewer bytes than it has would leave a cut installer: the
            // stream has to end here.
            char extra = 0;
            const FtpRead beyond = stream->Read(&extra, 1);
            complete = beyond.count == 0 && beyond.atEnd;
            noAnswer = beyond.timedOut;
            if (!complete && !noAnswer)
                LogMessage(kUpdateLog, "FTP download goes on past the announced %lld bytes",
                           static_cast<long long>(size));
            break;
        }
        // Tested ahead of the general failure, since a timeout is also a failed read and may carry
        // an error number; this branch sets noAnswer, which picks the box shown at the end.
        if (read.timedOut) {
            LogMessage(kUpdateLog, "FTP download: no answer after %lld of %lld bytes",
                       static_cast<long long>(received), static_cast<long long>(size));
            noAnswer = true;
            break;
        }
        if (read.failed && read.error != 0) {
            LogMessage(kUpdateLog, "FTP Read error: %d", read.error);
            break;
        }
        // A failure without a number, or a read that brought nothing, may pass; a few in a row
        // end the download instead of looping for ever.
        if (read.failed || (count == 0 && portion > 0 && !read.atEnd)) {
            if (++silentFailures >= kSilentReadFailures) {
                LogMessage(kUpdateLog, "FTP Read error: no data after %d attempts", silentFailures);
                break;
            }
        } else {
            // Portions of 0 bytes come through here unless the read is flagged as failed: a 7-byte
            // file starts with nine of them, and bringing nothing is then no sign of a silent
            // server.
            silentFailures = 0;
        }
        if (read.atEnd) {
            LogMessage(kUpdateLog, "FTP download ended after %lld of %lld bytes",
                       static_cast<long long>(received), static_cast<long long>(size));
            break;
        }
        ++reads;
    }
    stream.reset();
    CloseFTP();
    // fwrite may only have filled stdio's buffer; a full disk can show up as late as this flush or
    // the fclose below.
    if (complete && std::fflush(file.get()) != 0) {
        LogMessage(kUpdateLog, "Update file %s write error: %s", path.c_str(), std::strerror(errno));
        complete = false;
    }
    // release() gives up the handle so that FileCloser does not close it a second time. Closing
    // comes before Commit, so the renamed file has its full contents.
    const bool closed = std::fclose(file.release()) == 0;
    progress.reset();
    if (!complete || !closed) {
        // Leaving without Commit lets output's destructor delete the partial file; an older target
        // keeps its contents.
        dialogs_->Show(kMessageCaption,
                       noAnswer ? Translate("The update server did not answer.")
                                : Translate("An error occurred while reading the file. Bad internet connection?"));
        return false;
    }
    if (!output->Commit()) {
        LogMessage(kUpdateLog, "Update file %s cannot be created: %s", path.c_str(), output->Error().c_str());
        dialogs_->Show(kMessageCaption, FormatTranslated("The file %s cannot be created.", path.c_str()));
        return false;
    }
    return true;
}

// Called once the file is in place: answering No skips the second box but leaves the download and
// installerPath as they are. Nothing is started here; the operator runs the installer by hand.
void ProgUpdate::ShowInstallNotice()
{
    if (!dialogs_->AskYesNo(
            Translate("Update - Warning"),
            Translate(
                "'Never change a running system!'\nPlease only perform updates if the software or the "
                "support "
                "team tells you\nto do so or if you are sure the update fixes a problem you "
                "encountered.\nMake "
                "sure you've made a backup of the whole system including all\nparameter settings so you "
                "could "
                "restore the original version in the case\nsomething goes wrong or if the update doesn't "
                "behave as expected.\nDo you still want to proceed with the update?")))
        return;
    dialogs_->Show(
        Translate("Software Update"),
        FormatTranslated("Please close the application and execute this file:\n%s", installerPath.c_str()));
}

} // namespace talvex
