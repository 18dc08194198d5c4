/*
 * Lets tests run code that talks to a hardware module without a driver. Reads are answered from
 * two queues the test fills beforehand, one entry per call, while writes and keep-alives succeed
 * at once. Calls of both kinds go into one shared list as text, so a test can check their order as
 * well as their number.
 */
#pragma once
// A module link that answers from queued words and records what is sent.
#include "ui/hardware/ModuleLink.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace talvex::test {

class FakeModuleLink : public ModuleLink {
public:
    bool KeepAlive(std::uint32_t, bool force) override
    {
        calls.push_back(force ? "KeepAlive forced" : "KeepAlive");
        return true;
    }
    // The next queued word, or a failed read when the queue holds nullopt or is empty.
    bool GetInputs(std::uint32_t, std::uint32_t& word) override
    {
        calls.push_back("GetInputs");
        if (inputs.empty())
            return false;
        // Copied before the pop, which destroys the front element.
        const std::optional<std::uint32_t> next = inputs.front();
        inputs.pop_front();
        if (!next)
            return false;
        word = *next;
        return true;
    }
    bool GetActPos(std::uint32_t, std::int32_t* dst, int n) override
    {
        calls.push_back("GetActPos");
        if (positions.empty())
            return false;
        const std::optional<std::vector<std::int32_t>> next = positions.front();
        positions.pop_front();
        if (!next)
            return false;
        // A short entry is padded with zeros: {5, 6} read with n = 4 gives 5, 6, 0, 0.
        for (int i = 0; i < n; ++i)
            dst[i] = i < static_cast<int>(next->size()) ? (*next)[static_cast<std::size_t>(i)] : 0;
        return true;
    }
    bool SetOutputs(std::uint32_t id, std::uint16_t bits) override
    {
        // Id and bits are logged in decimal, so id 0x101 with bits 3 reads "SetOutputs 257 3".
        calls.push_back("SetOutputs " + std::to_string(id) + " " + std::to_string(bits));
        return true;
    }
    bool WriteDisplay(std::uint32_t, std::uint16_t value, const char* text, int len) override
    {
        calls.push_back("WriteDisplay");
        displayValue = value;
        // Taken by length, so the text needs no terminator.
        display.assign(text, static_cast<std::size_t>(len));
        return true;
    }

    std::deque<std::optional<std::uint32_t>> inputs;
    std::deque<std::optional<std::vector<std::int32_t>>> positions;
    std::vector<std::string> calls;
    std::string display;
    std::uint16_t displayValue = 0;
};

} // namespace talvex::test
