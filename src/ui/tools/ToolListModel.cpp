/*
 * Runs the commands of a tool list on a table it does not own, asking and telling the operator
 * through ToolListUi. Add and Edit both prepare a record, pass it through EditUntilStored and hand
 * the outcome to Store, which rebuilds the table; Remove uses Store without a new record. These
 * commands and MoveAtc first ask Refused, so nothing starts while the machine runs. Records are
 * identified by number and place together. The export is built as text by CsvText and written by
 * SaveCsv, with header and rows chosen by machine type.
 */
#include "ui/tools/ToolListModel.h"

#include "core/Directories.h"
#include "core/OwnFiles.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "machine/AxisConfig.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTypes.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>

namespace talvex {

namespace {

// Types a new record starts with when no tool is copied; ProposeNew picks one by column set and
// machine type.
constexpr int kEndMill = 1;
constexpr int kKnife = 13;
constexpr int kBeamJet = 15;

// printf into a string, under the current locale as the export's numbers are.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring call uses up the first argument list, so the writing call needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length means a formatting error and gives an empty text.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// Every line end of the file is CR LF.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // Only the line feed is looked at, so text that already has CR LF must not pass through
        // here: its CR LF would become CR CR LF.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A text field that would split its row or its line is quoted, its quotes doubled.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(";\"\r\n") == std::string::npos)
        return text;
    // A name such as 6" mill;long becomes "6"" mill;long" and stays one field.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The order of the values must match CsvHeader for the same machine type: plasma rows put dia2
// before len1, the default rows len1 before dia2, and waterjet rows leave the four sizes out.
// Sizes keep two decimals and the other floating-point values are rounded to whole numbers. A
// locale's decimal comma does no harm, as the separator is a semicolon.
std::string CsvRow(const ToolRecord& t, int machineType)
{
    const std::string name = CsvField(t.name);
    switch (machineType) {
    case kPlasmaCutter:
        return Printf("%s;%d;%d;%d;%0.2f;%0.2f;%0.2f;%0.2f;%0.0f;%0.0f;%0.0f;%0.0f;%0.0f\r\n", name.c_str(), t.type,
                      t.number, t.place, t.dia1, t.dia2, t.len1, t.len2, t.maxRpm, t.defaultS, t.defaultF,
                      t.maxLife, t.useTime);
    case kWaterjetCutter:
        return Printf("%s;%d;%d;%d;%0.0f;%0.0f;%0.0f;%0.0f;%0.0f\r\n", name.c_str(), t.type, t.number, t.place,
                      t.maxRpm, t.defaultS, t.defaultF, t.maxLife, t.useTime);
    default:
        return Printf("%s;%d;%d;%d;%0.2f;%0.2f;%0.2f;%0.2f;%0.0f;%0.0f;%0.0f;%0.0f;%0.0f\r\n", name.c_str(), t.type,
                      t.number, t.place, t.dia1, t.len1, t.dia2, t.len2, t.maxRpm, t.defaultS, t.defaultF,
                      t.maxLife, t.useTime);
    }
}

// Each title line has one title per value of the matching case in CsvRow; a column added to one
// has to be added to the other.
std::string CsvHeader(int machineType)
{
    switch (machineType) {
    case kPlasmaCutter:
        return Translate("Name;Type;T-No.;Place;Kerf;Mat-H;Pierce H;Pierce D;max rpm;Current;default F;max "
                         "Life;used Time\n");
    case kWaterjetCutter:
        return Translate("Name;Type;T-No.;Place;max rpm;sand;default F;max Life;used Time\n");
    default:
        return Translate("Name;Type;T-No.;Place;Dia 1;Len 1;Dia 2;Len 2;max rpm;default S;default F;max "
                         "Life;used Time\n");
    }
}

bool Is(const ToolRecord& record, const ToolKey& key)
{
    return record.number == key.number && record.place == key.place;
}

// The record of exactly that number and place: a row of place 5 is not the record of place -1
// that the table's own look-up would find first.
std::optional<ToolRecord> Exact(const ToolTable& table, const ToolKey& key)
{
    for (const ToolRecord& record : table.Records())
        if (Is(record, key))
            return record;
    return std::nullopt;
}

} // namespace

// The table, the ui and the window are kept by reference or pointer, so they must outlive the
// model.
ToolListModel::ToolListModel(ToolTable& table, int machineType, ToolListUi& ui, ToolListWindowPort* window)
    : table_(table), machineType_(machineType), columnSet_(ToolColumnSet(machineType)), ui_(ui), window_(window)
{
}

// Copying keeps everything but the number: with T3 at place 2 selected and 5 free, the proposal is
// T5 at place 2. A key no longer in the table counts as no selection. The table itself is not
// touched.
ToolRecord ToolListModel::ProposeNew(const std::optional<ToolKey>& selected) const
{
    std::optional<ToolRecord> copy = selected ? Exact(table_, *selected) : std::nullopt;
    ToolRecord record = copy.value_or(ToolRecord());
    if (!copy)
        record.type = columnSet_ != 0 ? kBeamJet : machineType_ == kKnifeCutter ? kKnife : kEndMill;
    record.number = table_.GetFreeNumber();
    return record;
}

bool ToolListModel::Refused()
{
    // The window tells the operator about the running machine itself, so callers just return
    // without a message of their own.
    return window_ && window_->IsMachineRunning();
}

bool ToolListModel::MatchesAnother(const ToolRecord& record, const std::optional<ToolKey>& old) const
{
    // An edit that leaves number and place alone raises no question, even if another record would
    // match.
    if (old && Is(record, *old))
        return false;
    for (const ToolRecord& other : table_.Records()) {
        if (old && Is(other, *old))
            continue;
        // Editing T5 into T6 at the same place gets here with T5 skipped and reports true if T6 is
        // already there.
        if (other.Matches(record))
            return true;
    }
    return false;
}

ToolListModel::Outcome ToolListModel::EditUntilStored(ToolRecord& record, const std::optional<ToolKey>& old,
                                                      const char* caption)
{
    // Each further round opens the dialog on the same record, so what the operator entered is not
    // lost after a message or a Cancel. The loop ends when the dialog is given up, the record
    // matches no other, or the question is answered with Yes or No.
    for (;;) {
        if (!ui_.EditTool(record))
            return Outcome::Dropped;
        // Tool 0 means "no tool" to the table and the machine.
        if (record.number < 1) {
            ui_.ShowMessage(Translate("The tool number must be 1 or more."), std::string());
            continue;
        }
        if (!MatchesAnother(record, old))
            return Outcome::Store;
        switch (ui_.Ask(Translate("Tool with same number already exists\nDo you want to overwrite it?"),
                        Translate(caption))) {
        case ToolListUi::Answer::Yes:
            return Outcome::Overwrite;
        case ToolListUi::Answer::No:
            return Outcome::Dropped;
        case ToolListUi::Answer::Cancel:
            // Leaves only the switch; the loop then opens the dialog again.
            break;
        }
    }
}

bool ToolListModel::Add(const std::optional<ToolKey>& selected)
{
    if (Refused())
        return false;
    // Works on a proposal outside the table, so dropping the dialog leaves the table unchanged.
    ToolRecord record = ProposeNew(selected);
    const Outcome outcome = EditUntilStored(record, std::nullopt, "Add Tool");
    if (outcome == Outcome::Dropped)
        return false;
    Store(record, std::nullopt, outcome == Outcome::Overwrite);
    return true;
}

bool ToolListModel::Edit(const std::optional<ToolKey>& selected)
{
    if (Refused())
        return false;
    // The dialog edits a copy; the key still names the old record, which Store needs to take it
    // out even when number or place was changed.
    std::optional<ToolRecord> record = selected ? Exact(table_, *selected) : std::nullopt;
    if (!record)
        return false;
    const Outcome outcome = EditUntilStored(*record, selected, "Edit Tool");
    if (outcome == Outcome::Dropped)
        return false;
    Store(*record, selected, outcome == Outcome::Overwrite);
    return true;
}

bool ToolListModel::Remove(const std::optional<ToolKey>& selected)
{
    // A key without an exact record returns false, so the table is not rebuilt for nothing.
    if (Refused() || !selected || !Exact(table_, *selected))
        return false;
    Store(std::nullopt, selected, false);
    return true;
}

void ToolListModel::Store(const std::optional<ToolRecord>& record, const std::optional<ToolKey>& old, bool overwrite)
{
    // The table's own Put and Remove go by the first record that matches, which with a record of
    // place -1 can be another than meant: the table is put together again in order instead, each
    // record then going in behind the smaller ones.
    std::vector<ToolRecord> records;
    for (const ToolRecord& other : table_.Records()) {
        if (old && Is(other, *old))
            continue;
        // Applies only after the operator's Yes; otherwise records that match the new one stay.
        if (overwrite && record && other.Matches(*record))
            continue;
        records.push_back(other);
    }
    if (record)
        records.push_back(*record);
    // Orders by number, then place, so place -1 comes before place 1 of the same number. The sort
    // is stable, so records with equal keys keep their order and the new one, added last, follows
    // them.
    std::stable_sort(records.begin(), records.end(), [](const ToolRecord& a, const ToolRecord& b) {
        return a.number != b.number ? a.number < b.number : a.place < b.place;
    });
    // Emptied only now, when every record to keep has been copied out.
    table_.Clear();
    for (const ToolRecord& kept : records)
        table_.Put(kept);
}

void ToolListModel::MoveAtc(const std::optional<ToolKey>& selected)
{
    if (Refused())
        return;
    if (!selected) {
        ui_.ShowMessage(Translate("No tool selected."), std::string());
        return;
    }
    if (!window_)
        return;
    // The argument must be set before the macro starts, because the macro takes its target from
    // it. T7 at place 0 gives 7, T7 at place 3 gives 3.
    window_->SetMacroArgument(AtcTarget(*selected));
    window_->StartMacro("M61");
}

std::string ToolListModel::CsvText(const std::tm& when) const
{
    char time[16], date[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &when);
    std::strftime(date, sizeof date, "%Y-%m-%d", &when);
    std::string text = FormatTranslated("Tool list %s\n", std::string(kProgramName).c_str());
    text += FormatTranslated("(created %s on %s)", time, date) + "\r\r";
    const std::vector<ToolRecord> records = table_.Records();
    // An empty table gets the notice in place of the title line.
    if (records.empty())
        return WithCrLf(text + Translate("no tools found"));
    text = WithCrLf(text + CsvHeader(machineType_));
    // The rows end in CR LF themselves: a quoted name keeps its own line breaks.
    for (const ToolRecord& record : records)
        text += CsvRow(record, machineType_);
    return text;
}

bool ToolListModel::SaveCsv(const std::filesystem::path& file)
{
    // The program's own files (the tool table, a macro) never become an export, asked or not.
    if (IsProgramOwnFile(file.string())) {
        ui_.ShowMessage(Translate("The file is one of the program's own files."), file.string());
        return false;
    }
    std::error_code error;
    // The status is that of the link itself, so a link whose target is gone still counts as
    // existing and brings up the question. No and Cancel both end the export.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, error)) &&
        ui_.Ask(FormatTranslated("The file %s already exists.\nDo you want to replace it?", file.string().c_str()),
                Translate("Save as .csv")) != ToolListUi::Answer::Yes)
        return false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (WriteFileAtomically(file, CsvText(local)))
        return true;
    ui_.ShowMessage(FormatTranslated("Could not open file %s", file.string().c_str()), file.string());
    return false;
}

bool ToolListModel::OffersMoveAtc(int machineType)
{
    if (ToolColumnSet(machineType) != 0)
        return false;
    // A relative macro directory is resolved first, and the file is then opened as the test of
    // readability. The settings are read at each call.
    const std::filesystem::path macro =
        std::filesystem::path(MakeConfigAbsolute(GetMachineSettings().MacroDir)) / "M61.txt";
    return std::ifstream(macro).is_open();
}

} // namespace talvex
