#pragma once
// What the module actions of the hardware selection do without a window: the link rule (a
// free module is opened for the action and closed at its end, a link the system holds is used
// as it is, any other is not used) and the identity text. GUI thread.
#include "driver/DriverRecords.h"

#include <cstdint>
#include <string>

namespace talvex {

class ModuleActionLink {
public:
    virtual ~ModuleActionLink() = default;
    virtual bool Open(std::uint32_t id) = 0;
    virtual void Close(std::uint32_t id) = 0;
    virtual bool SendNop(std::uint32_t id) = 0;
};

// The calls on the active driver; each fails while there is none.
class DriverModuleActionLink final : public ModuleActionLink {
public:
    bool Open(std::uint32_t id) override;
    void Close(std::uint32_t id) override;
    bool SendNop(std::uint32_t id) override;
};

// One action's use of a module: opened when its record says free, closed again when the use
// ends; a connected module's link is neither opened nor closed.
class ModuleUse {
public:
    ModuleUse(ModuleActionLink& link, const ModuleInfoRecord& record);
    ~ModuleUse();
    ModuleUse(const ModuleUse&) = delete;
    ModuleUse& operator=(const ModuleUse&) = delete;

    bool Usable() const { return usable_; }
    bool Opened() const { return opened_; }

private:
    ModuleActionLink& link_;
    std::uint32_t id_ = 0;
    bool opened_ = false;
    bool usable_ = false;
};

// "Name: ...\nHardware: ...\nSoftware: ...\nMAC No: ..." with the blinking line when it blinks.
std::string IdentifyText(const ModuleInfoRecord& record, bool blinking);

} // namespace talvex
