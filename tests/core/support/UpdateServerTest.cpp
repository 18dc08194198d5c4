// The program update against a real FTP server on 127.0.0.1 through the toolkit's client.
#include "core/support/ProgUpdate.h"
#include "core/support/UpdateFakes.h"
#include "support/TempConfigDir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/init.h>

namespace talvex {
namespace {

namespace fs = std::filesystem;

// The server script in a process of its own; stopped with the object.
class LocalFtpServer {
public:
    LocalFtpServer(const fs::path& folder, const std::string& user, const std::string& password,
                   const std::string& stall = std::string())
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(TALVEX_PYTHON3, TALVEX_PYTHON3, TALVEX_UPDATE_SERVER, folder.c_str(), user.c_str(),
                    password.c_str(), stall.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        output_ = out[0];
        // The port line, waited for through interruptions, for as long as a loaded machine needs.
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && text.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 100) != 1)
                continue;
            char buffer[64];
            const ssize_t count = ::read(output_, buffer, sizeof buffer);
            if (count > 0)
                text.append(buffer, static_cast<std::size_t>(count));
            else if (count == 0 || errno != EINTR)
                break;
        }
        if (text.find('\n') != std::string::npos)
            port_ = static_cast<unsigned short>(std::atoi(text.c_str()));
    }
    ~LocalFtpServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            ::close(output_);
    }
    unsigned short Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int output_ = -1; // kept open: the server may still write
    unsigned short port_ = 0;
};

// A server that takes the connection and never says a word: the kernel accepts it for the
// listening socket.
class SilentServer {
public:
    SilentServer()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 4) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }
    unsigned short Port() const { return port_; }

private:
    int socket_ = -1;
    unsigned short port_ = 0;
};

bool HasFtpServerModule()
{
    const std::string command = std::string(TALVEX_PYTHON3) + " -c 'import pyftpdlib' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The update command run as "downloaduser" through `client`, the operator answering its
// questions with `answers` and choosing `installer` to save to.
struct UpdateRun {
    UpdateRun(const char* password, std::unique_ptr<FtpClient> client, std::deque<bool> answers,
              const fs::path& installer)
        : update(Account(password), std::move(client), std::make_unique<test::FakeUpdateDialogs>(op))
    {
        op.answers = std::move(answers);
        test::FakeChooser chooser(installer.string());
        update.RunUpdateCommand(&chooser);
    }
    static UpdateAccount Account(const char* password)
    {
        UpdateAccount account;
        account.Set("127.0.0.1", "downloaduser", password);
        return account;
    }

    test::FakeOperator op;
    ProgUpdate update;
};

// The update ended telling the operator `text`, with no warning, nothing saved into `target` and
// the connection closed.
void ExpectRefused(const UpdateRun& run, const std::string& text, const fs::path& target)
{
    ASSERT_FALSE(run.op.boxes.empty());
    EXPECT_EQ(run.op.boxes.back().text, text);
    EXPECT_FALSE(run.op.Saw("Update - Warning"));
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_FALSE(run.update.IsConnected());
}

TEST(UpdateServer, DownloadsTheNewestInstallerThroughTheToolkitsClient)
{
    if (!HasFtpServerModule())
        GTEST_SKIP()
            << "python3-pyftpdlib is missing (scripts/install-deps installs it): no local FTP server";
    wxInitializer toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    test::TempConfigDir dir;
    std::string installer(3 * 1048576, '\0');
    std::mt19937 random(7);
    for (char& c : installer)
        c = static_cast<char>(random());
    dir.Write("server/Talvex2T_V3.43_S1.exe", installer);
    dir.Write("server/Talvex2T_V3.40_S1.exe", "old");
    dir.Write("server/readme.txt", "not an installer");
    LocalFtpServer server(dir.Root() / "server", "downloaduser", "s3cret");
    ASSERT_NE(server.Port(), 0) << "the FTP server did not start";

    UpdateRun run("s3cret", MakeWxFtpClient(server.Port()), {true, false}, dir.Root() / "setup.exe");
    const test::FakeOperator& op = run.op;
    const ProgUpdate& update = run.update;

    EXPECT_EQ(update.FileList(),
              (std::vector<std::string>{"Talvex2T_V3.40_S1.exe", "Talvex2T_V3.43_S1.exe"}));
    ASSERT_FALSE(op.boxes.empty());
    EXPECT_NE(op.boxes[0].text.find("The size of the file is 3.00 MB"), std::string::npos)
        << op.boxes[0].text;
    // Compared whole, not printed: three megabytes.
    EXPECT_TRUE(test::TempConfigDir::Read(dir.Root() / "setup.exe") == installer);
    EXPECT_EQ(op.boxes.back().caption, "Update - Warning");
    EXPECT_FALSE(update.IsConnected());
}

// An installer whose size the server gives as 0 or as fewer bytes than it sends is refused,
// and nothing is left where the operator chose to save it.
TEST(UpdateServer, AnInstallerLargerThanAnnouncedIsRefused)
{
    if (!HasFtpServerModule())
        GTEST_SKIP()
            << "python3-pyftpdlib is missing (scripts/install-deps installs it): no local FTP server";
    wxInitializer toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    struct Case {
        const char* what;
        std::size_t bytes;
        const char* announced; // null: the real size
        const char* message;
    } const cases[] = {
        {"an empty installer", 0, nullptr, "An error occurred while retrieving the file."},
        {"an announced size of 0", 1000, "0", "An error occurred while retrieving the file."},
        {"fewer bytes announced than sent", 1000, "600",
         "An error occurred while reading the file. Bad internet connection?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempConfigDir dir;
        dir.Write("server/Talvex2T_V3.43_S1.exe", std::string(c.bytes, 'i'));
        if (c.announced)
            dir.Write("server/Talvex2T_V3.43_S1.exe.size", c.announced);
        fs::create_directories(dir.Root() / "target");
        LocalFtpServer server(dir.Root() / "server", "downloaduser", "s3cret");
        ASSERT_NE(server.Port(), 0) << "the FTP server did not start";

        UpdateRun run("s3cret", MakeWxFtpClient(server.Port()), {true, true},
                      dir.Root() / "target" / "setup.exe");
        ExpectRefused(run, c.message, dir.Root() / "target");
        EXPECT_TRUE(run.update.InstallerPath().empty());
    }
}

// A server that stops answering, at the greeting, during the listing or during the download,
// holds the update no longer than the answer limit, and the operator learns why; a refusal is
// an answer.
TEST(UpdateServer, AServerThatDoesNotAnswerIsGivenUpAfterTheLimit)
{
    wxInitializer toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    const bool python = HasFtpServerModule();
    const struct {
        std::string stall; // "greeting": a server that never says a word
        const char* password;
        const char* text;
    } cases[] = {
        {"greeting", "s3cret", "The update server did not answer."},
        {"listing", "s3cret", "The update server did not answer."},
        {"download", "s3cret", "The update server did not answer."},
        {"", "wrong", "No connection to the server could be established."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stall + " " + c.password);
        if (c.stall != "greeting" && !python) {
            std::printf("python3-pyftpdlib is missing: no local FTP server\n");
            continue;
        }
        test::TempConfigDir dir;
        dir.Write("server/Talvex2T_V3.43_S1.exe", std::string(5000, 'i'));
        fs::create_directories(dir.Root() / "target");
        SilentServer silent;
        std::unique_ptr<LocalFtpServer> server;
        unsigned short port = silent.Port();
        if (c.stall != "greeting") {
            server = std::make_unique<LocalFtpServer>(dir.Root() / "server", "downloaduser", "s3cret", c.stall);
            port = server->Port();
        }
        ASSERT_NE(port, 0) << "the server did not start";

        UpdateRun run(c.password, MakeWxFtpClient(port, std::chrono::seconds(1)), {true, true},
                      dir.Root() / "target" / "setup.exe");
        ExpectRefused(run, c.text, dir.Root() / "target");
    }
}

} // namespace
} // namespace talvex
