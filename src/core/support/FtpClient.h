#pragma once
// What the program update needs of an FTP client: the toolkit's client behind a small port, so
// that the download's rules are tested with a scripted server.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talvex {

// One read of a download stream.
struct FtpRead {
    std::size_t count = 0; // bytes that arrived
    bool atEnd = false;    // the stream has ended
    bool failed = false;   // the read ended in an error
    int error = 0;         // the client's error number of a failed read; 0 when it has none
    bool timedOut = false; // failed: the server sent nothing within the answer limit
};

class FtpDownload {
public:
    virtual ~FtpDownload() = default;
    // Reads up to `size` bytes into the buffer.
    virtual FtpRead Read(char* buffer, std::size_t size) = 0;
};

class FtpClient {
public:
    virtual ~FtpClient() = default;
    // Logs in; false when the server cannot be reached or refuses the account.
    virtual bool Connect(const std::string& host, const std::string& user, const std::string& password) = 0;
    virtual void Close() = 0;
    // The plain names of the current folder matching the pattern; false when the listing fails.
    virtual bool ListNames(const std::string& pattern, std::vector<std::string>& names) = 0;
    // The file's size in bytes, -1 when unknown.
    virtual std::int64_t FileSize(const std::string& name) = 0;
    // A binary download of the file; null when the server refuses it.
    virtual std::unique_ptr<FtpDownload> OpenDownload(const std::string& name) = 0;
    // The last Connect, ListNames, FileSize or OpenDownload failed because the server did not
    // answer within the answer limit.
    virtual bool TimedOut() const { return false; }
};

// How long the client waits for each answer of the server, on the control connection and on
// a data connection alike.
inline constexpr std::chrono::seconds kFtpAnswerLimit{30};

// The toolkit's client: passive data connections, binary transfers.
std::unique_ptr<FtpClient> MakeWxFtpClient(unsigned short port = 21,
                                           std::chrono::seconds answerLimit = kFtpAnswerLimit);

} // namespace talvex
