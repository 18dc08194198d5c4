// "MappingTable.txt": the mapping's entries, the module list and the alias cache.
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/ModuleType.h"
#include "machine/MachineSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace talvex {

namespace {

constexpr int kLogMapping = kLogUserActions | 3;      // 0x13
constexpr int kLogEntry = kLogInOutput | 4;           // 0x84
constexpr int kLogEntryRefused = kLogUserActions | 2; // 0x12, in the log by default
constexpr int kHardwareDemo = 1;

enum class Key { Absent, Ok, Bad };

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of one entry key, read strictly: text that is not a whole number is Bad.
class EntryReader {
public:
    EntryReader(ParaFile& file, bool output, int index) : file_(file), output_(output), index_(index) {}

    Key Int(const char* word, int& value)
    {
        std::string raw;
        if (!file_.GetRaw(ParaFile::IoKey(output_, word, index_), raw))
            return Key::Absent;
        return TextToIntClamped(Trimmed(raw), value) ? Key::Ok : Key::Bad;
    }

    Key Bool(const char* word, bool& value)
    {
        int v = 0;
        const Key k = Int(word, v);
        if (k == Key::Ok)
            value = v != 0;
        return k;
    }

    // Register values are unsigned 32-bit; older files may hold them as negative ints.
    Key Register(const char* word, std::uint32_t& value)
    {
        std::string raw;
        if (!file_.GetRaw(ParaFile::IoKey(output_, word, index_), raw))
            return Key::Absent;
        double v = 0;
        const std::string text = Trimmed(raw);
        if (!TextToDouble(text, v) || v != std::floor(v) || v < INT_MIN || v > UINT32_MAX)
            return Key::Bad;
        value = v < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) : static_cast<std::uint32_t>(v);
        return Key::Ok;
    }

    Key Double(const char* word, double& value)
    {
        std::string raw;
        if (!file_.GetRaw(ParaFile::IoKey(output_, word, index_), raw))
            return Key::Absent;
        return TextToDouble(Trimmed(raw), value) && std::isfinite(value) ? Key::Ok : Key::Bad;
    }

    bool Text(const char* word, std::string& value)
    {
        return file_.GetString(ParaFile::IoKey(output_, word, index_), value);
    }

    int Index() const { return index_; }

private:
    ParaFile& file_;
    bool output_;
    int index_;
};

// The keys every entry shares. False when the entry is to be skipped.
struct Entry {
    int id = 0;
    int pin = 0;
    std::string name;
    bool hasRange = false;
    int kind = 0;
    int device = 0;
    int reg = 0;
    bool fullRange = false; // all four range keys were readable
    std::uint32_t minReg = 0;
    std::uint32_t maxReg = 1;
    double minVal = 0.0;
    double maxVal = 1.0;

    // The reference as the file gives it.
    IoPin Stored() const
    {
        switch (kind) {
        case IoPin::kModulePin:
            return IoPin(IoPin::kModulePin, pin, 0, 0, 0);
        case IoPin::kLogicNet:
            return IoPin(IoPin::kLogicNet, -pin, 0, 0, 0);
        case IoPin::kModbus:
            return IoPin(IoPin::kModbus, 0, device, reg, pin);
        default:
            return IoPin();
        }
    }

    // The reference the signal gets.
    IoPin Reference(bool output) const
    {
        // The outputs cannot drive a net: such an entry only names its output.
        return output && kind == IoPin::kLogicNet ? IoPin() : Stored();
    }

    void SetRange(Signal& s) const
    {
        s.HasRange = true;
        s.MinReg = minReg;
        s.MaxReg = maxReg;
        s.MinVal = minVal;
        s.MaxVal = maxVal;
    }
};

bool ReadEntry(EntryReader& r, bool output, Entry& e)
{
    if (r.Bool("HasRange", e.hasRange) == Key::Bad)
        return false;
    // The id first: nothing may touch a signal outside the table.
    if (r.Int("Signal", e.id) != Key::Ok || !IsValidSignalId(e.id))
        return false;
    if (!r.Text("Name", e.name))
        return false;
    const Key kind = r.Int("SigType", e.kind);
    if (kind == Key::Bad)
        return false;
    if (kind == Key::Ok && (e.kind < IoPin::kNone || e.kind > IoPin::kModbus)) {
        LogMessage(kLogEntryRefused, "MappingTable: %s entry %d skipped: unknown SigType %d",
                   output ? "output" : "input", r.Index(), e.kind);
        return false;
    }
    // Earlier saves wrote an entry without a pin without its "Pin".
    const Key pin = r.Int("Pin", e.pin);
    if (pin == Key::Bad || (pin == Key::Absent && !(kind == Key::Ok && e.kind == IoPin::kNone)))
        return false;
    if (kind == Key::Absent)
        e.kind = !output && e.pin < 0 ? IoPin::kLogicNet : IoPin::kModulePin;
    // A net number is the pin negated; the smallest int has no negation.
    if (e.kind == IoPin::kLogicNet && e.pin == INT_MIN)
        return false;
    if (e.kind == IoPin::kModbus && (r.Int("Device", e.device) != Key::Ok || r.Int("Register", e.reg) != Key::Ok))
        return false;
    if (e.hasRange) {
        e.fullRange = r.Register("MinReg", e.minReg) == Key::Ok && r.Register("MaxReg", e.maxReg) == Key::Ok &&
                      r.Double("MinVal", e.minVal) == Key::Ok && r.Double("MaxVal", e.maxVal) == Key::Ok;
    }
    return true;
}

BackupSignal MakeBackup(const Entry& e, const IoPin& reference)
{
    BackupSignal b;
    b.id = e.id;
    b.name = e.name;
    b.pin = reference;
    if (e.hasRange)
        e.SetRange(b);
    return b;
}

// One entry of either direction, in the file's key order. An output entry without a level
// removes a level an earlier save left under its index, which would otherwise be read back.
void WriteEntry(ParaFile& file, bool output, int index, const Signal& s, const IoPin& pin, bool invert,
                const int* safetyLevel)
{
    const auto key = [&](const char* word) { return ParaFile::IoKey(output, word, index); };
    file.SetInt(key("Signal"), s.id);
    file.SetString(key("Name"), s.name);
    file.SetBool(key("HasRange"), s.HasRange);
    file.SetInt(key("SigType"), pin.GetKind());
    switch (pin.GetKind()) {
    case IoPin::kModulePin:
        file.SetInt(key("Pin"), pin.GetNumber());
        break;
    case IoPin::kLogicNet:
        file.SetInt(key("Pin"), -pin.GetNumber());
        break;
    case IoPin::kModbus:
        file.SetInt(key("Pin"), pin.GetBit());
        file.SetInt(key("Device"), pin.GetDevice());
        file.SetInt(key("Register"), pin.GetRegister());
        break;
    default:
        // The reader requires it of every entry.
        file.SetInt(key("Pin"), 0);
        break;
    }
    if (s.HasRange) {
        file.SetRaw(key("MinReg"), std::to_string(s.MinReg));
        file.SetRaw(key("MaxReg"), std::to_string(s.MaxReg));
        file.SetDouble(key("MinVal"), s.MinVal);
        file.SetDouble(key("MaxVal"), s.MaxVal);
    } else if (!output) {
        file.SetBool(key("Invert"), invert);
    }
    if (output) {
        if (safetyLevel)
            file.SetInt(key("SafetyLevel"), *safetyLevel);
        else
            file.Remove(key("SafetyLevel"));
    }
}

} // namespace

void IoMapping::ReadMapping(ParaFile& file)
{
    std::unique_lock lock(mutex_);
    LogMessage(kLogMapping, "ReadMapping");
    int numInputs = 0;
    int numOutputs = 0;
    bool keepExisting = false;
    file.GetInt("NumInputs", numInputs);
    file.GetInt("NumOutputs", numOutputs);
    file.GetBool("KeepExisting", keepExisting);
    // A count beyond the file's lines names entries that cannot be there.
    const int lines = static_cast<int>(std::min<std::size_t>(file.GetLineCount(), INT_MAX));
    numInputs = std::clamp(numInputs, 0, lines);
    numOutputs = std::clamp(numOutputs, 0, lines);

    if (!keepExisting) {
        ClearSignalsLocked();
        BuildDefaultSignalsLocked();
    } else {
        for (int k = 0; k < numOutputs; ++k) {
            int id = 0;
            if (EntryReader(file, true, k).Int("Signal", id) == Key::Ok && IsValidSignalId(id))
                UnassignAllOutputPinsLocked(id);
        }
    }
    for (int k = 0; k < numInputs; ++k)
        ReadInputEntry(file, k);
    for (int k = 0; k < numOutputs; ++k)
        ReadOutputEntry(file, k);
}

void IoMapping::ReadInputEntry(ParaFile& file, int k)
{
    EntryReader r(file, false, k);
    Entry e;
    if (!ReadEntry(r, false, e))
        return;
    UnassignInputLocked(e.id);
    const IoPin reference = e.Reference(false);
    if (e.kind == IoPin::kModulePin)
        LogMessage(kLogEntry, "AssignInput s=%d p=%d n=%s", e.id, e.pin, e.name.c_str());
    else if (e.kind == IoPin::kLogicNet)
        LogMessage(kLogEntry, "AssignInput Logic s=%d #N=%d n=%s", e.id, reference.GetNumber(), e.name.c_str());

    if (e.kind == IoPin::kModbus && e.hasRange) {
        if (e.fullRange) {
            LogMessage(kLogEntry, "AssignInput analogue s=%d d=%d r=%d n=%s", e.id, e.device, e.reg,
                       e.name.c_str());
            const bool taken =
                AssignInputModbusLocked(e.id, reference, e.minVal, e.maxVal, e.minReg, e.maxReg, e.name);
            // Kept like the digital entries, so a save without modules does not drop it.
            BackupSignal backup = MakeBackup(e, reference);
            backup.refused = !taken;
            inputBackups_.push_back(backup);
        }
        return;
    }
    if (e.kind == IoPin::kModbus)
        LogMessage(kLogEntry, "AssignInput MODBUS s=%d d=%d r=%d n=%s", e.id, e.device, e.reg, e.name.c_str());

    bool invert = false;
    if (r.Bool("Invert", invert) != Key::Ok)
        return;
    const bool taken = AssignInputPinLocked(e.id, reference, invert, e.name);
    BackupSignal backup = MakeBackup(e, reference);
    backup.refused = !taken;
    backup.HasRange = false;
    backup.Invert = invert;
    inputBackups_.push_back(backup);
}

void IoMapping::ReadOutputEntry(ParaFile& file, int k)
{
    EntryReader r(file, true, k);
    Entry e;
    if (!ReadEntry(r, true, e))
        return;
    int level = 0;
    const Key levelKey = r.Int("SafetyLevel", level);
    if (levelKey == Key::Bad)
        return;
    const IoPin reference = e.Reference(true);
    if (e.kind == IoPin::kModulePin)
        LogMessage(kLogEntry, "AssignOutput s=%d p=%d n=%s", e.id, e.pin, e.name.c_str());
    RemoveOutputPinEverywhereLocked(reference);

    const auto keepLevel = [&](BackupSignal& backup) {
        if (levelKey != Key::Ok)
            return;
        backup.hasSafetyLevel = true;
        backup.SafetyLevel = level;
        if (OutputSignal* out = GetOutputSignal(e.id))
            out->SafetyLevel = level;
    };

    if (e.kind == IoPin::kModbus && e.hasRange) {
        if (e.fullRange) {
            LogMessage(kLogEntry, "AssignOuput analogue s=%d d=%d r=%d n=%s", e.id, e.device, e.reg, e.name.c_str());
            const bool taken =
                AssignOutputModbusLocked(e.id, reference, e.minVal, e.maxVal, e.minReg, e.maxReg, e.name);
            BackupSignal backup = MakeBackup(e, reference);
            backup.refused = !taken;
            keepLevel(backup);
            outputBackups_.push_back(backup);
        }
        return;
    }
    if (e.kind == IoPin::kModbus)
        LogMessage(kLogEntry, "AssignOuput MODBUS s=%d d=%d r=%d n=%s", e.id, e.device, e.reg, e.name.c_str());

    const bool taken = AssignOutputPinLocked(e.id, reference, e.name);
    // The backup keeps a net the output cannot drive, so that a save writes the entry as read.
    BackupSignal backup = MakeBackup(e, e.Stored());
    backup.refused = !taken;
    backup.HasRange = false;
    keepLevel(backup);
    outputBackups_.push_back(backup);
}

std::vector<const BackupSignal*> IoMapping::HeldInputs() const
{
    std::vector<const BackupSignal*> held;
    for (const BackupSignal& b : inputBackups_) {
        const InputSignal* in = GetInputSignal(b.id);
        // A pin the operator gave the input meanwhile replaces it.
        if (b.pin.IsAssigned() && (b.refused || !CanHoldPin(b.pin, false)) && !(in && in->pin.IsAssigned()))
            held.push_back(&b);
    }
    return held;
}

std::vector<const BackupSignal*> IoMapping::HeldOutputs() const
{
    std::vector<const BackupSignal*> held;
    for (const BackupSignal& b : outputBackups_) {
        if (b.pin.IsAssigned() && (b.refused || !CanHoldPin(b.pin, true)))
            held.push_back(&b);
    }
    return held;
}

bool IoMapping::ReplaceBackup(bool output, int id, const IoPin& pin, const BackupSignal& entry)
{
    std::vector<BackupSignal>& backups = output ? outputBackups_ : inputBackups_;
    for (BackupSignal& b : backups) {
        if (b.id == id && b.pin.Equals(pin)) {
            b = entry;
            return true;
        }
    }
    return false;
}

void IoMapping::DropBackup(bool output, int id, const IoPin& pin)
{
    std::vector<BackupSignal>& backups = output ? outputBackups_ : inputBackups_;
    std::erase_if(backups, [&](const BackupSignal& b) { return b.id == id && b.pin.Equals(pin); });
}

bool IoMapping::WriteToFile(ParaFile& file, bool withModules)
{
    // Only the GUI thread changes the mapping, and it is the one that saves: no lock needed
    // against the worker's reads.
    LogMessage(kLogMapping, "WriteMapping");
    MachineSettings& settings = GetMachineSettings();
    const auto stored = [](const std::vector<BackupSignal>& backups, int id) {
        return std::any_of(backups.begin(), backups.end(),
                           [id](const BackupSignal& b) { return b.id == id; });
    };
    // Entries read that the live table could not take: written back as read.
    const std::vector<const BackupSignal*> heldInputs = HeldInputs();
    const std::vector<const BackupSignal*> heldOutputs = HeldOutputs();
    const auto held = [](const std::vector<const BackupSignal*>& list, int id) {
        return std::any_of(list.begin(), list.end(), [id](const BackupSignal* b) { return b->id == id; });
    };

    bool written = true;
    int i = 0;
    for (int id = 1; id < kSignalIds; ++id) {
        const InputSignal* in = GetInputSignal(id);
        if (!in)
            continue;
        if (in->pin.IsAssigned() ||
            ((IsUserSignalId(id) || stored(inputBackups_, id)) && !held(heldInputs, id)))
            WriteEntry(file, false, i++, *in, in->pin, in->Invert, nullptr);
    }
    for (const BackupSignal* b : heldInputs)
        WriteEntry(file, false, i++, *b, b->pin, b->Invert, nullptr);
    file.SetInt("NumInputs", i);

    int o = 0;
    OutputSignal* out = nullptr;
    IoPin* pin = nullptr;
    int slot = 0;
    while (NextOutputPin(out, pin, slot)) {
        if (out->id == 0)
            continue;
        const bool anyPin = out->pins[0].IsAssigned();
        if (anyPin ||
            (!held(heldOutputs, out->id) && (IsUserSignalId(out->id) || stored(outputBackups_, out->id) ||
                                             out->SafetyLevel != DefaultSafetyLevel(out->id))))
            WriteEntry(file, true, o++, *out, *pin, false, &out->SafetyLevel);
    }
    for (const BackupSignal* b : heldOutputs)
        WriteEntry(file, true, o++, *b, b->pin, false, b->hasSafetyLevel ? &b->SafetyLevel : nullptr);
    file.SetInt("NumOutputs", o);

    // A new installation has no signal wired yet: its normal state, not a fault.
    if (i == 0 || o == 0)
        LogMessage(kLogMapping, "WriteMapping: %d inputs, %d outputs", i, o);

    if (withModules && (settings.DemoMode & kHardwareDemo) == 0) {
        if (&file == &GetParameterFile(ParamFile::MappingTable) && !modules_.empty()) {
            settings.ControllerAdr = ModuleMacText(modules_.front()->address);
            ParaFile& parameters = GetParameterFile(ParamFile::ParameterTable);
            settings.Save(parameters, true);
            written = parameters.Write();
        }
        int index = 0;
        for (const auto& m : modules_) {
            // The type gives a module its pins while it is not connected (Demo mode).
            if (const int type = PinModelType(*m); type != kModuleUnknown)
                file.SetIntIdx("moduleType", index, type);
            else
                file.RemoveIdx("moduleType", index);
            file.SetStringIdx("moduleAdr", index++, ModuleMacText(m->address));
        }
        file.SetInt("moduleNum", index);
    }
    aliases_.Save(file);
    return file.Write() && written;
}

// --- module list and texts ----------------------------------------------------------------------

bool IoMapping::HasModuleList(ParaFile& file)
{
    int count = 0;
    return file.GetInt("moduleNum", count) && count > 0;
}

void IoMapping::LoadModuleList(ParaFile& file)
{
    aliases_.Load(file);
    int count = 0;
    if (!file.GetInt("moduleNum", count))
        return;
    ClearModules();
    // An address that is no address leaves its module out; the operator is told which entry.
    // A module of a stored type gets its pin model at once, so that its pins can be assigned
    // while it is not connected; opening it keeps that object when the type is still the same.
    auto add = [this](const std::string& text, const std::string& where, int type) {
        const MacAddress address = ParseMac(text);
        if (!address.valid) {
            Print(FormatTranslated("%s=%s is no module address (six hexadecimal pairs such as "
                                   "02:00:24:20:00:00): the module is left out",
                                   where.c_str(), text.c_str()));
            return;
        }
        std::unique_ptr<IoModule> record = MakePinModel(type);
        if (!record)
            record = std::make_unique<IoModule>();
        record->address = address;
        AddModule(std::move(record));
    };
    if (count == 0) {
        // No address at all is no module configured.
        if (const std::string& controller = GetMachineSettings().ControllerAdr; !controller.empty())
            add(controller, "ParameterTable.txt: ControllerAdr", kModuleUnknown);
        NumberPins();
        return;
    }
    const std::string fileName = file.GetName().filename().string();
    // A damaged count must not make us look up millions of keys.
    const int lines = static_cast<int>(std::min<std::size_t>(file.GetLineCount(), INT_MAX));
    for (int i = 0; i < std::min(count, lines); ++i) {
        std::string text;
        int type = kModuleUnknown;
        if (!file.GetIntIdx("moduleType", i, type))
            type = kModuleUnknown;
        if (file.GetStringIdx("moduleAdr", i, text))
            add(text, fileName + ": " + ParaFile::IndexedKey("moduleAdr", i), type);
    }
    NumberPins();
}

std::string IoMapping::ModuleAlias(const ModuleInfoRecord& record) const
{
    MacAddress address;
    address.Set(record.mac.data());
    return aliases_.Lookup(address);
}

void IoMapping::SetModuleAlias(const ModuleInfoRecord& record, const std::string& alias)
{
    if (alias.empty())
        return;
    MacAddress address;
    address.Set(record.mac.data());
    aliases_.Add(address, alias);
}

std::string IoMapping::ModuleDescription(const ModuleInfoRecord& record) const
{
    const std::string alias = ModuleAlias(record);
    if (alias.empty())
        return ModuleIdText(record);
    return ModuleProductName(record) + " " + alias;
}

} // namespace talvex
