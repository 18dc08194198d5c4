/*
 * Plays an FTP server and an operator in memory, so update code can run without network or
 * windows. The test owns a FakeUpdateServer and a FakeOperator; the client, download and dialog
 * classes hold only references to them. The code under test may therefore own and destroy those
 * objects while the test still reads what was recorded, but the two structs must outlive them.
 * Scripted values go in before the run, and counters, boxes and progress steps are read after it.
 */
#pragma once
// A scripted update server and operator for the program update's tests.
#include "core/support/FtpClient.h"
#include "core/support/OperatorDialogs.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talvex::test {

// What the server holds and how its reads go; the test keeps it, the client refers to it.
struct FakeUpdateServer {
    bool acceptLogin = true;
    bool listOk = true;
    std::vector<std::string> names;
    // Independent of content, so a test can announce more or fewer bytes than the stream delivers.
    std::int64_t size = -1; // announced size
    std::string content;    // bytes the stream delivers, then it ends
    bool refuseDownload = false;
    // Reads from this index on (0-based) fail with `failError`, bringing nothing.
    int failFrom = -1;
    int failError = 0;

    // What happened.
    int logins = 0;
    int closes = 0;
    bool downloadOpened = false;
    // The buffer size asked for in each read, failed ones included. Its length is also the index
    // of the next read, so failFrom goes on counting over a second download from the same server.
    std::vector<std::size_t> readSizes;
};

class FakeFtpClient : public FtpClient {
public:
    explicit FakeFtpClient(FakeUpdateServer& server) : server_(server) {}

    bool Connect(const std::string&, const std::string&, const std::string&) override
    {
        // A refused login is not counted in logins.
        if (!server_.acceptLogin)
            return false;
        ++server_.logins;
        return true;
    }
    void Close() override { ++server_.closes; }
    bool ListNames(const std::string& pattern, std::vector<std::string>& names) override
    {
        // Any pattern but "*.exe" fails like a broken listing, and names stays untouched.
        if (!server_.listOk || pattern != "*.exe")
            return false;
        names = server_.names;
        return true;
    }
    std::int64_t FileSize(const std::string&) override { return server_.size; }
    // Defined further down, because it creates a FakeFtpDownload, which must be a complete type
    // there.
    std::unique_ptr<FtpDownload> OpenDownload(const std::string&) override;

private:
    FakeUpdateServer& server_;
};

class FakeFtpDownload : public FtpDownload {
public:
    explicit FakeFtpDownload(FakeUpdateServer& server) : server_(server) {}
    FtpRead Read(char* buffer, std::size_t size) override
    {
        const int index = static_cast<int>(server_.readSizes.size());
        server_.readSizes.push_back(size);
        FtpRead read;
        // With failFrom 2 the reads 0 and 1 deliver and each later one fails. A failed read leaves
        // the position and the buffer alone.
        if (server_.failFrom >= 0 && index >= server_.failFrom) {
            read.failed = true;
            read.error = server_.failError;
            return read;
        }
        const std::size_t count = std::min(size, server_.content.size() - position_);
        server_.content.copy(buffer, count, position_);
        position_ += count;
        read.count = count;
        // The end is reported only by a read that comes up short. With 10 bytes and a buffer of 5
        // the reads give 5, 5 and 0, and only the third sets atEnd; with 12 bytes the third gives
        // 2 and sets it.
        read.atEnd = position_ == server_.content.size() && count < size;
        return read;
    }

private:
    FakeUpdateServer& server_;
    std::size_t position_ = 0;
};

inline std::unique_ptr<FtpDownload> FakeFtpClient::OpenDownload(const std::string&)
{
    // Null means refused; downloadOpened then stays false.
    if (server_.refuseDownload)
        return nullptr;
    server_.downloadOpened = true;
    return std::make_unique<FakeFtpDownload>(server_);
}

struct SeenBox {
    std::string kind; // "show" or "ask"
    std::string caption;
    std::string text;
};

// Answers questions from a queue (No when it is empty) and records every box and progress step.
struct FakeOperator {
    std::deque<bool> answers;
    std::vector<SeenBox> boxes;
    std::vector<std::int64_t> progress;
    std::string progressTitle, progressMessage;
    std::int64_t progressTotal = -1;
    bool progressOpen = false;

    bool Ask(const std::string& caption, const std::string& text)
    {
        // Recorded before the answer is looked up, so a question that finds the queue empty shows
        // up too.
        boxes.push_back({"ask", caption, text});
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Compares the whole caption and ignores whether the box was shown or asked.
    bool Saw(const std::string& caption) const
    {
        for (const SeenBox& box : boxes)
            if (box.caption == caption)
                return true;
        return false;
    }
};

class FakeUpdateDialogs : public UpdateDialogs {
public:
    explicit FakeUpdateDialogs(FakeOperator& op) : op_(op) {}
    void Show(const std::string& caption, const std::string& text) override
    {
        op_.boxes.push_back({"show", caption, text});
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        return op_.Ask(caption, text);
    }
    std::unique_ptr<DownloadProgress> OpenProgress(const std::string& title, const std::string& message,
                                                   std::int64_t total) override
    {
        op_.progressTitle = title;
        op_.progressMessage = message;
        op_.progressTotal = total;
        op_.progressOpen = true;
        return std::make_unique<Progress>(op_);
    }

private:
    struct Progress : DownloadProgress {
        explicit Progress(FakeOperator& op) : op_(op) {}
        // Lets a test see that the progress display was destroyed, not just that updates stopped.
        ~Progress() override { op_.progressOpen = false; }
        void Update(std::int64_t received) override { op_.progress.push_back(received); }
        FakeOperator& op_;
    };
    FakeOperator& op_;
};

// With ok false it plays a cancelled chooser: the call is counted, and the caller's path keeps its
// value.
class FakeChooser : public UpdateFileChooser {
public:
    explicit FakeChooser(std::string path, bool ok = true) : path_(std::move(path)), ok_(ok) {}
    bool Choose(std::string& path) override
    {
        ++calls;
        if (ok_)
            path = path_;
        return ok_;
    }
    int calls = 0;

private:
    std::string path_;
    bool ok_;
};

} // namespace talvex::test
