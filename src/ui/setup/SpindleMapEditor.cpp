/*
 * Edits the pitch points of one drive channel through cell texts, switches and CSV files, and
 * refits the table after each change of its points. The table returned by Table() holds the real
 * values; rows_ is a text copy of it, plus at most one unfinished row at the end. An edit goes
 * into the table first, then FillGrid rebuilds the texts where rows may have moved, and
 * CheckAndPlot runs last to renew the fit, the chart data and the verdict. Actions start with
 * HasAxes, because the axis limits can be looked up only for a channel that drives an axis.
 */
#include "ui/setup/SpindleMapEditor.h"

#include "core/AxisLetters.h"
#include "core/NumberText.h"
#include "core/OwnFiles.h"
#include "core/Translate.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/SpindleMapping.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <utility>

namespace talvex {

namespace {

// Longer files are refused before reading: 10000 points of long lines stay well below it.
constexpr std::streamoff kMaxCsvBytes = 4 << 20;
// The largest magnitude the fixed-point writer writes as a number.
constexpr double kLargestCsvValue = 4294967295.0;

// The channel must drive an axis: a negative result of AxisOfChannel would become a huge index in
// the cast. FillAxisChoice lists only channels that pass this test, and the public actions check
// HasAxes before they get here.
const AxisRecord& RecordOfChannel(int channel)
{
    return GetAxisParameters().Axes[static_cast<std::size_t>(GetAxisMap().AxisOfChannel(channel))];
}

} // namespace

// ---- PitchCurve ------------------------------------------------------------------------------

void PitchCurve::SetTable(const SpindleMapping* table, bool forward)
{
    // The pointer is borrowed, not copied from, so the curve reads the table as it stands at each
    // call. CheckAndPlot sets it anew after each fit.
    table_ = table;
    forward_ = forward;
}

// Map gives the position for a nominal x in the curve's direction; subtracting x leaves the
// deviation. If 100 maps to 100.02, the value is 0.02.
double PitchCurve::Value(double x) const
{
    return table_ ? table_->Map(x, forward_) - x : 0;
}

double PitchCurve::MinX() const
{
    return table_ ? table_->GetRangeStart() : 0;
}

double PitchCurve::MaxX() const
{
    return table_ ? table_->GetRangeEnd() : 0;
}

double PitchCurve::MinY() const
{
    return table_ ? table_->GetMinCorrection() : 0;
}

double PitchCurve::MaxY() const
{
    return table_ ? table_->GetMaxCorrection() : 0;
}

// ---- SpindleMapEditor ------------------------------------------------------------------------

SpindleMapEditor::SpindleMapEditor(SpindleMapEditorPort& port) : port_(port) {}

// Looked up by channel_ on each call, so changing channel_ is all it takes to switch the editor to
// another table.
SpindleMapping& SpindleMapEditor::Table() const
{
    return GetSpindleMapping(channel_);
}

// The order matters: SelectChannel decides which table is meant, UpdateSwitches sets the backlash
// view that gives FillGrid its columns, and CheckAndPlot needs the table that FillGrid may just
// have filled with default points.
void SpindleMapEditor::Open()
{
    backlashView_ = false;
    pendingRow_ = -1;
    pendingColumns_ = 0;
    FillAxisChoice();
    if (!HasAxes()) {
        verdict_ = Translate("No axis is configured.");
        return;
    }
    selection_ = 0;
    SelectChannel();
    UpdateSwitches();
    FillGrid();
    CheckAndPlot();
    fitRequest_ = true;
}

void SpindleMapEditor::FillAxisChoice()
{
    axisNames_.clear();
    channels_.clear();
    const AxisMap& map = GetAxisMap();
    for (int channel = 0; channel < kPitchAxisCount; ++channel) {
        const int axis = map.AxisOfChannel(channel);
        // The list ends at the first channel without an axis; channels after such a gap are not
        // offered.
        if (axis < 0)
            break;
        // Counts the channels that drive the same axis and notes the lowest of them, to tell the
        // drives of one axis apart in the list.
        int first = -1, drivers = 0;
        for (int c = 0; c < kPitchAxisCount; ++c)
            if (map.AxisOfChannel(c) == axis) {
                ++drivers;
                if (first < 0)
                    first = c;
            }
        const int code = map.GetEntry(channel);
        std::string name(code > 0 && code < int(kAxisLetterNames.size()) ? kAxisLetterNames[std::size_t(code)]
                                                                         : "?");
        // An axis with a single drive keeps its bare letter. With two drives on Y the names are
        // "Y1" and "Y2"; for a letter with a code above 3, such as A, they are "A 1" and "A 2".
        if (drivers > 1) {
            // "A1" is a letter of its own: only X, Y and Z take the digit without a blank.
            if (code < 1 || code > 3)
                name += ' ';
            name += channel == first ? '1' : '2';
        }
        axisNames_.push_back(name);
        channels_.push_back(channel);
    }
}

void SpindleMapEditor::SelectAxis(int index)
{
    if (!HasAxes())
        return;
    selection_ = index;
    SelectChannel();
    UpdateSwitches();
    FillGrid();
    CheckAndPlot();
    fitRequest_ = true;
}

void SpindleMapEditor::SelectChannel()
{
    // An index outside the list falls back to the first entry, so channel_ comes from channels_ in
    // any case. The list must not be empty here.
    if (selection_ < 0 || selection_ >= int(channels_.size()))
        selection_ = 0;
    channel_ = channels_[std::size_t(selection_)];
}

void SpindleMapEditor::UpdateSwitches()
{
    // Two of the three values ask about the tables as a whole; only mappingBox_ belongs to the
    // shown channel. Since backlashView_ may change here, FillGrid has to follow when the grid is
    // to match it.
    allAxesBox_ = SpindleMappingAnyMapping();
    mappingBox_ = Table().IsMappingEnabled();
    backlashView_ = SpindleMappingAnyBacklash();
}

void SpindleMapEditor::EnableMapping(bool on)
{
    if (!HasAxes())
        return;
    Table().SetMappingEnabled(on);
    UpdateSwitches();
    FillGrid();
    CheckAndPlot();
}

void SpindleMapEditor::EnableBacklash(bool on)
{
    if (!HasAxes())
        return;
    // The view is set before FillGrid, which reads it to decide whether the backward and backlash
    // cells get texts.
    backlashView_ = on;
    SpindleMappingEnableBacklashAll(on);
    FillGrid();
    CheckAndPlot();
}

void SpindleMapEditor::EnableAllAxes(bool on)
{
    if (!HasAxes())
        return;
    SpindleMappingEnableAll(on);
    UpdateSwitches();
}

// Replaces the table by two points at the ends of the axis stroke whose actual positions equal the
// nominal ones, which means no correction. With limits 0 and 300 the points are 0/0/0 and
// 300/300/300.
void SpindleMapEditor::SetDefaultTable()
{
    const AxisRecord& axis = RecordOfChannel(channel_);
    SpindleMapping& table = Table();
    table.Reset();
    table.AddPoint(axis.MinPosition, axis.MinPosition, axis.MinPosition);
    table.AddPoint(axis.MaxPosition, axis.MaxPosition, axis.MaxPosition);
    pendingRow_ = -1;
    pendingColumns_ = 0;
}

std::string SpindleMapEditor::FormatCell(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%1.6f", value);
    return text;
}

// Rebuilds the cell texts from the table. An unfinished row is dropped, as it exists only in
// rows_. A table with fewer than two points is replaced by the default one first, so clearing a
// table, or removing all but one point, ends with the two stroke ends.
void SpindleMapEditor::FillGrid()
{
    pendingRow_ = -1;
    pendingColumns_ = 0;
    rows_.clear();
    SpindleMapping& table = Table();
    if (table.GetPointCount() < 2)
        SetDefaultTable();
    for (int i = 0; i < table.GetPointCount(); ++i) {
        double nominal = 0, forward = 0, backward = 0;
        table.GetPoint(i, nominal, forward, backward);
        Row row{FormatCell(nominal), FormatCell(forward), "", ""};
        if (backlashView_) {
            row[kBackward] = FormatCell(backward);
            // Backlash is not stored; it is derived as backward minus forward. Forward 10.01 and
            // backward 10.04 show 0.030000.
            row[kBacklash] = FormatCell(backward - forward);
        }
        rows_.push_back(std::move(row));
    }
    if (cursorRow_ >= int(rows_.size()))
        cursorRow_ = int(rows_.size()) - 1;
    // The column count may have dropped from 4 to 2, and the rows may have become fewer; the
    // cursor is pulled back to the last cell that exists.
    cursorColumn_ = std::min(cursorColumn_, Columns() - 1);
}

// Turns the texts of a row into a point; a cell that is no number counts as 0. With backlashCell
// the backward position follows from the backlash, where a negative entry counts as 0: forward 10
// and backlash -0.5 give backward 10. Otherwise the backward cell counts, or the forward value
// when the backlash columns are hidden.
SpindleMapEditor::Point SpindleMapEditor::ReadRow(int row, bool backlashCell) const
{
    const Row& cells = rows_[std::size_t(row)];
    Point p;
    p.nominal = TextToDoubleOr0(cells[kNominal]);
    p.forward = TextToDoubleOr0(cells[kForward]);
    if (backlashCell)
        p.backward = p.forward + std::max(TextToDoubleOr0(cells[kBacklash]), 0.0);
    else
        p.backward = backlashView_ ? TextToDoubleOr0(cells[kBackward]) : p.forward;
    return p;
}

// Takes a new cell text and carries it into the table. For rows other than the pending one, the
// row index is also the point index, which holds because FillGrid writes the rows in table order
// and Add appends behind them.
void SpindleMapEditor::CellChanged(int row, int column, const std::string& text)
{
    if (!HasAxes() || row < 0 || row >= int(rows_.size()) || column < 0 || column >= Columns())
        return;
    rows_[std::size_t(row)][std::size_t(column)] = text;
    SpindleMapping& table = Table();
    if (row == pendingRow_) {
        // Each bit stands for a column still to be entered. With the backlash view the mask goes
        // 0b111, 0b110, 0b100, 0 as nominal, forward and backward arrive, in whatever order; until
        // it is 0 the table stays untouched. The backlash column has no bit, so an entry there
        // does not complete the row.
        pendingColumns_ &= ~(1u << column);
        if (pendingColumns_ != 0)
            return;
        const Point p = ReadRow(row, false);
        table.AddPoint(p.nominal, p.forward, p.backward);
        FillGrid();
        CheckAndPlot();
        return;
    }
    if (column == kNominal) {
        double stored = 0, forward = 0, backward = 0;
        table.GetPoint(row, stored, forward, backward);
        const Point p = ReadRow(row, false);
        // A changed nominal can move the point to another row, so it is removed and added again
        // instead of being set in place. FillGrid comes after both steps: between them a two-point
        // table holds one point, which FillGrid would replace by the default table.
        if (p.nominal != stored) {
            table.RemovePoint(row);
            const int at = table.AddPoint(p.nominal, p.forward, p.backward);
            FillGrid();
            // Set after FillGrid, which would otherwise clamp it, so that the cursor follows the
            // point to its new row.
            cursorRow_ = at;
            cursorColumn_ = kNominal;
        }
    } else if (column == kBacklash) {
        // Backward is recalculated from forward and backlash, and its cell is rewritten to agree.
        // The nominal is unchanged, so the point keeps its row.
        const Point p = ReadRow(row, true);
        table.SetPoint(row, p.nominal, p.forward, p.backward);
        rows_[std::size_t(row)][kBackward] = FormatCell(p.backward);
    } else {
        // A new forward or backward position leaves the other one alone and updates the backlash
        // cell. In the two-column grid ReadRow sets backward equal to forward, so both directions
        // are stored alike.
        const Point p = ReadRow(row, false);
        if (backlashView_)
            rows_[std::size_t(row)][kBacklash] = FormatCell(p.backward - p.forward);
        table.SetPoint(row, p.nominal, p.forward, p.backward);
    }
    CheckAndPlot();
}

void SpindleMapEditor::Add()
{
    if (!HasAxes())
        return;
    // One unfinished row at a time: a second call only brings the cursor back to it. The mask asks
    // for three entries with the backlash view and two without.
    if (pendingRow_ < 0) {
        rows_.push_back(Row{});
        pendingColumns_ = backlashView_ ? 0b111u : 0b011u;
        pendingRow_ = int(rows_.size()) - 1;
    }
    cursorRow_ = pendingRow_;
    cursorColumn_ = kNominal;
    rowToSelect_ = pendingRow_;
}

int SpindleMapEditor::TakeRowToSelect()
{
    // Reading clears the value, so one Add selects a row once.
    return std::exchange(rowToSelect_, -1);
}

void SpindleMapEditor::Remove(std::vector<int> rows)
{
    if (!HasAxes() || rows.empty())
        return;
    // Removing from the highest index down keeps the lower indices valid. Duplicates go first,
    // since a second removal at the same index would take the next point: {1, 3, 3} becomes 3, 1.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    SpindleMapping& table = Table();
    for (int row : rows)
        if (row != pendingRow_ && row >= 0 && row < table.GetPointCount())
            table.RemovePoint(row);
    // This also discards the unfinished row, whether or not it was among the rows to remove.
    FillGrid();
    CheckAndPlot();
}

void SpindleMapEditor::ClearAll()
{
    if (!HasAxes())
        return;
    if (!port_.AskYesNo(
            Translate("Are you really sure that you want to\nerase all data from the compensation table?"),
            Translate("Clear Table Data")))
        return;
    // The grid does not stay empty: FillGrid puts the default table in place of the cleared one.
    Table().Reset();
    FillGrid();
    CheckAndPlot();
}

// Computes the chart points as deviations from nominal, then fits the table over the axis stroke.
// The points are filled before the fit, so they can be shown even when the fit fails and the
// curves are flat.
void SpindleMapEditor::CheckAndPlot()
{
    SpindleMapping& table = Table();
    const int count = table.GetPointCount();
    pointsX_.assign(std::size_t(count), 0);
    forwardY_.assign(std::size_t(count), 0);
    backwardY_.assign(std::size_t(count), 0);
    colouredPens_ = SpindleMappingAnyBacklash();
    for (int i = 0; i < count; ++i) {
        double nominal = 0, forward = 0, backward = 0;
        table.GetPoint(i, nominal, forward, backward);
        pointsX_[std::size_t(i)] = nominal;
        forwardY_[std::size_t(i)] = forward - nominal;
        backwardY_[std::size_t(i)] = (colouredPens_ ? backward : forward) - nominal;
    }

    const AxisRecord& axis = RecordOfChannel(channel_);
    // The curves read the results of this fit, so they get the table only afterwards; after a
    // failed fit they get none and return 0 for everything.
    checkPassed_ = table.Fit(axis.MinPosition, axis.MaxPosition);
    forwardCurve_.SetTable(checkPassed_ ? &table : nullptr, true);
    backwardCurve_.SetTable(checkPassed_ ? &table : nullptr, false);

    if (checkPassed_) {
        verdict_.clear();
        return;
    }
    // The table's own switch stays: the back end checks the table again before it uses it.
    mappingBox_ = false;
    const std::string name = selection_ >= 0 ? axisNames_[std::size_t(selection_)] : "X";
    verdict_ = Translate("Error: ") + PitchStatusText(table.GetStatus()) +
               FormatTranslated(" at %s=%1.3f", name.c_str(), table.GetErrorPosition());
}

bool SpindleMapEditor::TakeFitRequest()
{
    return std::exchange(fitRequest_, false);
}

// ---- CSV -------------------------------------------------------------------------------------

bool SpindleMapEditor::ReadCsvField(std::string& line, double& value)
{
    // Cuts one field off the front of the line. "10.5 ;10.52" yields 10.5 and leaves "10.52"; when
    // no semicolon is left, the line becomes empty.
    const std::size_t end = line.find(';');
    std::string field = line.substr(0, end);
    line = end == std::string::npos ? std::string() : line.substr(end + 1);
    // Blanks before the number are read; those after it are cut here.
    field.erase(field.find_last_not_of(" \t") + 1);
    // A field of nothing but blanks is empty by now: the search returned npos, and npos + 1 wraps
    // to 0, which erases from the start.
    return TextToDouble(field, value);
}

void SpindleMapEditor::AppendCsvField(std::string& line, double value)
{
    // The separator goes between fields only, so a line neither begins nor ends with a semicolon.
    if (!line.empty())
        line += ';';
    line += FormatFixed(value, 9, true);
}

void SpindleMapEditor::ExportCsv()
{
    if (!HasAxes())
        return;
    std::string path;
    if (!port_.ChooseExportFile(path))
        return;
    // The chooser asks before replacing a file; the program's own are never replaced.
    if (IsProgramOwnFile(path)) {
        port_.ShowMessage(FormatTranslated("Could not write %s", path.c_str()) + "\n" +
                          Translate("The file is one of the program's own files."));
        return;
    }
    // Values come from the table, not from the cell texts, so up to nine decimals are written
    // rather than the grid's six, and an unfinished row is left out.
    std::string text;
    SpindleMapping& table = Table();
    for (int i = 0; i < table.GetPointCount(); ++i) {
        double nominal = 0, forward = 0, backward = 0;
        table.GetPoint(i, nominal, forward, backward);
        std::string line;
        AppendCsvField(line, nominal);
        AppendCsvField(line, forward);
        // The third column is written only with the backlash view; ImportFrom takes a missing one
        // as backward equal to forward.
        if (backlashView_)
            AppendCsvField(line, backward);
        text += line + '\n';
    }
    if (!WriteFileAtomically(path, text))
        port_.ShowMessage(FormatTranslated("Could not write %s", path.c_str()));
}

void SpindleMapEditor::ImportCsv()
{
    if (!HasAxes())
        return;
    std::string path;
    if (port_.ChooseImportFile(path))
        ImportFrom(path);
}

// Reads and checks the whole file into a local list before touching the table. Each refusal
// returns before the reset further down, so a rejected file leaves the existing points as they
// were.
void SpindleMapEditor::ImportFrom(const std::string& path)
{
    const std::string tooLarge =
        FormatTranslated("%s is too large for a pitch table (at most 10000 points).", path.c_str());
    const std::string noTable = FormatTranslated("No pitch table found in %s", path.c_str());
    std::ifstream file(path, std::ios::binary);
    std::error_code error;
    if (!file || std::filesystem::is_directory(path, error)) {
        port_.ShowMessage(FormatTranslated("Could not read %s", path.c_str()));
        return;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size > kMaxCsvBytes) {
        port_.ShowMessage(tooLarge);
        return;
    }
    file.seekg(0);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        port_.ShowMessage(FormatTranslated("Could not read %s", path.c_str()));
        return;
    }
    // Text only: a NUL byte marks a binary file (or one in a wide encoding).
    if (bytes.find('\0') != std::string::npos) {
        port_.ShowMessage(noTable);
        return;
    }
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);

    // A value the table cannot use is refused rather than skipped: left out, the table would
    // silently lack a point; taken, it would be exported as "OVFL" and lost on the next import.
    const AxisRecord& axis = RecordOfChannel(channel_);
    // Positions up to one stroke beyond either limit are accepted: limits 0 and 300 allow -300 to
    // 600. The stroke counts as at least 1, so equal limits still leave some room.
    const double stroke = std::max(std::fabs(axis.MaxPosition - axis.MinPosition), 1.0);
    const double lowest = std::min(axis.MinPosition, axis.MaxPosition) - stroke;
    const double highest = std::max(axis.MinPosition, axis.MaxPosition) + stroke;
    const auto usable = [&](double v) {
        return std::fabs(v) <= kLargestCsvValue && v >= lowest && v <= highest;
    };

    std::vector<Point> points;
    bool backlash = false;
    int lineNumber = 0, skipped = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Accepts LF, CR and CRLF endings, with CRLF taken as one so that line numbers stay right.
        // At the end of the text, compare sees an empty remainder and start moves past the size,
        // which ends the loop.
        start = bytes.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        ++lineNumber;
        // ReadCsvField eats the line as it reads, so the messages and the blank test need this
        // copy.
        const std::string text = line;
        Point p;
        // A line without two leading numbers, such as a heading, is passed over and counted; a
        // blank line is passed over without counting.
        if (!ReadCsvField(line, p.nominal) || !ReadCsvField(line, p.forward)) {
            if (text.find_first_not_of(" \t") != std::string::npos)
                ++skipped;
            continue;
        }
        double third = 0;
        // One line whose third value differs from its second turns the backlash view on for the
        // import. A third field that is missing, unreadable or equal to the second makes backward
        // the same as forward.
        if (ReadCsvField(line, third) && std::fabs(third - p.forward) >= DBL_EPSILON) {
            p.backward = third;
            backlash = true;
        } else {
            p.backward = p.forward;
        }
        if (!usable(p.nominal) || !usable(p.forward) || !usable(p.backward)) {
            port_.ShowMessage(
                FormatTranslated("Line %d of %s holds a position far outside the axis stroke (%s to %s): "
                                 "%s\nThe table is unchanged.",
                                 lineNumber, path.c_str(), FormatFixed(axis.MinPosition, 3, true).c_str(),
                                 FormatFixed(axis.MaxPosition, 3, true).c_str(), text.substr(0, 80).c_str()));
            return;
        }
        // Tested before the point is stored, so 10000 points pass and the next one refuses the
        // file.
        if (points.size() == std::size_t(kMaxCsvPoints)) {
            port_.ShowMessage(tooLarge);
            return;
        }
        points.push_back(p);
    }
    if (points.size() < 2) {
        port_.ShowMessage(noTable);
        return;
    }

    // From here on the import is certain, and the old points may go.
    SpindleMapping& table = Table();
    table.Reset();
    backlashView_ = backlash;
    for (const Point& p : points)
        table.AddPoint(p.nominal, p.forward, p.backward);
    // UpdateSwitches takes the view from the tables' backlash state, so that state is set to match
    // what the import chose.
    SpindleMappingEnableBacklashAll(backlashView_);
    FillGrid();
    CheckAndPlot();
    if (skipped == 1)
        port_.ShowMessage(
            FormatTranslated("1 line of %s holds no pair of numbers and was skipped.", path.c_str()));
    else if (skipped > 1)
        port_.ShowMessage(FormatTranslated("%d lines of %s hold no pair of numbers and were skipped.",
                                           skipped, path.c_str()));
}

} // namespace talvex
