// hidapi's hidraw back end behind HidBackend.
#include "input/HidBackend.h"

#include "core/TextDecoding.h"

#include <hidapi/hidapi.h>

#include <mutex>

namespace talvex {
namespace {

// A null text gives an empty string, so optional hidapi strings need no check by the caller. Each
// wchar_t is taken as one whole code point, as it is on Linux.
std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        AppendUtf8(out, static_cast<char32_t>(*text));
    return out;
}

// Sole owner of an open handle: copying is deleted because a second destructor would close the
// same handle again.
class HidapiDevice : public HidDevice {
public:
    explicit HidapiDevice(hid_device* device) : device_(device) {}
    ~HidapiDevice() override { hid_close(device_); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    int Read(unsigned char* data, std::size_t length, int timeoutMs) override
    {
        return hid_read_timeout(device_, data, length, timeoutMs);
    }
    int SendFeatureReport(const unsigned char* data, std::size_t length) override
    {
        return hid_send_feature_report(device_, data, length);
    }

private:
    hid_device* device_;
};

class HidapiBackend : public HidBackend {
public:
    bool Start(std::string& error) override
    {
        // Started once and left started: a reader that ends must not stop the library under the
        // next one.
        std::call_once(once_, [this] {
            // Runs for the first caller only; a failure is kept too, so later readers get the same
            // result and reason without another attempt.
            result_ = hid_init();
            if (result_ != 0)
                error_ = Narrow(hid_error(nullptr));
        });
        if (result_ != 0)
            error = error_.empty() ? "hid_init failed" : error_;
        return result_ == 0;
    }

    std::vector<HidDeviceInfo> Enumerate() override
    {
        std::vector<HidDeviceInfo> list;
        // Ids 0 and 0 match every vendor and product; the reader filters the list itself.
        hid_device_info* head = hid_enumerate(0, 0);
        for (const hid_device_info* d = head; d; d = d->next) {
            HidDeviceInfo info;
            // Building a std::string from a null pointer is undefined, hence the check.
            info.path = d->path ? d->path : "";
            info.vendorId = d->vendor_id;
            info.productId = d->product_id;
            info.releaseNumber = d->release_number;
            info.serialNumber = Narrow(d->serial_number);
            info.manufacturer = Narrow(d->manufacturer_string);
            info.product = Narrow(d->product_string);
            info.usagePage = d->usage_page;
            info.usage = d->usage;
            info.interfaceNumber = d->interface_number;
            list.push_back(std::move(info));
        }
        // The records own their copies of the strings by now, so hidapi's list can go.
        hid_free_enumeration(head);
        return list;
    }

    std::unique_ptr<HidDevice> Open(const std::string& path, std::string& error) override
    {
        hid_device* device = hid_open_path(path.c_str());
        if (!device) {
            // No handle exists after a failed open, so the reason comes from hidapi's global
            // error, asked for with null.
            error = Narrow(hid_error(nullptr));
            if (error.empty())
                error = "hid_open_path failed";
            return nullptr;
        }
        return std::make_unique<HidapiDevice>(device);
    }

private:
    std::once_flag once_;
    int result_ = -1;
    std::string error_;
};

} // namespace

HidBackend& SystemHidBackend()
{
    // Built on the first call, which C++ makes thread-safe; a single instance is what makes once_
    // hold for the whole process.
    static HidapiBackend backend;
    return backend;
}

} // namespace talvex
