/*
 * Builds the pitch compensation window and carries values between its controls and editor_, which
 * holds the state. An edit handler hands the new value of its control to the editor and then calls
 * ShowEditor, which sets the boxes, the verdict, the grid and the chart from the editor again, so
 * the controls never become a second source of truth. In the other direction the editor reaches
 * the operator through the port methods, which wrap the file choosers and message boxes. The
 * constructor has a fixed order: controls, choosers and chart layers first, then Open, the first
 * ShowEditor, and the event bindings last.
 */
#include "ui/dialogs/setup/SpindleMapDialog.h"

#include "core/Translate.h"
#include "ui/dialogs/setup/PlotFX.h"
#include "ui/widgets/ChartWindow.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

constexpr int kPointPenWidth = 5;
// The constructor repeats these four widths in its sum for the grid, so a change here needs the
// same change there.
constexpr int kColumnWidths[4] = {60, 80, 80, 60}; // dialog units
const char* const kColumnLabels[4] = {"Nominal Pos", "Actual Pos forw.", "Actual Pos backw.", "Backlash"};

} // namespace

// The wx parent windows own the controls made here with new, and the sizers belong to the windows
// they are set on; the raw pointers kept as members are for access and are not deleted by this
// class.
SpindleMapDialog::SpindleMapDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    Create(parent, id, UiText("Spindle Mapping"), pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
           "SpindleMapDialog");
    panel_ = new wxPanel(this, wxID_ANY);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* axisRow = new wxBoxSizer(wxHORIZONTAL);
    axisRow->Add(new wxStaticText(panel_, wxID_ANY, UiText("Axis"), wxDefaultPosition, wxDefaultSize, 0,
                                  "ID_STATICTEXT1"),
                 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    axisChoice_ = new wxChoice(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                               wxDefaultValidator, "ID_CHOICE1");
    axisRow->Add(axisChoice_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    mappingBox_ = new wxCheckBox(panel_, wxID_ANY, UiText("Enable mapping"), wxDefaultPosition, wxDefaultSize,
                                 0, wxDefaultValidator, "ID_CHECKBOX1");
    axisRow->Add(mappingBox_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    backlashBox_ = new wxCheckBox(panel_, wxID_ANY, UiText("Enable backlash"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX2");
    axisRow->Add(backlashBox_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    axisRow->AddStretchSpacer();
    allAxesBox_ = new wxCheckBox(panel_, wxID_ANY, UiText("Enable all axes"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX3");
    axisRow->Add(allAxesBox_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    top->Add(axisRow, 0, wxEXPAND);

    chart_ = new ChartWindow(panel_, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(560, 240)));
    chart_->SetToolTip(UiText("right-drag to pan, ctrl-wheel to zoom, right-click for menu"));
    top->Add(chart_, 2, wxALL | wxEXPAND, 5);
    verdict_ = new wxStaticText(panel_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE,
                                "ID_STATICTEXT2");
    top->Add(verdict_, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);

    auto* gridRow = new wxBoxSizer(wxHORIZONTAL);
    // Wide enough for the four columns, the row labels and a scroll bar.
    const int gridWidth = ConvertDialogToPixels(wxSize(15 + 60 + 80 + 80 + 60, 0)).x + FromDIP(24);
    // wxWANTS_CHARS lets the grid receive Tab and Enter, which the dialog would otherwise use for
    // moving between controls and for its default button.
    grid_ = new wxGrid(panel_, wxID_ANY, wxDefaultPosition, wxSize(gridWidth, FromDIP(180)), wxWANTS_CHARS,
                       "ID_GRID1");
    // No rows yet: ShowGrid adds them, and SetGridColumns changes the four columns to the number
    // the editor asks for.
    grid_->CreateGrid(0, 4, wxGrid::wxGridSelectRows);
    grid_->SetColLabelSize(panel_->ConvertDialogToPixels(wxSize(0, 10)).y);
    grid_->SetRowLabelSize(panel_->ConvertDialogToPixels(wxSize(15, 0)).x);
    grid_->SetDefaultEditor(new wxGridCellFloatEditor(-1, 3, wxGRID_FLOAT_FORMAT_FIXED));
    grid_->EnableEditing(true);
    grid_->EnableGridLines(true);
    SetUpColumns(0, 4);
    gridRow->Add(grid_, 1, wxALL | wxEXPAND, 5);
    auto* csvColumn = new wxBoxSizer(wxVERTICAL);
    importButton_ = new wxButton(panel_, wxID_ANY, UiText("Import CSV"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_BUTTON4");
    exportButton_ = new wxButton(panel_, wxID_ANY, UiText("Export CSV"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_BUTTON5");
    csvColumn->Add(importButton_, 0, wxALL | wxEXPAND, 5);
    csvColumn->Add(exportButton_, 0, wxALL | wxEXPAND, 5);
    gridRow->Add(csvColumn, 0, wxALL, 0);
    top->Add(gridRow, 3, wxEXPAND);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    addButton_ = new wxButton(panel_, wxID_ANY, UiText("Add"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "ID_BUTTON1");
    removeButton_ = new wxButton(panel_, wxID_ANY, UiText("Remove"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_BUTTON3");
    // Nothing is selected at the start; OnSelectCell enables the button.
    removeButton_->Disable();
    clearButton_ = new wxButton(panel_, wxID_ANY, UiText("Clear all"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON2");
    buttonRow->Add(addButton_, 0, wxALL, 5);
    buttonRow->Add(removeButton_, 0, wxALL, 5);
    buttonRow->Add(clearButton_, 0, wxALL, 5);
    buttonRow->AddStretchSpacer();
    auto* standard = new wxStdDialogButtonSizer();
    standard->AddButton(new wxButton(panel_, wxID_OK, UiText("Save")));
    standard->AddButton(new wxButton(panel_, wxID_CANCEL));
    // Realize puts the buttons in the platform's order, so it has to follow the last AddButton.
    standard->Realize();
    buttonRow->Add(standard, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    top->Add(buttonRow, 0, wxEXPAND);

    panel_->SetSizer(top);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel_, 1, wxEXPAND);
    // The fit replaces the size passed to the constructor and makes the fitted size the smallest
    // one the dialog can be dragged to.
    SetSizerAndFit(outer);

    importDialog_ = std::make_unique<wxFileDialog>(this, UiText("Import Spindle map"), "", "", "*.csv",
                                                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    exportDialog_ = std::make_unique<wxFileDialog>(this, UiText("Export Spindle map"), "", "", "*.csv",
                                                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);

    // AddLayer is given ownership of each layer. The four pointers kept from it are borrowed from
    // the chart, and ShowChart dereferences them without a check, so they must be set before the
    // first ShowEditor.
    chart_->AddLayer(std::make_unique<ChartScaleX>("NomPos"));
    chart_->AddLayer(std::make_unique<ChartScaleY>("delta"));
    forwardPoints_ = &chart_->AddLayer(std::make_unique<ChartPoints>());
    backwardPoints_ = &chart_->AddLayer(std::make_unique<ChartPoints>());
    forwardCurve_ = &chart_->AddLayer(std::make_unique<PlotFX>());
    backwardCurve_ = &chart_->AddLayer(std::make_unique<PlotFX>());

    // The choosers and layers exist by now, so a port call made while the editor opens would find
    // them ready. The axis names are read only after this.
    editor_.Open();
    for (const std::string& name : editor_.AxisNames())
        axisChoice_->Append(wxString::FromUTF8(name));
    if (editor_.HasAxes()) {
        // Provisional, since ShowEditor below sets the index from editor_.Selection().
        axisChoice_->SetSelection(0);
    } else {
        // Only Cancel is left to use.
        for (wxWindow* control : std::initializer_list<wxWindow*>{
                 axisChoice_, mappingBox_, backlashBox_, allAxesBox_, grid_, importButton_, exportButton_,
                 addButton_, removeButton_, clearButton_, FindWindow(wxID_OK)})
            control->Disable();
    }
    ShowEditor();
    // Bound once the grid is filled: its first cursor is no selection of the operator's.
    axisChoice_->Bind(wxEVT_CHOICE, &SpindleMapDialog::OnAxisChoice, this);
    mappingBox_->Bind(wxEVT_CHECKBOX, &SpindleMapDialog::OnEnableMapping, this);
    backlashBox_->Bind(wxEVT_CHECKBOX, &SpindleMapDialog::OnEnableBacklash, this);
    allAxesBox_->Bind(wxEVT_CHECKBOX, &SpindleMapDialog::OnEnableAllAxes, this);
    // Sent for an edit by the operator, not for SetCellValue, so ShowGrid can rewrite cells
    // without coming back into OnCellChanged.
    grid_->Bind(wxEVT_GRID_CELL_CHANGED, &SpindleMapDialog::OnCellChanged, this);
    // SetGridCursor does send this event, so from here on a cursor move made by ShowGrid also runs
    // OnSelectCell.
    grid_->Bind(wxEVT_GRID_SELECT_CELL, &SpindleMapDialog::OnSelectCell, this);
    addButton_->Bind(wxEVT_BUTTON, &SpindleMapDialog::OnAdd, this);
    removeButton_->Bind(wxEVT_BUTTON, &SpindleMapDialog::OnRemove, this);
    clearButton_->Bind(wxEVT_BUTTON, &SpindleMapDialog::OnClearAll, this);
    importButton_->Bind(wxEVT_BUTTON, &SpindleMapDialog::OnImportCsv, this);
    exportButton_->Bind(wxEVT_BUTTON, &SpindleMapDialog::OnExportCsv, this);
}

// Defined here, where wxFileDialog is a complete type: the unique_ptr members need that to delete
// the choosers, and the header only declares the class.
SpindleMapDialog::~SpindleMapDialog() = default;

// ---- port ------------------------------------------------------------------------------------

bool SpindleMapDialog::ChooseImportFile(std::string& path)
{
    // On Cancel the path is left untouched and the caller has only the false result to go by.
    if (importDialog_->ShowModal() != wxID_OK)
        return false;
    path = importDialog_->GetPath().utf8_string();
    return true;
}

bool SpindleMapDialog::ChooseExportFile(std::string& path)
{
    // The chooser has asked about overwriting an existing file before it returns wxID_OK, so no
    // second question is needed here.
    if (exportDialog_->ShowModal() != wxID_OK)
        return false;
    path = exportDialog_->GetPath().utf8_string();
    return true;
}

bool SpindleMapDialog::AskYesNo(const std::string& text, const std::string& caption)
{
    // Any answer other than Yes counts as no.
    return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxYES_NO, this) == wxYES;
}

void SpindleMapDialog::ShowMessage(const std::string& text)
{
    wxMessageBox(wxString::FromUTF8(text), UiText("Spindle Mapping"), wxOK | wxICON_ERROR, this);
}

// ---- showing the editor ----------------------------------------------------------------------

void SpindleMapDialog::ShowEditor()
{
    // SetValue on a check box sends no event, so showing the state does not run the handlers
    // again.
    mappingBox_->SetValue(editor_.MappingBox());
    backlashBox_->SetValue(editor_.BacklashView());
    allAxesBox_->SetValue(editor_.AllAxesBox());
    if (editor_.HasAxes())
        axisChoice_->SetSelection(editor_.Selection());
    verdict_->SetLabel(wxString::FromUTF8(editor_.Verdict()));
    ShowGrid();
    ShowChart();
}

// Labels, formats and sizes the columns from `from` up to but not including `to`. Both must lie
// within 0 to 4, because c indexes the two four-element tables.
void SpindleMapDialog::SetUpColumns(int from, int to)
{
    for (int c = from; c < to; ++c) {
        grid_->SetColLabelValue(c, UiText(kColumnLabels[c]));
        // A width of -1 leaves the field width open; the 6 is the number of decimals.
        grid_->SetColFormatFloat(c, -1, 6);
        grid_->SetColSize(c, panel_->ConvertDialogToPixels(wxSize(kColumnWidths[c], 0)).x);
    }
}

// Adds or drops columns at the right end only, so the ones that stay keep their setup. With four
// columns and three wanted, DeleteCols(3, 1) removes the last; going back to four appends one and
// runs SetUpColumns(3, 4) for it, as an appended column comes with the grid's default label and
// size.
void SpindleMapDialog::SetGridColumns(int columns)
{
    const int now = grid_->GetNumberCols();
    if (now > columns) {
        grid_->DeleteCols(columns, now - columns);
    } else if (now < columns) {
        grid_->AppendCols(columns - now);
        SetUpColumns(now, columns);
        panel_->Layout();
    }
}

// Brings the existing grid into line with the editor's rows instead of rebuilding it, which keeps
// the scroll position and cursor steady while the operator works.
void SpindleMapDialog::ShowGrid()
{
    const auto& rows = editor_.Rows();
    // Holds back repainting until EndBatch, so the intermediate row and column counts are not
    // drawn.
    grid_->BeginBatch();
    SetGridColumns(editor_.Columns());
    const int shown = grid_->GetNumberRows(), wanted = int(rows.size());
    if (shown > wanted)
        grid_->DeleteRows(wanted, shown - wanted);
    else if (shown < wanted)
        grid_->AppendRows(wanted - shown);
    for (int r = 0; r < wanted; ++r)
        for (int c = 0; c < editor_.Columns(); ++c) {
            // Each row must hold at least Columns() texts, since the index is not checked.
            const wxString text = wxString::FromUTF8(rows[std::size_t(r)][std::size_t(c)]);
            if (grid_->GetCellValue(r, c) != text)
                grid_->SetCellValue(r, c, text);
        }
    grid_->EndBatch();
    // A cursor row outside the grid is ignored, which covers an empty table. The cursor is moved
    // only when it differs, because each SetGridCursor raises a select event.
    const int cursorRow = editor_.CursorRow();
    if (cursorRow >= 0 && cursorRow < wanted &&
        (grid_->GetGridCursorRow() != cursorRow || grid_->GetGridCursorCol() != editor_.CursorColumn()))
        grid_->SetGridCursor(cursorRow, editor_.CursorColumn());
    const int select = editor_.TakeRowToSelect();
    if (select >= 0 && select < wanted) {
        // SelectRow drops any earlier selection, leaving this row as the only one selected.
        grid_->SelectRow(select);
        grid_->MakeCellVisible(select, 0);
    }
}

// Hands both directions to the chart: points share their x values, and the flag passed to SetTable
// tells a curve whether it shows the forward (true) or the backward (false) fit.
void SpindleMapDialog::ShowChart()
{
    const wxPen forwardPen(editor_.ColouredPens() ? *wxGREEN : *wxBLACK, kPointPenWidth);
    const wxPen backwardPen(editor_.ColouredPens() ? *wxRED : *wxBLACK, kPointPenWidth);
    forwardPoints_->SetPen(forwardPen);
    backwardPoints_->SetPen(backwardPen);
    forwardPoints_->SetData(editor_.PointsX(), editor_.ForwardY());
    backwardPoints_->SetData(editor_.PointsX(), editor_.BackwardY());
    forwardCurve_->SetTable(editor_.ForwardCurve().Table(), true);
    backwardCurve_->SetTable(editor_.BackwardCurve().Table(), false);
    // Fitting comes after the layers have their new data, so the view is computed from that.
    // Without a request the operator's pan and zoom are kept.
    if (editor_.TakeFitRequest())
        chart_->FitView();
    chart_->Refresh();
}

// ---- handlers --------------------------------------------------------------------------------

void SpindleMapDialog::OnAxisChoice(wxCommandEvent&)
{
    editor_.SelectAxis(axisChoice_->GetSelection());
    ShowEditor();
}

void SpindleMapDialog::OnEnableMapping(wxCommandEvent&)
{
    // ShowEditor then sets the box from MappingBox(), so the tick follows whatever state the
    // editor ended up in.
    editor_.EnableMapping(mappingBox_->GetValue());
    ShowEditor();
}

void SpindleMapDialog::OnEnableBacklash(wxCommandEvent&)
{
    editor_.EnableBacklash(backlashBox_->GetValue());
    ShowEditor();
}

void SpindleMapDialog::OnEnableAllAxes(wxCommandEvent&)
{
    editor_.EnableAllAxes(allAxesBox_->GetValue());
    ShowEditor();
}

// The grid already holds the new text when this event arrives. ShowGrid afterwards replaces it if
// the editor keeps the value in another form.
void SpindleMapDialog::OnCellChanged(wxGridEvent& event)
{
    editor_.CellChanged(event.GetRow(), event.GetCol(),
                        grid_->GetCellValue(event.GetRow(), event.GetCol()).utf8_string());
    ShowEditor();
}

void SpindleMapDialog::OnSelectCell(wxGridEvent& event)
{
    removeButton_->Enable(editor_.HasAxes());
    // Lets the grid's own handling of the selection go on.
    event.Skip();
}

void SpindleMapDialog::OnAdd(wxCommandEvent&)
{
    editor_.Add();
    ShowEditor();
}

void SpindleMapDialog::OnRemove(wxCommandEvent&)
{
    // Disabled before the redraw, not after: if ShowGrid moves the cursor, OnSelectCell may enable
    // the button again for the new row.
    removeButton_->Disable();
    // Read before the editor changes, while the row numbers still match its table. With no row
    // selected an empty list is passed on.
    const wxArrayInt selected = grid_->GetSelectedRows();
    editor_.Remove(std::vector<int>(selected.begin(), selected.end()));
    ShowEditor();
}

void SpindleMapDialog::OnClearAll(wxCommandEvent&)
{
    editor_.ClearAll();
    ShowEditor();
}

void SpindleMapDialog::OnImportCsv(wxCommandEvent&)
{
    editor_.ImportCsv();
    ShowEditor();
}

void SpindleMapDialog::OnExportCsv(wxCommandEvent&)
{
    // Exporting is no edit, so there is no ShowEditor here.
    editor_.ExportCsv();
}

} // namespace talvex
