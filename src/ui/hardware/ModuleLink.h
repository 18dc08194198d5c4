#pragma once
// The driver calls a module test makes, behind a seam so that its ticks can be fed word by word.
// GUI thread only.
#include <cstdint>

namespace talvex {

class ModuleLink {
public:
    virtual ~ModuleLink() = default;
    virtual bool KeepAlive(std::uint32_t id, bool force) = 0;
    virtual bool GetInputs(std::uint32_t id, std::uint32_t& word) = 0;
    virtual bool GetActPos(std::uint32_t id, std::int32_t* dst, int n) = 0;
    // At once, no reference number wanted.
    virtual bool SetOutputs(std::uint32_t id, std::uint16_t bits) = 0;
    virtual bool WriteDisplay(std::uint32_t id, std::uint16_t value, const char* text, int len) = 0;
};

// The calls on the active driver; each fails while there is none.
class DriverModuleLink final : public ModuleLink {
public:
    bool KeepAlive(std::uint32_t id, bool force) override;
    bool GetInputs(std::uint32_t id, std::uint32_t& word) override;
    bool GetActPos(std::uint32_t id, std::int32_t* dst, int n) override;
    bool SetOutputs(std::uint32_t id, std::uint16_t bits) override;
    bool WriteDisplay(std::uint32_t id, std::uint16_t value, const char* text, int len) override;
};

} // namespace talvex
