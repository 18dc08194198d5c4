/*
 * Keeps the lists of connected and of detected modules behind the hardware selection and moves
 * modules between them. Each list is a pair of vectors, records and display texts, which must be
 * changed together because one index serves both; the exception is the "none found" line, a text
 * without a record. At most one of the two selections is set, and the operations act on that one.
 * Entry 0 of the connected list is the primary module, and whether the configuration is valid is
 * worked out from it and the texts.
 */
#include "ui/hardware/HardwareSelectionModel.h"

#include "core/Translate.h"
#include "driver/NetworkBuffer.h"
#include "io/ModuleType.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace talvex {

namespace {

// The first %s takes the required version, the second the current one; both users pass them in
// that order.
const char* const kObsoleteFirmware = "This module has an obsolete Firmware version\nPlease perform an "
                                      "update, first.\nRequired version: %s\nCurrent version: %s";

// The opening bracket comes from ConnectedEntryText and is the only mark of a problem entry. A
// translation of "(problem: %s)" must therefore keep it as the first character.
bool IsProblemItem(const std::string& text) { return !text.empty() && text.front() == '('; }

int TypeOf(const ModuleInfoRecord& record, std::string& minimumFirmware)
{
    return GetModuleType(record, minimumFirmware);
}

} // namespace

HardwareSelectionModel::HardwareSelectionModel(const std::vector<Configured>& configured, Ports ports)
    : ports_(std::move(ports))
{
    // The order matters: the scan leaves out modules whose text is already in the connected list,
    // so that list must be filled first.
    LoadConnectedList(configured);
    ScanNetwork();
    // The state at the start is kept apart because later changes to the list overwrite
    // configValid_.
    configValidAtStart_ = configValid_;
    if (!connected_.empty() && configValid_) {
        primaryMacAtStart_.Set(connected_[0].mac.data());
        primaryTypeAtStart_ = ModuleTypeOf(connected_[0]);
    }
}

void HardwareSelectionModel::LoadConnectedList(const std::vector<Configured>& configured)
{
    connected_.clear();
    connectedItems_.clear();
    connectedSel_ = -1;
    for (const Configured& entry : configured) {
        ModuleInfoRecord record;
        int type = 0;
        std::string minimum;
        if (entry.record) {
            record = *entry.record;
            type = TypeOf(record, minimum);
        } else {
            // A configured module without a record still gets an entry, with its MAC address and a
            // state that makes it a problem entry, so the operator sees what is missing.
            CopyField(record.name, Translate("unknown module"));
            record.mac = entry.mac;
            record.state = STAT_DOWN;
        }
        if (type == kModuleFirmwareTooOld) {
            // An id of 0 means there is nothing to close. This port may be left unset; the others
            // are called without a test.
            if (record.id != 0 && ports_.closeModule)
                ports_.closeModule(record.id);
            ports_.message(FormatTranslated(kObsoleteFirmware, minimum.c_str(), FieldText(record.swVersion).c_str()),
                           ports_.description(record));
            // The module enters no list here, so the scan that follows in the constructor can
            // offer it among the detected ones, where it can be updated.
            continue;
        }
        std::string text;
        ConnectedEntryText(record, text);
        connectedItems_.push_back(text);
        connected_.push_back(record);
    }
    UpdateDemoState();
}

bool HardwareSelectionModel::ConnectedEntryText(const ModuleInfoRecord& record, std::string& text) const
{
    // These two states give the normal description; any other gives the problem text. `text` is
    // set either way, so callers may ignore the result.
    if (record.state == STAT_FREE || record.state == STAT_CONNECTED) {
        text = ports_.description(record);
        return true;
    }
    text = FormatTranslated("(problem: %s)", ModuleIdText(record).c_str());
    return false;
}

bool HardwareSelectionModel::ScanNetwork()
{
    detected_.clear();
    detectedItems_.clear();
    detectedSel_ = -1;
    int count = 0;
    for (const ModuleInfoRecord& record : ports_.scan()) {
        ++count;
        const std::string text = ports_.description(record);
        // The comparison is by text, not by MAC address. A module that is connected as a problem
        // entry has a different text there, so it is listed again once the scan finds it.
        if (std::find(connectedItems_.begin(), connectedItems_.end(), text) != connectedItems_.end())
            continue;
        detectedItems_.push_back(text);
        detected_.push_back(record);
    }
    // `count` includes the modules skipped above: one found and already connected gives "1 module
    // found", an empty list and a true result. The placeholder appears only when the scan itself
    // was empty.
    if (count == 0) {
        detectedEnabled_ = false;
        detectedItems_.push_back(Translate("-- none found --"));
        scanResult_ = Translate("No hardware found,\nProgram will run in DEMO mode.");
    } else {
        detectedEnabled_ = true;
        scanResult_ = count == 1 ? Translate("1 module found") : FormatTranslated("%d modules found", count);
    }
    return detected_.empty();
}

void HardwareSelectionModel::SelectDetected(int index)
{
    // The range is checked against the records, so a click on the placeholder selects nothing.
    detectedSel_ = index >= 0 && index < static_cast<int>(detected_.size()) ? index : -1;
    if (!detectedEnabled_)
        detectedSel_ = -1;
    connectedSel_ = -1;
}

void HardwareSelectionModel::SelectConnected(int index)
{
    connectedSel_ = index >= 0 && index < static_cast<int>(connected_.size()) ? index : -1;
    detectedSel_ = -1;
}

int HardwareSelectionModel::IndexByMac(const std::vector<ModuleInfoRecord>& list, const ModuleInfoRecord& record)
{
    // Gives the first match or -1. The MAC address identifies a module even when its name or state
    // has changed.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].mac == record.mac)
            return static_cast<int>(i);
    return -1;
}

bool HardwareSelectionModel::HasSameName(const std::vector<ModuleInfoRecord>& list, const ModuleInfoRecord& record)
{
    // This is the name field of the record, not the alias, so two modules of the same kind match
    // even if one has been renamed.
    const std::string name = FieldText(record.name);
    return std::any_of(list.begin(), list.end(), [&](const ModuleInfoRecord& r) { return FieldText(r.name) == name; });
}

bool HardwareSelectionModel::PrimaryIsAxisController() const
{
    return !connected_.empty() && IsMotionModule(connected_[0]);
}

bool HardwareSelectionModel::TopMayChange() const
{
    if (connected_.empty())
        return false;
    // The primary may give up its place if it is no axis controller, or if the next entry is one
    // and can take over. An axis controller followed by an extension therefore stays on top.
    return !IsMotionModule(connected_[0]) || (connected_.size() > 1 && IsMotionModule(connected_[1]));
}

void HardwareSelectionModel::UpdateDemoState()
{
    // One problem entry is enough to make the configuration invalid, even below a working axis
    // controller.
    configValid_ = PrimaryIsAxisController() && std::none_of(connectedItems_.begin(), connectedItems_.end(), IsProblemItem);
    // This overrides the operator's tick, so the box starts afresh after each connect or
    // disconnect.
    demoChecked_ = !configValid_;
}

void HardwareSelectionModel::SetDemoChecked(bool checked)
{
    // A change is ignored while the box is disabled, so demo mode cannot be left without an axis
    // controller on top.
    if (ButtonStates().demoEnabled)
        demoChecked_ = checked;
}

HardwareSelectionModel::Buttons HardwareSelectionModel::ButtonStates() const
{
    Buttons b;
    const int count = static_cast<int>(connected_.size());
    b.identify = b.connect = b.update = detectedSel_ >= 0;
    if (detectedSel_ >= 0) {
        const int type = ModuleTypeOf(detected_[detectedSel_]);
        b.test = type == kModuleNetRask3 || type == kModuleNetRask4 || type == kModuleNetPortix1;
    }
    // Moving entry 1 up or entry 0 down replaces the primary, so both ask TopMayChange; moves
    // further down are free. With an axis controller and two extensions, entry 1 can go down but
    // not up.
    b.up = connectedSel_ > 0 && (connectedSel_ > 1 || TopMayChange());
    b.down = connectedSel_ >= 0 && connectedSel_ < count - 1 && (connectedSel_ > 0 || TopMayChange());
    b.disconnect = connectedSel_ >= 0;
    b.rename = detectedSel_ >= 0 || connectedSel_ >= 0;
    b.demoEnabled = !connectedItems_.empty() && PrimaryIsAxisController();
    return b;
}

void HardwareSelectionModel::Connect()
{
    if (detectedSel_ < 0)
        return;
    const ModuleInfoRecord record = detected_[detectedSel_];
    // A module already connected under the same MAC goes first, whatever happens to this one.
    if (const int old = IndexByMac(connected_, record); old >= 0) {
        connected_.erase(connected_.begin() + old);
        connectedItems_.erase(connectedItems_.begin() + old);
        // Erasing shifts the later entries, so the selection moves along with its module or is
        // dropped with it.
        if (connectedSel_ == old)
            connectedSel_ = -1;
        else if (connectedSel_ > old)
            --connectedSel_;
        UpdateDemoState();
    }
    // Taken after the removal above: if the sole entry was this same module, the list counts as
    // empty and the module must again qualify as primary.
    const bool wasEmpty = connectedItems_.empty();
    std::string minimum;
    const int type = TypeOf(record, minimum);
    const std::string caption = Translate("Connect module");
    if (type == kModuleFirmwareTooOld) {
        ports_.message(FormatTranslated(kObsoleteFirmware, minimum.c_str(), FieldText(record.swVersion).c_str()), caption);
        return;
    }
    // Refused without a message. As with the other refusals, the module stays in the detected
    // list.
    if (type == kModuleUnknown)
        return;
    const bool axis = IsMotionModuleType(type);
    if (wasEmpty && !axis) {
        ports_.message(Translate("Please select an axis controller as primary module,\nfirst. You can add extension "
                                 "modules later."),
                       caption);
        return;
    }
    // An axis controller takes the top place when the present primary is none; in all other cases
    // the module is appended.
    if (!wasEmpty && axis && !IsMotionModule(connected_[0])) {
        connectedItems_.insert(connectedItems_.begin(), ports_.description(record));
        connected_.insert(connected_.begin(), record);
        connectedSel_ = 0;
    } else {
        // A name is asked for only if a connected module has the same name field and this one has
        // no alias. Cancel or an empty answer does not stop the connection.
        if (HasSameName(connected_, record) && ports_.alias(record).empty()) {
            const std::optional<std::string> name = ports_.askName(
                Translate("When connecting more than one module it is\nrecommended to assign a unique name to each."));
            if (name && !name->empty())
                ports_.setAlias(record, *name);
        }
        // The description is fetched after the alias is set, so that the entry can show the new
        // name.
        connectedItems_.push_back(ports_.description(record));
        connected_.push_back(record);
        connectedSel_ = static_cast<int>(connected_.size()) - 1;
    }
    detected_.erase(detected_.begin() + detectedSel_);
    detectedItems_.erase(detectedItems_.begin() + detectedSel_);
    detectedSel_ = -1;
    // Comes before UpdateDemoState, so that old problem entries do not keep the new configuration
    // invalid. With one problem entry that is no axis controller, connecting one puts it at 0,
    // removes the old entry and gives a valid configuration.
    RemoveProblemEntries();
    UpdateDemoState();
}

void HardwareSelectionModel::RemoveProblemEntries()
{
    if (!PrimaryIsAxisController())
        return;
    for (int i = 0; i < static_cast<int>(connected_.size());) {
        // The selected entry, here the module just connected, is kept whatever its text. After an
        // erase `i` stays, because the next entry has moved into its place.
        if (i != connectedSel_ && IsProblemItem(connectedItems_[i])) {
            connected_.erase(connected_.begin() + i);
            connectedItems_.erase(connectedItems_.begin() + i);
            if (connectedSel_ > i)
                --connectedSel_;
        } else {
            ++i;
        }
    }
}

void HardwareSelectionModel::Disconnect()
{
    if (connectedSel_ < 0)
        return;
    // The question comes only when the primary is an axis controller with none right after it. A
    // refusal leaves both lists as they were.
    if (connectedSel_ == 0 && !TopMayChange() &&
        !ports_.confirm(Translate("After removing the axis controller (primary\nmodule) the machine will no longer "
                                  "work.\nThe program will switch to DEMO mode."),
                        Translate("Disconnect module")))
        return;
    const ModuleInfoRecord record = connected_[connectedSel_];
    // Uses the plain description even for a problem entry, whose bracketed text belongs to the
    // connected list.
    const std::string text = ports_.description(record);
    // The placeholder has no entry: it goes before a module comes back into the list.
    if (!detectedEnabled_) {
        detectedItems_.clear();
        detectedEnabled_ = true;
    }
    // The scan may have listed the same module already, so its entry is replaced and no second one
    // with that MAC address is added.
    if (const int idx = IndexByMac(detected_, record); idx >= 0) {
        detectedItems_[idx] = text;
        detected_[idx] = record;
    } else {
        detectedItems_.push_back(text);
        detected_.push_back(record);
    }
    connected_.erase(connected_.begin() + connectedSel_);
    connectedItems_.erase(connectedItems_.begin() + connectedSel_);
    connectedSel_ = -1;
    detectedSel_ = static_cast<int>(detected_.size()) - 1;
    UpdateDemoState();
}

// Swaps records and texts alike and lets the selection follow the moved module. Neither index is
// checked here: Up and Down call it only when ButtonStates allows the move, which also keeps both
// in range.
void HardwareSelectionModel::SwapConnected(int a, int b)
{
    std::swap(connected_[a], connected_[b]);
    std::swap(connectedItems_[a], connectedItems_[b]);
    connectedSel_ = b;
}

void HardwareSelectionModel::Up()
{
    if (ButtonStates().up)
        SwapConnected(connectedSel_, connectedSel_ - 1);
}

void HardwareSelectionModel::Down()
{
    if (ButtonStates().down)
        SwapConnected(connectedSel_, connectedSel_ + 1);
}

void HardwareSelectionModel::Rename(const std::function<std::optional<std::string>(const std::string&)>& ask)
{
    const bool detected = detectedSel_ >= 0;
    if (!detected && connectedSel_ < 0)
        return;
    const ModuleInfoRecord record = detected ? detected_[detectedSel_] : connected_[connectedSel_];
    const std::string old = ports_.alias(record);
    const std::optional<std::string> typed = ask(old);
    if (!typed)
        return;
    // An empty or unchanged name leaves the alias as it is; no value at all means the question was
    // cancelled.
    if (*typed != old && !typed->empty())
        ports_.setAlias(record, *typed);
    // The text is built anew by the rule of its list, so a renamed problem entry keeps its bracket
    // and goes on counting as a problem.
    if (detected)
        detectedItems_[detectedSel_] = ports_.description(record);
    else
        ConnectedEntryText(record, connectedItems_[connectedSel_]);
}

} // namespace talvex
