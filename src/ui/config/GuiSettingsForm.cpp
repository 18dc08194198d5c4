/*
 * Edits the look of the G-code views, carries the other GUI pages between settings and controls,
 * and test-starts an external editor. All of it works on the one GuiParameters object behind gui_.
 * The lexer rows go through kLexerRows to a token class and write its colour or style at once. The
 * other pages are read as a whole by Pages and take effect when Store is called with the edited
 * values. The editor test touches no settings: it checks the path it is given and starts that
 * program through editor_.
 */
#include "ui/config/GuiSettingsForm.h"

#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/Translate.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace talvex {

namespace {

constexpr int kLogEditorTest = kLogUserActions | 3;

// Token classes by their index in kTokenClassNames.
enum Token : int {
    // These numbers index gui_.colours and gui_.styles directly, so inserting or reordering a name
    // shifts the stored looks of the classes after it.
    DEFAULT = 0, ACTIVE, COMMENT, STRING, LINENR, LABEL, FEED, SPINDLE, TOOL, PARAM, KEYWORD1, KEYWORD2,
    MOVINGGS, NONEMOVINGGS, CONTROLMS, MS, COORD, NUMBER, OPERATOR, IDENTIFIER, INPUT, OUTPUT, VARIABLE, SPECIAL
};

// A negative row becomes a huge unsigned index, so at() throws std::out_of_range for it just as
// for a row past the end.
const LexerRow& Row(int row)
{
    return kLexerRows.at(static_cast<std::size_t>(row));
}

} // namespace

// The 21 rows cover all 24 token classes, because three rows drive a second one: Comments also
// sets DEFAULT, Default Text also sets IDENTIFIER, and Macro language also sets KEYWORD2. Rows
// with two values leave keptEqual at -1. The order here is the row number the methods take.
const std::array<LexerRow, kLexerRowCount> kLexerRows = {{
    {"Comments", COMMENT, DEFAULT},
    {"Default Text", ACTIVE, IDENTIFIER},
    {"Strings", STRING},
    {"Line Numbers", LINENR},
    {"Labels", LABEL},
    {"Feed value", FEED},
    {"Spindle value", SPINDLE},
    {"Tools", TOOL},
    {"Parameter", PARAM},
    {"Macro language", KEYWORD1, KEYWORD2},
    {"moving G-Codes", MOVINGGS},
    {"none moving G-Codes", NONEMOVINGGS},
    {"Control M-commands", CONTROLMS},
    {"M-commands", MS},
    {"Coordinate IDs", COORD},
    {"Numbers", NUMBER},
    {"Operators", OPERATOR},
    {"Inputs", INPUT},
    {"Outputs", OUTPUT},
    {"Variables", VARIABLE},
    {"Special commands", SPECIAL},
}};

Rgb GuiSettingsForm::RowColour(int row) const
{
    return gui_.colours[static_cast<std::size_t>(Row(row).token)];
}

int GuiSettingsForm::RowStyle(int row) const
{
    return gui_.styles[static_cast<std::size_t>(Row(row).token)];
}

// Bold is worth 2 in the code and italic 1, so codes 2 and 3 tick this box, 0 and 1 clear it, and
// a code such as 7 returns the current state.
bool GuiSettingsForm::BoldBox(int code, bool current)
{
    return code >= 0 && code <= 3 ? code >= 2 : current;
}

bool GuiSettingsForm::ItalicBox(int code, bool current)
{
    return code >= 0 && code <= 3 ? (code & 1) != 0 : current;
}

void GuiSettingsForm::SetRowColour(int row, Rgb colour)
{
    const LexerRow& r = Row(row);
    gui_.colours[static_cast<std::size_t>(r.token)] = colour;
    // Without this second write the paired class would keep its old colour, as reading a row looks
    // at the token alone.
    if (r.keptEqual >= 0)
        gui_.colours[static_cast<std::size_t>(r.keptEqual)] = colour;
}

void GuiSettingsForm::SetRowStyle(int row, bool bold, bool italic)
{
    const LexerRow& r = Row(row);
    // Inverse of BoldBox and ItalicBox: bold with italic gives 2 + 1 = 3, italic alone gives 1.
    const int code = 2 * (bold ? 1 : 0) + (italic ? 1 : 0);
    gui_.styles[static_cast<std::size_t>(r.token)] = code;
    if (r.keptEqual >= 0)
        gui_.styles[static_cast<std::size_t>(r.keptEqual)] = code;
}

GuiSettingsPages GuiSettingsForm::Pages() const
{
    GuiSettingsPages pages;
    pages.optFlag = gui_.optFlag;
    pages.autoOpt = gui_.autoOpt;
    // Millimetres on a micrometre slider; a value no slider can show goes to its nearer end.
    const double um = std::isfinite(gui_.optDist) ? std::round(gui_.optDist * 1000.0) : kOptDistMin;
    // Clamped while still a double, because converting a double outside the int range is
    // undefined. 0.25 mm shows as 250, and 5 mm stops at 2000.
    pages.optDistUm = static_cast<int>(std::clamp(um, double(kOptDistMin), double(kOptDistMax)));
    pages.refreshCut = std::clamp(gui_.refreshCut, kRefreshCutMin, kRefreshCutMax);
    // Integer division drops the part below a thousand: 12999 lines show as 12, and Store turns
    // that into 12000.
    pages.previewLinesK = std::clamp(gui_.previewMaxLines / 1000, kPreviewLinesMin, kPreviewLinesMax);
    // An unknown stored mode becomes -1, which Store skips, so opening and storing the page does
    // not overwrite it.
    pages.previewCutMode = gui_.previewCutMode >= 0 && gui_.previewCutMode <= 2 ? gui_.previewCutMode : -1;
    pages.toolPathLinesK = std::clamp(gui_.toolPathMaxLines / 1000, kToolPathLinesMin, kToolPathLinesMax);
    pages.toolTipEnable = gui_.toolTipEnable;
    // As Store would keep them, so the fields show what is in force.
    pages.toolTipDelay = FormatInt(std::clamp(gui_.toolTipDelay, kDelayMin, kDelayMax));
    pages.toolTipAutoPop = FormatInt(std::clamp(gui_.toolTipAutoPop, kDelayMin, kDelayMax));
    pages.toolTipReShow = FormatInt(std::clamp(gui_.toolTipReShow, kDelayMin, kDelayMax));
    pages.powerButtonShow = gui_.powerButtonShow;
    pages.externalEditor = gui_.externalEditor;
    pages.editorPath = gui_.externalEditorPath;
    return pages;
}

void GuiSettingsForm::Store(const GuiSettingsPages& pages)
{
    gui_.optFlag = pages.optFlag;
    gui_.autoOpt = pages.autoOpt;
    // Dividing by a double keeps the fraction: 250 micrometres are stored as 0.25 mm.
    gui_.optDist = std::clamp(pages.optDistUm, kOptDistMin, kOptDistMax) / 1000.0;
    gui_.refreshCut = std::clamp(pages.refreshCut, kRefreshCutMin, kRefreshCutMax);
    gui_.previewMaxLines = std::clamp(pages.previewLinesK, kPreviewLinesMin, kPreviewLinesMax) * 1000;
    if (pages.previewCutMode >= 0 && pages.previewCutMode <= 2)
        gui_.previewCutMode = pages.previewCutMode;
    gui_.toolPathMaxLines = std::clamp(pages.toolPathLinesK, kToolPathLinesMin, kToolPathLinesMax) * 1000;
    gui_.toolTipEnable = pages.toolTipEnable;
    gui_.toolTipDelay = DelayFromText(pages.toolTipDelay);
    gui_.toolTipAutoPop = DelayFromText(pages.toolTipAutoPop);
    gui_.toolTipReShow = DelayFromText(pages.toolTipReShow);
    gui_.powerButtonShow = pages.powerButtonShow;
    gui_.externalEditor = pages.externalEditor;
    gui_.externalEditorPath = pages.editorPath;
}

OptimisationEnabling GuiSettingsForm::Enabling(bool optFlag, bool autoOpt)
{
    // The slider sets a distance by hand, so it is enabled just while optimisation is on and its
    // automatic mode is off.
    return {optFlag, optFlag && !autoOpt};
}

int GuiSettingsForm::DelayFromText(const std::string& text)
{
    // "abc" counts as 0 and ends at 100, while "50000" ends at 20000.
    return std::clamp(TextToIntOr0(text), kDelayMin, kDelayMax);
}

std::string GuiSettingsForm::SampleText()
{
    // Lines end in a carriage return except the one after the percent sign, which ends in a line
    // feed, so whatever splits this text has to accept both.
    return "Text before the % Startlabel was ignored\r"
           "and looks like comments\r"
           "\r"
           "%\r"
           "(Comment after %)\n"
           "N300 G49 G54 (Comment)\r"
           "N310 T1\r"
           "N320 M3\r"
           "N330 G0 X100.0 Y100.0\r"
           "N335 G4 D50\r"
           "N340 G1 X200 F300 S2000\r"
           "N350 REPEAT=3\r"
           "N360 M98 P555\r"
           "N370 NEXT\r"
           "\r"
           "N380 M30\r"
           "\r"
           "N390 O555\r"
           "N400 PRINT \"Subprogram entered\"\r"
           "N410 L51\r"
           "N420 #55 = 10\r"
           "N430 #O1=0\r"
           "N440 IF #I=5 THEN \r"
           "N450 M99\r"
           "\r"
           "N460 nonspecific text or wrong identifier\r"
           "\r";
}

bool GuiSettingsForm::IsRunnableEditor(const std::string& path)
{
    // The empty test protects front(), and a relative name is refused here before the file system
    // is asked.
    if (path.empty() || path.front() != '/')
        return false;
    struct stat info {};
    // The regular-file test is needed besides X_OK, because directories usually carry the execute
    // permission too. stat follows symbolic links, so a link to an executable file passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string GuiSettingsForm::StartEditorTest(const std::string& path)
{
    // Logged before the checks, so refused attempts leave a trace as well.
    LogMessage(kLogEditorTest, "UserAction: TestEditor %s", path.c_str());
    if (path.empty())
        return Translate("Please give a name of a available editor.\nThe Editor must be in the path.");
    std::string error;
    // Start is not reached when the path check fails; error is then still empty and the log line
    // ends after the path. The list holds the program path alone, hence no arguments.
    if (!IsRunnableEditor(path) || !editor_.Start({path}, error)) {
        LogMessage(kLogEditorTest, "Cannot start the editor %s %s", path.c_str(), error.c_str());
        return Translate("The given editor could not be startet.");
    }
    return {};
}

} // namespace talvex
