#pragma once
// Settings files: chosen groups of the configuration in one text file, a section per group
// (ParaGroups.h), with the macro and icon files carried inside. The export writes one; the
// interactive import reads one into the live objects, which then rewrite their own parameter
// files; the start-up copy puts the sections' lines straight into the parameter files before
// anything is loaded from them.
//
// Every settings file is outside input: embedded file names are cut to their base name and must
// carry their kind's extension, line counts and sizes are bounded by the file and by
// kMaxEmbeddedBytes, folders a file names are taken only when they are proper sub-folders of the
// configuration folder without parameter files, no embedded file takes a parameter file's name,
// and the external editor a file names is never taken over. Nothing is written outside the
// parameter files and the macro and icon folders. GUI thread only.
#include "pictures/PictureDecode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvex {

class Hotkeys;
class ParaFile;
class Parameters;

// Settings files above this size are refused.
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 64u << 20;
// Largest icon a section may announce.
inline constexpr int kMaxEmbeddedBytes = 16 << 20;

// The live objects that are not process-wide.
struct SettingsTargets {
    // The view whose global variables are exported and imported; without one "VariableTable.txt"
    // is exported as it stands and "UserVariables" is not imported.
    Parameters* variables = nullptr;
    // The hotkey table while it exists; without it "Hotkeys.txt" is exported as it stands and
    // "Hotkeys" is not imported.
    Hotkeys* hotkeys = nullptr;
    // The GUI settings are imported only once the main window is built.
    bool mainWindow = false;
};

// What a settings file held that neither road takes: a section given again after its first copy,
// and lines without "=" in a section read by key.
struct SettingsSkips {
    std::vector<std::string> repeated;                     // sections given more than once
    std::vector<std::pair<std::string, int>> withoutValue; // a section and its lines without "="
};
// What the operator hears of them; empty when nothing was skipped.
std::string SkippedNotice(const SettingsSkips& skips);

// The import's question before module addresses replace the connected modules.
class SettingsQuestionPort {
public:
    virtual ~SettingsQuestionPort() = default;
    // True for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
};

// Writes the groups of the mask into `path`: under a temporary name beside it, renamed over it
// only when complete, so that a failure leaves an older file as it was. An empty mask (or 0x80
// alone) gives an empty file. With the logic array, a first line before any section counts its
// lines ("LogicLines="), so that a file cut inside them is known as cut. False, with the reason, when the file could not be written.
bool ExportSettings(const std::string& path, int mask, const SettingsTargets& targets, std::string* error = nullptr);

// False, with the reason, when something other than a regular file stands at the path: no
// settings file is read from a pipe, a device or a folder, nor written in its place.
bool CheckRegularOrNone(const std::string& path, std::string& error);

// Opens a settings file for reading by sections; false, with the reason, when it is no regular
// file, too large or cannot be read.
bool OpenSettingsFile(ParaFile& file, const std::string& path, std::string& error);

// The interactive import.
class SettingsImport {
public:
    SettingsImport(SettingsTargets targets, SettingsQuestionPort* question,
                   IconsBudget icons = IconsBudget());

    // Reads the sections of the mask in file order into the live objects and their parameter
    // files. With module addresses in the mask and the machine searching its hardware at start,
    // the question comes first; No keeps the connected modules and the controller address.
    // False, with the reason, when the mask is empty or the file cannot be read; nothing
    // changed then. A section whose reader finds damage leaves its group as it was. A file whose
    // last line has no line end is cut short: nothing of it is taken, and its last section is
    // named damaged. Of a group given twice only the first copy is taken, and lines without "="
    // in a section read by key are skipped; both are told. A pitch section changes only the axes it names; a machine section's axis
    // map is taken only whole (all nine channels), otherwise the axes in force stay and are named. The machine section's safe
    // height is taken only with the file's "Offsets" section in the mask, as at start-up.
    bool ImportFile(const std::string& path, int mask);

    // The bits of every section processed, over all imports of this object.
    int ImportedGroups() const { return imported_; }
    const std::string& LastError() const { return error_; }
    // What the operator must hear after the import: damaged groups, a file that ends inside one
    // and the groups it lacks, sections and lines skipped, files not written (first, when the
    // configuration folder has been moved or removed, that it has), folders and embedded names
    // refused, an external editor not taken over. Empty when there is nothing.
    std::string ClosingNotice() const;

    const std::vector<std::string>& DamagedGroups() const { return damaged_; }
    const std::vector<std::string>& UnwrittenFiles() const { return unwritten_; }
    const std::string& EditorNotTaken() const { return editorNotTaken_; }

private:
    void ImportSection(ParaFile& in, int bit, int mask);
    void WriteTarget(ParaFile& file);
    void TakeFolder(ParaFile& in, const char* key, std::string& member, const std::string& inForce,
                    void (*set)(std::string_view));

    SettingsTargets targets_;
    SettingsQuestionPort* question_;
    IconsBudget icons_;     // what the icons of one import may cost
    IconsBudget iconsLeft_; // what is left of it in the import under way
    int imported_ = 0;
    std::string error_;
    std::vector<std::string> damaged_;
    std::vector<std::string> unwritten_;
    std::vector<std::string> refused_;
    std::vector<std::string> fileEnds_; // a file ending inside a section and the groups it lacks, or
                                        // a [Logic] short of its count
    SettingsSkips skipped_;
    std::string editorNotTaken_;
    std::string folderGone_; // the configuration folder moved or removed: why files were not written
    bool cutShort_ = false; // a file ending inside a line: nothing of it taken
    bool mapKept_ = false;  // a machine section's axis map not whole: the one in force kept
    bool machineTaken_ = false; // the file being imported brought a machine section
    std::string path_;          // the file being imported
    int fileGroups_ = 0;    // the known sections of the file being imported
};

// A settings file walked once without taking anything (the cursor back at the start): its known
// sections, and the section it ends inside when it is cut short (a last line without a line end,
// a count of a table, macro, icon, pitch table or of the logic lines beyond its lines, a count of
// logic lines without its [Logic] section, which then counts as the one it ends inside). A group's
// later copies are not looked at: no road takes them.
struct SettingsOutline {
    int groups = 0;
    bool cut = false;
    std::string cutSection;
    bool countShort = false; // the cut section is a [Logic] short of its count where the file goes on
    bool machine = false; // a machine section carries the whole axis map
    bool mapCut = false;  // a machine section carries only some of the axis map's channels
};
SettingsOutline OutlineSettings(ParaFile& in);
// Why a file of this outline is no whole settings file, for the operator; empty when it is one.
std::string SettingsRefusal(const SettingsOutline& outline);

// What the start-up copy did, for the window to tell.
struct StartupCopyReport {
    int groups = 0;                     // the known sections copied
    bool machine = false;               // a machine section with its whole axis map, not a header alone
    bool mapKept = false;               // a machine section with part of an axis map: the stored one stayed
    std::string cutSection;             // the section a refused file ends inside
    std::string refusal;                // why the file was refused, for the operator
    std::vector<std::string> unwritten; // parameter and embedded files that could not be written
    SettingsSkips skipped;              // what the file held and the copy did not take
};

// The start-up copy of a settings file named on the command line (before the configuration is
// loaded from the parameter files). Each key=value section is merged into its parameter file key
// by key, so that no section empties a file; a table with its own counts (tools, mapping, Modbus)
// replaces its file whole, and one shorter than its counts refuses the whole file; so does the
// logic array, whose lines have no keys (counted in files that count them). Of a group given twice
// only the first copy is taken, and lines without "=" in a section read by key are skipped:
// `report` names both. The axis map is taken only whole, and written last (a
// table with one is a configured machine); a part of one keeps the stored map. A pitch table
// replaces only the tables of the axes it names, each with its count and every point, or refuses
// the file. The macro and
// icon files go into their folders; without an "Offsets" section the work offsets and the safe
// height stay. True when the known sections were copied (`report` then says what could not be
// written). A file that cannot be read, is too large, holds no known section or is cut short
// (a count beyond its lines, or a last line without a line end) changes nothing and gives false.
// While it copies, a record in the configuration folder names each file it changes, so that a copy
// cut short is told at the next start (TakeCutStartupCopy).
bool ImportSettings(const std::string& path, StartupCopyReport* report = nullptr);
// A start-up copy cut short at an earlier start (a kill, a crash, a power failure): the settings
// file, the files it had written from it, and the one it was writing, which may hold either.
struct CutStartupCopy {
    std::string file;
    std::vector<std::string> written;
    std::vector<std::string> writing;
};
// The record the start-up copy keeps in the configuration folder while it runs, read and removed;
// nothing when the last copy came to its end.
std::optional<CutStartupCopy> TakeCutStartupCopy();
// What the operator hears of it.
std::string CutStartupCopyNotice(const CutStartupCopy& cut);
// What the operator hears of a machine section whose axis map is not whole.
std::string AxisMapKeptNotice();
// "These files could not be written:" and the files, a line each; the box of it, as the
// interactive import's closing notice shows it.
std::string UnwrittenNotice(const std::vector<std::string>& files);
void ShowUnwrittenSettings(const std::vector<std::string>& files);

// The embedded files on their own: the sections of the macro or icon folder appended to an
// export file, and the file of the section `in` stands in re-created (the cursor just after the
// header; afterwards NextSection goes on with the next section). `unwritten` gets the path of a
// file that could not be written, `refused` the name of one not taken (never a parameter file's).
// A folder inside a configuration folder that has been moved or removed meanwhile gets nothing:
// its files are not written.
void ExportMacroFiles(ParaFile& out);
void ExportIconFiles(ParaFile& out);
void ImportMacroFiles(ParaFile& in, std::vector<std::string>* unwritten = nullptr,
                      std::vector<std::string>* refused = nullptr);
// `icons`: what the icons of one import may still cost together (their decoding holds the
// window); an icon it no longer covers is refused as not read.
void ImportIconFiles(ParaFile& in, std::vector<std::string>* unwritten = nullptr,
                     std::vector<std::string>* refused = nullptr, IconsBudget* icons = nullptr);

// Removes the copies an import cut short (a kill, a crash) left in the macro and icon folders:
// a macro or icon still being written, an icon whose picture was not yet checked.
void RemoveLeftImportCopies();

// A macro or icon folder a settings file names is taken when it is the folder in force
// (`current`, absolute), or when it is relative without a ".." step and, links resolved, a proper
// sub-folder of the configuration folder that holds no parameter file. Never an empty name.
bool AcceptSettingsFolder(const std::string& folder, const std::string& current);

} // namespace talvex
