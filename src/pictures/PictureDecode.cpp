#include "pictures/PictureDecode.h"

#include "core/Logging.h"
#include "core/Translate.h"
#include "pictures/decoder/DecoderProtocol.h"
#include "pictures/PictureDecoderBuildPath.h"
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talvex {
namespace {

namespace fs = std::filesystem;
namespace protocol = picture_decoder;
using Clock = std::chrono::steady_clock;

// Closes its descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// How long the helper is waited for: until the deadline, or until another thread cancels.
struct Limit {
    Clock::time_point deadline;
    const std::atomic<bool>* cancel = nullptr;
    bool Cancelled() const { return cancel && cancel->load(); }
    // Set by a wait the deadline ended.
    mutable bool expired = false;
};

// A cancel is seen this late at most.
constexpr std::chrono::milliseconds kCancelPoll{20};

bool WaitFor(int fd, short events, const Limit& limit);

// The helper process: killed and reaped when it is left behind.
class Helper {
public:
    explicit Helper(pid_t pid) : pid_(pid) {}
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    // Its exit status once it ended, killed when it has not by the deadline or is cancelled.
    int WaitUntil(const Limit& limit)
    {
        const Descriptor ending(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
        if (ending.Get() >= 0) {
            if (!WaitFor(ending.Get(), POLLIN, limit))
                ::kill(pid_, SIGKILL);
            return Wait();
        }
        // A kernel without process descriptors.
        int status = 0;
        rusage usage{};
        for (pid_t got = 0; (got = ::wait4(pid_, &status, WNOHANG, &usage)) == 0 || (got < 0 && errno == EINTR);) {
            if (Clock::now() >= limit.deadline || limit.Cancelled()) {
                limit.expired = !limit.Cancelled();
                ::kill(pid_, SIGKILL);
                return Wait();
            }
            ::usleep(10'000);
        }
        Took(usage);
        pid_ = 0;
        return status;
    }

    // Its exit status as waitpid gives it; -1 when another waiter took it.
    int Wait()
    {
        int status = 0;
        rusage usage{};
        pid_t got;
        do
            got = ::wait4(pid_, &status, 0, &usage);
        while (got < 0 && errno == EINTR);
        if (got > 0)
            Took(usage);
        pid_ = 0;
        return got < 0 ? -1 : status;
    }

    // The CPU time it spent, once reaped.
    std::chrono::milliseconds Cpu() const { return cpu_; }

private:
    void Took(const rusage& usage)
    {
        using std::chrono::microseconds;
        cpu_ = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec));
    }

    pid_t pid_;
    std::chrono::milliseconds cpu_{0};
};

// Waits for `events` on fd until the limit; false when the deadline passed or it was cancelled.
bool WaitFor(int fd, short events, const Limit& limit)
{
    for (;;) {
        if (limit.Cancelled())
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit.deadline - Clock::now()).count();
        if (left <= 0) {
            limit.expired = true;
            return false;
        }
        if (limit.cancel)
            left = std::min<long long>(left, kCancelPoll.count());
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Everything written before the deadline; false when the helper stopped reading.
bool SendAll(int fd, const std::string& bytes, const Limit& limit)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!WaitFor(fd, POLLOUT, limit))
            return false;
        // MSG_NOSIGNAL: a helper that died must not take the program with it (SIGPIPE).
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Exactly `size` bytes before the deadline.
bool ReceiveAll(int fd, void* into, std::size_t size, const Limit& limit)
{
    auto* at = static_cast<unsigned char*>(into);
    std::size_t got = 0;
    while (got < size) {
        if (!WaitFor(fd, POLLIN, limit))
            return false;
        const ssize_t n = ::recv(fd, at + got, size - got, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Nothing of a cancelled decoding but what the file's head said.
DecodedPicture Cancelled(const DecodedPicture& from)
{
    DecodedPicture none;
    none.format = from.format;
    none.tooLarge = from.tooLarge;
    none.cancelled = true;
    none.helperCpu = from.helperCpu;
    return none;
}

bool IsExecutable(const fs::path& file)
{
    std::error_code error;
    return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

} // namespace

std::string DecoderFailedText()
{
    return Translate("The picture could not be read: its decoder failed.");
}

std::string DecoderUnsupportedText()
{
    return Translate("The picture could not be read: its decoder does not support its pixel layout.");
}

std::string DecoderTimeText(double seconds)
{
    return FormatTranslated("The picture could not be read: its decoder took longer than %g s.", seconds);
}

int PictureCpuSeconds(double maxPixels)
{
    constexpr double kPixelsPerSecond = kMaxPicturePixels / 20;
    return static_cast<int>(std::clamp(std::ceil(maxPixels / kPixelsPerSecond), 1.0, 20.0));
}

bool IconsBudget::Next(PictureDecoding& how)
{
    const Clock::time_point now = Clock::now();
    if (!started_) {
        until_ = now + clock_;
        started_ = true;
    }
    const auto clockLeft = std::chrono::duration_cast<std::chrono::milliseconds>(until_ - now);
    if (cpuLeft_.count() <= 0 || clockLeft.count() <= 0)
        return false;
    // The helper's limit is in whole seconds: the last icon may overrun the budget by less than one.
    const int own = how.cpuSeconds > 0 ? how.cpuSeconds : PictureCpuSeconds(how.maxPixels);
    const auto cpuLeftSeconds = static_cast<int>((cpuLeft_.count() + 999) / 1000);
    how.cpuSeconds = std::clamp(cpuLeftSeconds, 1, own);
    how.timeout = std::min(how.timeout, clockLeft);
    return true;
}

std::string PictureDecoderPath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = self.parent_path() / kPictureDecoderName;
        if (IsExecutable(beside))
            return beside.string();
    }
    // The tests run from their own folders of the build tree.
    if (IsExecutable(kPictureDecoderBuildPath))
        return kPictureDecoderBuildPath;
    return {};
}

DecodedPicture DecodePicture(const std::string& path, const PictureDecoding& how)
{
    DecodedPicture result;
    const auto cancelled = [&how] { return how.cancel && how.cancel->load(); };
    if (cancelled())
        return Cancelled(result);
    PictureCheck check = CheckPicture(path, how.maxPixels);
    result.format = check.format;
    result.tooLarge = check.tooLarge;
    if (check.format == PictureFormat::kNone) {
        result.error = check.refusal.empty()
                           ? Translate("The file is no picture of a format the program takes.")
                           : check.refusal;
        return result;
    }
    if (!check.refusal.empty()) {
        result.error = check.refusal;
        return result;
    }
    if (cancelled())
        return Cancelled(result);
    const std::string helper = how.helper.empty() ? PictureDecoderPath() : how.helper;
    if (helper.empty()) {
        LogMessage(kLogAlways | 1, "The picture decoder %s is missing beside the program", kPictureDecoderName);
        result.error = Translate("The picture could not be read: its decoder is missing.");
        return result;
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        result.error = DecoderFailedText();
        return result;
    }
    Descriptor ours(pair[0]);
    Descriptor theirs(pair[1]);
    const std::string format = PictureFormatName(check.format);
    const std::string pixels = std::to_string(static_cast<unsigned long long>(how.maxPixels));
    const int cpuSeconds = how.cpuSeconds > 0 ? how.cpuSeconds : PictureCpuSeconds(how.maxPixels);
    const std::string cpu = std::to_string(cpuSeconds);
    // The picture in and the answer out over the socket. Decoding needs nothing of the program's
    // environment: the helper gets none of it.
    ChildOptions options;
    options.input = options.output = theirs.Get();
    options.error = ChildOptions::kNull;
    options.emptyEnvironment = true;
    pid_t pid = 0;
    // The helper ends with this process, which it is told.
    const int spawned = StartChild({helper, format, pixels, cpu, std::to_string(::getpid())}, options, pid);
    theirs.Close();
    if (spawned != 0) {
        LogMessage(kLogAlways | 2, "The picture decoder %s could not be started: %s", helper.c_str(), std::strerror(spawned));
        result.error = DecoderFailedText();
        return result;
    }
    Helper process(pid);

    const Limit limit{Clock::now() + how.timeout, how.cancel};
    protocol::Header header;
    bool answered = SendAll(ours.Get(), check.decoderInput, limit);
    check.decoderInput = std::string();
    answered = answered && ::shutdown(ours.Get(), SHUT_WR) == 0 &&
               ReceiveAll(ours.Get(), &header, sizeof header, limit) && header.magic == protocol::kMagic;
    // The helper's size is trusted no further than the limit it was given.
    const std::uint64_t count = static_cast<std::uint64_t>(header.width) * header.height;
    const bool decoded = answered && header.status == protocol::kDecoded && header.width > 0 &&
                         header.height > 0 && static_cast<double>(count) <= how.maxPixels;
    // The picture decoded must be the one checked: a size the check did not read is a file
    // that says two things (a size stated twice, a frame where the format has none).
    const bool checked = header.width == check.width && header.height == check.height;
    if (decoded) {
        result.rgb.resize(count * 3);
        if (header.flags & protocol::kHasAlpha)
            result.alpha.resize(count);
        answered = ReceiveAll(ours.Get(), result.rgb.data(), result.rgb.size(), limit) &&
                   ReceiveAll(ours.Get(), result.alpha.data(), result.alpha.size(), limit);
    }
    if (!answered)
        ::kill(pid, SIGKILL);
    // Nothing more is read: a helper still writing ends on the closed socket instead of
    // blocking the wait.
    ours.Close();
    // A helper that answered and stays is ended at the same deadline.
    const int status = process.WaitUntil(limit);
    result.helperCpu = process.Cpu();
    if (cancelled())
        return Cancelled(result);
    const bool ended = status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (answered && decoded && ended && !checked) {
        LogMessage(kLogAlways | 2, "The picture decoder read %u x %u pixels where the check read %u x %u in %s",
                   header.width, header.height, check.width, check.height, path.c_str());
        result.rgb.clear();
        result.alpha.clear();
        result.error = PictureDamagedText();
        return result;
    }
    if (answered && decoded && ended) {
        result.width = header.width;
        result.height = header.height;
        if (header.flags & protocol::kHasResolution) {
            result.resolutionUnit = static_cast<int>(header.resolutionUnit);
            result.resolutionX = static_cast<int>(header.resolutionX);
            result.resolutionY = static_cast<int>(header.resolutionY);
        }
        return result;
    }
    result.rgb.clear();
    result.alpha.clear();
    if (answered && header.status == protocol::kRefused && WIFEXITED(status)) {
        result.error = Translate("The picture could not be read: its decoder refused it.");
    } else if (answered && header.status == protocol::kCut && WIFEXITED(status)) {
        result.error = PictureCutText();
    } else if (answered && header.status == protocol::kDamaged && WIFEXITED(status)) {
        result.error = PictureDamagedText();
    } else if (answered && header.status == protocol::kBeyondPalette && WIFEXITED(status)) {
        result.error = PictureBeyondPaletteText();
    } else if (answered && header.status == protocol::kUnsupported && WIFEXITED(status)) {
        result.error = DecoderUnsupportedText();
    } else if (status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        // The kernel's signal at its CPU-time limit.
        result.error = DecoderTimeText(cpuSeconds);
    } else if (limit.expired) {
        // Ended at the deadline, answered or not.
        result.error = DecoderTimeText(static_cast<double>(how.timeout.count()) / 1000);
    } else {
        if (status != -1 && WIFSIGNALED(status))
            LogMessage(kLogAlways | 2, "The picture decoder ended on signal %d reading %s", WTERMSIG(status), path.c_str());
        else if (!answered)
            LogMessage(kLogAlways | 2, "The picture decoder gave no answer reading %s", path.c_str());
        result.error = DecoderFailedText();
    }
    return result;
}

DecodedPicture DecodePictureWhile(const std::string& path, const PictureDecoding& how,
                                  const std::function<bool(std::chrono::milliseconds spent)>& turn,
                                  std::chrono::milliseconds every)
{
    std::atomic<bool> cancel{false};
    PictureDecoding mine = how;
    mine.cancel = &cancel;
    const Clock::time_point start = Clock::now();
    std::future<DecodedPicture> decoding =
        std::async(std::launch::async, [&path, &mine] { return DecodePicture(path, mine); });
    // Whatever ends the wait (an exception from `turn` too) ends the helper before the thread is
    // joined by the future's destructor.
    struct CancelOnLeave {
        std::atomic<bool>& cancel;
        ~CancelOnLeave() { cancel = true; }
    } leave{cancel};
    while (decoding.wait_for(every) != std::future_status::ready)
        if (!cancel && !turn(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)))
            cancel = true;
    DecodedPicture result = decoding.get();
    // A picture that came back just as the caller cancelled is not taken either.
    return cancel && !result.cancelled ? Cancelled(result) : result;
}

} // namespace talvex
