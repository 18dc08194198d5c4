// A virtual HID device made through /dev/uhid, read and written with hidapi through the reader:
// enumeration, open, an input report and a feature report. Needs root and the uhid module.
#include "input/HidBackend.h"
#include "input/HidReader.h"

#include <gtest/gtest.h>

#include <linux/uhid.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace talvex {
namespace {

constexpr int kUhidVid = 0x015C, kUhidPid = 0x0100;

// Vendor page, one application collection: an 8-byte input report and a 17-byte feature report.
constexpr unsigned char kDescriptor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00,
                                         0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x08, 0x09, 0x02,
                                         0x81, 0x02, 0x95, 0x11, 0x09, 0x03, 0xB1, 0x02, 0xC0};

// Plays the hardware side: it owns the descriptor and a thread that answers the kernel. The
// virtual device lasts as long as this object, which must therefore outlive the reader's use of
// it.
class UhidDevice {
public:
    // Call it once per object: assigning to answering_ while it still holds a running thread would
    // end the program. After a failure the destructor still closes whatever was opened.
    bool Open()
    {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        std::strcpy(reinterpret_cast<char*>(ev.u.create2.name), "Talvex test remote");
        std::memcpy(ev.u.create2.rd_data, kDescriptor, sizeof kDescriptor);
        ev.u.create2.rd_size = sizeof kDescriptor;
        // Bluetooth: hidapi takes the ids from the HID device itself, with no USB parent to ask.
        ev.u.create2.bus = 0x05;
        ev.u.create2.vendor = kUhidVid;
        ev.u.create2.product = kUhidPid;
        if (!Write(ev))
            return false;
        // Started only after the create event was accepted. The thread reads fd_ without a lock,
        // which works because fd_ stays unchanged until the thread is joined.
        answering_ = std::thread([this] { Answer(); });
        return true;
    }
    ~UhidDevice()
    {
        // The thread must be finished before the descriptor is closed, or it could poll a closed
        // or reused number. It notices stop_ within one poll timeout, about 50 ms. After a failed
        // Open there is no thread to join.
        stop_ = true;
        if (answering_.joinable())
            answering_.join();
        if (fd_ >= 0) {
            uhid_event ev{};
            ev.type = UHID_DESTROY;
            Write(ev);
            ::close(fd_);
        }
    }
    bool SendInput(const std::vector<unsigned char>& report)
    {
        uhid_event ev{};
        ev.type = UHID_INPUT2;
        ev.u.input2.size = static_cast<__u16>(report.size());
        // The report must fit the event's data array; the test sends the 8 bytes that the
        // descriptor announces.
        std::memcpy(ev.u.input2.data, report.data(), report.size());
        return Write(ev);
    }
    std::vector<unsigned char> FeatureReceived()
    {
        std::lock_guard lock(mutex_);
        return feature_;
    }

private:
    bool Write(const uhid_event& ev)
    {
        // One write carries one whole event, so a short count is a failure. Both threads call
        // this, each with an event of its own.
        return ::write(fd_, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
    }
    // Answers the kernel's set-report requests, which a feature report turns into.
    void Answer()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The timeout lets the loop look at stop_ again even when the kernel sends nothing.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            uhid_event ev{};
            if (::read(fd_, &ev, sizeof ev) <= 0)
                continue;
            if (ev.type != UHID_SET_REPORT)
                continue;
            {
                // Stored before the reply is written, because the reply is what lets the sender's
                // call return. Once SendFeatureReport is back, FeatureReceived therefore already
                // has the bytes.
                std::lock_guard lock(mutex_);
                feature_.assign(ev.u.set_report.data, ev.u.set_report.data + ev.u.set_report.size);
            }
            uhid_event reply{};
            reply.type = UHID_SET_REPORT_REPLY;
            // The kernel matches a reply to its request by this id, so it has to be copied from
            // the request.
            reply.u.set_report_reply.id = ev.u.set_report.id;
            reply.u.set_report_reply.err = 0;
            Write(reply);
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread answering_;
    std::mutex mutex_;
    std::vector<unsigned char> feature_;
};

TEST(Uhid, RealReaderReadsAndWritesAVirtualDevice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to create a HID device through /dev/uhid";
    if (::access("/dev/uhid", F_OK) != 0)
        GTEST_SKIP()
            << "no /dev/uhid on this kernel (module uhid); the scripted library tests cover the reader";
    UhidDevice device;
    ASSERT_TRUE(device.Open()) << std::strerror(errno);

    // These three are declared before the reader because its callback uses them by reference and
    // they must outlive it.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<unsigned char> report;
    HID_API reader(
        [&](const unsigned char* data, int n, std::uint32_t) {
            std::lock_guard lock(mutex);
            report.assign(data, data + n);
            arrived.notify_all();
        },
        nullptr, 1, nullptr);
    reader.SetVidPid(kUhidVid, kUhidPid);
    // The node appears a moment after the device is made.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!reader.IsConnected() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(reader.IsConnected()) << "records with the ids: " << reader.Diagnose().records
                                      << ", open error: " << reader.Diagnose().openError;
    reader.SetAlwaysRead(true);

    const std::vector<unsigned char> input = {1, 128, 128, 0, 2, 0x40, 0, 0};
    ASSERT_TRUE(device.SendInput(input));
    {
        std::unique_lock lock(mutex);
        // The predicate covers a report that arrived before the wait began. On a timeout the
        // report stays empty and the comparison below fails.
        arrived.wait_for(lock, std::chrono::seconds(5), [&] { return !report.empty(); });
    }
    EXPECT_EQ(report, input);

    // 18 bytes are the report number 0, which hidapi expects first for unnumbered reports, and the
    // 17 bytes of the feature report: a line number and 16 characters.
    std::vector<unsigned char> feature(18, ' ');
    feature[0] = 0;
    feature[1] = 1;
    std::memcpy(feature.data() + 2, "Talvex uhid test", 16);
    EXPECT_TRUE(reader.SendFeatureReport(feature.data(), static_cast<int>(feature.size())));
    const std::vector<unsigned char> received = device.FeatureReceived();
    // Only the last 16 bytes are compared, so it makes no difference whether the leading report
    // number is delivered too.
    ASSERT_GE(received.size(), 17u);
    EXPECT_EQ(std::string(received.end() - 16, received.end()), "Talvex uhid test");
}

} // namespace
} // namespace talvex
