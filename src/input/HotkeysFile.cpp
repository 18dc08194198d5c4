// The hotkeys file: the table as version 3 ("HK_" keys, one numbered entry per assignment), and
// the reading of versions 1 (in "GuiSettings.txt") and 2 (in "Hotkeys.txt" with "ExtraFile"),
// one group of keys per action, which are rewritten as version 3 at their first load.
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "input/Hotkeys.h"

#include <string>
#include <vector>

namespace talvex {
namespace {

constexpr int kHotkeysFileVersion = 3;
// Legacy files know the first 119 actions.
constexpr int kLegacyHotkeyActions = 119;
// The kind bits of a legacy action.
constexpr int kLegacyKeyBit = 0x02;
constexpr int kLegacySignalBit = 0x04;
constexpr int kLegacyRemoteBit = 0x08;
constexpr int kLegacyFunctionBit = 0x10;

// Every key of the file's lines that starts with "HK_".
std::vector<std::string> HotkeyFileKeys(const ParaFile& file)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < file.GetLineCount(); ++i) {
        const std::string& line = file.GetLine(i);
        const std::string key = line.substr(0, line.find('='));
        if (key.rfind("HK_", 0) == 0)
            keys.push_back(key);
    }
    return keys;
}

} // namespace

bool Hotkeys::ExportFile(bool clearFirst, ParaFile& file)
{
    if (clearFirst)
        file.Clear();
    else
        for (const std::string& key : HotkeyFileKeys(file))
            file.Remove(key);
    file.SetInt("HK_File_Version", kHotkeysFileVersion);
    int i = 0;
    for (int a = 0; a < GetActionCount(); ++a)
        for (const HotkeyAssignment& entry : actions_[a].assignments) {
            file.SetIntIdx("HK_Actnum", i, a);
            file.SetIntIdx("HK_Type", i, entry.kind);
            switch (entry.kind) {
            case HotkeyKind::Key:
                file.SetStringIdx("HK_Char", i, entry.keyName);
                file.SetIntIdx("HK_Code", i, entry.keyCode);
                file.SetIntIdx("HK_Mod", i, entry.modifiers);
                break;
            case HotkeyKind::Signal:
                file.SetIntIdx("HK_SigNum", i, entry.signal);
                break;
            case HotkeyKind::RemoteButton:
            case HotkeyKind::FunctionButton:
                file.SetIntIdx("HK_Key", i, entry.button);
                break;
            default:
                break;
            }
            ++i;
        }
    return file.Write();
}

bool Hotkeys::IsTextKey(std::string_view key)
{
    if (key == "ExtraFile")
        return true;
    for (std::string_view name : {"HK_Char_", "HK_Actnum_", "Hotkey_Char_"})
        if (key.size() > name.size() && key.starts_with(name) &&
            key.find_first_not_of("0123456789", name.size()) == std::string_view::npos)
            return true;
    return false;
}

bool Hotkeys::ImportFile(bool functionButtonsOnly, ParaFile& file)
{
    ParaFile& hotkeysFile = GetParameterFile(ParamFile::Hotkeys);
    ParaFile* source = &file;
    int version = 0;
    // A version that is no number stays 0 and is refused below, not taken for a missing one.
    std::string versionText;
    const bool hasVersion = file.GetRaw("HK_File_Version", versionText);
    file.GetInt("HK_File_Version", version);
    if (!hasVersion) {
        version = 2;
        std::string extra;
        if (&file == &hotkeysFile && !file.GetRaw("ExtraFile", extra)) {
            version = 1;
            source = &GetParameterFile(ParamFile::GuiSettings);
        }
    }
    // Refused before the table is emptied: the next save, or a settings import that exports at
    // once, would write the empty table back.
    if (version == 0) {
        ShowMessageBox(Translate("Message"),
                       Translate("The given import file for Hotkeys has a wrong or too old "
                                 "format.\nNo conversiation is possible."));
        return false;
    }
    if (version < 0 || version > kHotkeysFileVersion) {
        LogMessage(kLogAlways | 2, "Hotkeys: %s has file version %d, which cannot be read; nothing read",
                   file.GetName().c_str(), version);
        return false;
    }
    bool keepExisting = false;
    source->GetBool("KeepExisting", keepExisting);
    if (!keepExisting)
        ClearAll();
    if (version == kHotkeysFileVersion)
        ImportVersion3(functionButtonsOnly, *source);
    else
        ImportLegacy(functionButtonsOnly, *source);
    // Converts a legacy layout at its first load and stores a merge at once.
    if (!functionButtonsOnly && (!hasVersion || keepExisting))
        ExportFile(true, hotkeysFile);
    return true;
}

void Hotkeys::AddFileEntry(int number, int action, const HotkeyAssignment& input)
{
    const std::string reason = RefusalReason(action, input);
    if (!reason.empty()) {
        LogMessage(kLogAlways | 2, "Hotkeys: entry %d dropped: %s", number, reason.c_str());
        return;
    }
    if (!ReassignKey(action, input))
        LogMessage(kLogAlways | 3, "Hotkeys: entry %d dropped: its input stays with the action that holds it",
                   number);
}

void Hotkeys::ImportVersion3(bool functionButtonsOnly, ParaFile& file)
{
    for (int i = 0;; ++i) {
        int action = 0;
        std::string actionText;
        // The list ends at the first missing entry; an action that is no number is dropped below.
        if (!file.GetIntIdx("HK_Actnum", i, action) && !file.GetStringIdx("HK_Actnum", i, actionText))
            return;
        HotkeyAssignment input;
        if (!file.GetIntIdx("HK_Type", i, input.kind)) {
            LogMessage(kLogAlways | 2, "Hotkeys: entry %d dropped: no kind", i);
            continue;
        }
        bool complete = true;
        switch (input.kind) {
        case HotkeyKind::Key:
            if (functionButtonsOnly)
                continue;
            complete = file.GetStringIdx("HK_Char", i, input.keyName) &&
                       file.GetIntIdx("HK_Code", i, input.keyCode) &&
                       file.GetIntIdx("HK_Mod", i, input.modifiers);
            break;
        case HotkeyKind::Signal:
            if (functionButtonsOnly)
                continue;
            complete = file.GetIntIdx("HK_SigNum", i, input.signal);
            break;
        case HotkeyKind::RemoteButton:
            if (functionButtonsOnly)
                continue;
            complete = file.GetIntIdx("HK_Key", i, input.button);
            break;
        case HotkeyKind::FunctionButton:
            complete = file.GetIntIdx("HK_Key", i, input.button);
            break;
        default:
            // It would never match an input, yet be stored again with every save.
            LogMessage(kLogAlways | 2, "Hotkeys: entry %d dropped: unknown kind %d", i, input.kind);
            continue;
        }
        if (!complete) {
            LogMessage(kLogAlways | 2, "Hotkeys: entry %d dropped: a key of kind %d is missing", i,
                       input.kind);
            continue;
        }
        AddFileEntry(i, action, input);
    }
}

void Hotkeys::ImportLegacy(bool functionButtonsOnly, ParaFile& file)
{
    for (int n = 0; n < kLegacyHotkeyActions; ++n) {
        int kinds = 0;
        if (!file.GetIntIdx("HK_SignalType", n, kinds)) {
            int hard = 0;
            if (!file.GetIntIdx("Hotkey_IsHard", n, hard))
                continue;
            kinds = hard != 0 ? kLegacySignalBit : kLegacyKeyBit;
        }
        if (kinds == 0)
            continue;
        // Only function buttons wanted: an action that holds a key, a signal or a USB button
        // gives none of its inputs.
        if (kinds & kLegacyKeyBit) {
            if (functionButtonsOnly)
                continue;
            HotkeyAssignment key;
            key.kind = HotkeyKind::Key;
            const bool hasCode = file.GetIntIdx("Hotkey_Code", n, key.keyCode);
            if (hasCode && key.keyCode == 0)
                continue;
            const bool hasMask = file.GetIntIdx("Hotkey_Mask", n, key.modifiers);
            const bool hasName = file.GetStringIdx("Hotkey_Char", n, key.keyName);
            if (hasCode && hasMask && hasName)
                AddFileEntry(n, n, key);
        }
        if (kinds & kLegacySignalBit) {
            if (functionButtonsOnly)
                continue;
            int signal = 0;
            if (file.GetIntIdx("HotHkey_Code", n, signal))
                AddFileEntry(n, n, HotkeyAssignment::MakeSignal(signal));
        }
        if (kinds & kLegacyRemoteBit) {
            if (functionButtonsOnly)
                continue;
            int code = 0;
            if (file.GetIntIdx("HotRkey_Code", n, code))
                AddFileEntry(n, n, HotkeyAssignment::MakeRemoteButton(code));
        }
        if (kinds & kLegacyFunctionBit) {
            int number = 0;
            if (file.GetIntIdx("HotFunctionKey", n, number))
                AddFileEntry(n, n, HotkeyAssignment::MakeFunctionButton(number));
        }
    }
}

} // namespace talvex
