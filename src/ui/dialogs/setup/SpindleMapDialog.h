/*
 * Declares a dialog that is at once the window and the port its editor calls back through. The
 * handlers drive editor_, and the Show methods then copy its state into the controls; ShowEditor
 * is the one to call after a change, as it runs the other two.
 */
#pragma once
// "Spindle Mapping": the pitch compensation editor's window over SpindleMapEditor. It edits the
// live pitch tables; its opener saves them on OK and reloads them otherwise.
#include "ui/setup/SpindleMapEditor.h"

#include <memory>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxFileDialog;
class wxGrid;
class wxGridEvent;
class wxPanel;
class wxStaticText;

namespace talvex {

class ChartPoints;
class ChartWindow;
class PlotFX;

// The port is a private base, so only the dialog itself can hand it out, as it does to editor_.
class SpindleMapDialog : public wxDialog, private SpindleMapEditorPort {
public:
    SpindleMapDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);
    ~SpindleMapDialog() override;

    // Read-only from outside: a change made past the handlers would not be shown.
    const SpindleMapEditor& Editor() const { return editor_; }
    ChartWindow& Chart() { return *chart_; }

private:
    bool ChooseImportFile(std::string& path) override;
    bool ChooseExportFile(std::string& path) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text) override;

    // The controls from the editor's state.
    void ShowEditor();
    void ShowGrid();
    void ShowChart();
    void SetUpColumns(int from, int to);
    void SetGridColumns(int columns);

    void OnAxisChoice(wxCommandEvent& event);
    void OnEnableMapping(wxCommandEvent& event);
    void OnEnableBacklash(wxCommandEvent& event);
    void OnEnableAllAxes(wxCommandEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnClearAll(wxCommandEvent& event);
    void OnImportCsv(wxCommandEvent& event);
    void OnExportCsv(wxCommandEvent& event);

    // Initialised before the control pointers below, so port methods must not be called while the
    // editor is being constructed.
    SpindleMapEditor editor_{*this};
    wxPanel* panel_ = nullptr;
    wxChoice* axisChoice_ = nullptr;
    wxCheckBox* mappingBox_ = nullptr;
    wxCheckBox* backlashBox_ = nullptr;
    wxCheckBox* allAxesBox_ = nullptr;
    ChartWindow* chart_ = nullptr;
    wxStaticText* verdict_ = nullptr;
    wxGrid* grid_ = nullptr;
    wxButton* importButton_ = nullptr;
    wxButton* exportButton_ = nullptr;
    wxButton* addButton_ = nullptr;
    wxButton* removeButton_ = nullptr;
    wxButton* clearButton_ = nullptr;
    // These four layers belong to the chart and live as long as it keeps them.
    ChartPoints* forwardPoints_ = nullptr;
    ChartPoints* backwardPoints_ = nullptr;
    PlotFX* forwardCurve_ = nullptr;
    PlotFX* backwardCurve_ = nullptr;
    std::unique_ptr<wxFileDialog> importDialog_, exportDialog_;
};

} // namespace talvex
