#pragma once
// "GUI-Settings" without its window: the G-code lexer rows that edit the look of the views at
// once, the other pages' values as their controls show them and as they are stored, the
// enabling rule of the optimisation controls, the sample text and the external editor's choice
// and test. Works on a GuiParameters object; GUI thread only.
#include "core/GuiParameters.h"
#include "ui/main/control/roads/ProgramEditing.h"

#include <array>
#include <string>
#include <string_view>

namespace talvex {

// One row of the lexer page: its name, the token class it shows and edits, and the class whose
// colour and style it keeps equal (-1 for none).
struct LexerRow {
    std::string_view name;
    int token = 0;
    int keptEqual = -1;
};

inline constexpr int kLexerRowCount = 21;
extern const std::array<LexerRow, kLexerRowCount> kLexerRows;

// The values of the "Grafic", "ToolTips" and "Screen/ Editor" pages, in their controls' units.
struct GuiSettingsPages {
    bool optFlag = false;
    bool autoOpt = false;
    int optDistUm = 1;           // 1..2000
    int refreshCut = 100;        // 100..1500
    int previewLinesK = 10;      // 10..10000
    int previewCutMode = -1;     // 0..2; -1 shows no entry
    int toolPathLinesK = 10;     // 10..1000
    bool toolTipEnable = false;
    std::string toolTipDelay, toolTipAutoPop, toolTipReShow;
    bool powerButtonShow = false;
    bool externalEditor = false;
    std::string editorPath;
};

struct OptimisationEnabling {
    bool autoOpt = false;
    bool slider = false;
};

class GuiSettingsForm {
public:
    static constexpr int kOptDistMin = 1, kOptDistMax = 2000;
    static constexpr int kRefreshCutMin = 100, kRefreshCutMax = 1500;
    static constexpr int kPreviewLinesMin = 10, kPreviewLinesMax = 10000;
    static constexpr int kToolPathLinesMin = 10, kToolPathLinesMax = 1000;
    static constexpr int kDelayMin = 100, kDelayMax = 20000;

    explicit GuiSettingsForm(GuiParameters& gui) : gui_(gui) {}

    // --- the lexer page: every change is written into the settings at once ------------------
    Rgb RowColour(int row) const;
    int RowStyle(int row) const;
    // The boxes for a style code (0 plain, 1 italic, 2 bold, 3 both); any other code leaves the
    // box as it is.
    static bool BoldBox(int code, bool current);
    static bool ItalicBox(int code, bool current);
    void SetRowColour(int row, Rgb colour);
    void SetRowStyle(int row, bool bold, bool italic);

    // --- the other pages -------------------------------------------------------------------
    // What the controls show; values outside a control's range at its nearer end.
    GuiSettingsPages Pages() const;
    // The controls' values into the settings (no file is written). A cut-off mode of no entry
    // keeps the stored one; delays are clamped into their range.
    void Store(const GuiSettingsPages& pages);
    static OptimisationEnabling Enabling(bool optFlag, bool autoOpt);
    // A delay field's text as stored: no number counts as 0, then clamped into 100..20000.
    static int DelayFromText(const std::string& text);

    // The G-code of the sample view.
    static std::string SampleText();

    // --- the external editor ---------------------------------------------------------------
    // An editor must be an absolute path to a regular file the user may execute: nothing is
    // searched for, and nothing else is started.
    static bool IsRunnableEditor(const std::string& path);
    // Starts the editor for a test: no arguments, no shell, only standard input, output and
    // error. Empty when it runs; otherwise the message to show (already translated), and
    // nothing was started.
    std::string StartEditorTest(const std::string& path);
    // True once the started editor has ended (and when none runs).
    bool EditorTestEnded() { return editor_.HasEnded(); }
    bool EditorTestRunning() const { return editor_.IsRunning(); }

    GuiParameters& Settings() { return gui_; }

private:
    GuiParameters& gui_;
    ChildProgram editor_;
};

} // namespace talvex
