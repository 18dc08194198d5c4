/*
 * Builds the GUI settings dialog and moves values between its controls and form_, which is created
 * on the object GetGuiParameters() returns. The constructor builds four notebook pages, fits the
 * window to its display, binds the handlers and fills the controls last, because filling needs the
 * finished pages. A change in a lexer row goes into form_ from its handler and redraws the sample,
 * while the other pages are read together by TransferFromControls. The editor test runs as a
 * cycle: OnTestEditor starts the program and disables the windows, and a timer polls form_ until
 * OnEditorTimer can enable them again.
 */
#include "ui/dialogs/config/GUISettings.h"

#include "core/GuiParameters.h"
#include "core/NumberText.h"
#include "core/Translate.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/RichTextDisplay.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <optional>

namespace talvex {

namespace {

constexpr int kBorder = 5;
// After the tested editor ends, the windows can stay disabled for about this long, because its end
// is noticed at the next timer tick.
constexpr int kEditorPollMs = 100;
// Pixels per vertical scroll step of the lexer rows and the "Grafic" page. Their horizontal rate
// is 0, so they do not scroll sideways.
constexpr int kScrollStep = 10;

// Takes finished UTF-8 text and does not translate it, so callers run their text through Translate
// first. The box is modal: the caller goes on after the user has closed it.
void ShowMessage(wxWindow* parent, const std::string& text)
{
    wxMessageBox(wxString::FromUTF8(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE, parent);
}

wxColour ToColour(Rgb rgb)
{
    return wxColour(rgb.red, rgb.green, rgb.blue);
}

// Only the three colour channels are carried over, so an alpha value in the picked colour is
// dropped.
Rgb FromColour(const wxColour& colour)
{
    return Rgb{colour.Red(), colour.Green(), colour.Blue()};
}

// The value must lie between minimum and maximum. It lasts only until TransferToControls sets the
// stored one, and the tick spacing is left to the caller.
wxSlider* MakeSlider(wxWindow* parent, int value, int minimum, int maximum, const wxSize& size = wxDefaultSize)
{
    return new wxSlider(parent, wxID_ANY, value, minimum, maximum, wxDefaultPosition, size,
                        wxSL_HORIZONTAL | wxSL_LABELS | wxSL_AUTOTICKS);
}

// A group box and the sizer that holds its contents.
wxStaticBoxSizer* Group(wxWindow* parent, const char* title)
{
    return new wxStaticBoxSizer(wxVERTICAL, parent, UiText(title));
}

} // namespace

// The order of the steps matters: the pages must exist before anything is bound or filled, and the
// fitting needs the finished layout. An empty requestGraficTest is accepted, as OnStartGraficTest
// checks for it.
GUISettings::GUISettings(wxWindow* parent, GraficTestRequest requestGraficTest, wxWindowID id, const wxPoint& pos,
                         const wxSize& size)
    : form_(GetGuiParameters()), requestGraficTest_(std::move(requestGraficTest)), editorTimer_(this)
{
    // The base class was constructed without a window, so the dialog exists only from this call
    // on, and everything below needs it as a parent. The style has no resize border: the user
    // cannot enlarge the dialog, and its size has to come out right here and in FitOnScreen.
    Create(parent, id, UiText("GUI-Settings"), pos, size, wxDEFAULT_DIALOG_STYLE);
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    notebook_ = new wxNotebook(panel, wxID_ANY);
    // The pages are created as children of the notebook first and become tabs through AddPage. The
    // tab order follows the AddPage calls, not the order of building.
    wxWindow* lexer = BuildLexerPage(notebook_);
    wxWindow* grafic = BuildGraficPage(notebook_);
    wxWindow* toolTips = BuildToolTipsPage(notebook_);
    wxWindow* editor = BuildEditorPage(notebook_);
    notebook_->AddPage(lexer, UiText("GCode Lexer"), true);
    notebook_->AddPage(grafic, UiText("Grafic"));
    notebook_->AddPage(toolTips, UiText("ToolTips"));
    notebook_->AddPage(editor, UiText("Screen/ Editor"));
    column->Add(notebook_, 1, wxALL | wxEXPAND, kBorder);
    // Realize arranges the buttons in the platform's order and must follow the AddButton calls.
    // "Save" has no handler in this class: its id becomes the result of the modal dialog, and
    // whoever reads that result has to call TransferFromControls.
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, wxID_OK, UiText("Save")));
    buttons->AddButton(new wxButton(panel, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, kBorder);
    panel->SetSizer(column);

    // Every file may be a program here: there are no program suffixes to offer.
    chooser_ =
        std::make_unique<wxFileDialog>(this, UiText("Select editor"), wxEmptyString, wxEmptyString,
                                       wxFileSelectorDefaultWildcardStr, wxFD_OPEN | wxFD_FILE_MUST_EXIST);

    // The dialog takes its size from the contents here, whatever size the constructor was given.
    // That size becomes the minimum, which FitOnScreen has to lift again if the screen is too low.
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(whole);
    SetMinSize(GetSize());
    // FitOnScreen looks up the display under the centre of the dialog, so the dialog has to be
    // centred before it runs.
    CentreOnParent();
    FitOnScreen();

    // The lambdas capture row by value, since they run long after the loop variable is gone. The
    // same index addresses rows_, kLexerRows and the rows of form_.
    for (int row = 0; row < kLexerRowCount; ++row) {
        const LexerRowControls& controls = rows_[static_cast<std::size_t>(row)];
        controls.colour->Bind(wxEVT_COLOURPICKER_CHANGED,
                              [this, row](wxColourPickerEvent& event) { OnLexerColourChanged(row, event); });
        // Both boxes share one handler, because the style of a row is stored from the two states
        // together.
        for (wxCheckBox* box : {controls.bold, controls.italic})
            box->Bind(wxEVT_CHECKBOX, [this, row](wxCommandEvent&) { OnLexerStyleClicked(row); });
    }
    // Either box can change what is enabled, so both lead to the same update, which reads the two
    // states afresh.
    for (wxCheckBox* box : {optFlag_, autoOpt_})
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateOptimizationControls(); });
    graficTest_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStartGraficTest(); });
    selectEditor_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectEditor(); });
    testEditor_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestEditor(); });
    resetWindows_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetWindowPositions(); });
    resetDontShow_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetDontShowFlags(); });
    // Bound with the timer's own id, so that events of another timer do not end up in
    // OnEditorTimer.
    Bind(wxEVT_TIMER, &GUISettings::OnEditorTimer, this, editorTimer_.GetId());

    TransferToControls();
    // The handlers are already bound, but setting these controls from code sends no change events,
    // so filling the rows does not write them back into form_.
    for (int row = 0; row < kLexerRowCount; ++row) {
        const LexerRowControls& controls = rows_[static_cast<std::size_t>(row)];
        controls.name->ChangeValue(UiText(kLexerRows[static_cast<std::size_t>(row)].name.data()));
        controls.colour->SetColour(ToColour(form_.RowColour(row)));
        // BoldBox and ItalicBox receive the style code together with the present state of the box.
        // The boxes are newly made at this point, so that state is unchecked.
        const int code = form_.RowStyle(row);
        controls.bold->SetValue(GuiSettingsForm::BoldBox(code, controls.bold->GetValue()));
        controls.italic->SetValue(GuiSettingsForm::ItalicBox(code, controls.italic->GetValue()));
    }
    RefreshSample();
    for (wxTextCtrl* field : delays_) {
        SetIntKeyFilter(field, GuiSettingsForm::kDelayMin, GuiSettingsForm::kDelayMax);
        // Left with a number within the limits, as OK would store it.
        field->Bind(wxEVT_KILL_FOCUS, [field](wxFocusEvent& event) {
            // ChangeValue replaces the text without sending a text event. The Skip after it lets
            // the control finish its own handling of the lost focus, which native text fields
            // depend on.
            field->ChangeValue(wxString::FromUTF8(FormatInt(GuiSettingsForm::DelayFromText(field->GetValue().utf8_string()))));
            event.Skip();
        });
    }
}

// Makes the dialog fit the display in two steps: if it is too high, the scrolling areas give up
// height and the layout is computed again; then the window is moved. The first step is left out
// when the height already fits.
void GUISettings::FitOnScreen()
{
    const wxRect shown = GetRect();
    // The display is chosen by the centre point: a dialog at x = 100 that is 600 wide is looked up
    // at x = 400. If no display is found there, size and position stay as they are.
    const std::optional<ScreenRect> display =
        DisplayAt(shown.x + shown.width / 2, shown.y + shown.height / 2);
    if (!display)
        return;
    // A screen too low for the dialog: the pages taller than what is left give up the height
    // the screen lacks and scroll (the lexer rows, the "Grafic" page).
    if (const int excess = shown.height - display->height; excess > 0) {
        // The tallest page determines the height of the notebook, so the height a page may keep is
        // counted from that page and not from its own size.
        int tallest = 0;
        for (std::size_t i = 0; i < notebook_->GetPageCount(); ++i)
            tallest = std::max(tallest, notebook_->GetPage(i)->GetBestSize().y);
        for (wxScrolledWindow* scroller : {lexerRows_, graficPage_}) {
            // The "Grafic" page is itself the scrolling window, but the lexer rows lie inside a
            // panel. The whole page has to be measured in both cases, so for the rows the parent
            // is taken.
            wxWindow* page = scroller == graficPage_ ? scroller : scroller->GetParent();
            // With the dialog 900 high on a display of 800, the excess is 100. If the tallest page
            // needs 700, a page may keep 600: one that needs 650 gives up 50, and one that needs
            // 580 is left alone.
            const int over = page->GetBestSize().y - (tallest - excess);
            if (over <= 0)
                continue;
            // The height stops at 0, because wxWidgets reads -1 in a size as "not set", which
            // would remove the minimum instead of lowering it.
            const wxSize least = scroller->GetMinSize();
            scroller->SetMinSize(wxSize(least.x, std::max(least.y - over, 0)));
            // The best size is cached, so without this call the new layout would still use the old
            // height.
            scroller->InvalidateBestSize();
        }
        // The minimum set in the constructor would keep the dialog at its old height. It is lifted
        // first, then the sizer fits the window to the reduced contents, and the result becomes
        // the new minimum. The dialog is centred again because its size has changed.
        SetMinSize(wxDefaultSize);
        GetSizer()->SetSizeHints(this);
        SetMinSize(GetSize());
        CentreOnParent();
    }
    // Only the position of the result is applied. The size was settled above.
    const ScreenRect fitted =
        FitOnDisplay({GetPosition().x, GetPosition().y, GetSize().x, GetSize().y}, *display);
    Move(fitted.x, fitted.y);
}

// The file dialog is a child of this window but is owned by chooser_. It is deleted here, while
// the window is still whole, so that it is gone before the base class destroys the remaining
// children. The timer is stopped so that no tick arrives during the teardown.
GUISettings::~GUISettings()
{
    editorTimer_.Stop();
    chooser_.reset();
}

// Creates the controls of rows_ and the sample beside them. Names, colours and styles are filled
// in by the constructor, after the handlers are bound.
wxWindow* GUISettings::BuildLexerPage(wxWindow* book)
{
    auto* page = new wxPanel(book, wxID_ANY);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The rows scroll where the screen is too low for all of them (FitOnScreen).
    lexerRows_ = new wxScrolledWindow(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    lexerRows_->SetScrollRate(0, kScrollStep);
    // Four columns for name, colour, bold and italic. The name column takes the spare width.
    auto* grid = new wxFlexGridSizer(4, 0, 0);
    grid->AddGrowableCol(0);
    for (LexerRowControls& controls : rows_) {
        controls.name = new wxTextCtrl(lexerRows_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxTE_READONLY);
        controls.colour = new wxColourPickerCtrl(lexerRows_, wxID_ANY, *wxBLACK);
        controls.bold = new wxCheckBox(lexerRows_, wxID_ANY, UiText("bold"));
        controls.italic = new wxCheckBox(lexerRows_, wxID_ANY, UiText("italic"));
        grid->Add(controls.name, 1, wxEXPAND);
        grid->Add(controls.colour, 0, wxALIGN_CENTER);
        grid->Add(controls.bold, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, kBorder);
        grid->Add(controls.italic, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, kBorder);
    }
    // This spacer falls into the first column below the last row, so it keeps the name column at
    // least 168 pixels wide.
    grid->Add(168, 20);
    lexerRows_->SetSizer(grid);
    // All the rows where there is room, beside the scroll bar they may need.
    lexerRows_->SetMinSize(grid->GetMinSize() +
                           wxSize(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, lexerRows_), 0));
    // The proportions 3 and 4 divide the width as far as the minimum sizes allow: of 700 pixels
    // the rows get about 300 and the sample about 400.
    row->Add(lexerRows_, 3, wxALL | wxEXPAND, kBorder);
    sample_ = new RichTextDisplay(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, "ID_CUSTOM1", true);
    row->Add(sample_, 4, wxALL | wxEXPAND, kBorder);
    page->SetSizer(row);
    return page;
}

// Stacks four groups in one column and stores the controls in members for the two transfer
// methods. The scrolling window is itself the notebook page, which FitOnScreen takes into account.
wxWindow* GUISettings::BuildGraficPage(wxWindow* book)
{
    // It scrolls where the screen is too low for it (FitOnScreen).
    graficPage_ =
        new wxScrolledWindow(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL);
    graficPage_->SetScrollRate(0, kScrollStep);
    wxScrolledWindow* page = graficPage_;
    auto* column = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* resolution = Group(page, "Line resolution");
    // The controls of a group are children of its static box, not of the page. The variable moves
    // on to the next box further down, so a new control must be added before that point to land in
    // the right group.
    wxWindow* box = resolution->GetStaticBox();
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    optFlag_ = new wxCheckBox(box, wxID_ANY, UiText("Optimization activated"));
    optFlag_->SetValue(true);
    autoOpt_ = new wxCheckBox(box, wxID_ANY, UiText("Auto optimization according to filesize"));
    autoOpt_->SetValue(true);
    boxes->Add(optFlag_, 0, wxALL, kBorder);
    boxes->Add(autoOpt_, 0, wxALL, kBorder);
    resolution->Add(boxes);
    auto* sliderGrid = new wxFlexGridSizer(3, 0, 0);
    sliderGrid->AddGrowableCol(1);
    // The two spacers fill the outer cells of the first line, which puts the caption above the
    // slider. The second line then holds "high slow", the slider and "low fast".
    sliderGrid->AddSpacer(0);
    sliderGrid->Add(new wxStaticText(box, wxID_ANY, UiText("Grafic resolution in µm\nvs. speed"),
                                     wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
                    0, wxALL | wxALIGN_CENTER, kBorder);
    sliderGrid->AddSpacer(0);
    sliderGrid->Add(new wxStaticText(box, wxID_ANY, UiText("high\nslow")), 0, wxALL | wxALIGN_CENTER_VERTICAL,
                    kBorder);
    // The size is given in dialog units, so the slider grows with the font of the dialog.
    optDist_ = MakeSlider(box, 1, GuiSettingsForm::kOptDistMin, GuiSettingsForm::kOptDistMax,
                          ConvertDialogToPixels(wxSize(222, 33)));
    optDist_->SetTickFreq(10);
    sliderGrid->Add(optDist_, 1, wxALL | wxEXPAND, kBorder);
    sliderGrid->Add(new wxStaticText(box, wxID_ANY, UiText("low\nfast")), 0, wxALL | wxALIGN_CENTER_VERTICAL,
                    kBorder);
    resolution->Add(sliderGrid, 0, wxEXPAND);
    resolution->Add(
        new wxStaticText(
            box, wxID_ANY,
            UiText("Changing this value takes no effect untill the loaded program is re-parsed. ")),
        0, wxALL, kBorder);
    column->Add(resolution, 0, wxALL | wxEXPAND, kBorder);

    wxStaticBoxSizer* cpu = Group(page, "CPU load limit");
    box = cpu->GetStaticBox();
    auto* cpuGrid = new wxFlexGridSizer(3, 0, 0);
    cpuGrid->AddGrowableCol(1);
    cpuGrid->Add(
        new wxStaticText(
            box, wxID_ANY,
            UiText("Grafic cut off time in ms.\n(If the resfresh time is higher, the grafic will\nnot "
                   "be displayed while machine is running)")),
        0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    refreshCut_ = MakeSlider(box, 500, GuiSettingsForm::kRefreshCutMin, GuiSettingsForm::kRefreshCutMax);
    refreshCut_->SetTickFreq(50);
    cpuGrid->Add(refreshCut_, 1, wxALL | wxEXPAND, kBorder);
    cpu->Add(cpuGrid, 0, wxEXPAND);
    column->Add(cpu, 0, wxALL | wxEXPAND, kBorder);

    wxStaticBoxSizer* memory = Group(page, "Memory limit");
    box = memory->GetStaticBox();
    auto* memoryGrid = new wxFlexGridSizer(2, 0, 0);
    memoryGrid->AddGrowableCol(1);
    memoryGrid->Add(new wxStaticText(box, wxID_ANY, UiText("Toolpath preview max. lines (x1000)")), 0,
                    wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    // The slider counts thousands of lines, as its label says: a position of 1000 means 1,000,000
    // lines.
    previewLines_ = MakeSlider(box, 1000, GuiSettingsForm::kPreviewLinesMin, GuiSettingsForm::kPreviewLinesMax);
    memoryGrid->Add(previewLines_, 1, wxALL | wxEXPAND, kBorder);
    memoryGrid->Add(new wxStaticText(box, wxID_ANY, UiText("Toolpath preview cut off mode")), 0,
                    wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    wxArrayString modes;
    for (const char* mode : {"cut at end (display only first x lines)", "cut out middle (display start + end)",
                             "interleaved (display every x-th line)"})
        modes.Add(UiText(mode));
    // The position in this list is the value that is stored: 0 cuts at the end, 1 in the middle
    // and 2 interleaves. A changed order would give stored settings another meaning.
    previewCutMode_ = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, modes);
    previewCutMode_->SetSelection(0);
    memoryGrid->Add(previewCutMode_, 0, wxALL, kBorder);
    memoryGrid->Add(new wxStaticText(box, wxID_ANY, UiText("Current toolpath max. lines (x1000)")), 0,
                    wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    toolPathLines_ = MakeSlider(box, 500, GuiSettingsForm::kToolPathLinesMin, GuiSettingsForm::kToolPathLinesMax);
    memoryGrid->Add(toolPathLines_, 1, wxALL | wxEXPAND, kBorder);
    memory->Add(memoryGrid, 0, wxEXPAND);
    column->Add(memory, 0, wxALL | wxEXPAND, kBorder);

    wxStaticBoxSizer* test = Group(page, "Grafic Test Procedure");
    box = test->GetStaticBox();
    auto* testGrid = new wxFlexGridSizer(3, 0, 0);
    testGrid->AddGrowableCol(1);
    testGrid->Add(new wxStaticText(
                      box, wxID_ANY,
                      UiText("Warning!\n\nThis procedure will check the grafic card and the possible opengl "
                             "modes.\nThis test can fail and can produce a software crash.\nAfter the test "
                             "send the support file to your dealer\n(Menu->Support->Send Request).")),
                  0, wxALL, kBorder);
    // The spacer takes the growing middle column, which pushes the button to the right edge. The
    // hint added after the button therefore starts a new line.
    testGrid->AddSpacer(0);
    graficTest_ = new wxButton(box, wxID_ANY, UiText("Start grafic test"));
    testGrid->Add(graficTest_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    testGrid->Add(
        new wxStaticText(box, wxID_ANY,
                         UiText("Hint: Before you start the test mode, \nyou must load a program or move "
                                "the\nmachine to see the machine coord system on sceen.")),
        0, wxALL, kBorder);
    test->Add(testGrid, 0, wxEXPAND);
    column->Add(test, 0, wxALL | wxEXPAND, kBorder);

    page->SetSizer(column);
    // The width of the scroll bar is added so that the bar does not cover the contents.
    // FitOnScreen may later lower the height of this minimum, but it keeps the width.
    page->SetMinSize(column->GetMinSize() + wxSize(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, page), 0));
    return page;
}

// Builds the check box and three lines of label, field and default value. The key filter and the
// correction on leaving a field are added by the constructor.
wxWindow* GUISettings::BuildToolTipsPage(wxWindow* book)
{
    auto* page = new wxPanel(book, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* group = Group(page, "Tool Tips");
    wxWindow* box = group->GetStaticBox();
    toolTipEnable_ = new wxCheckBox(box, wxID_ANY, UiText("Enable Tool Tips"));
    toolTipEnable_->SetValue(true);
    group->Add(toolTipEnable_, 0, wxALL, kBorder);
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    // The order of these lines is the index into delays_, and both transfer methods rely on it: 0
    // is toolTipDelay, 1 is toolTipAutoPop and 2 is toolTipReShow.
    const std::array<std::pair<const char*, const char*>, 3> lines = {{
        {"Delay until show", "(default 1000ms)"},
        {"Delay to show", "(default 3000ms)"},
        {"Delay for second show", "(default 1000ms)"},
    }};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        grid->Add(new wxStaticText(box, wxID_ANY, UiText(lines[i].first)), 0, wxALL | wxALIGN_CENTER_VERTICAL,
                  kBorder);
        delays_[i] = new myTextCtrl(box, wxID_ANY);
        grid->Add(delays_[i], 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
        grid->Add(new wxStaticText(box, wxID_ANY, UiText(lines[i].second)), 0,
                  wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    }
    group->Add(grid);
    column->Add(group, 0, wxALL | wxEXPAND, kBorder);
    page->SetSizer(column);
    return page;
}

// Four groups in one column. The buttons get their handlers in the constructor, once the other
// pages exist too.
wxWindow* GUISettings::BuildEditorPage(wxWindow* book)
{
    auto* page = new wxPanel(book, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* screen = Group(page, "Screen settings");
    powerButton_ =
        new wxCheckBox(screen->GetStaticBox(), wxID_ANY, UiText("Power Off Button on main screen"));
    powerButton_->SetValue(true);
    screen->Add(powerButton_, 0, wxALL, kBorder);
    column->Add(screen, 0, wxALL | wxEXPAND, ConvertDialogToPixels(wxSize(5, 0)).x);

    wxStaticBoxSizer* editor = Group(page, "Select external G-Code Editor (only Windows)");
    wxWindow* box = editor->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    externalEditor_ = new wxCheckBox(box, wxID_ANY, UiText("activate external Editor"));
    grid->Add(externalEditor_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    selectEditor_ = new wxButton(box, wxID_ANY, UiText("Select Editor"));
    grid->Add(selectEditor_, 0, wxALL | wxEXPAND, kBorder);
    editorPath_ = new myTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(214, 21));
    // The user cannot type a path: it comes from the settings or from OnSelectEditor. A disabled
    // field still returns its text, which OnTestEditor and TransferFromControls need.
    editorPath_->Disable();
    grid->Add(editorPath_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    testEditor_ = new wxButton(box, wxID_ANY, UiText("Test Editor"));
    grid->Add(testEditor_, 0, wxALL | wxEXPAND, kBorder);
    editor->Add(grid);
    column->Add(editor, 0, wxALL | wxEXPAND, kBorder);

    wxStaticBoxSizer* windows = Group(page, "Window Position and Size");
    resetWindows_ =
        new wxButton(windows->GetStaticBox(), wxID_ANY, UiText("Reset Windows sizes and positions"));
    windows->Add(resetWindows_, 0, wxALL, kBorder);
    column->Add(windows, 0, wxALL | wxEXPAND, kBorder);

    wxStaticBoxSizer* messages = Group(page, "Messages and Warnings");
    resetDontShow_ =
        new wxButton(messages->GetStaticBox(), wxID_ANY, UiText("Reset \"don't show again\" status"));
    messages->Add(resetDontShow_, 0, wxALL, kBorder);
    column->Add(messages, 0, wxALL | wxEXPAND, kBorder);

    page->SetSizer(column);
    return page;
}

// Needs the pages to be built. The lexer rows are not touched here, so a later call refreshes the
// other three pages only.
void GUISettings::TransferToControls()
{
    const GuiSettingsPages pages = form_.Pages();
    optFlag_->SetValue(pages.optFlag);
    autoOpt_->SetValue(pages.autoOpt);
    optDist_->SetValue(pages.optDistUm);
    refreshCut_->SetValue(pages.refreshCut);
    previewLines_->SetValue(pages.previewLinesK);
    // A negative mode leaves the choice without a selection. TransferFromControls then reads back
    // wxNOT_FOUND, which is -1, and not the first entry.
    previewCutMode_->SetSelection(pages.previewCutMode >= 0 ? pages.previewCutMode : wxNOT_FOUND);
    toolPathLines_->SetValue(pages.toolPathLinesK);
    toolTipEnable_->SetValue(pages.toolTipEnable);
    delays_[0]->ChangeValue(wxString::FromUTF8(pages.toolTipDelay));
    delays_[1]->ChangeValue(wxString::FromUTF8(pages.toolTipAutoPop));
    delays_[2]->ChangeValue(wxString::FromUTF8(pages.toolTipReShow));
    powerButton_->SetValue(pages.powerButtonShow);
    externalEditor_->SetValue(pages.externalEditor);
    editorPath_->ChangeValue(wxString::FromUTF8(pages.editorPath));
    // Setting the check boxes from code sends no event, so the enabled state has to be updated
    // explicitly.
    UpdateOptimizationControls();
}

// Reads disabled controls as well, so the position of the resolution slider is kept while the
// optimization is switched off. The lexer rows are missing here because their handlers have
// already passed them to form_.
void GUISettings::TransferFromControls()
{
    GuiSettingsPages pages;
    pages.optFlag = optFlag_->GetValue();
    pages.autoOpt = autoOpt_->GetValue();
    pages.optDistUm = optDist_->GetValue();
    pages.refreshCut = refreshCut_->GetValue();
    pages.previewLinesK = previewLines_->GetValue();
    pages.previewCutMode = previewCutMode_->GetSelection();
    pages.toolPathLinesK = toolPathLines_->GetValue();
    pages.toolTipEnable = toolTipEnable_->GetValue();
    // The delays go over as typed text, not as numbers, so turning them into values is left to
    // form_.
    pages.toolTipDelay = delays_[0]->GetValue().utf8_string();
    pages.toolTipAutoPop = delays_[1]->GetValue().utf8_string();
    pages.toolTipReShow = delays_[2]->GetValue().utf8_string();
    pages.powerButtonShow = powerButton_->GetValue();
    pages.externalEditor = externalEditor_->GetValue();
    pages.editorPath = editorPath_->GetValue().utf8_string();
    form_.Store(pages);
}

// SampleText takes no arguments, so the text is the same each time. It is set again to make the
// display work through it with the changed row.
void GUISettings::RefreshSample()
{
    sample_->SetTextForEdit(wxString::FromUTF8(GuiSettingsForm::SampleText()));
}

// The rule itself lies in GuiSettingsForm::Enabling. Disabling the auto box does not clear its
// tick, so the tick is still passed in here and is still stored.
void GUISettings::UpdateOptimizationControls()
{
    const OptimisationEnabling enabling = GuiSettingsForm::Enabling(optFlag_->GetValue(), autoOpt_->GetValue());
    autoOpt_->Enable(enabling.autoOpt);
    optDist_->Enable(enabling.slider);
}

// The colour must be in form_ before the sample is redrawn, or the sample would lag one change
// behind.
void GUISettings::OnLexerColourChanged(int row, wxColourPickerEvent& event)
{
    form_.SetRowColour(row, FromColour(event.GetColour()));
    RefreshSample();
}

// Reads both boxes whichever was clicked, because SetRowStyle replaces the whole style of the row.
void GUISettings::OnLexerStyleClicked(int row)
{
    const LexerRowControls& controls = rows_[static_cast<std::size_t>(row)];
    form_.SetRowStyle(row, controls.bold->GetValue(), controls.italic->GetValue());
    RefreshSample();
}

// There are three outcomes: cancelling the chooser empties the path, a file that is refused leaves
// the previous path in place, and an accepted file replaces it. The path reaches the settings only
// through TransferFromControls.
void GUISettings::OnSelectEditor()
{
    if (chooser_->ShowModal() != wxID_OK) {
        editorPath_->ChangeValue(wxEmptyString);
        return;
    }
    const std::string path = chooser_->GetPath().utf8_string();
    if (!GuiSettingsForm::IsRunnableEditor(path)) {
        ShowMessage(this, Translate("The given editor could not be startet."));
        return;
    }
    editorPath_->ChangeValue(wxString::FromUTF8(path));
}

// Starts the program whose path is in the field, whether or not the external editor is activated.
// The method returns at once, and the end of the program is found by the timer.
void GUISettings::OnTestEditor()
{
    // An existing disabler means that a test is still running, so a second one is not started.
    if (editorDisabler_)
        return;
    // A message means that the test did not start. It is shown before anything is disabled, and
    // the dialog stays usable.
    const std::string message = form_.StartEditorTest(editorPath_->GetValue().utf8_string());
    if (!message.empty()) {
        ShowMessage(this, message);
        return;
    }
    // Created only after a successful start, because from here on the user cannot operate the
    // windows until OnEditorTimer removes the disabler.
    editorDisabler_ = std::make_unique<wxWindowDisabler>();
    editorTimer_.Start(kEditorPollMs, wxTIMER_CONTINUOUS);
}

// Does nothing while the program still runs. When it has ended, deleting the disabler enables the
// windows again and makes IsEditorTestRunning return false.
void GUISettings::OnEditorTimer(wxTimerEvent&)
{
    if (!form_.EditorTestEnded())
        return;
    editorTimer_.Stop();
    editorDisabler_.reset();
}

// The request runs while the dialog is still open, and the dialog closes after it. Changes on the
// pages outside the lexer rows are not transferred here.
void GUISettings::OnStartGraficTest()
{
    // Calling an empty std::function would throw, so the request is checked first.
    if (requestGraficTest_)
        requestGraficTest_();
    // 0 differs from wxID_OK and wxID_CANCEL, so the caller can tell this ending from "Save" and
    // "Cancel".
    EndModal(0);
}

// Clears without asking first, and "Cancel" does not bring the positions back.
void GUISettings::OnResetWindowPositions()
{
    form_.Settings().ResetWindowSlots();
    ShowMessage(this, Translate("All saved positions and sizes of windows have been cleared."));
}

// Like the reset of the window positions, this takes effect before the message appears and does
// not wait for "Save".
void GUISettings::OnResetDontShowFlags()
{
    form_.Settings().ClearDontAnoyFlags();
    ShowMessage(this, Translate("All 'do not show again' settings have been cleared."));
}

} // namespace talvex
