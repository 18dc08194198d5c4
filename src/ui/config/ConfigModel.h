#pragma once
// The machine configuration dialog apart from its window. It works on the process-wide machine
// settings themselves and on working copies of the axis parameters and the axis map; the
// dialog's pages store into them, and the commit puts the copies in force and writes the
// parameter and variable files. It also decides whether changes may be dropped, and answers for
// the language picked meanwhile. GUI thread only.
#include "core/ParameterFiles.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"

#include <set>
#include <string>

namespace talvex {

class MachineSettings;
class Parameters;

// The questions and notices of the dialog: message boxes in the dialog, a fake in tests.
class ConfigQuestionPort {
public:
    virtual ~ConfigQuestionPort() = default;
    // Yes and No over the dialog; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // OK over the dialog.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // OK, centred on the screen, without a parent window.
    virtual void ShowNotice(const std::string& text, const std::string& caption) = 0;
    // The notice that "don't show again" silences by GUI flag `number`; OK, over the dialog.
    virtual void ShowDontAnoyNotice(const std::string& text, const std::string& caption, int number) = 0;
};

class ConfigModel {
public:
    // The "don't show again" flag of the backup advice.
    static constexpr int kBackupNotice = 5;

    // Copies the global axis parameters and axis map and takes the stored machine kind;
    // `variables` is the view whose changed globals a save writes.
    ConfigModel(ConfigQuestionPort& questions, Parameters& variables);
    ConfigModel(const ConfigModel&) = delete;
    ConfigModel& operator=(const ConfigModel&) = delete;

    // The global settings: the dialog keeps no copy of them.
    MachineSettings& Settings() { return settings_; }
    AxisParameters& Axes() { return axes_; }
    AxisMap& Map() { return map_; }
    Parameters& Variables() { return variables_; }
    ConfigQuestionPort& Questions() { return questions_; }

    // The machine kind the dialog applies: the stored one (also outside 0..6) until the
    // operator picks another.
    int Kind() const { return kind_; }
    void SetKind(int kind) { kind_ = kind; }

    // Something the operator changed would be lost without a save.
    bool IsModified() const { return modified_; }
    void SetModified() { modified_ = true; }
    bool LanguageChanged() const { return languageChanged_; }
    // The catalog that was active when the dialog opened.
    const std::string& OpeningCatalog() const { return openingCatalog_; }

    // Loads the picked language's catalog at once and counts as a change. A catalog that does
    // not load is reported, the catalog active before is loaded again, nothing counts as changed
    // and the result is false.
    bool PickLanguage(const std::string& name);
    // The G53 behaviour picked (0 always modal, 1 always non-modal, 2 automatic): both fixed
    // modes warn that every macro must suit them, also when picked again.
    void PickG53Mode(int entry);

    // A file a page wrote during this save besides the two of the commit (the mapping file):
    // named with them when its write failed.
    void NoteWrittenFile(ParamFile file) { written_.insert(file); }

    // The end of a save, once the pages have stored: the axis parameters and the axis map
    // (rebuilt from the copy's letters, channel 8 cleared, under the dialog's kind) replace the
    // global ones; map, axis parameters and settings go into "ParameterTable.txt", which is
    // written, then the changed variables into "VariableTable.txt". Then the language note,
    // and a message naming each file that could not be written or else the backup advice.
    // The new values stay in force either way.
    void Commit();

    // Cancel, Escape or the close box: true when the dialog may end, that is without a change
    // or when the operator drops the changes; the catalog of the opening is then active again.
    // False keeps the dialog as it is.
    bool ConfirmDiscard();
    // The changes dropped without a question (a close that cannot be refused).
    void Discard();

private:
    void ReportFailedWrites();
    void AdviseBackup();

    ConfigQuestionPort& questions_;
    MachineSettings& settings_;
    Parameters& variables_;
    AxisParameters axes_;
    AxisMap map_;
    int kind_ = 0;
    bool modified_ = false;
    bool languageChanged_ = false;
    std::string openingCatalog_;
    std::set<ParamFile> written_;
};

} // namespace talvex
