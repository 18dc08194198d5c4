// The Program page: 3-D view and program list, overrides and machine functions, coordinates,
// status and messages.
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/pages/PageBlocks.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/widgets/ImagePanel.h"
#include "ui/widgets/Led.h"
#include "views/MessageList.h"
#include "views/TextDisplay.h"
#include "views/view3d/GCodeGrafic.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

namespace talvex {

// Fills panel2 from left to right: view column, strip, control column, strip, status column. The
// order of the calls is the order on screen, since each part is appended to programSizer as it is
// finished. panel2 must exist already, and the builder must be made for that same panel: short
// calls such as page.Group use the builder's page as parent, while others here pass p. The widgets
// go into members of the frame, and the finished sizer is installed on the panel at the very end.
void Talvex2Frame::BuildProgramPage(PageBuilder& page)
{
    using namespace flags;
    using I = Initially;
    wxWindow* p = panel2;
    programSizer = new wxBoxSizer(wxHORIZONTAL);

    // 1. The view column.
    auto* viewColumn = new wxBoxSizer(wxVERTICAL);
    auto* views = new wxBoxSizer(wxVERTICAL);
    glCanvas1 = new GCodeGrafic(p, ControlId("ID_GLCANVAS1"), wxDefaultPosition, wxDefaultSize, 0,
                                "ID_GLCANVAS1", nullptr); // null: the canvas's own list, which is the main window's
    // The canvas and the image panel below take the same slot with equal flags. A hidden window
    // gets no room in a sizer, so at the start the canvas has the space alone; after showing one
    // and hiding the other, the sizer has to be laid out again.
    views->Add(glCanvas1, 1, R | T | B | EXP, 5);
    imagePanel1 = new wxImagePanel(p, ControlId("ID_IMAGEPANEL1"), wxDefaultPosition, wxDefaultSize,
                                   wxCLIP_CHILDREN, "ID_IMAGEPANEL1");
    imagePanel1->SetMode(0);
    imagePanel1->Hide();
    views->Add(imagePanel1, 1, R | T | B | EXP, 5);
    wxStaticBoxSizer* programBox = page.Group(wxVERTICAL, "Program");
    // The buttons take a second row where the column is narrower than one (on a small screen
    // the view column gets what the other columns leave); the row stands in the middle.
    auto* programButtons = new wxWrapSizer(wxHORIZONTAL, 0);
    // The pressed picture has a name of its own and need not match the normal one: this button
    // uses normal/start.png, disabled/start.png and pressed/run.png. Of the six program buttons,
    // only the load button starts enabled.
    bitmapButton4 = page.PictureButton({"ID_BITMAPBUTTON4", "start", true, "run", I::Disabled,
                                        "Starts the actual program"});
    programButtons->Add(bitmapButton4, 0, CH | CV, 0);
    bitmapButton5 = page.PictureButton({"ID_BITMAPBUTTON5", "runfrom", true, "runfrom", I::Disabled,
                                        "Run from the actual selected program line"});
    programButtons->Add(bitmapButton5, 0, CH | CV, 4);
    bitmapButton6 =
        page.PictureButton({"ID_BITMAPBUTTON6", "rewind", true, "rewind", I::Disabled, "Rewind the program"});
    programButtons->Add(bitmapButton6, 0, CH | CV, 0);
    bitmapButton7 = page.PictureButton({"ID_BITMAPBUTTON7", "stop", true, "stop", I::Disabled, "Stop the program"});
    programButtons->Add(bitmapButton7, 0, CH | CV, 4);
    bitmapButton8 = page.PictureButton({"ID_BITMAPBUTTON8", "load", true, "load", I::Enabled, "Load a NC program"});
    programButtons->Add(bitmapButton8, 0, CH | CV, 0);
    bitmapButton9 =
        page.PictureButton({"ID_BITMAPBUTTON9", "edit", true, "edit", I::Disabled, "Edit the actual program"});
    programButtons->Add(bitmapButton9, 0, L | CH | CV, 0);
    programBox->Add(programButtons, 0, ALL | CH, 0);
    // With wxLC_VIRTUAL the control stores no rows: it needs an item count and asks for the text
    // of a row when it draws it. Single selection leaves at most one chosen line, which suits the
    // run-from button above.
    listCtrl4 = new TextDisplay(p, ControlId("ID_LISTCTRL4"), wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL, wxDefaultValidator,
                                "ID_LISTCTRL4");
    programBox->Add(listCtrl4, 1, ALL | EXP, 5);
    // Proportion 1 matches that of the canvas, so with the image panel hidden the view and the
    // program box share the height equally, as far as their minimum sizes allow.
    views->Add(programBox, 1, R | T | EXP, 2);
    // The 4 would only count against siblings; as the single child of viewColumn, views gets the
    // whole height.
    viewColumn->Add(views, 4, ALL | EXP, 0);
    // Only this column has a proportion above 0 in programSizer, so extra window width goes to the
    // 3-D view and the program list, while the control and status columns keep their natural
    // width.
    programSizer->Add(viewColumn, 1, ALL | EXP, 0);

    // 2. First strip.
    const wxColour bright = BrightGreen();
    // Strip adds its own box to programSizer, so there is no Add here, and the place of this call
    // between the two columns decides where the strip stands.
    panel7 = page.Strip(programSizer, "ID_PANEL7", &bright, 0, L | EXP, 3, ALL | EXP);

    // 3. The control column.
    auto* controls = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* feedBox = page.Group(wxHORIZONTAL, "Feed 100 %");
    // The static box is the window that carries the title, so this pointer, not the sizer, is what
    // gives access to the text "Feed 100 %".
    feedGroup = feedBox->GetStaticBox();
    panel6 = new wxPanel(p, ControlId("ID_PANEL6"), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL6");
    panel6->SetBackgroundColour(PageGrey());
    auto* feedRow = new wxBoxSizer(wxHORIZONTAL);
    // Controls laid out by feedRow need panel6 as parent, because that sizer is installed on
    // panel6 and a sizer may only place children of its own window. The overload without a parent
    // would put the button on the page instead.
    bitmapButton13 = page.PictureButton(
        panel6, {"ID_BITMAPBUTTON13", "fm", false, "fm", I::Enabled, "Decrement the feed-Override"});
    feedRow->Add(bitmapButton13, 0, ALL | CH | CV, 0);
    // The minimum is 0 here but 10 for the spindle and voltage sliders, so the feed can be taken
    // down to nothing while those two stop at 10. All three start at 100, in line with the group
    // titles.
    slider2 = page.OverrideSlider(panel6, "ID_SLIDER2", 0, "Move this slider to change the feed override");
    feedRow->Add(slider2, 1, ALL | EXP, 0);
    bitmapButton11 = page.PictureButton(
        panel6, {"ID_BITMAPBUTTON11", "fp", false, "fp", I::Enabled, "Increment the feed-override"});
    feedRow->Add(bitmapButton11, 0, ALL | CH | CV, 0);
    bitmapButton12 = page.PictureButton(panel6, {"ID_BITMAPBUTTON12", "reset", false, "reset", I::Enabled, nullptr});
    feedRow->Add(bitmapButton12, 0, ALL | CH | CV, 4);
    // The panel takes ownership of the row. Fit and SetSizeHints work from the items present at
    // that moment, so they come after the last Add; the hints then keep the outer sizers from
    // squeezing the panel below what its buttons and slider need.
    panel6->SetSizer(feedRow);
    feedRow->Fit(panel6);
    feedRow->SetSizeHints(panel6);
    feedBox->Add(panel6, 1, ALL | EXP, 0);
    controls->Add(feedBox, 0, R | B | EXP, 5);

    wxStaticBoxSizer* spindleBox = page.Group(wxVERTICAL, "Spindle 100 %");
    spindleGroup = spindleBox->GetStaticBox();
    panel11 =
        new wxPanel(p, ControlId("ID_PANEL11"), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL11");
    panel11->SetBackgroundColour(PageGrey());
    auto* spindleRow = new wxBoxSizer(wxHORIZONTAL);
    bitmapButton16 = page.PictureButton(
        panel11, {"ID_BITMAPBUTTON16", "sm", false, "sm", I::Enabled, "decrement the spindle speed override"});
    spindleRow->Add(bitmapButton16, 0, ALL | CH | CV, 0);
    slider1 =
        page.OverrideSlider(panel11, "ID_SLIDER1", 10, "Move this slider to change the spindle speed override");
    spindleRow->Add(slider1, 1, ALL | EXP, 0);
    bitmapButton14 = page.PictureButton(
        panel11, {"ID_BITMAPBUTTON14", "sp", false, "sp", I::Enabled, "Increment the spindle speed override"});
    spindleRow->Add(bitmapButton14, 0, ALL | CH | CV, 0);
    bitmapButton15 =
        page.PictureButton(panel11, {"ID_BITMAPBUTTON15", "reset", false, "reset", I::Enabled, nullptr});
    spindleRow->Add(bitmapButton15, 0, ALL | CH | CV, 4);
    panel11->SetSizer(spindleRow);
    spindleRow->Fit(panel11);
    spindleRow->SetSizeHints(panel11);
    spindleBox->Add(panel11, 1, ALL | EXP, 0);
    // Unlike the spindle row, this one has no panel of its own: it is nested in spindleBox, so its
    // controls are children of the page itself.
    auto* voltageRow = new wxBoxSizer(wxHORIZONTAL);
    bitmapButton52 =
        page.PictureButton({"ID_BITMAPBUTTON52", "vm", false, "vm", I::Enabled, "decrement the plasma voltage"});
    voltageRow->Add(bitmapButton52, 0, ALL | CH | CV, 0);
    slider3 = page.OverrideSlider(p, "ID_SLIDER3", 10, "Move this slider to change the plasma voltage");
    voltageRow->Add(slider3, 1, ALL | EXP, 0);
    bitmapButton53 =
        page.PictureButton({"ID_BITMAPBUTTON53", "vp", false, "vp", I::Enabled, "Increment the plasma voltage"});
    voltageRow->Add(bitmapButton53, 0, ALL | CH | CV, 0);
    bitmapButton54 = page.PictureButton(
        {"ID_BITMAPBUTTON54", "reset", false, "reset", I::Enabled, "Reset the plasma voltage to 100%"});
    voltageRow->Add(bitmapButton54, 0, ALL | CH | CV, 4);
    // Built without the builder, so the label has to pass through PageText here to be translated.
    // The last argument is the window name, which stays as it is in every language.
    checkBox5 = new wxCheckBox(p, ControlId("ID_CHECKBOX5"), PageText("AutoVolt"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX5");
    checkBox5->SetValue(false);
    voltageRow->Add(checkBox5, 0, ALL | CH | CV, 5);
    spindleBox->Add(voltageRow, 0, ALL | EXP, 0);
    controls->Add(spindleBox, 0, R | B | EXP, 5);

    // Two blanks before the percent sign: the behaviour puts the speed between them.
    wxStaticBoxSizer* jogBox = page.Group(wxHORIZONTAL, "Jog speed  %");
    panel12 =
        new wxPanel(p, ControlId("ID_PANEL12"), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL12");
    panel12->SetBackgroundColour(PageGrey());
    auto* jogRow = new wxBoxSizer(wxHORIZONTAL);
    // The 0 is the extra style and 65 the least width in dialog units. The text is only what the
    // field shows until a real speed is set.
    textCtrl6 = page.Readout(panel12, "ID_TEXTCTRL6", "1000 mm", 0, 65, "Arial", "Display the actual jog speed");
    jogRow->Add(textCtrl6, 0, ALL | CV, 0);
    // An empty stretching item: it takes the spare width between the read-out and the two buttons
    // and so pushes the buttons to the right edge.
    jogRow->Add(-1, -1, 1, CH | CV, 5);
    bitmapButton21 =
        page.PictureButton(panel12, {"ID_BITMAPBUTTON21", "jm", false, "jm", I::Enabled, "decrement the jog speed"});
    jogRow->Add(bitmapButton21, 0, ALL | CH | CV, 4);
    bitmapButton22 =
        page.PictureButton(panel12, {"ID_BITMAPBUTTON22", "jp", false, "jp", I::Enabled, "Increment the jog speed"});
    jogRow->Add(bitmapButton22, 0, ALL | CH | CV, 4);
    panel12->SetSizer(jogRow);
    jogRow->Fit(panel12);
    jogRow->SetSizeHints(panel12);
    jogBox->Add(panel12, 1, ALL | EXP, 0);
    controls->Add(jogBox, 0, R | B | EXP, 5);

    wxStaticBoxSizer* toolBox = page.Group(wxHORIZONTAL, "Tool Settings");
    toolGroup = toolBox->GetStaticBox();
    auto* toolRow = new wxBoxSizer(wxHORIZONTAL);
    textCtrl1 = page.Readout(p, "ID_TEXTCTRL1", "-", wxTE_CENTRE, 30, wxString(), "Display of the actual tool");
    toolRow->Add(textCtrl1, 1, ALL | CH | CV, 0);
    // The read-out before it and this blank both have proportion 1, so they share the width left
    // by the two buttons equally, as long as half of it covers the read-out's minimum of 30 dialog
    // units.
    toolRow->Add(-1, -1, 1, CH | CV, 5);
    bitmapButton10 =
        page.PictureButton({"ID_BITMAPBUTTON10", "tool", true, "tool", I::Enabled, "Perform a tool change"});
    toolRow->Add(bitmapButton10, 0, ALL | CH | CV, 4);
    bitmapButton17 =
        page.PictureButton({"ID_BITMAPBUTTON17", "traject", false, "traject", I::Enabled, "Trajectory settings"});
    toolRow->Add(bitmapButton17, 0, ALL | CH | CV, 4);
    toolBox->Add(toolRow, 1, EXP, 0);
    controls->Add(toolBox, 0, R | B | EXP, 5);

    // The only stretching item of the column: spare height collects here, keeping the four groups
    // above at the top and the Functions box at the bottom.
    controls->Add(-1, -1, 1, CH | CV, 5);

    wxStaticBoxSizer* functionsBox = page.Group(wxHORIZONTAL, "Functions:");
    auto* functions = new wxBoxSizer(wxVERTICAL);
    // Five columns, with the number of rows left to the item count: five lamps and then five
    // buttons give two rows. A lamp stands above its button only because both are added in the
    // same order, 23, 18, 20, 1, 19, so a new pair must be inserted at the same position in both
    // runs, and the column count raised.
    auto* spindleGrid = new wxFlexGridSizer(0, 5, 0, 0);
    ledBitmapButton23 = page.FunctionLed("ID_LED_BITMAPBUTTON23");
    spindleGrid->Add(ledBitmapButton23, 1, ALL | CH | CV, 5);
    ledBitmapButton18 = page.FunctionLed("ID_LED_BITMAPBUTTON18");
    ledBitmapButton20 = page.FunctionLed("ID_LED_BITMAPBUTTON20");
    ledBitmapButton1 = page.FunctionLed("ID_LED_BITMAPBUTTON1");
    ledBitmapButton19 = page.FunctionLed("ID_LED_BITMAPBUTTON19");
    // The braces copy the pointers, so all four members must be assigned before the loop starts.
    for (wxLed* led : {ledBitmapButton18, ledBitmapButton20, ledBitmapButton1, ledBitmapButton19})
        spindleGrid->Add(led, 0, L | T | B | FIX | CH | CV, 5);
    const char* const sccwTip = "Turn on/off the spindle counterclockwise";
    bitmapButton23 = page.PictureButton({"ID_BITMAPBUTTON23", "sccw", false, "sccw", I::Enabled, sccwTip});
    spindleGrid->Add(bitmapButton23, 1, ALL | CH | CV, 5);
    bitmapButton18 = page.PictureButton({"ID_BITMAPBUTTON18", "sccw", false, "sccw", I::Enabled, sccwTip});
    bitmapButton20 =
        page.PictureButton({"ID_BITMAPBUTTON20", "mist", false, "mist", I::Enabled, "Turn on/off mist cooling"});
    // The closing false is pageGrey: this is the one button on the page that keeps the default
    // background.
    bitmapButton1 = page.PictureButton(
        {"ID_BITMAPBUTTON1", "scw", false, "scw", I::Enabled, "Turn on/off the spindle clockwise", false});
    bitmapButton19 =
        page.PictureButton({"ID_BITMAPBUTTON19", "flood", false, "flood", I::Enabled, "Turn on/off flood cooling"});
    for (wxBitmapButton* button : {bitmapButton18, bitmapButton20, bitmapButton1, bitmapButton19})
        spindleGrid->Add(button, 0, ALL | CH | CV, 4);
    functions->Add(spindleGrid, 0, AR, 0);

    // Ten cells, all used: three user keys and two blanks, then five buttons in the second row.
    // Hidden keys still hold their cells, so showing one does not shift the others. Both
    // dimensions are fixed, so an eleventh item needs a larger grid.
    auto* moreGrid = new wxFlexGridSizer(2, 5, 0, 0);
    const char* const userKeyTip = "User defined function key";
    // The ids run against the key numbers: 58 is f1, 57 is f2 and 56 is f3.
    bitmapButton58 = page.PictureButton({"ID_BITMAPBUTTON58", "f1", false, "f1", I::Hidden, userKeyTip});
    moreGrid->Add(bitmapButton58, 1, CH | CV, 5);
    bitmapButton57 = page.PictureButton({"ID_BITMAPBUTTON57", "f2", false, "f2", I::Hidden, userKeyTip});
    moreGrid->Add(bitmapButton57, 1, ALL | CH | CV, 5);
    bitmapButton56 = page.PictureButton({"ID_BITMAPBUTTON56", "f3", false, "f3", I::Hidden, userKeyTip});
    moreGrid->Add(bitmapButton56, 1, ALL | CH | CV, 5);
    moreGrid->Add(-1, -1, 0, CH | CV, 5);
    moreGrid->Add(-1, -1, 0, CH | CV, 5);
    bitmapButton64 = page.PictureButton({"ID_BITMAPBUTTON64", "park", false, "park", I::Enabled, nullptr});
    moreGrid->Add(bitmapButton64, 0, ALL | CH | CV, 5);
    bitmapButton63 = page.PictureButton({"ID_BITMAPBUTTON63", "tools", false, "tools", I::Enabled, nullptr});
    moreGrid->Add(bitmapButton63, 0, ALL | CH | CV, 5);
    bitmapButton25 = page.PictureButton({"ID_BITMAPBUTTON25", "mdi", false, "mdi", I::Enabled,
                                         "Opens the MDI-Input line. This allows execute single G-Code "
                                         "instructions to move the machine."});
    moreGrid->Add(bitmapButton25, 1, ALL | CH | CV, 5);
    bitmapButton24 = page.PictureButton(
        {"ID_BITMAPBUTTON24", "homeall", false, "homeall", I::Enabled, "Performs a referencing with all axis."});
    moreGrid->Add(bitmapButton24, 0, ALL | CH | CV, 4);
    bitmapButton33 =
        page.PictureButton({"ID_BITMAPBUTTON33", "cam", true, "cam", I::Disabled, "Open the camera window"});
    moreGrid->Add(bitmapButton33, 0, ALL | CH | CV, 4);
    functions->Add(moreGrid, 0, ALL | AR, 0);
    functionsBox->Add(functions, 1, CV, 5);
    controls->Add(functionsBox, 0, R | EXP, 5);
    programSizer->Add(controls, 0, L | EXP, 5);

    // 4. Second strip.
    panel8 = page.Strip(programSizer, "ID_PANEL8", nullptr, 0, EXP, 5, ALL | CH | CV);

    // 5. The status column.
    auto* status = new wxBoxSizer(wxVERTICAL);
    // The box and the grid come back separately; the grid belongs to the box only after the Add
    // further down. The four cells filled here make up one full row of its four columns, so cells
    // added later begin on a new row.
    PageBuilder::Coordinates coordinates = page.CoordinatesGroup(wxVERTICAL, 4);
    bitmapButton2 = page.PictureButton({"ID_BITMAPBUTTON2", "zeroall", false, "zeroall", I::Enabled,
                                        "Set the actual selected offset from all axis to zero."});
    coordinates.grid->Add(bitmapButton2, 1, ALL | CH | CV, 0);
    page.CoordinatesSpacer(coordinates.grid, ALL | CH | CV, 0);
    bitmapButton3 = page.LengthCompButton("ID_BITMAPBUTTON3");
    coordinates.grid->Add(bitmapButton3, 1, ALL | AR | CV, 0);
    coordinates.grid->Add(-1, -1, 1, ALL | CH | CV, 0);
    coordinates.box->Add(coordinates.grid, 1, ALL | EXP, 5);
    // Keeps this page's grid reachable, so that the coordinate display can append its rows after
    // the page is built.
    coordinateGrids[0] = coordinates.grid;
    auto* offsetRow = new wxBoxSizer(wxHORIZONTAL);
    static const char* const offsetIds[] = {"ID_BITMAPBUTTON26", "ID_BITMAPBUTTON27", "ID_BITMAPBUTTON28",
                                            "ID_BITMAPBUTTON29", "ID_BITMAPBUTTON30", "ID_BITMAPBUTTON31",
                                            "ID_BITMAPBUTTON32"};
    static const char* const offsetPictures[] = {"g53", "g54", "g55", "g56", "g57", "g58", "g59"};
    // The index ties button, id and picture together: 0 is ID_BITMAPBUTTON26 with g53, 6 is
    // ID_BITMAPBUTTON32 with g59. The loop runs to the size of offsetButtons, so that must not
    // exceed the seven entries of either table.
    for (std::size_t i = 0; i < offsetButtons.size(); ++i) {
        offsetButtons[i] =
            page.PictureButton({offsetIds[i], offsetPictures[i], false, offsetPictures[i], I::Enabled,
                                "Changes the actual offset. G53 are the real machine coordinates."});
        offsetRow->Add(offsetButtons[i], 0, ALL | CH | CV, 0);
    }
    coordinates.box->Add(offsetRow, 0, ALL | EXP, 5);
    status->Add(coordinates.box, 0, L | R | CH | CV, 4);

    wxStaticBoxSizer* statusBox = page.Group(wxHORIZONTAL, "Status");
    // Two columns filled row by row, so each lamp must be followed directly by its label.
    auto* alarms = new wxFlexGridSizer(0, 2, 0, 0);
    ledStaticText20 = page.AlarmLed("ID_LED_STATICTEXT20");
    alarms->Add(ledStaticText20, 1, ALL | FIX | CH | CV, 5);
    staticText20 = page.Label("ID_STATICTEXT20", "Alarm 1");
    alarms->Add(staticText20, 1, ALL | CH | CV, 5);
    ledStaticText21 = page.AlarmLed("ID_LED_STATICTEXT21");
    alarms->Add(ledStaticText21, 1, ALL | FIX | CH | CV, 5);
    staticText21 = page.Label("ID_STATICTEXT21", "Alarm 2");
    alarms->Add(staticText21, 1, ALL | CH | CV, 5);
    statusBox->Add(alarms, 1, ALL | CH | CV, 5);
    bitmapButton62 = page.PowerOffButton("ID_BITMAPBUTTON62");
    statusBox->Add(bitmapButton62, 0, L | R | CH | CV, 5);
    staticBitmap2 = page.EstopPicture("ID_STATICBITMAP2");
    statusBox->Add(staticBitmap2, 0, L | R | CV, 5);
    status->Add(statusBox, 0, L | R | B | EXP, 5);

    wxStaticBoxSizer* messagesBox = page.Group(wxHORIZONTAL, "Messages");
    listCtrl2 = new MessageList(p, ControlId("ID_LISTCTRL2"), wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL, wxDefaultValidator,
                                "ID_LISTCTRL2");
    // Without rows or a minimum the list could shrink to almost nothing; this floor also enters
    // the page's minimum size, which is computed below.
    listCtrl2->SetMinSize(page.Dlu(wxSize(50, 50)));
    listCtrl2->SetToolTip(PageText("Click right to clear"));
    messagesBox->Add(listCtrl2, 1, ALL | EXP, 2);
    status->Add(messagesBox, 1, L | R | EXP, 5);
    programSizer->Add(status, 0, EXP, page.Dlu(5)); // the one border given in dialog units

    // Comes last, because Fit and SetSizeHints measure only what the sizers hold by now. From here
    // the panel owns programSizer and the sizers nested in it. Rows added to the coordinate grid
    // afterwards need a new layout before they are placed and counted.
    p->SetSizer(programSizer);
    programSizer->Fit(p);
    programSizer->SetSizeHints(p);
}

} // namespace talvex
