// The Diagnostics page: input and output states, machine statistics, the coordinate grid with
// limit, home and ready columns, the look-ahead buffer level, status and messages.
#include "machine/MachineTimer.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/pages/PageBlocks.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/widgets/Led.h"
#include "views/MessageList.h"

#include <algorithm>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {

namespace {

// The longest time the statistics fields are sized for: four digits of days.
constexpr double kLongestStatisticsTime = 9999.0 * 86400 + 86399;

} // namespace

// Fills panel5 with the signal column, a strip and the status column. Only the signal column has a
// proportion above 0, so it alone grows with the page. The grids are filled cell by cell, left to
// right and then down, so a row without a control in some column needs an empty item there, or
// everything after it shifts.
void Talvex2Frame::BuildDiagnosticsPage(PageBuilder& page)
{
    using namespace flags;
    using I = Initially;
    wxWindow* p = panel5;
    diagnosticsSizer = new wxBoxSizer(wxHORIZONTAL);

    // 1. The signal column.
    auto* signalColumn = new wxBoxSizer(wxVERTICAL);
    auto* signals = new wxBoxSizer(wxHORIZONTAL);
    wxStaticBoxSizer* inputsBox = page.Group(wxVERTICAL, "Inputs");
    // Created with no entries. This list and the outputs list both have proportion 1 in the row,
    // so they share its width evenly.
    checkListBox2 = new wxCheckListBox(p, ControlId("ID_CHECKLISTBOX2"), wxDefaultPosition, wxDefaultSize, 0,
                                       nullptr, wxVSCROLL | wxHSCROLL, wxDefaultValidator, "ID_CHECKLISTBOX2");
    checkListBox2->SetToolTip(PageText("Shows the state of all inputs of the machine. If you are missing a input, "
                                       "you can configure with Menu->Configuration->Machine->Inputs/Outputs"));
    inputsBox->Add(checkListBox2, 1, ALL | EXP, 5);
    signals->Add(inputsBox, 1, L | B | EXP, 4);
    wxStaticBoxSizer* outputsBox = page.Group(wxHORIZONTAL, "Outputs");
    checkListBox1 = new wxCheckListBox(p, ControlId("ID_CHECKLISTBOX1"), wxDefaultPosition, wxDefaultSize, 0,
                                       nullptr, wxVSCROLL | wxHSCROLL, wxDefaultValidator, "ID_CHECKLISTBOX1");
    checkListBox1->SetToolTip(PageText("Shows the state of all outputs of the machine. By clicking in the box you "
                                       "can change the output to test them. If you are missing a output, you can "
                                       "configure with Menu->Configuration->Machine->Inputs/Outputs"));
    outputsBox->Add(checkListBox1, 1, ALL | EXP, 5);
    signals->Add(outputsBox, 1, L | R | B | EXP | FIX, 4);
    signalColumn->Add(signals, 1, EXP, 1);

    auto* statisticsRow = new wxBoxSizer(wxHORIZONTAL);
    wxStaticBoxSizer* statisticsBox = page.Group(wxHORIZONTAL, "Statistics");
    // Three cells per row: label, value and reset button.
    auto* statistics = new wxFlexGridSizer(0, 3, 0, 0);
    // Spare width goes to the labels, so the value fields and buttons stay together at the right.
    statistics->AddGrowableCol(0);
    // Read-only for the operator and never wider than 45 dialog units.
    auto counter = [&](const char* id, const char* tooltip) {
        // The id text serves both for the numeric id and as the window name, so it has to be one
        // that ControlId can resolve.
        auto* field = new wxTextCtrl(p, ControlId(id), wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxTE_READONLY | wxTE_RIGHT, wxDefaultValidator, id);
        // Dlu passes -1 through unchanged, so only the width is limited and the height stays free.
        field->SetMaxSize(page.Dlu(wxSize(45, -1)));
        field->SetToolTip(PageText(tooltip));
        return field;
    };
    staticText1 = page.Label("ID_STATICTEXT1", "User Time");
    statistics->Add(staticText1, 1, ALL | CV, 5);
    textCtrl2 = counter("ID_TEXTCTRL2", "This is a timer of the machine in use. You can reset this value.");
    statistics->Add(textCtrl2, 0, T | B | CH | CV, 5);
    bitmapButton40 =
        page.PictureButton({"ID_BITMAPBUTTON40", "reset", false, "reset", I::Enabled, "Reset the user timer."});
    statistics->Add(bitmapButton40, 1, L | R | T | CH | CV, 5);
    staticText10 = page.Label("ID_STATICTEXT10", "Total  Time");
    statistics->Add(staticText10, 1, ALL | CV, 5);
    textCtrl3 = counter("ID_TEXTCTRL3",
                        "This counts the total running time of the machine. This value can not be deleted.");
    statistics->Add(textCtrl3, 0, T | B | EXP, 5);
    // The total time has no reset button. This empty cell completes its row; without it the Part
    // Count label would land in the button column.
    statistics->Add(-1, -1, 0, CH | CV, 5);
    staticText11 = page.Label("ID_STATICTEXT11", "Part Count");
    statistics->Add(staticText11, 1, ALL | CV, 5);
    textCtrl4 =
        counter("ID_TEXTCTRL4", "This counts every program start. So you can count the fabricated parts.");
    statistics->Add(textCtrl4, 0, T | B | CH | CV, 5);
    bitmapButton41 =
        page.PictureButton({"ID_BITMAPBUTTON41", "reset", false, "reset", I::Enabled, "Reset the part counter"});
    statistics->Add(bitmapButton41, 1, L | R | B | CH | CV, 5);
    // The times fit their longest text with the field's frame and padding, which the 45 dialog
    // units leave no room for. Measured before the field has its place: once placed, the toolkit
    // counts the free space left of the right-aligned text as margin.
    const wxString longestTime = wxString::FromUTF8(MachineTimer::FormatDuration(kLongestStatisticsTime));
    // Only the two time fields are widened; the part count keeps the limit set by the counter
    // helper. The text measured is that of 9999 * 86400 + 86399 = 863999999 seconds, one second
    // short of 10000 days.
    for (wxTextCtrl* time : {textCtrl2, textCtrl3}) {
        // GetSizeFromText turns the width of a text into the width of the whole control, including
        // the frame around it.
        const int width = time->GetSizeFromText(longestTime).x;
        time->SetMinSize(wxSize(width, -1));
        // The maximum must not fall below the new minimum. If the text needs 120 pixels and the
        // old limit was 90, the limit rises to 120; if the old limit was 150, it stays. The old
        // limit is read here, so the helper must have set it before.
        time->SetMaxSize(wxSize(std::max(width, time->GetMaxSize().x), -1));
    }
    statisticsBox->Add(statistics, 1, T | B | EXP, 5);
    // Proportion 0 keeps the statistics at their natural width, although the row spans the column.
    statisticsRow->Add(statisticsBox, 0, ALL | CV, 5);
    signalColumn->Add(statisticsRow, 0, EXP, 5);
    diagnosticsSizer->Add(signalColumn, 1, ALL | EXP, 0);

    // 2. The strip.
    panel14 = page.Strip(diagnosticsSizer, "ID_PANEL14", nullptr, 0, ALL | EXP, 5, ALL | CH | CV);

    // 3. The status column.
    auto* status = new wxBoxSizer(wxVERTICAL);
    // Eight columns instead of the four on the Jog and Custom pages: the right half holds the
    // limit, home and ready states of each axis.
    PageBuilder::Coordinates coordinates = page.CoordinatesGroup(wxHORIZONTAL, 8);
    // Four empty cells push the captions into columns 5 to 8. Together with the four captions they
    // fill the first row exactly, so the homing button opens row two in column 1.
    for (int i = 0; i < 4; ++i)
        coordinates.grid->Add(-1, -1, 1, ALL | CH | CV, 5);
    staticText6 = page.Label("ID_STATICTEXT6", "Limit-");
    coordinates.grid->Add(staticText6, 1, L | T | B | CH | CV, 5);
    staticText14 = page.Label("ID_STATICTEXT14", "Home");
    coordinates.grid->Add(staticText14, 1, L | T | B | CH | CV, 5);
    staticText16 = page.Label("ID_STATICTEXT16", "Limit+");
    coordinates.grid->Add(staticText16, 1, L | T | B | CH | CV, 5);
    staticText17 = page.Label("ID_STATICTEXT17", "Ready");
    coordinates.grid->Add(staticText17, 1, ALL | CH | CV, 5);
    // Where the Jog and Custom pages have the button that zeroes the offset, this page has the one
    // for referencing all axes.
    bitmapButton39 = page.PictureButton(
        {"ID_BITMAPBUTTON39", "homeall", false, "homeall", I::Enabled, "Performs a referencing with all axis."});
    coordinates.grid->Add(bitmapButton39, 1, L | T | B | CH | CV, 5);
    page.CoordinatesSpacer(coordinates.grid, CH | CV, 5);
    choice3 = page.OffsetChoice("ID_CHOICE3");
    coordinates.grid->Add(choice3, 1, ALL | CH | CV, 5);
    bitmapButton36 = page.LengthCompButton("ID_BITMAPBUTTON36");
    coordinates.grid->Add(bitmapButton36, 1, R | T | B | CH | CV, 5);
    // Columns 5 to 8 of this row stay free: the coordinate display continues the grid there.
    coordinates.box->Add(coordinates.grid, 1, T | B | CH | CV, 5);
    // Slot 2 is this page's grid. It is the one with eight columns, so code that fills the slots
    // must add twice as many cells per row here as for slots 1 and 3.
    coordinateGrids[2] = coordinates.grid;
    status->Add(coordinates.box, 0, L | R | B | EXP, 5);

    wxStaticBoxSizer* statusBox = page.Group(wxVERTICAL, "Status");
    auto* buffer = new wxBoxSizer(wxVERTICAL);
    staticText9 = page.Label("ID_STATICTEXT9", "Lookahead Buffer");
    buffer->Add(staticText9, 0, ALL, 3);
    // The gauge runs from 0 to 500. Values set on it have to be in that scale, not in percent: a
    // half-full bar is 250.
    gauge1 = new wxGauge(p, ControlId("ID_GAUGE1"), 500, wxDefaultPosition, wxDefaultSize,
                         wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "ID_GAUGE1");
    gauge1->SetMinSize(page.Dlu(wxSize(70, 10)));
    gauge1->SetToolTip(PageText("This gauge shows the buffer level of the connected hardware module."));
    buffer->Add(gauge1, 1, ALL | EXP, 3);
    statusBox->Add(buffer, 0, ALL | EXP, 0);
    auto* alarmRow = new wxBoxSizer(wxHORIZONTAL);
    // The third column is shared by two unrelated controls: the soft limit check box ends the
    // first alarm's row, and the attention picture ends the second's.
    auto* alarms = new wxFlexGridSizer(0, 3, 0, 0);
    ledStaticText7 = page.AlarmLed("ID_LED_STATICTEXT7");
    alarms->Add(ledStaticText7, 1, ALL | FIX | CH | AB, 5);
    staticText7 = page.Label("ID_STATICTEXT7", "Alarm 1");
    alarms->Add(staticText7, 1, R | T | B | CV, 5);
    checkBox2 = page.SoftLimitCheck("ID_CHECKBOX2");
    alarms->Add(checkBox2, 1, ALL | CH | CV, 5);
    ledStaticText8 = page.AlarmLed("ID_LED_STATICTEXT8");
    alarms->Add(ledStaticText8, 1, ALL | FIX | CH, 5);
    staticText8 = page.Label("ID_STATICTEXT8", "Alarm 2");
    alarms->Add(staticText8, 1, R | T | B, 5);
    staticBitmap4 = page.AttentionPicture("ID_STATICBITMAP4");
    alarms->Add(staticBitmap4, 1, L | R | B | CH | CV, 5);
    alarmRow->Add(alarms, 1, ALL | EXP, 5);
    // This spacer and the alarm grid both have proportion 1 and split the spare width, which holds
    // the emergency stop picture at the right edge.
    alarmRow->Add(-1, -1, 1, ALL | CH | CV, 5);
    staticBitmap3 = page.EstopPicture("ID_STATICBITMAP3");
    alarmRow->Add(staticBitmap3, 0, ALL | CH | CV, 0);
    statusBox->Add(alarmRow, 1, ALL | EXP, 0);
    status->Add(statusBox, 0, L | R | B | EXP, 5);

    wxStaticBoxSizer* messagesBox = page.Group(wxHORIZONTAL, "Messages");
    // As on the other pages the list is virtual, so it holds no rows itself. No minimum size is
    // set here; the list takes the height left in the column through its proportion of 1.
    listCtrl1 = new MessageMirror(p, ControlId("ID_LISTCTRL1"), wxDefaultPosition, wxDefaultSize,
                                  wxVSCROLL | wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL,
                                  wxDefaultValidator, "ID_LISTCTRL1");
    listCtrl1->SetToolTip(PageText("Click right to clear"));
    messagesBox->Add(listCtrl1, 1, ALL | EXP, 5);
    status->Add(messagesBox, 1, L | R | B | EXP, 5);
    diagnosticsSizer->Add(status, 0, EXP, 5);

    // Set only after the whole tree is complete, because Fit and SetSizeHints measure what the
    // sizer holds at that moment. The result also becomes the smallest size of the panel.
    p->SetSizer(diagnosticsSizer);
    diagnosticsSizer->Fit(p);
    diagnosticsSizer->SetSizeHints(p);
}

} // namespace talvex
