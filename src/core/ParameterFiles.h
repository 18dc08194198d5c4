#pragma once
// The twelve parameter files of the configuration folder: process-wide ParaFile objects in
// update mode, opened once at start-up (missing ones are created empty) and written back when
// changed. A file that can be neither opened nor created ends the program ("Fatal error").
#include "core/ParaFile.h"

#include <string>
#include <vector>

namespace talvex {

// In the order in which they are opened.
enum class ParamFile : int {
    ParameterTable, // axis parameters, work offsets, axis map, machine settings
    VariableTable,  // global variables #100-#999 (guarded by Parameters::VariableLock)
    ToolTable,
    MappingTable,
    GuiSettings,
    Users,
    Storage,
    SpindleMapping,
    LogicArray,
    Dealer,
    ModbusTable,
    Hotkeys,
};
inline constexpr int kParamFileCount = 12;

const char* ParameterFileName(ParamFile file);
ParaFile& GetParameterFile(ParamFile file);

// Tells the files among these that their last Write left unwritten (a full disk, a folder
// without rights): a line each in the log and the message list, where it outlasts the box, and
// returned as the box's text, "Could not write Parameterfile." and each file with its reason.
// Empty when every one of them was written.
std::string TellUnwritten(const std::vector<const ParaFile*>& files);

// Opens all twelve in order; true when each of the first six (ParameterTable.txt to Users.txt)
// existed, false when one of them had to be created (a first start).
bool OpenParameterFiles();
// Removes the temporary copies of parameter files that a write cut short (a crash, a kill) left
// in the configuration folder. Only while this process holds the folder's lock.
void RemoveLeftTemporaries();
// Opens one file of the set from the configuration folder; true when it existed, false when it
// was created. Ends the program through FatalErrorExit when it can be neither.
bool OpenParameterFile(ParaFile& file, const std::string& name);
// Writes every open file that is still modified and closes the set (the last variable view
// does this); `startupComplete` decides whether an already closed file is worth a warning.
void CloseParameterFiles(bool startupComplete);

} // namespace talvex
