#pragma once
// "GUI-Settings": the G-code highlighting with a live sample, the 3-D view's limits and its
// graphics test, the tool-tip timing, the power-off button and the external editor, and the
// resets of the saved window geometry and the "don't show again" flags. The lexer rows and the
// resets act on the GUI settings at once; the other pages reach them only through
// TransferFromControls, which the caller runs after "Save". Ends with 0 after "Start grafic
// test".
#include "ui/config/GuiSettingsForm.h"

#include <array>
#include <functional>
#include <memory>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxFileDialog;
class wxNotebook;
class wxScrolledWindow;
class wxSlider;
class wxTextCtrl;
class wxWindowDisabler;

namespace talvex {

class RichTextDisplay;

class GUISettings : public wxDialog {
public:
    // Asks the main window's 3-D view for its graphics-mode test; may be empty.
    using GraficTestRequest = std::function<void()>;

    GUISettings(wxWindow* parent, GraficTestRequest requestGraficTest, wxWindowID id = wxID_ANY,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~GUISettings() override;

    // The "Grafic", "ToolTips" and "Screen/ Editor" pages from the settings, and back into them
    // (no file is written).
    void TransferToControls();
    void TransferFromControls();

    struct LexerRowControls {
        wxTextCtrl* name = nullptr;
        wxColourPickerCtrl* colour = nullptr;
        wxCheckBox* bold = nullptr;
        wxCheckBox* italic = nullptr;
    };
    const LexerRowControls& LexerRowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    wxNotebook* Notebook() const { return notebook_; }
    RichTextDisplay* Sample() const { return sample_; }
    wxCheckBox* OptFlag() const { return optFlag_; }
    wxCheckBox* AutoOpt() const { return autoOpt_; }
    wxSlider* OptDist() const { return optDist_; }
    wxSlider* RefreshCut() const { return refreshCut_; }
    wxSlider* PreviewLines() const { return previewLines_; }
    wxChoice* PreviewCutMode() const { return previewCutMode_; }
    wxSlider* ToolPathLines() const { return toolPathLines_; }
    wxButton* GraficTestButton() const { return graficTest_; }
    wxCheckBox* ToolTipEnable() const { return toolTipEnable_; }
    wxTextCtrl* DelayField(int index) const { return delays_.at(static_cast<std::size_t>(index)); }
    wxCheckBox* PowerButton() const { return powerButton_; }
    wxCheckBox* ExternalEditor() const { return externalEditor_; }
    wxTextCtrl* EditorPath() const { return editorPath_; }
    wxButton* SelectEditorButton() const { return selectEditor_; }
    wxButton* TestEditorButton() const { return testEditor_; }
    wxButton* ResetWindowsButton() const { return resetWindows_; }
    wxButton* ResetDontShowButton() const { return resetDontShow_; }
    wxFileDialog* EditorChooser() const { return chooser_.get(); }
    bool IsEditorTestRunning() const { return editorDisabler_ != nullptr; }

private:
    wxWindow* BuildLexerPage(wxWindow* book);
    wxWindow* BuildGraficPage(wxWindow* book);
    wxWindow* BuildToolTipsPage(wxWindow* book);
    wxWindow* BuildEditorPage(wxWindow* book);
    // On the screen the dialog stands on; the lexer rows and the "Grafic" page scroll where the
    // screen is too low for them.
    void FitOnScreen();

    void RefreshSample();
    void UpdateOptimizationControls();
    void OnLexerColourChanged(int row, wxColourPickerEvent& event);
    void OnLexerStyleClicked(int row);
    void OnSelectEditor();
    void OnTestEditor();
    void OnEditorTimer(wxTimerEvent& event);
    void OnStartGraficTest();
    void OnResetWindowPositions();
    void OnResetDontShowFlags();

    GuiSettingsForm form_;
    GraficTestRequest requestGraficTest_;

    wxNotebook* notebook_ = nullptr;
    wxScrolledWindow* lexerRows_ = nullptr;
    wxScrolledWindow* graficPage_ = nullptr;
    std::array<LexerRowControls, kLexerRowCount> rows_{};
    RichTextDisplay* sample_ = nullptr;
    wxCheckBox* optFlag_ = nullptr;
    wxCheckBox* autoOpt_ = nullptr;
    wxSlider* optDist_ = nullptr;
    wxSlider* refreshCut_ = nullptr;
    wxSlider* previewLines_ = nullptr;
    wxChoice* previewCutMode_ = nullptr;
    wxSlider* toolPathLines_ = nullptr;
    wxButton* graficTest_ = nullptr;
    wxCheckBox* toolTipEnable_ = nullptr;
    std::array<wxTextCtrl*, 3> delays_{};
    wxCheckBox* powerButton_ = nullptr;
    wxCheckBox* externalEditor_ = nullptr;
    wxTextCtrl* editorPath_ = nullptr;
    wxButton* selectEditor_ = nullptr;
    wxButton* testEditor_ = nullptr;
    wxButton* resetWindows_ = nullptr;
    wxButton* resetDontShow_ = nullptr;
    std::unique_ptr<wxFileDialog> chooser_;

    // While the editor under test runs: no window takes input, the event loop goes on.
    std::unique_ptr<wxWindowDisabler> editorDisabler_;
    wxTimer editorTimer_;
};

} // namespace talvex
