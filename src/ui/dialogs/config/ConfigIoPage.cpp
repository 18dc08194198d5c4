/*
 * Shows the input and output pin assignments in two report lists and passes button presses,
 * selections and double clicks to an IoPageModel. Actions go through Run, which lets the model act
 * and then calls ShowChanges; that rebuilds a list only when the model's fill number differs from
 * the one last shown. While the page itself alters a list, filling_ keeps the selection handlers
 * from passing the resulting events to the model. The mapping is edited live, so Store has only to
 * write it to its file.
 */
#include "ui/dialogs/config/ConfigIoPage.h"

#include "core/ParameterFiles.h"
#include "io/IoMapping.h"
#include "ui/config/ConfigModel.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigText.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// One list column; the arrays below give the order from left to right.
struct Column {
    const char* title;
    int width; // dialog units
};

// The order must match the cells that FillInputs passes to SetRow. "Module" has to stay last,
// because SetColumns drops the last column when modules are not shown and FitModuleColumn widens
// the last one.
constexpr std::array<Column, 5> kInputColumns = {
    {{"Signal", 28}, {"Pin", 56}, {"Pol.", 20}, {"Description", 133}, {"Module", 33}}};
// Outputs have no polarity column; otherwise the same rules hold, with FillOutputs supplying the
// cells.
constexpr std::array<Column, 4> kOutputColumns = {
    {{"Signal", 28}, {"Pin", 57}, {"Description", 133}, {"Module", 33}}};

// Clears rows as well as columns, since the number of columns can differ from one fill to the
// next; rows must therefore be added afterwards. For the inputs N is 5, which gives five columns
// with the module and four without.
template <std::size_t N> void SetColumns(wxListCtrl* list, const std::array<Column, N>& columns, bool module)
{
    list->ClearAll();
    for (std::size_t c = 0; c < N - (module ? 0 : 1); ++c)
        list->InsertColumn(static_cast<long>(c), ConfigText(columns[c].title), wxLIST_FORMAT_LEFT,
                           list->ConvertDialogToPixels(wxSize(columns[c].width, 0)).x);
}

// The last column ("Module") widened to its longest text, "not connected" among them; the
// description before it gives up the room, so the list keeps its width.
void FitModuleColumn(wxListCtrl* list, const std::vector<std::string>& texts)
{
    // Columns are found by position, so this may run only while "Module" is shown; without it the
    // last column would be the description.
    const int column = list->GetColumnCount() - 1;
    constexpr int kMargin = 16; // the cell's own spacing on both sides
    const int before = list->GetColumnWidth(column);
    // Starting from the present width means the column can grow but never shrink.
    int width = before;
    for (const std::string& text : texts)
        width = std::max(width, list->GetTextExtent(ConfigWx(text)).GetWidth() + kMargin);
    if (width == before)
        return;
    list->SetColumnWidth(column, width);
    const int description = list->GetColumnWidth(column - 1);
    // The description gives up the added width but keeps at least half of its own. If the module
    // column grows from 60 to 100 pixels, a description of 250 shrinks to 210; one of 60 stops at
    // 30 instead of 20, and the columns together become 10 pixels wider.
    list->SetColumnWidth(column - 1, std::max(description - (width - before), description / 2));
}

// The first cell creates the row and the others fill its further columns, so the cells must come
// in column order. The strings are passed by pointer and have to outlive the call.
void SetRow(wxListCtrl* list, long row, std::initializer_list<const std::string*> cells)
{
    long column = 0;
    for (const std::string* cell : cells) {
        if (column == 0)
            list->InsertItem(row, ConfigWx(*cell));
        else
            list->SetItem(row, column, ConfigWx(*cell));
        ++column;
    }
}

} // namespace

ConfigIoPage::ConfigIoPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL6"),
      model_(std::make_unique<IoPageModel>(dialog.Model(), GetIoMapping(), dialog.IoEditors()))
{
    const auto button = [this](const char* english, const char* name) {
        return new wxButton(this, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, name);
    };
    // Wide enough for every column and the scroll bar.
    const auto list = [this](const char* name, int columnsWidth) {
        auto* l = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, name);
        // The 12 extra dialog units leave room for the scroll bar: the input columns add up to 28
        // + 56 + 20 + 133 + 33 = 270, so that list is at least 282 wide.
        l->SetMinSize(ConvertDialogToPixels(wxSize(columnsWidth + 12, 150)));
        return l;
    };
    // Counts "Module" even when it is not shown, so the minimum width suits both layouts.
    const auto widths = [](const auto& columns) {
        int sum = 0;
        for (const Column& c : columns)
            sum += c.width;
        return sum;
    };

    // Three rows of two cells: headings, lists, buttons. Row 1 is the one that grows, so extra
    // height goes to the lists.
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(1);
    grid->Add(new wxStaticText(this, wxID_ANY, ConfigText("Inputs"), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT62"),
              0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, ConfigText("Outputs"), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT63"),
              0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    inputList = list("ID_LISTCTRL1", widths(kInputColumns));
    outputList = list("ID_LISTCTRL2", widths(kOutputColumns));
    grid->Add(inputList, 1, wxALL | wxEXPAND, 5);
    grid->Add(outputList, 1, wxALL | wxEXPAND, 5);

    editInputButton = button("Edit", "ID_BUTTON5");
    addInputButton = button("Add", "ID_BUTTON1");
    removeInputButton = button("Remove", "ID_BUTTON2");
    auto* inputButtons = new wxBoxSizer(wxHORIZONTAL);
    // The spacers at both ends have the same weight as a button and keep the three buttons
    // centred; the four output buttons fill their row without them.
    inputButtons->AddStretchSpacer();
    for (wxButton* b : {editInputButton, addInputButton, removeInputButton})
        inputButtons->Add(b, 1, wxALL, 5);
    inputButtons->AddStretchSpacer();
    grid->Add(inputButtons, 1, wxEXPAND, 0);

    editOutputButton = button("Edit", "ID_BUTTON6");
    addOutputButton = button("Add", "ID_BUTTON3");
    duplicateOutputButton = button("Duplicate", "ID_BUTTON13");
    removeOutputButton = button("Remove", "ID_BUTTON4");
    auto* outputButtons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {editOutputButton, addOutputButton, duplicateOutputButton, removeOutputButton})
        outputButtons->Add(b, 1, wxALL, 5);
    grid->Add(outputButtons, 1, wxEXPAND, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND, 0);
    // Without open modules the pins of the modules are those stored, and stay stored.
    note = new wxStaticText(this, wxID_ANY,
                            ConfigText("No module is connected: module pins are kept as stored."),
                            wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT_IONOTE");
    top->Add(note, 0, wxALL, 5);
    // Decided once, when the page is built.
    note->Show(!model_->ModulesOpen());
    SetSizer(top);

    inputList->Bind(wxEVT_LIST_ITEM_SELECTED, &ConfigIoPage::OnInputSelected, this);
    inputList->Bind(wxEVT_LIST_ITEM_DESELECTED, &ConfigIoPage::OnInputDeselected, this);
    inputList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ConfigIoPage::OnInputDoubleClick, this);
    outputList->Bind(wxEVT_LIST_ITEM_SELECTED, &ConfigIoPage::OnOutputSelected, this);
    outputList->Bind(wxEVT_LIST_ITEM_DESELECTED, &ConfigIoPage::OnOutputDeselected, this);
    outputList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &ConfigIoPage::OnOutputDeselected, this);
    outputList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ConfigIoPage::OnOutputDoubleClick, this);
    // Every button action goes through Run, because it may refill a list or change which buttons
    // apply.
    editInputButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Run([this] { model_->EditInput(); }); });
    addInputButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Run([this] { model_->AddInput(); }); });
    removeInputButton->Bind(wxEVT_BUTTON,
                            [this](wxCommandEvent&) { Run([this] { model_->RemoveInput(); }); });
    editOutputButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Run([this] { model_->EditOutput(); }); });
    addOutputButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Run([this] { model_->AddOutput(); }); });
    duplicateOutputButton->Bind(wxEVT_BUTTON,
                                [this](wxCommandEvent&) { Run([this] { model_->DuplicateOutput(); }); });
    removeOutputButton->Bind(wxEVT_BUTTON,
                             [this](wxCommandEvent&) { Run([this] { model_->RemoveOutput(); }); });

    // This class does not override Load, so the first fill happens here. The shown numbers start
    // at -1 to differ from the model's.
    ShowChanges();
}

// Nothing is collected from the controls, since the mapping already holds the edits. The model is
// told about the file after it has been written.
void ConfigIoPage::Store()
{
    IoPageModel::SaveMapping(GetIoMapping(), GetParameterFile(ParamFile::MappingTable));
    Model().NoteWrittenFile(ParamFile::MappingTable);
}

// Has the model build its input rows again. The outputs are redrawn only if their own fill number
// has changed as well.
void ConfigIoPage::MapChanged()
{
    model_->RefillInputs();
    ShowChanges();
}

template <typename Action> void ConfigIoPage::Run(Action action)
{
    action();
    ShowChanges();
}

// An unchanged fill number leaves the list alone, which keeps its selection and scroll position.
// The buttons are refreshed in either case, as an action can change the selection without a
// refill.
void ConfigIoPage::ShowChanges()
{
    if (shownInputs_ != model_->InputFills())
        FillInputs();
    if (shownOutputs_ != model_->OutputFills())
        FillOutputs();
    UpdateButtons();
}

void ConfigIoPage::FillInputs()
{
    // Clearing and inserting can raise selection events that do not come from the user; the
    // handlers ignore them until the flag is reset at the end.
    filling_ = true;
    const bool module = model_->ShowModuleColumn();
    SetColumns(inputList, kInputColumns, module);
    long r = 0;
    std::vector<std::string> modules;
    for (const IoInputRow& row : model_->InputRows()) {
        if (module)
            SetRow(inputList, r, {&row.signal, &row.pin, &row.polarity, &row.description, &row.module});
        else
            SetRow(inputList, r, {&row.signal, &row.pin, &row.polarity, &row.description});
        // The item data keeps the row's id, but the handlers give the model the row index, so the
        // rows must stay in the order of InputRows.
        inputList->SetItemData(r, row.id);
        modules.push_back(row.module);
        ++r;
    }
    if (module)
        FitModuleColumn(inputList, modules);
    // Marks this fill as shown; without it each ShowChanges would rebuild the list.
    shownInputs_ = model_->InputFills();
    filling_ = false;
}

// Works like FillInputs, with the output's slot as item data and its own fill number.
void ConfigIoPage::FillOutputs()
{
    filling_ = true;
    const bool module = model_->ShowModuleColumn();
    SetColumns(outputList, kOutputColumns, module);
    long r = 0;
    std::vector<std::string> modules;
    for (const IoOutputRow& row : model_->OutputRows()) {
        if (module)
            SetRow(outputList, r, {&row.signal, &row.pin, &row.description, &row.module});
        else
            SetRow(outputList, r, {&row.signal, &row.pin, &row.description});
        outputList->SetItemData(r, row.slot);
        modules.push_back(row.module);
        ++r;
    }
    if (module)
        FitModuleColumn(outputList, modules);
    shownOutputs_ = model_->OutputFills();
    filling_ = false;
}

// Asks the model and not the lists, so a handler has to update the model's selection before
// calling this. The two Add buttons are left alone and stay enabled.
void ConfigIoPage::UpdateButtons()
{
    editInputButton->Enable(model_->CanEditInput());
    removeInputButton->Enable(model_->CanRemoveInput());
    editOutputButton->Enable(model_->CanEditOutput());
    removeOutputButton->Enable(model_->CanRemoveOutput());
    duplicateOutputButton->Enable(model_->CanDuplicateOutput());
}

void ConfigIoPage::OnInputSelected(wxListEvent& event)
{
    if (filling_)
        return;
    model_->SelectInput(static_cast<int>(event.GetIndex()));
    UpdateButtons();
}

void ConfigIoPage::OnInputDeselected(wxListEvent&)
{
    if (filling_)
        return;
    model_->DeselectInput();
    UpdateButtons();
}

void ConfigIoPage::OnOutputSelected(wxListEvent& event)
{
    if (filling_)
        return;
    model_->SelectOutput(static_cast<int>(event.GetIndex()));
    UpdateButtons();
}

// Deselection and a right click: the list shows no selection either.
void ConfigIoPage::OnOutputDeselected(wxListEvent&)
{
    if (filling_)
        return;
    // Read before DeselectOutput, because the row is still needed to clear its highlight.
    const int row = model_->SelectedOutputRow();
    model_->DeselectOutput();
    if (row >= 0) {
        // A right click can leave the row highlighted, so the highlight is removed by hand. That
        // can raise another deselection event, which the flag stops from entering this handler
        // again.
        filling_ = true;
        outputList->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        filling_ = false;
    }
    UpdateButtons();
}

void ConfigIoPage::OnInputDoubleClick(wxListEvent&)
{
    // No row is passed on: the click has already selected it, and OnInputSelected has told the
    // model.
    Run([this] { model_->EditInput(); });
}

void ConfigIoPage::OnOutputDoubleClick(wxListEvent&)
{
    Run([this] { model_->EditOutput(); });
}

} // namespace talvex
