#pragma once
// The program update: finds a newer installer on the update server named by the update account
// and downloads it to a file the operator chooses. It never runs what it downloaded: it tells
// the operator to close the program and run the file.
//
// Installers are named after the program, "_V", the version text, "_S" and a build mark, with
// the extension ".exe"; a version text counts with its points removed (3.43 is 343, 3.5 is 35).
// GUI thread only: the server calls block.
#include "core/ProgramConstants.h"
#include "core/support/FtpClient.h"
#include "core/support/OperatorDialogs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talvex {

class ProgUpdate {
public:
    // The listing pattern of installers, also the chooser's filter.
    static constexpr const char* kPattern = "*.exe";
    // Reads of larger files take at most this many bytes each; smaller files are read in ten
    // portions.
    static constexpr std::int64_t kMaxRead = 1 << 20;
    // Failed reads in a row without an error number before the download gives up.
    static constexpr int kSilentReadFailures = 3;

    ProgUpdate(UpdateAccount account, std::unique_ptr<FtpClient> client,
               std::unique_ptr<UpdateDialogs> dialogs);
    virtual ~ProgUpdate();

    // Opens the connection unless it is open; without a server host nothing is contacted.
    bool InitFTP();
    void CloseFTP();
    // Lists the server's installers and finds the newest.
    bool GetUpdateList();
    // Evaluates the listing: sets the newest entry and whether it is newer than the running
    // program. Among equal newest versions the first listed wins.
    bool FindNewestUpdate();
    // Connects, lists, finds and closes; true when a newer installer was found.
    bool CheckForUpdate();
    // "New Update available, Version: 3.43." after a check that found one, else empty.
    std::string VersionText() const;
    // The question, the target file (the chooser's, or `path` without one), the download with
    // progress and the closing notice. Does nothing unless a check found an update.
    void ProceedUpdate(const std::string& path, UpdateFileChooser* chooser);
    void ShowInstallNotice();
    // The Update command: checks the server every time, then proceeds with what it found.
    void RunUpdateCommand(UpdateFileChooser* chooser);

    bool IsConnected() const { return connected; }
    bool UpdateFound() const { return updateFound; }
    int NewestVersion() const { return newestVersion; }
    int InstalledVersion() const { return installedVersion; }
    int NewestIndex() const { return newestIndex; }
    const std::vector<std::string>& FileList() const { return fileList; }
    const std::string& InstallerPath() const { return installerPath; }

    // Read sizes of a download of `size` bytes: the first nine reads and the later ones.
    struct Portions {
        std::int64_t first = 0;
        std::int64_t later = 0;
    };
    static Portions ReadPortions(std::int64_t size);

private:
    // Downloads `name` of `size` bytes into `path`; false, with the operator told and nothing left
    // at `path`, when the download did not complete.
    bool Download(const std::string& name, std::int64_t size, const std::string& path);

    UpdateAccount account_;
    std::unique_ptr<FtpClient> ftp;
    std::unique_ptr<UpdateDialogs> dialogs_;
    bool connected = false;
    std::vector<std::string> fileList;
    std::string installerPath;
    std::int32_t newestVersion = 0;
    std::int32_t installedVersion = 0;
    std::int32_t newestIndex = -1;
    bool updateFound = false;
};

} // namespace talvex
