#pragma once
// The adapters the driver may use, opened one after the other.
#include "driver/FrameTransport.h"
#include "platform/NetDevice.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

struct OpenedAdapter {
    std::string name;        // device name
    std::string description; // empty when the device has none
    MacBytes mac{};          // the adapter's own address
    std::unique_ptr<FrameTransport> transport;
};

class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    // Opens the next usable adapter; nothing when the list is exhausted (the call after
    // that starts over with a fresh list).
    virtual std::optional<OpenedAdapter> OpenNextAdapter() = 0;
};

// Hands out adapters opened beforehand (in-process wires, tests), in their order.
class PresetAdapterSource : public AdapterSource {
public:
    explicit PresetAdapterSource(std::vector<OpenedAdapter> adapters) : adapters_(std::move(adapters)) {}
    std::optional<OpenedAdapter> OpenNextAdapter() override
    {
        if (next_ >= adapters_.size())
            return std::nullopt;
        return std::move(adapters_[next_++]);
    }

private:
    std::vector<OpenedAdapter> adapters_;
    size_t next_ = 0;
};

} // namespace talvex
