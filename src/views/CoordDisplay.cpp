/*
 * Builds and updates the position read-out of a page: nine axis rows of button, letter, value and
 * unit in a grid the page supplies, with four lamps per row on the home display and feed, spindle,
 * load and voltage rows on the program and jog displays. CreateAxisRows makes the controls on its
 * first call and afterwards only chooses which rows show and how they are labelled. Before that
 * call the setters find no controls to change. The parent window owns the controls; this class
 * keeps plain pointers to them.
 */
#include "views/CoordDisplay.h"

#include "core/Directories.h"
#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/AxisMap.h"
#include "machine/AxisConfig.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "ui/widgets/Led.h"
#include "ui/widgets/Pictures.h"

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace talvex {

namespace {

// Fixed colours of the read-outs.
const wxColour kLimitColour(255, 0, 0);
const wxColour kHomeColour(255, 218, 16);
const wxColour kReadyColour(0, 218, 0);
const wxColour kLampGrey(128, 128, 128);
const wxColour kValueText(255, 255, 255);
const wxColour kHighlight(0, 140, 0);
const wxColour kNormal(0, 70, 0);
const wxColour kMachine(0, 96, 0);
const wxColour kTransformed(100, 0, 100);
const wxColour kButtonGrey(170, 170, 170);

constexpr int kCentred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;

// The button and value field ids of the nine logical axes, shared by all displays.
struct CoordIds {
    std::array<int, 9> button{};
    std::array<int, 9> value{};
};

const CoordIds& CoordIdTable()
{
    // The ids are drawn once, on first use, and then stay fixed for the whole run, so an axis has
    // the same two ids on each display.
    static const CoordIds ids = [] {
        CoordIds made;
        for (int axis = 0; axis < 9; ++axis) {
            made.button[axis] = wxNewId();
            made.value[axis] = wxNewId();
        }
        return made;
    }();
    return ids;
}

wxString Text(const char* english)
{
    return wxString::FromUTF8(Translate(english));
}

// Gives an invalid bitmap when the file is missing or refused, which CreateRow tests for the
// pressed picture.
wxBitmap ButtonPicture(const char* folder, const char* name)
{
    return LoadOwnPicture(GetResourcesDir() + "/images_tw/" + folder + "/" + name + ".png");
}

} // namespace

CoordDisplay::CoordDisplay(wxWindow* parent, wxFlexGridSizer* grid, ButtonHandler onButton,
                           DoubleClickHandler onDoubleClick, int index)
    : index_(index), parent_(parent), grid_(grid), onButton_(std::move(onButton)),
      onDoubleClick_(std::move(onDoubleClick))
{
    // Draws the shared ids when the first display is constructed, ahead of the controls that use
    // them.
    CoordIdTable();
}

CoordDisplay::~CoordDisplay() = default;

// Maps an event's id back to its axis, whether it came from the button or the value field. As the
// ids are shared, the answer does not tell which display sent the event; -1 means the id belongs
// to no axis.
int CoordDisplay::AxisFromId(int id)
{
    const CoordIds& ids = CoordIdTable();
    for (int axis = 0; axis < 9; ++axis)
        if (ids.button[axis] == id || ids.value[axis] == id)
            return axis;
    return -1;
}

int CoordDisplay::AxisButtonId(int axis)
{
    return CoordIdTable().button[axis];
}

int CoordDisplay::ValueFieldId(int axis)
{
    return CoordIdTable().value[axis];
}

wxString CoordDisplay::GetUnitText(int axis)
{
    return Text(AxisUnitKey(axis));
}

// Has to run before controls are created: the insert helpers take these fonts, and
// InsertValueField derives the field height from fontSize_.
void CoordDisplay::RebuildFonts(int size)
{
    fontSize_ = size;
    largeFont_ = wxFont(size, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Arial Black");
    smallFont_ = wxFont(CoordUnitFontSize(size), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                        "Arial Narrow");
}

wxStaticText* CoordDisplay::InsertLetterLabel(int position, const wxString& text)
{
    auto* label = new wxStaticText(parent_, wxID_ANY, text);
    label->SetFont(largeFont_);
    grid_->Insert(position, label, 1, wxALL | kCentred, 5);
    return label;
}

wxTextCtrl* CoordDisplay::InsertValueField(int position, int id)
{
    // Measured in dialog units: a font size of 20 asks for a height of 23 units, which is then
    // converted to pixels.
    const wxSize size = parent_->ConvertDialogToPixels(wxSize(85, fontSize_ + 3));
    auto* field = new wxTextCtrl(parent_, id, "0.000", wxDefaultPosition, size, wxTE_READONLY | wxTE_RIGHT);
    field->SetForegroundColour(kValueText);
    field->SetBackgroundColour(kNormal);
    field->SetFont(largeFont_);
    field->SetToolTip(Text("Double click to enter value or offset"));
    grid_->Insert(position, field, 1, wxALL | kCentred, 1);
    return field;
}

wxStaticText* CoordDisplay::InsertUnitLabel(int position, const wxString& text)
{
    auto* label = new wxStaticText(parent_, wxID_ANY, text);
    label->SetFont(smallFont_);
    grid_->Insert(position, label, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    return label;
}

wxLed* CoordDisplay::InsertLed(int position, const wxColour& on)
{
    // The off colour is the on colour at a quarter of each component: (0, 218, 0) becomes (0, 54,
    // 0).
    const wxColour off(on.Red() / 4, on.Green() / 4, on.Blue() / 4);
    auto* lamp = new wxLed(parent_, wxID_ANY, kLampGrey, on, off);
    lamp->SwitchOff();
    grid_->Insert(position, lamp, 1, wxALL | kCentred | wxFIXED_MINSIZE, 5);
    return lamp;
}

// Appends at the end of the grid, unlike the insert helpers, so it has to be called at the moment
// when the end is the wanted place.
wxSizerItem* CoordDisplay::AddSpacer()
{
    return grid_->Add(-1, -1, 1, wxALL | kCentred, 5);
}

// Fills one grid row and moves position past it: eight cells on the home display, four on the
// others. The letter and unit given here are placeholders until CreateAxisRows labels the rows it
// shows.
void CoordDisplay::CreateRow(int axis, int& position)
{
    AxisRow& row = rows_[axis];
    const char* picture = IsHomeDisplay() ? "home" : "zero";
    row.button = new wxBitmapButton(parent_, AxisButtonId(axis), ButtonPicture("normal", picture), wxDefaultPosition,
                                    wxDefaultSize, wxBORDER_NONE | wxTRANSPARENT_WINDOW);
    const wxBitmap pressed = ButtonPicture("pressed", picture);
    if (pressed.IsOk())
        row.button->SetBitmapPressed(pressed);
    row.button->SetBackgroundColour(kButtonGrey);
    row.button->SetToolTip(Text(IsHomeDisplay() ? "referencing axis" : "Reset axis to 0"));
    // The controls hold copies of the handlers: they may outlive the display by a moment when the
    // owner goes.
    if (onButton_)
        row.button->Bind(wxEVT_BUTTON, onButton_);
    grid_->Insert(position++, row.button, 1, wxALL | kCentred, 5);
    row.letter = InsertLetterLabel(position++, "X");
    row.value = InsertValueField(position++, ValueFieldId(axis));
    if (onDoubleClick_)
        row.value->Bind(wxEVT_LEFT_DCLICK, onDoubleClick_);
    row.unit = InsertUnitLabel(position++, "mm");
    if (IsHomeDisplay()) {
        row.lamps[kLimitMinus] = InsertLed(position++, kLimitColour);
        row.lamps[kHomeSwitch] = InsertLed(position++, kHomeColour);
        row.lamps[kLimitPlus] = InsertLed(position++, kLimitColour);
        row.lamps[kReady] = InsertLed(position++, kReadyColour);
    }
}

// Takes the three cells from position on. The value field gets no axis id, so AxisFromId answers
// -1 for it, and no double-click handler.
void CoordDisplay::InsertStatusRow(StatusRow& row, int position, const wxString& letter, const wxString& unit)
{
    row.letter = InsertLetterLabel(position, letter);
    row.value = InsertValueField(position + 1, wxID_ANY);
    row.unit = InsertUnitLabel(position + 2, unit);
}

// The status rows follow the page's own cells, which follow the nine axis rows; each spacer
// fills the first column of its row in the four-column grid.
void CoordDisplay::CreateStatusRows(int position)
{
    const bool waterjet = GetMachineSettings().MachineType == kWaterjetCutter;
    // Appended and inserted cells have to interleave exactly. With a start of 41 the feed spacer
    // is cell 40 and its controls are 41 to 43; the spindle spacer is 44 with controls 45 to 47;
    // the load cells are 48 to 51; the voltage spacer is 52 with controls 53 to 55. Adding or
    // removing a cell means adjusting p for the rows after it.
    int p = position;
    feed_.spacer = AddSpacer();
    InsertStatusRow(feed_, p, "F", "/min");
    p += 3;

    spindle_.spacer = AddSpacer();
    InsertStatusRow(spindle_, p + 1, Text(waterjet ? "P" : "S"), Text(waterjet ? "bar" : "/min"));
    p += 3;
    loadLabel_ = new wxStaticText(parent_, wxID_ANY, Text("Load"));
    grid_->Add(loadLabel_, 1, wxALL | kCentred, 1);
    loadGauge_ = new wxGauge(parent_, wxID_ANY, kLoadGaugeRange, wxDefaultPosition,
                             wxSize(-1, parent_->ConvertDialogToPixels(wxSize(0, 8)).y), wxGA_HORIZONTAL | wxGA_SMOOTH);
    grid_->Add(loadGauge_, 0, wxALL | kCentred, 1);
    loadPercent_ = new wxStaticText(parent_, wxID_ANY, "%");
    grid_->Add(loadPercent_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 1);
    loadSpacer_ = AddSpacer();
    p += 4;

    voltage_.spacer = AddSpacer();
    p += 1;
    InsertStatusRow(voltage_, p + 1, "V", "V");
}

// Only the home display creates lamps, so on the others the lamp entries are null.
void CoordDisplay::ShowRow(int axis, bool show)
{
    AxisRow& row = rows_[axis];
    for (wxWindow* window : {static_cast<wxWindow*>(row.button), static_cast<wxWindow*>(row.letter),
                             static_cast<wxWindow*>(row.value), static_cast<wxWindow*>(row.unit)})
        window->Show(show);
    for (wxLed* lamp : row.lamps)
        if (lamp)
            lamp->Show(show);
}

void CoordDisplay::CreateAxisRows(const AxisFilter& filter)
{
    RebuildFonts(CoordFontSize(CountAcceptedAxes(filter)));
    int position = IsHomeDisplay() ? 8 : 0; // the home page's grid starts with its eight caption cells
    if (!created_) {
        // All nine rows are made whatever the filter accepts, so a later call can show another
        // selection without moving any cell.
        for (int axis = 0; axis < 9; ++axis)
            CreateRow(axis, position);
    }
    // Hidden first, so that rows of an earlier selection disappear.
    for (int axis = 0; axis < 9; ++axis)
        ShowRow(axis, false);
    const AxisMap& map = GetAxisMap();
    const std::array<bool, 9> shown = AxisRowsShown(map, filter);
    for (int axis = 0; axis < 9; ++axis) {
        if (!shown[axis])
            continue;
        ShowRow(axis, true);
        rows_[axis].letter->SetLabel(wxString::FromUTF8(map.GetLetter(axis)));
        rows_[axis].unit->SetLabel(GetUnitText(axis));
    }
    // Without lamps, nine rows of four cells end at 36; the step of 5 passes four cells of the
    // page and the feed row's spacer, giving 41.
    position += 5;
    if (!created_ && (index_ == kProgramDisplay || index_ == kJogDisplay))
        CreateStatusRows(position);
    created_ = true;
}

void CoordDisplay::ShowStatusRow(StatusRow& row, bool show)
{
    // There is nothing to show until CreateStatusRows has filled the row.
    if (!row.value)
        return;
    row.spacer->Show(show);
    row.letter->Show(show);
    row.value->Show(show);
    row.unit->Show(show);
    // GTK measures a label that was hidden a few pixels wide: a "V" would show as its left
    // stroke. They get the width of their text.
    if (show)
        for (wxStaticText* label : {row.letter, row.unit})
            label->SetMinSize(label->GetTextExtent(label->GetLabel()));
}

void CoordDisplay::ShowStatusRows(bool feed, bool spindle, bool voltage, bool load)
{
    if (index_ != kProgramDisplay && index_ != kJogDisplay)
        return;
    ShowStatusRow(feed_, feed);
    ShowStatusRow(spindle_, spindle);
    ShowStatusRow(voltage_, voltage);
    if (loadGauge_) {
        loadSpacer_->Show(load);
        loadLabel_->Show(load);
        // The same width rule as for the labels in ShowStatusRow.
        if (load)
            loadLabel_->SetMinSize(loadLabel_->GetTextExtent(loadLabel_->GetLabel()));
        loadGauge_->Show(load);
        loadPercent_->Show(load);
    }
}

// Rewrites only the visible fields whose number changed. A hidden row is skipped without updating
// shown_, so its difference remains and is written by the first call after the row is shown. The
// result is therefore true even when only hidden rows differ.
bool CoordDisplay::SetPositions(const AxisVector& positions)
{
    if (positions == shown_)
        return false;
    for (int axis = 0; axis < 9; ++axis) {
        wxTextCtrl* field = rows_[axis].value;
        const double value = positions[axis];
        // A NaN never equals what is shown, so it is written every time.
        if (!field || !field->IsShown() || value == shown_[axis])
            continue;
        shown_[axis] = value;
        field->ChangeValue(wxString::FromUTF8(AxisPositionText(axis, value)));
    }
    return true;
}

// ChangeValue raises no text event, so these updates do not look like input. The field is null on
// displays without status rows.
void CoordDisplay::SetStatusValue(wxTextCtrl* field, double value)
{
    if (field)
        field->ChangeValue(wxString::FromUTF8(FormatFixed(value, 1, false)));
}

void CoordDisplay::SetLabel1(double value)
{
    SetStatusValue(feed_.value, value);
}

void CoordDisplay::SetLabel2(double value)
{
    SetStatusValue(spindle_.value, value);
}

void CoordDisplay::SetLabel3(double value)
{
    SetStatusValue(voltage_.value, value);
}

void CoordDisplay::SetLoad(double percent)
{
    if (!loadGauge_)
        return;
    // Without a result the gauge and the label keep what they show.
    const std::optional<LoadShown> shown = LoadToShow(percent);
    if (!shown)
        return;
    loadGauge_->SetForegroundColour(shown->overLimit ? kLimitColour : kReadyColour);
    loadGauge_->SetValue(shown->bar);
    loadPercent_->SetLabel(wxString::FromUTF8(FormatTranslated("%d%%", shown->percent)));
}

void CoordDisplay::SetFieldBackground(wxTextCtrl* field, const wxColour& colour)
{
    if (!field)
        return;
    field->SetBackgroundColour(colour);
    field->Refresh(true);
}

// Hidden rows are coloured too, so a row shown later already matches the others.
void CoordDisplay::SetValueBackground(const wxColour& colour)
{
    for (const AxisRow& row : rows_)
        SetFieldBackground(row.value, colour);
}

void CoordDisplay::SetState(int state)
{
    // Recorded even when the state is none of the three below, in which case the colours stay as
    // they are.
    state_ = state;
    switch (state) {
    case 0:
        SetValueBackground(kMachine);
        break;
    case 1:
        SetValueBackground(kNormal);
        break;
    case 2:
        SetValueBackground(kTransformed);
        break;
    default:
        break;
    }
}

// Switching off restores the normal colour whatever the state is, since SetState colours only the
// axis fields.
void CoordDisplay::SetHighlight(bool on)
{
    SetFieldBackground(feed_.value, on ? kHighlight : kNormal);
}

void CoordDisplay::SetHighlight2(bool on)
{
    SetFieldBackground(spindle_.value, on ? kHighlight : kNormal);
}

void CoordDisplay::EnableAxisButtons(bool enable)
{
    for (const AxisRow& row : rows_)
        if (row.button)
            row.button->Enable(enable);
}

void CoordDisplay::SetLed(wxLed* lamp, bool on)
{
    if (lamp->IsOn() != on)
        lamp->Switch(on);
}

// Copies four inputs of the active back end to the lamps of each visible axis. Without a back end,
// or for an axis without a master channel, the lamps keep their last state.
void CoordDisplay::UpdateHomeState()
{
    BackEnd* backEnd = ActiveBackEnd();
    if (!IsHomeDisplay() || !backEnd)
        return;
    const AxisMap& map = GetAxisMap();
    for (int axis = 0; axis < 9; ++axis) {
        const AxisRow& row = rows_[axis];
        // The first lamp speaks for its row, because ShowRow shows and hides all four together.
        if (!row.lamps[kLimitMinus] || !row.lamps[kLimitMinus]->IsShown())
            continue;
        const int channel = map.MasterChannelOfAxis(axis);
        if (channel < 0)
            continue;
        // The input at an index drives the lamp at the same index, so both arrays must keep the
        // same order.
        const std::array<int, 4> inputs = HomeLampInputs(channel);
        for (int lamp = 0; lamp < 4; ++lamp)
            SetLed(row.lamps[lamp], backEnd->GetInput(inputs[lamp]));
    }
}

} // namespace talvex
