#pragma once
// The tool list dialog apart from its windows: what Add proposes, the overwrite question and
// its answers, Edit, Remove, the tool changer's target, the ";"-separated export and whether
// "Move ATC" is offered. It edits the table it is given in place. Without the toolkit; GUI
// thread only.
#include "machine/ToolTable.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

// The record a list row stands for.
struct ToolKey {
    int number = 0;
    int place = 0;
};

// The windows the list's commands open.
class ToolListUi {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~ToolListUi() = default;
    // The tool data dialog on `record`: true on OK, with the edited values written into it.
    virtual bool EditTool(ToolRecord& record) = 0;
    // A Yes/No/Cancel question; closing it counts as Cancel.
    virtual Answer Ask(const std::string& text, const std::string& caption) = 0;
    // A message with an OK button; an empty caption is the standard one.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// What "Move ATC" needs of the main window.
class ToolListWindowPort {
public:
    virtual ~ToolListWindowPort() = default;
    // True while a program or a direct action (an MDI line or macro, such as the tool changer's
    // own) runs; it tells the operator itself then.
    virtual bool IsMachineRunning() = 0;
    // Variable #0 of the active machine state, which hands the target to the macro.
    virtual void SetMacroArgument(double value) = 0;
    // Runs the line as the window's direct action; false when a guard refused it.
    virtual bool StartMacro(const std::string& line) = 0;
};

class ToolListModel {
public:
    // `window` may be null: nothing runs then, and nothing is refused for a running machine.
    ToolListModel(ToolTable& table, int machineType, ToolListUi& ui, ToolListWindowPort* window);

    int ColumnSet() const { return columnSet_; }

    // The record Add starts from: a copy of the selected tool or a new one of the machine's usual
    // type, under the lowest free number.
    ToolRecord ProposeNew(const std::optional<ToolKey>& selected) const;

    // The commands; each is true when the table changed (the list is then filled again).
    bool Add(const std::optional<ToolKey>& selected);
    bool Edit(const std::optional<ToolKey>& selected);
    bool Remove(const std::optional<ToolKey>& selected);
    // Sets #0 to the target and starts "M61"; without a selection tells the operator.
    void MoveAtc(const std::optional<ToolKey>& selected);
    // The place, or the tool number for place 0.
    static int AtcTarget(const ToolKey& key) { return key.place == 0 ? key.number : key.place; }

    // The whole export file for the table's records at the local time `when`.
    std::string CsvText(const std::tm& when) const;
    // Writes it to `file` whole, an existing file only after the operator's Yes; one of the
    // program's own files is refused. A failure is told as a file that cannot be opened and leaves
    // an old file as it was. False when nothing was written.
    bool SaveCsv(const std::filesystem::path& file);

    // "Move ATC" is offered on milling-type machines with a readable "M61" macro file.
    static bool OffersMoveAtc(int machineType);

private:
    // Opens the tool data dialog until its values can be stored or the operator gives up. The
    // old key (Edit) is the record being changed, which never counts as a match.
    enum class Outcome { Dropped, Store, Overwrite };
    Outcome EditUntilStored(ToolRecord& record, const std::optional<ToolKey>& old, const char* caption);
    // Takes the old record out, and with `overwrite` every other record the new one matches,
    // then puts the new one in.
    void Store(const std::optional<ToolRecord>& record, const std::optional<ToolKey>& old, bool overwrite);
    bool MatchesAnother(const ToolRecord& record, const std::optional<ToolKey>& old) const;
    bool Refused();

    ToolTable& table_;
    int machineType_;
    int columnSet_;
    ToolListUi& ui_;
    ToolListWindowPort* window_;
};

} // namespace talvex
