#pragma once
// The module's side of the link numbering: which host packets to execute, in order and once,
// and the acknowledgement (`an`, `ab`) and own sequence number of every answer.
//
// Packets are executed in `sn` order; one that arrives after a gap is held (at most seven
// ahead) and executed when the gap is filled. A packet that was executed or is held already
// is a duplicate: acknowledged again, never executed twice.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace talvex::emu {

class ModuleLink {
public:
    enum class Arrival {
        kExecuted,    // this packet (and any held behind it) is ready, in `ready`
        kHeld,        // after a gap: kept until the gap is filled
        kDuplicate,   // executed or held before
        kOutOfWindow, // further ahead than any host window reaches
        kClosed,      // no link: waiting for a RESCOM
    };

    struct Packet {
        uint16_t sn = 0;
        std::vector<uint8_t> payload;
    };

    // A RESCOM: the next host packet is 1 and the module's own numbering starts over.
    void Reset();
    // An ENDCOM: numbered packets are ignored until the next Reset.
    void Close() { open_ = false; }
    bool IsOpen() const { return open_; }

    // A numbered host packet. On kExecuted, ready holds the packets to execute now, in order.
    Arrival Accept(uint16_t sn, std::span<const uint8_t> payload, std::vector<Packet>& ready);

    // The acknowledgement to put in the next answer.
    uint8_t An() const { return static_cast<uint8_t>(newest_); }
    uint8_t Ab() const;
    // The number of the next frame the module sends (+1 per frame; the identification is 0).
    uint16_t NextSn() { return ++sn_; }
    uint16_t Expected() const { return expected_; }
    uint16_t LastSn() const { return sn_; }

private:
    struct Held {
        bool valid = false;
        Packet packet;
    };
    bool Received(uint16_t sn) const;

    bool open_ = false;
    uint16_t expected_ = 1; // next host sn to execute
    uint16_t newest_ = 0;   // newest host sn received
    uint16_t sn_ = 0;       // the module's own numbering
    std::array<Held, 8> held_{};
};

} // namespace talvex::emu
