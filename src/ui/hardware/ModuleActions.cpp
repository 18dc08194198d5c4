/*
 * Holds a module's link for the length of one action and builds the text that identifies a module.
 * ModuleUse decides from the record's state and works through the link object it is given, which
 * must outlive it because the destructor calls it again. DriverModuleActionLink asks for the
 * active driver at each call and keeps no pointer to it.
 */
#include "ui/hardware/ModuleActions.h"

#include "core/Translate.h"
#include "driver/NetworkBuffer.h"
#include "driver/TalvDriver.h"
#include "io/MacAddress.h"
#include "io/ModuleType.h"

namespace talvex {

bool DriverModuleActionLink::Open(std::uint32_t id)
{
    TalvDriver* driver = ActiveDriver();
    return driver != nullptr && driver->OpenModule(id, false);
}

void DriverModuleActionLink::Close(std::uint32_t id)
{
    if (TalvDriver* driver = ActiveDriver())
        driver->CloseModule(id);
}

bool DriverModuleActionLink::SendNop(std::uint32_t id)
{
    TalvDriver* driver = ActiveDriver();
    return driver != nullptr && driver->SendNop(id);
}

ModuleUse::ModuleUse(ModuleActionLink& link, const ModuleInfoRecord& record) : link_(link), id_(record.id)
{
    if (record.state == STAT_FREE && id_ != 0)
        opened_ = link_.Open(id_);
    // A free module whose opening failed is not usable, nor is one with id 0. A connected one is
    // usable with opened_ false, so the destructor leaves its link alone.
    usable_ = opened_ || (record.state == STAT_CONNECTED && id_ != 0);
}

ModuleUse::~ModuleUse()
{
    if (opened_)
        link_.Close(id_);
}

std::string IdentifyText(const ModuleInfoRecord& record, bool blinking)
{
    MacAddress mac;
    mac.Set(record.mac.data());
    std::string text = FormatTranslated("Name: %s\nHardware: %s\nSoftware: %s\nMAC No: %s", FieldText(record.name).c_str(),
                                        FieldText(record.hwVersion).c_str(), FieldText(record.swVersion).c_str(),
                                        ModuleMacText(mac).c_str());
    if (blinking)
        text += Translate("\n\nModule can be identified by fast blinking.");
    return text;
}

} // namespace talvex
