#include "ui/operation/MacroEditing.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/TextDecoding.h"
#include "core/Translate.h"
#include "interp/MacroTable.h"
#include "machine/MachineSettings.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace talvex {

namespace {

// The whole file as UTF-8; nothing when it is no regular file, cannot be read or is broken
// text of a marked encoding.
std::optional<std::string> ReadMacroFile(const std::string& path)
{
    std::error_code error;
    // A FIFO of the name would block the window.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    DecodedText decoded = DecodeText(bytes);
    if (!decoded.ok)
        return std::nullopt;
    return std::move(decoded.text);
}

// Macro files are written with LF line ends only.
std::string WithLfLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

// The hotkeys as they were, however the editing ends.
class HotkeysOff {
public:
    explicit HotkeysOff(MacroEditPort& port) : port_(port), was_(port.HotkeysEnabled()) { port_.EnableHotkeys(false); }
    ~HotkeysOff() { port_.EnableHotkeys(was_); }
    HotkeysOff(const HotkeysOff&) = delete;
    HotkeysOff& operator=(const HotkeysOff&) = delete;

private:
    MacroEditPort& port_;
    bool was_;
};

} // namespace

MacroEditing::MacroEditing(MacroEditPort& port)
    : macroField(GetMachineSettings().MacroDir), iconField(GetMachineSettings().IconDir), port_(port)
{
}

std::string MacroEditing::MacroFilePath(int index) const
{
    return (std::filesystem::path(MakeConfigAbsolute(macroField)) / (GetMacroName(index) + ".txt")).string();
}

bool MacroEditing::EditMacro(int index)
{
    if (GetMacroName(index).empty())
        return false;
    const std::string path = MacroFilePath(index);
    HotkeysOff hotkeys(port_);
    std::string text;
    std::error_code error;
    // A missing file starts empty; one that is there but unreadable would be wiped by a save.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        std::optional<std::string> read = ReadMacroFile(path);
        if (!read) {
            port_.ShowMessage(FormatTranslated("Cannot open file %s", path.c_str()), Translate("Edit Macro"));
            return false;
        }
        text = std::move(*read);
    }
    while (port_.RunEditor(text)) {
        if (WriteMacro(path, text))
            return true;
    }
    return false;
}

bool MacroEditing::WriteMacro(const std::string& path, std::string& text)
{
    errno = 0;
    if (WriteFileAtomically(path, WithLfLineEnds(text))) {
        LogMessage(kLogUserActions | 3, "Create Macro_File: %s", path.c_str());
        changed_ = true;
        return true;
    }
    const int reason = errno;
    LogMessage(kLogUserActions | 1, "Could not create Macro_File: %s", path.c_str());
    // No reason given (the name is taken by a folder, say): an input/output error. A full disk
    // is told as one, as for the parameter files.
    const std::string why = IsNoRoomError(reason) ? std::string("the disk is full")
                                                  : std::string(std::strerror(reason ? reason : EIO));
    // The message list keeps it after the box.
    Print(FormatTranslated("%s could not be written: %s", path.c_str(), why.c_str()));
    port_.ShowMessage(FormatTranslated("The macro file %s could not be written: %s", path.c_str(), why.c_str()),
                      Translate("Edit Macro"));
    return false;
}

void MacroEditing::ChooseMacroFolder()
{
    ChooseFolder(macroField, "Select macro directory");
}

void MacroEditing::ChooseIconFolder()
{
    ChooseFolder(iconField, "Select macro icon directory");
}

void MacroEditing::ChooseFolder(std::string& field, const char* message)
{
    if (std::optional<std::string> chosen = port_.ChooseFolder(MakeConfigAbsolute(field), Translate(message)))
        field = MakeConfigRelative(*chosen);
}

void MacroEditing::StoreFolders()
{
    SetMacroDir(macroField);
    SetIconDir(iconField);
    MachineSettings& settings = GetMachineSettings();
    settings.MacroDir = MakeConfigRelative(macroField);
    settings.IconDir = MakeConfigRelative(iconField);
    ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
    settings.Save(file, true);
    // The folders stay in force until the program ends.
    if (!file.Write())
        port_.ShowMessage(TellUnwritten({&file}), Translate("System error!"));
}

} // namespace talvex
