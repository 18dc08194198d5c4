// The Jog/Setup page: jog arrows with speed and step lists, machine functions, user keys,
// park and zero moves, coordinates, status and messages.
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/pages/PageBlocks.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/widgets/Led.h"
#include "views/MessageList.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace talvex {

// Fills panel3 with seven items in one row: jog column, stretch, strip, function column, strip,
// stretch and status column. The columns have proportion 0 and the two stretch items 1, so spare
// width is split evenly beside the function column while the columns keep their natural width.
// Most grids here are filled by the order of the Add calls; only the U/V cross names its cells.
// The builder must belong to panel3, since its blocks parent their controls to the builder's page.
void Talvex2Frame::BuildJogPage(PageBuilder& page)
{
    using namespace flags;
    using I = Initially;
    wxWindow* p = panel3;
    jogSizer = new wxBoxSizer(wxHORIZONTAL);
    const char* const jogTip = "By clicking on this button moves the machine in the corresponding direction. You "
                               "can also add a hotkey to use a remote control or keyboard.";
    // Sizer borders are in pixels, so the padding around the arrows is converted once here. It
    // follows the page's font, unlike the plain borders of 5 used elsewhere.
    const int dlu2 = page.Dlu(2);

    // 1. The jog column.
    auto* jogColumn = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* jogBox = page.Group(wxVERTICAL, "Jog");
    auto* blocks = new wxBoxSizer(wxHORIZONTAL);

    // Nine cells, filled row by row, form a compass: the diagonals sit in the corners, the plain X
    // and Y moves on the sides, and a picture in the centre.
    auto* xyGrid = new wxGridSizer(0, 3, 5, 5);
    // Arrows are created without a picture, so until one is set the buttons are blank.
    xDownYUp = page.JogArrow("ID_XDOWNYUP", I::Enabled, jogTip);
    jogYUp = page.JogArrow("ID_JOGYUP", I::Enabled, jogTip);
    xUpYUp = page.JogArrow("ID_XUPYUP", I::Enabled, jogTip);
    jogXDown = page.JogArrow("ID_JOGXDOWN", I::Enabled, jogTip);
    // A new wxImage is black, so it is painted white before it becomes the centre picture. The
    // picture keeps the middle cell occupied; without it the arrow for X up would slide into the
    // centre.
    wxImage white(32, 32);
    white.SetRGB(wxRect(0, 0, 32, 32), 255, 255, 255);
    staticBitmap6 = new wxStaticBitmap(p, ControlId("ID_STATICBITMAP6"), wxBitmap(white), wxDefaultPosition,
                                       wxDefaultSize, 0, "ID_STATICBITMAP6");
    jogXUp = page.JogArrow("ID_JOGXUP", I::Enabled, jogTip);
    xDownYDown = page.JogArrow("ID_XDOWNYDOWN", I::Enabled, jogTip);
    jogYDown = page.JogArrow("ID_JOGYDOWN", I::Enabled, jogTip);
    xUpYDown = page.JogArrow("ID_XUPYDOWN", I::Enabled, jogTip);
    // Cells 1 to 4: the whole top row and the left side. The centre follows as cell 5 with a
    // border of its own, and then cells 6 to 9.
    for (wxWindow* cell : {static_cast<wxWindow*>(xDownYUp), static_cast<wxWindow*>(jogYUp),
                           static_cast<wxWindow*>(xUpYUp), static_cast<wxWindow*>(jogXDown)})
        xyGrid->Add(cell, 1, ALL | CH | CV, dlu2);
    xyGrid->Add(staticBitmap6, 1, ALL | CH | CV, 5);
    for (wxWindow* cell : {static_cast<wxWindow*>(jogXUp), static_cast<wxWindow*>(xDownYDown),
                           static_cast<wxWindow*>(jogYDown), static_cast<wxWindow*>(xUpYDown)})
        xyGrid->Add(cell, 1, ALL | CH | CV, dlu2);
    blocks->Add(xyGrid, 0, ALL, dlu2);

    // Rows of one height as in a plain grid, but the column of an axis the machine lacks (its
    // arrows and label hidden) takes no room.
    auto* axisGrid = new wxFlexGridSizer(0, 5, 0, 0);
    axisGrid->SetFlexibleDirection(wxHORIZONTAL);
    // The grid has five columns for Z, A, B, C and W and is filled in three rows: up or
    // counterclockwise arrows, labels, then down or clockwise arrows. All three groups must keep
    // the same axis order, or a label would stand between the arrows of another axis.
    jogZUp = page.JogArrow("ID_JOGZUP", I::Enabled, jogTip);
    // A starts visible but disabled; B and C start disabled and hidden as well. To bring up B or
    // C, both arrows have to be shown and enabled and the label shown.
    jogACcw = page.JogArrow("ID_JOGACCW", I::Disabled, jogTip);
    jogBCcw = page.JogArrow("ID_JOGBCCW", I::DisabledHidden, jogTip);
    jogCCcw = page.JogArrow("ID_JOGCCCW", I::DisabledHidden, jogTip);
    jogWUp = page.JogArrow("ID_JOGWUP", I::Enabled, jogTip);
    for (wxWindow* button : {jogZUp, jogACcw, jogBCcw, jogCCcw})
        axisGrid->Add(button, 1, ALL | CH | CV, dlu2);
    axisGrid->Add(jogWUp, 1, ALL | CH | CV, 5);
    const wxFont labelFont = PageFont(12, wxFONTWEIGHT_NORMAL);
    staticText2 = page.Label("ID_STATICTEXT2", "Z", &labelFont);
    staticText13 = page.Label("ID_STATICTEXT13", "A", &labelFont);
    staticText12 = page.Label("ID_STATICTEXT12", "B", &labelFont);
    // Label takes no initial state, so the labels of B and C are hidden by hand to match their
    // arrows. One visible item would be enough to keep the column's width.
    staticText12->Hide();
    staticText3 = page.Label("ID_STATICTEXT3", "C", &labelFont);
    staticText3->Hide();
    staticText24 = page.Label("ID_STATICTEXT24", "W", &labelFont);
    // The labels use a border of 5 pixels and the arrows around them dlu2, except for the W
    // arrows, which also use 5.
    for (wxWindow* label : {staticText2, staticText13, staticText12, staticText3, staticText24})
        axisGrid->Add(label, 1, ALL | CH | CV, 5);
    jogZDown = page.JogArrow("ID_JOGZDOWN", I::Enabled, jogTip);
    jogACw = page.JogArrow("ID_JOGACW", I::Disabled, jogTip);
    jogBCw = page.JogArrow("ID_JOGBCW", I::DisabledHidden, jogTip);
    jogCCw = page.JogArrow("ID_JOGCCW", I::DisabledHidden, jogTip);
    jogWDown = page.JogArrow("ID_JOGWDOWN", I::Enabled, jogTip);
    for (wxWindow* button : {jogZDown, jogACw, jogBCw, jogCCw})
        axisGrid->Add(button, 1, ALL | CH | CV, dlu2);
    axisGrid->Add(jogWDown, 1, ALL | CH | CV, 5);
    blocks->Add(axisGrid, 1, ALL | CH | CV, page.Dlu(1));

    // Cells are given as row and column, so the order of the Add calls does not matter here. The
    // order of creation still does, as it sets the tab order.
    auto* uvCross = new wxGridBagSizer(0, 0);
    staticText25 = page.Label("ID_STATICTEXT25", "U/V", &labelFont);
    // Without a tooltip text, SetTip leaves these four arrows without one. They start disabled.
    jogVDown = page.JogArrow("ID_JOGVDOWN", I::Disabled, nullptr);
    jogUUp = page.JogArrow("ID_JOGUUP", I::Disabled, nullptr);
    jogUDown = page.JogArrow("ID_JOGUDOWN", I::Disabled, nullptr);
    jogVUp = page.JogArrow("ID_JOGVUP", I::Disabled, nullptr);
    // The label holds the centre (1, 1), with V up at (0, 1), V down at (2, 1), U down at (1, 0)
    // and U up at (1, 2). The corners stay empty, so (0, 0) is the free cell that the spacer below
    // takes.
    uvCross->Add(staticText25, wxGBPosition(1, 1), wxDefaultSpan, ALL | CH | CV, 5);
    uvCross->Add(jogVDown, wxGBPosition(2, 1), wxDefaultSpan, ALL | CH | CV, 5);
    uvCross->Add(jogUUp, wxGBPosition(1, 2), wxDefaultSpan, ALL | CH | CV, 5);
    uvCross->Add(jogUDown, wxGBPosition(1, 0), wxDefaultSpan, ALL | CH | CV, 5);
    uvCross->Add(jogVUp, wxGBPosition(0, 1), wxDefaultSpan, ALL | CH | CV, 5);
    // Without a cell the grid-bag sizer places the spacer in its first free cell.
    uvCross->Add(5, 36, 1, ALL | CH | CV, 5);
    blocks->Add(uvCross, 0, ALL | CH | CV, 1);
    jogBox->Add(blocks, 0, ALL | CH, 0);

    // Two columns in four rows: the captions, the speed list beside the step column, the caption
    // of the selected speed beside an empty cell, and the speed row beside the rotation button.
    auto* settings = new wxFlexGridSizer(0, 2, 0, 0);
    staticText5 = page.Label("ID_STATICTEXT5", "Speed");
    settings->Add(staticText5, 1, L | R | T | CV, 10);
    staticText4 = page.Label("ID_STATICTEXT4", "Step size");
    settings->Add(staticText4, 1, L | R | T | CV, 10);
    // Both the speed list and the step list are created empty and have their entries filled in
    // later.
    listBox1 = new wxListBox(p, ControlId("ID_LISTBOX1"), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                             wxDefaultValidator, "ID_LISTBOX1");
    listBox1->SetMinSize(page.Dlu(wxSize(80, 60)));
    settings->Add(listBox1, 1, ALL | EXP, 5);
    auto* stepColumn = new wxBoxSizer(wxVERTICAL);
    auto* freeStep = new wxBoxSizer(wxHORIZONTAL);
    // The check box has no text of its own; it belongs to the entry field to its right, where a
    // free step size can be typed. It starts unchecked.
    checkBox4 = new wxCheckBox(p, ControlId("ID_CHECKBOX4"), wxString(), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_CHECKBOX4");
    checkBox4->SetValue(false);
    freeStep->Add(checkBox4, 1, ALL | AB, 5);
    textCtrl5 = new wxTextCtrl(p, ControlId("ID_TEXTCTRL5"), wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL5");
    freeStep->Add(textCtrl5, 0, L | R | CH | CV, 5);
    stepColumn->Add(freeStep, 0, ALL | EXP, 0);
    checkBox3 = new wxCheckBox(p, ControlId("ID_CHECKBOX3"), PageText("round position"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX3");
    // Rounding of the position is on from the start, unlike the free step above it.
    checkBox3->SetValue(true);
    stepColumn->Add(checkBox3, 0, L | R | T, 5);
    listBox2 = new wxListBox(p, ControlId("ID_LISTBOX2"), wxDefaultPosition, wxSize(-1, 80), 0, nullptr, 0,
                             wxDefaultValidator, "ID_LISTBOX2");
    // This minimum, in dialog units, is what the sizer works with; it replaces the height of 80
    // pixels given at creation. It equals the speed list's minimum, so the two lists match.
    listBox2->SetMinSize(page.Dlu(wxSize(80, 60)));
    stepColumn->Add(listBox2, 0, L | R | T | EXP, 5);
    settings->Add(stepColumn, 1, ALL | CV, 5);
    staticText15 = page.Label("ID_STATICTEXT15", "selected JogSpeed:");
    settings->Add(staticText15, 0, L | R | AB, 5);
    // Fills the cell beside the caption so that the speed field starts a new row underneath it.
    settings->Add(-1, -1, 0, CH | CV, 0);
    auto* speedRow = new wxBoxSizer(wxHORIZONTAL);
    // Read-only: the speed is changed through the spin button beside it, and this field only
    // displays it.
    textCtrl7 = new wxTextCtrl(p, ControlId("ID_TEXTCTRL7"), wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL7");
    speedRow->Add(textCtrl7, 1, ALL, 1);
    spinButton1 = new wxSpinButton(p, ControlId("ID_SPINBUTTON1"), wxDefaultPosition, wxDefaultSize,
                                   wxSP_VERTICAL | wxSP_ARROW_KEYS, "ID_SPINBUTTON1");
    // The range has to be set, because a new wxSpinButton stops at 100. Values below 0 or above
    // 1000000 cannot be reached with the arrows.
    spinButton1->SetRange(0, 1000000);
    spinButton1->SetMinSize(page.Dlu(wxSize(-1, 10)));
    speedRow->Add(spinButton1, 0, ALL | EXP, 1);
    settings->Add(speedRow, 1, ALL | EXP, 5);
    button1 = new wxButton(p, ControlId("ID_BUTTON1"), PageText("Rotation"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "ID_BUTTON1");
    settings->Add(button1, 1, ALL | CH | CV, 5);
    jogBox->Add(settings, 0, ALL, 0);
    jogColumn->Add(jogBox, 0, L | R | EXP, 5);
    jogSizer->Add(jogColumn, 0, ALL | EXP, 0);

    // 2. and 3.
    jogSizer->Add(-1, -1, 1, CH | CV, 5);
    // Strip takes the foreground as a pointer, so the colour needs a named variable that is still
    // alive at both calls.
    const wxColour stripGreen = StripGreen();
    // The strip's background is this green in any case; the argument only sets the foreground to
    // the same colour. The strips on the other two pages pass none.
    panel9 = page.Strip(jogSizer, "ID_PANEL9", &stripGreen, 0, ALL | EXP, 0, ALL | EXP);

    // 4. The function column.
    auto* functionColumn = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* functionsBox = page.Group(wxHORIZONTAL, "Functions:");
    // Three cells per row: an LED, the button of the function it belongs to, and an independent
    // control at the right.
    auto* functions = new wxFlexGridSizer(0, 3, 0, 0);
    const char* const scwTip = "Turn on/off the spindle clockwise";
    // The first row is added by hand rather than through the row helper, because its right cell is
    // a text field that stretches and its LED has a border on all sides.
    ledBitmapButton51 = page.FunctionLed("ID_LED_BITMAPBUTTON51");
    functions->Add(ledBitmapButton51, 1, ALL | CH | CV, 5);
    bitmapButton51 = page.PictureButton({"ID_BITMAPBUTTON51", "scw", false, "scw", I::Enabled, scwTip});
    functions->Add(bitmapButton51, 1, ALL | CH | CV, 5);
    // Shows a dash until a tool is set. The minimum width is 30 dialog units, and the style adds
    // centring to the read-only flag that Readout sets itself.
    textCtrl8 = page.Readout(p, "ID_TEXTCTRL8", "-", wxTE_CENTRE, 30, wxString(), "Display of the actual tool");
    functions->Add(textCtrl8, 0, ALL | EXP, 5);
    // Adds exactly three cells per call, which keeps the columns aligned. The right button has no
    // connection with the LED; it only shares the row.
    auto row = [&](wxLed* led, wxBitmapButton* middle, wxBitmapButton* right, int rightProportion) {
        functions->Add(led, 1, L | T | B | FIX | CH | CV, 5);
        functions->Add(middle, 1, ALL | CH | CV, 5);
        functions->Add(right, rightProportion, ALL | CH | CV, 5);
    };
    ledBitmapButton47 = page.FunctionLed("ID_LED_BITMAPBUTTON47");
    bitmapButton47 = page.PictureButton({"ID_BITMAPBUTTON47", "scw", false, "scw", I::Enabled, scwTip});
    // The tool button and the maintenance button further down are the two in this group with a
    // separate picture for the disabled state; the others leave that look to the toolkit.
    bitmapButton45 =
        page.PictureButton({"ID_BITMAPBUTTON45", "tool", true, "tool", I::Enabled, "Performs a tool change"});
    row(ledBitmapButton47, bitmapButton47, bitmapButton45, 0);
    ledBitmapButton48 = page.FunctionLed("ID_LED_BITMAPBUTTON48");
    bitmapButton48 = page.PictureButton(
        {"ID_BITMAPBUTTON48", "sccw", false, "sccw", I::Enabled, "Turn on/off the spindle counterclockwise"});
    bitmapButton44 = page.PictureButton(
        {"ID_BITMAPBUTTON44", "homeall", false, "homeall", I::Enabled, "Performs a referencing with all axis."});
    row(ledBitmapButton48, bitmapButton48, bitmapButton44, 0);
    ledBitmapButton49 = page.FunctionLed("ID_LED_BITMAPBUTTON49");
    bitmapButton49 =
        page.PictureButton({"ID_BITMAPBUTTON49", "flood", false, "flood", I::Enabled, "Turn on/off flood cooling"});
    bitmapButton46 = page.PictureButton({"ID_BITMAPBUTTON46", "mdi", false, "mdi", I::Enabled,
                                         "Opens the MDI-Input line. This allows execute single G-Code "
                                         "instructions to move the machine."});
    row(ledBitmapButton49, bitmapButton49, bitmapButton46, 0);
    ledBitmapButton50 = page.FunctionLed("ID_LED_BITMAPBUTTON50");
    bitmapButton50 =
        page.PictureButton({"ID_BITMAPBUTTON50", "mist", false, "mist", I::Enabled, "Turn on/off mist cooling"});
    bitmapButton55 = page.PictureButton({"ID_BITMAPBUTTON55", "maint", true, "maint", I::Enabled,
                                         "Allows moving the machine while the door is open."});
    row(ledBitmapButton50, bitmapButton50, bitmapButton55, 1);
    functionsBox->Add(functions, 0, ALL, 0);
    functionColumn->Add(functionsBox, 0, L | R | EXP, 5);

    wxStaticBoxSizer* userBox = page.Group(wxVERTICAL, "User functions");
    auto* userKeys = new wxFlexGridSizer(0, 2, 0, 0);
    const char* const userKeyTip = "User defined function key";
    // The user keys start hidden, and the last argument turns off the page grey, so they keep the
    // default button background. Their sizer items remain: once shown, f1 and f2 share the first
    // row and f3 starts the second.
    bitmapButton59 = page.PictureButton({"ID_BITMAPBUTTON59", "f1", false, "f1", I::Hidden, userKeyTip, false});
    bitmapButton60 = page.PictureButton({"ID_BITMAPBUTTON60", "f2", false, "f2", I::Hidden, userKeyTip, false});
    bitmapButton61 = page.PictureButton({"ID_BITMAPBUTTON61", "f3", false, "f3", I::Hidden, userKeyTip, false});
    for (wxWindow* key : {bitmapButton59, bitmapButton60, bitmapButton61})
        userKeys->Add(key, 1, ALL | CH | CV, 5);
    userBox->Add(userKeys, 1, ALL | EXP, 5);
    functionColumn->Add(userBox, 0, ALL | EXP, 5);

    wxStaticBoxSizer* movementsBox = page.Group(wxHORIZONTAL, "Movements");
    auto* movements = new wxBoxSizer(wxVERTICAL);
    // A toggle button stays down after a click until it is clicked again or released with
    // SetValue(false), and SetValue sends no event.
    toggleButton4 = new wxToggleButton(p, ControlId("ID_TOGGLEBUTTON4"), PageText("to park position"),
                                       wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_TOGGLEBUTTON4");
    toggleButton4->SetToolTip(PageText("Performes a move to the programmed park position. You can change the park "
                                       "position in Menu->Configuration->Offsets"));
    movements->Add(toggleButton4, 0, L | R | T | EXP, 5);
    toggleButton5 = new wxToggleButton(p, ControlId("ID_TOGGLEBUTTON5"), PageText("to zero position"),
                                       wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_TOGGLEBUTTON5");
    toggleButton5->SetToolTip(PageText("Performes a move to the zero position of the actual offset with the "
                                       "selected axis from the lower drop down menu "));
    movements->Add(toggleButton5, 0, L | R | T | EXP, 5);
    choice5 = new wxChoice(p, ControlId("ID_CHOICE5"), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                           wxDefaultValidator, "ID_CHOICE5");
    // Append returns the index of the new entry, so "all Axes" is preselected whatever its
    // position. The list is not sorted: "all Axes" is 0 and "XY only" is 1, and code that reads
    // the selection by index relies on this order.
    choice5->SetSelection(choice5->Append(PageText("all Axes")));
    choice5->Append(PageText("XY only"));
    choice5->SetToolTip(PageText("Select the axis for the \"to zero position\" move"));
    movements->Add(choice5, 0, ALL | EXP, 5);
    movementsBox->Add(movements, 1, CH | CV, 5);
    functionColumn->Add(movementsBox, 0, L | R | EXP, 5);
    // Takes up the spare height below the groups, so they stay together at the top of the column.
    functionColumn->Add(-1, -1, 1, ALL | CH | CV, 5);
    jogSizer->Add(functionColumn, 0, ALL | EXP, 0);

    // 5. and 6.
    panel10 = page.Strip(jogSizer, "ID_PANEL10", &stripGreen, 0, ALL | EXP, 0, ALL | EXP);
    // Counterpart of the stretch item before the first strip. Both have proportion 1, which keeps
    // the function column midway between the outer columns.
    jogSizer->Add(-1, -1, 1, CH | CV, 5);

    // 7. The status column.
    auto* status = new wxBoxSizer(wxVERTICAL);
    // The four items below fill the first row of the four columns, so cells added later begin in
    // row two.
    PageBuilder::Coordinates coordinates = page.CoordinatesGroup(wxHORIZONTAL, 4);
    bitmapButton37 = page.PictureButton({"ID_BITMAPBUTTON37", "zeroall", false, "zeroall", I::Enabled,
                                         "Set the actual selected offset from all axis to zero."});
    coordinates.grid->Add(bitmapButton37, 1, L | T | B | CH | CV, 5);
    page.CoordinatesSpacer(coordinates.grid, CH | CV, 5);
    choice2 = page.OffsetChoice("ID_CHOICE2");
    coordinates.grid->Add(choice2, 1, ALL | CH | CV, 5);
    bitmapButton34 = page.LengthCompButton("ID_BITMAPBUTTON34");
    coordinates.grid->Add(bitmapButton34, 1, ALL | CH | CV, 5);
    coordinates.box->Add(coordinates.grid, 1, CH | CV, 5);
    // Slot 1 is this page's grid. It has to be stored here, since the local structure that holds
    // the pointer ends with this function.
    coordinateGrids[1] = coordinates.grid;
    status->Add(coordinates.box, 0, L | R | CH, 5);

    wxStaticBoxSizer* statusBox = page.Group(wxHORIZONTAL, "Status");
    // The third column takes the soft limit check box in the first alarm's row and the attention
    // picture in the second's, as on the Diagnostics page.
    auto* alarms = new wxFlexGridSizer(0, 3, 0, 0);
    ledStaticText18 = page.AlarmLed("ID_LED_STATICTEXT18");
    alarms->Add(ledStaticText18, 1, ALL | FIX | CH | CV, 5);
    staticText18 = page.Label("ID_STATICTEXT18", "Alarm 1");
    alarms->Add(staticText18, 1, ALL | CH | CV, 5);
    checkBox1 = page.SoftLimitCheck("ID_CHECKBOX1");
    alarms->Add(checkBox1, 0, ALL, 5);
    ledStaticText19 = page.AlarmLed("ID_LED_STATICTEXT19");
    alarms->Add(ledStaticText19, 1, ALL | FIX | CH | CV, 5);
    staticText19 = page.Label("ID_STATICTEXT19", "Alarm 2");
    alarms->Add(staticText19, 1, ALL | CH | CV, 5);
    staticBitmap1 = page.AttentionPicture("ID_STATICBITMAP1");
    alarms->Add(staticBitmap1, 0, L | R | B | FIX | CH | CV, 5);
    statusBox->Add(alarms, 1, CH | CV, 5);
    staticBitmap5 = page.EstopPicture("ID_STATICBITMAP5");
    statusBox->Add(staticBitmap5, 0, L | R | FIX | CH | CV, 5);
    status->Add(statusBox, 0, L | R | B | EXP, 5);

    wxStaticBoxSizer* messagesBox = page.Group(wxHORIZONTAL, "Messages");
    // A virtual list draws its rows on request and stores none, so adding rows with InsertItem
    // does not work; its length is set through the item count.
    listCtrl3 = new MessageMirror(p, ControlId("ID_LISTCTRL3"), wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL,
                                  wxDefaultValidator, "ID_LISTCTRL3");
    listCtrl3->SetMinSize(page.Dlu(wxSize(50, 50)));
    listCtrl3->SetToolTip(PageText("Click right to clear"));
    messagesBox->Add(listCtrl3, 1, ALL | EXP, 0);
    // The messages are the only item in this column with a proportion, so they alone grow and
    // shrink with the height of the page.
    status->Add(messagesBox, 1, L | R | EXP, 5);
    jogSizer->Add(status, 0, ALL | EXP, 0);

    // The Custom and Diagnostics pages call Fit and SetSizeHints here, which fix a minimum size.
    // FitInside changes only the virtual size, the area that can be scrolled.
    p->SetSizer(jogSizer);
    // The page scrolls over what its controls need; as a smallest size it would keep the whole
    // notebook from getting narrower than this page.
    jogSizer->FitInside(p);
}

} // namespace talvex
