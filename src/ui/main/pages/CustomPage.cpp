// The Custom page: the user macros with their run and stop buttons, coordinates, status and
// messages.
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/pages/PageBlocks.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/widgets/Led.h"
#include "views/MessageList.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace talvex {

// Fills panel4 with three parts, left to right: the macro column, the strip and the status column.
// The builder passed in must belong to panel4, because blocks such as Label and Group parent their
// controls to the builder's page, while the lists made here take panel4 directly. Sizers place
// items in the order of the Add calls, so moving a block moves it on the screen.
void Talvex2Frame::BuildCustomPage(PageBuilder& page)
{
    using namespace flags;
    using I = Initially;
    wxWindow* p = panel4;
    customSizer = new wxBoxSizer(wxHORIZONTAL);

    // 1. The macro column.
    auto* macroColumn = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* macrosBox = page.Group(wxVERTICAL, "User Macros");
    // The list starts empty. Single selection keeps the run button unambiguous, as it acts on the
    // one selected macro.
    listCtrl5 = new wxListCtrl(p, ControlId("ID_LISTCTRL5"), wxDefaultPosition, wxDefaultSize,
                               wxLC_ICON | wxLC_SINGLE_SEL | wxVSCROLL, wxDefaultValidator, "ID_LISTCTRL5");
    listCtrl5->SetMinSize(page.Dlu(wxSize(220, 100)));
    listCtrl5->SetToolTip(PageText("This are user macros. You can edit them Menu->Configuration->Macros..."));
    macrosBox->Add(listCtrl5, 1, ALL | EXP, 5);
    macroColumn->Add(macrosBox, 1, ALL | EXP, 5);
    auto* macroButtonBox = new wxBoxSizer(wxVERTICAL);
    auto* macroButtons = new wxBoxSizer(wxHORIZONTAL);
    // Run and stop both start disabled and load a separate picture for that state, so they look
    // inactive until something enables them.
    bitmapButton42 =
        page.PictureButton({"ID_BITMAPBUTTON42", "start", true, "run", I::Disabled, "Runs the selected macro."});
    macroButtons->Add(bitmapButton42, 0, ALL | CH | CV, 5);
    bitmapButton43 = page.PictureButton(
        {"ID_BITMAPBUTTON43", "stop", true, "stop", I::Disabled, "Stops the actual running macro"});
    macroButtons->Add(bitmapButton43, 0, ALL | CH | CV, 5);
    macroButtonBox->Add(macroButtons, 1, L | R | AR, 5);
    macroColumn->Add(macroButtonBox, 0, L | R | B | EXP, 5);
    // Proportion 1 here against 0 for the strip and the status column gives all spare width to the
    // macros.
    customSizer->Add(macroColumn, 1, ALL | EXP, 0);

    // 2. The strip.
    panel13 = page.Strip(customSizer, "ID_PANEL13", nullptr, 0, ALL | EXP, 0, ALL | CH | CV);

    // 3. The status column.
    auto* status = new wxBoxSizer(wxVERTICAL);
    // Four columns match the four items added below (button, spacer, offset choice, length
    // compensation), so the first row is full and anything added later starts a new row.
    PageBuilder::Coordinates coordinates = page.CoordinatesGroup(wxHORIZONTAL, 4);
    bitmapButton38 = page.PictureButton({"ID_BITMAPBUTTON38", "zeroall", false, "zeroall", I::Enabled,
                                         "Set the actual selected offset from all axis to zero."});
    coordinates.grid->Add(bitmapButton38, 1, L | T | B | CH | CV, 5);
    page.CoordinatesSpacer(coordinates.grid, CH | CV, 5);
    choice4 = page.OffsetChoice("ID_CHOICE4");
    coordinates.grid->Add(choice4, 1, ALL | CH | CV, 5);
    bitmapButton35 = page.LengthCompButton("ID_BITMAPBUTTON35");
    coordinates.grid->Add(bitmapButton35, 1, ALL | CH | CV, 5);
    coordinates.box->Add(coordinates.grid, 1, CH | CV, 5);
    // Each page keeps its grid in a slot of its own: Jog uses 1, Diagnostics 2 and this page 3.
    coordinateGrids[3] = coordinates.grid;
    status->Add(coordinates.box, 0, L | R | B | CH | CV, 5);

    wxStaticBoxSizer* statusBox = page.Group(wxHORIZONTAL, "Status");
    // Two columns filled row by row: an LED must be followed directly by its label.
    auto* alarms = new wxFlexGridSizer(0, 2, 0, 0);
    ledStaticText23 = page.AlarmLed("ID_LED_STATICTEXT23");
    alarms->Add(ledStaticText23, 1, ALL | FIX | CH | CV, 5);
    staticText23 = page.Label("ID_STATICTEXT23", "Alarm 1");
    alarms->Add(staticText23, 1, ALL | CH | CV, 5);
    ledStaticText22 = page.AlarmLed("ID_LED_STATICTEXT22");
    alarms->Add(ledStaticText22, 1, ALL | FIX | CH | CV, 5);
    staticText22 = page.Label("ID_STATICTEXT22", "Alarm 2");
    alarms->Add(staticText22, 1, ALL | CH | CV, 5);
    statusBox->Add(alarms, 1, CH | CV, 5);
    staticBitmap8 = page.EstopPicture("ID_STATICBITMAP8");
    statusBox->Add(staticBitmap8, 0, L | R | B | FIX | CH | CV, 5);
    status->Add(statusBox, 0, L | R | B | EXP | FIX, 5);

    wxStaticBoxSizer* messagesBox = page.Group(wxHORIZONTAL, "Messages");
    // A virtual list stores no rows; it asks for each text when it draws. wxWidgets allows this
    // only together with the report style.
    listCtrl6 = new MessageMirror(p, ControlId("ID_LISTCTRL6"), wxDefaultPosition, wxDefaultSize,
                                  wxVSCROLL | wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL,
                                  wxDefaultValidator, "ID_LISTCTRL6");
    listCtrl6->SetMinSize(page.Dlu(wxSize(120, 50)));
    listCtrl6->SetToolTip(PageText("Click right to clear"));
    messagesBox->Add(listCtrl6, 1, ALL | EXP, 5);
    status->Add(messagesBox, 1, L | R | B | EXP, 5);
    customSizer->Add(status, 0, ALL | EXP, 0);

    // The panel takes ownership of the sizer. Fit then sizes the panel to its contents, and
    // SetSizeHints makes that size its minimum.
    p->SetSizer(customSizer);
    customSizer->Fit(p);
    customSizer->SetSizeHints(p);
}

} // namespace talvex
