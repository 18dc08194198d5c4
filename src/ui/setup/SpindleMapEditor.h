#pragma once
// The pitch compensation editor without its window. It edits the process-wide pitch tables in
// place (one per drive channel); its opener saves them or reloads them when it ends. The grid,
// the switches, the verdict line and the chart's data are kept here as the window shows them;
// the window passes the operator's actions in and shows the state again after each.
#include <array>
#include <string>
#include <vector>

namespace talvex {

class SpindleMapping;

// What the editor needs of its window besides the controls.
class SpindleMapEditorPort {
public:
    virtual ~SpindleMapEditorPort() = default;
    // The CSV file choosers, each remembering the folder and file it showed last; false when
    // the operator cancelled.
    virtual bool ChooseImportFile(std::string& path) = 0;
    virtual bool ChooseExportFile(std::string& path) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

// One fitted curve of the chart: the deviation (fitted actual position minus nominal) of a
// table's last fit in one direction; 0 everywhere without a table.
class PitchCurve {
public:
    void SetTable(const SpindleMapping* table, bool forward);
    const SpindleMapping* Table() const { return table_; }
    bool Forward() const { return forward_; }
    double Value(double x) const;
    // The stroke of the last fit and the lowest and highest deviation it met.
    double MinX() const;
    double MaxX() const;
    double MinY() const;
    double MaxY() const;

private:
    const SpindleMapping* table_ = nullptr;
    bool forward_ = false;
};

class SpindleMapEditor {
public:
    enum Column { kNominal = 0, kForward = 1, kBackward = 2, kBacklash = 3 };
    using Row = std::array<std::string, 4>;
    static constexpr int kMaxCsvPoints = 10000;

    explicit SpindleMapEditor(SpindleMapEditorPort& port);

    // The axis list, the first channel's table, its check and a fit of the chart.
    void Open();

    // The axis choice: one entry per listed channel.
    const std::vector<std::string>& AxisNames() const { return axisNames_; }
    // False when no channel drives an axis: nothing but Cancel can be used then.
    bool HasAxes() const { return !channels_.empty(); }
    int Selection() const { return selection_; }
    int CurrentChannel() const { return channel_; }
    void SelectAxis(int index);

    // The check boxes as they are shown.
    bool MappingBox() const { return mappingBox_; }
    bool BacklashView() const { return backlashView_; }
    bool AllAxesBox() const { return allAxesBox_; }
    void EnableMapping(bool on);
    void EnableBacklash(bool on);
    void EnableAllAxes(bool on);

    // The grid: 2 columns, or 4 with the backlash view; cell texts as shown.
    int Columns() const { return backlashView_ ? 4 : 2; }
    const std::vector<Row>& Rows() const { return rows_; }
    int PendingRow() const { return pendingRow_; }
    int CursorRow() const { return cursorRow_; }
    int CursorColumn() const { return cursorColumn_; }
    // The row the window selects alone, -1 for none; set by Add, taken by the window.
    int TakeRowToSelect();
    void CellChanged(int row, int column, const std::string& text);
    void Add();
    void Remove(std::vector<int> rows);
    void ClearAll();

    void ImportCsv();
    void ExportCsv();

    const std::string& Verdict() const { return verdict_; }
    bool CheckPassed() const { return checkPassed_; }

    // The chart: the points of the shown table and the curves of its fit.
    const std::vector<double>& PointsX() const { return pointsX_; }
    const std::vector<double>& ForwardY() const { return forwardY_; }
    // The backward deviations when some table has backlash on, else the forward ones again.
    const std::vector<double>& BackwardY() const { return backwardY_; }
    // Green and red points when some table has backlash on, both black otherwise.
    bool ColouredPens() const { return colouredPens_; }
    const PitchCurve& ForwardCurve() const { return forwardCurve_; }
    const PitchCurve& BackwardCurve() const { return backwardCurve_; }
    // True once after opening and after an axis change: the chart is fitted to its layers then.
    bool TakeFitRequest();

    static std::string FormatCell(double value);
    // The text before the first ";" read as a number; the line keeps what follows it.
    static bool ReadCsvField(std::string& line, double& value);
    static void AppendCsvField(std::string& line, double value);

private:
    struct Point {
        double nominal = 0, forward = 0, backward = 0;
    };

    SpindleMapping& Table() const;
    void FillAxisChoice();
    void SelectChannel();
    void UpdateSwitches();
    void SetDefaultTable();
    void FillGrid();
    Point ReadRow(int row, bool backlashCell) const;
    void CheckAndPlot();
    void ImportFrom(const std::string& path);

    SpindleMapEditorPort& port_;
    std::vector<std::string> axisNames_;
    std::vector<int> channels_;
    int selection_ = -1;
    int channel_ = 0;
    bool mappingBox_ = false, backlashView_ = false, allAxesBox_ = false;
    std::vector<Row> rows_;
    int pendingRow_ = -1;
    unsigned pendingColumns_ = 0;
    int cursorRow_ = -1, cursorColumn_ = 0;
    int rowToSelect_ = -1;
    bool checkPassed_ = false;
    std::string verdict_;
    std::vector<double> pointsX_, forwardY_, backwardY_;
    bool colouredPens_ = false;
    PitchCurve forwardCurve_, backwardCurve_;
    bool fitRequest_ = false;
};

} // namespace talvex
