#include "core/ParameterFiles.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "platform/AtomicFile.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace talvex {

namespace {

constexpr const char* kNames[kParamFileCount] = {
    "ParameterTable.txt", "VariableTable.txt", "ToolTable.txt", "MappingTable.txt",
    "GuiSettings.txt",    "Users.txt",         "storage.txt",   "SpindleMapping.txt",
    "LogicArray.txt",     "dealer.txt",        "ModbusTable.txt", "Hotkeys.txt"};

// The order of the last close, which differs from the opening order.
constexpr ParamFile kCloseOrder[kParamFileCount] = {
    ParamFile::ParameterTable, ParamFile::VariableTable, ParamFile::ToolTable,   ParamFile::MappingTable,
    ParamFile::GuiSettings,    ParamFile::Hotkeys,       ParamFile::Storage,     ParamFile::SpindleMapping,
    ParamFile::LogicArray,     ParamFile::Users,         ParamFile::Dealer,      ParamFile::ModbusTable};

struct FileSet {
    std::array<std::unique_ptr<ParaFile>, kParamFileCount> files;
    FileSet()
    {
        for (auto& f : files)
            f = std::make_unique<ParaFile>(ParaFile::kUpdate);
        // The accounts and their password hashes are for this account's eyes only.
        files[static_cast<int>(ParamFile::Users)]->SetFileMode(0600);
    }
};

} // namespace

std::string TellUnwritten(const std::vector<const ParaFile*>& files)
{
    std::string text;
    for (const ParaFile* file : files) {
        if (!file->IsModified())
            continue;
        const std::string name = file->GetName().string();
        // A line each in the message list (the log gets it too).
        Print(FormatTranslated("%s could not be written: %s", name.c_str(), file->LastError().c_str()));
        text += "\n" + name + ": " + file->LastError();
    }
    return text.empty() ? text : Translate("Could not write Parameterfile.") + text;
}

const char* ParameterFileName(ParamFile file)
{
    return kNames[static_cast<int>(file)];
}

ParaFile& GetParameterFile(ParamFile file)
{
    // Never destroyed: variable views that live until the process ends close the set from their
    // destructors. Files still modified at exit are written by the exit handler instead.
    static FileSet* const set = [] {
        auto* s = new FileSet;
        std::atexit([] {
            for (auto& f : set->files)
                if (f->IsModified()) {
                    LogMessage(0x11, "Parameter file %s Close() without Write()!", f->GetName().c_str());
                    f->Write();
                }
        });
        return s;
    }();
    return *set->files[static_cast<int>(file)];
}

bool OpenParameterFile(ParaFile& file, const std::string& name)
{
    const std::string path = GetConfigDir() + "/" + name;
    LogMessage(0x13, "Loading file %s", path.c_str());
    if (file.Open(path)) {
        file.SetSectionEnd(static_cast<int>(file.GetLineCount()));
        file.HoldFolder();
        return true;
    }
    const std::string reason = file.LastError();
    LogMessage(0x12, "#PARAMETERS Loading file %s failed.", path.c_str());
    // Made anew, it would replace the link and drop what it names: the operator decides.
    if (reason == ParaFile::kLinkedPrivateFile)
        FatalErrorExit(Translate("Fatal error"),
                       FormatTranslated("%s is a symbolic link.\nThis private file is not read or changed through a "
                                        "link.\nPlease replace the link by the file itself.",
                                        path.c_str()));
    if (!file.Create(path)) {
        LogMessage(0x11, "#PARAMETERS Creating file %s failed.", path.c_str());
        LogMessage(0x11, "#PARAMETERS %s: %s; %s", path.c_str(), reason.c_str(), file.LastError().c_str());
        // A configuration folder that is unusable is no matter of a new installation.
        const std::string folderProblem = ConfigFolderProblem();
        if (!folderProblem.empty()) {
            LogMessage(0x11, "#PARAMETERS %s", folderProblem.c_str());
            FatalErrorExit(Translate("Fatal error"), folderProblem);
        }
        FatalErrorExit(Translate("Fatal error"),
                       Translate("Parameter files don't exist or are corrupted,\nPlease re-install the program.") +
                           "\n" + path);
    }
    LogMessage(0x13, "#PARAMETERS new File %s created.", path.c_str());
    file.HoldFolder();
    return false;
}

void RemoveLeftTemporaries()
{
    const auto isTemporary = [](const std::string& file) {
        for (const char* name : kNames)
            if (IsLeftTemporaryOf(file, name))
                return true;
        return false;
    };
    for (const fs::path& file : RemoveLeftFiles(GetConfigDir(), isTemporary))
        LogMessage(0x13, "#PARAMETERS %s, left by a write cut short, removed", file.c_str());
}

bool OpenParameterFiles()
{
    // The files are written back into this folder only while it is still there.
    TakeConfigFolder();
    bool existed = true;
    for (int i = 0; i < kParamFileCount; ++i) {
        const bool ok = OpenParameterFile(GetParameterFile(static_cast<ParamFile>(i)), kNames[i]);
        if (i < 6)
            existed = existed && ok;
    }
    return existed;
}

void CloseParameterFiles(bool startupComplete)
{
    for (ParamFile id : kCloseOrder) {
        ParaFile& f = GetParameterFile(id);
        if (f.IsOpened()) {
            bool written = true;
            if (f.IsModified()) {
                LogMessage(0x11, "#PARAMETERS warning: file %s not written!", f.GetName().c_str());
                written = f.Write();
            }
            // A file that could not be written keeps its lines, so that the exit tries again.
            if (written)
                f.Close();
        } else if (startupComplete) {
            LogMessage(0x12, "#PARAMETERS warning: file %s already closed", f.GetName().c_str());
        }
    }
}

} // namespace talvex
