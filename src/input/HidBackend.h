#pragma once
// The HID library as the USB readers use it: start, a list of every HID device, open by path,
// and per opened device a read with a time-out and a feature report. The system form stands on
// hidapi's hidraw back end; tests play recorded report streams through a form of their own.
//
// On hidraw one device node serves a whole USB interface: the library lists one record per
// top-level collection, all with the node's path, and a device's collections are told apart by
// the report id in the first byte.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace talvex {

struct HidDeviceInfo {
    std::string path;
    int vendorId = 0;
    int productId = 0;
    int releaseNumber = 0;
    std::string serialNumber; // UTF-8
    std::string manufacturer;
    std::string product;
    int usagePage = 0;
    int usage = 0;
    int interfaceNumber = -1; // -1 for a device that is not on USB
};

// One opened device node; the destructor closes it. Read may run in one thread beside any one
// other call in another; every other pair of calls needs the owner's lock.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    // One input report into data: its length, 0 after the time-out, -1 when the read failed.
    virtual int Read(unsigned char* data, std::size_t length, int timeoutMs) = 0;
    // data[0] is the report id. The number of bytes sent, -1 on failure.
    virtual int SendFeatureReport(const unsigned char* data, std::size_t length) = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Starts the library (once per process; it stays started). False, with the reason, when there
    // is no usable HID library.
    virtual bool Start(std::string& error) = 0;
    // Every HID device of the system.
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;
    // Null, with the library's reason, when the node cannot be opened.
    virtual std::unique_ptr<HidDevice> Open(const std::string& path, std::string& error) = 0;
};

// hidapi over hidraw, shared by the whole process.
HidBackend& SystemHidBackend();

} // namespace talvex
