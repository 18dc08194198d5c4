#pragma once
// Where an adapter's frames come from and go to: a capture handle on a real network device,
// or an endpoint of an in-process wire. A module emulator uses the same interface, so one
// peer serves the driver over a veth pair and in-process.
#include <cstdint>
#include <span>
#include <string>

namespace talvex {

class FrameTransport {
public:
    static constexpr int kFrame = 1;
    static constexpr int kTimeout = 0;
    static constexpr int kError = -1;
    static constexpr int kBreak = -2;
    // How long Receive waits for a frame.
    static constexpr int kReadTimeoutMs = 10;

    virtual ~FrameTransport() = default;

    // Waits at most kReadTimeoutMs for the next frame. kFrame: frame views it until the next
    // call; kTimeout: none came; kBreak: Wake() was called; other negative values: the
    // transport failed (ErrorText says why) and delivers nothing more. One thread receives.
    virtual int Receive(std::span<const uint8_t>& frame) = 0;

    // Puts one whole Ethernet frame on the wire; false on failure. Any thread may send.
    virtual bool Send(std::span<const uint8_t> frame) = 0;

    // Makes the Receive that waits now, or else the next one, return kBreak. Any thread.
    virtual void Wake() = 0;

    virtual std::string ErrorText() const = 0;
};

} // namespace talvex
