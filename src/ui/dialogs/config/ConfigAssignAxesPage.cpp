/*
 * Puts the axis assignment on screen and passes the user's picks to an AssignAxesModel, which
 * holds the rows and the lists of configurations and gantries. Load has to run before the other
 * page methods, since it creates the model and binds the letter lists to it. Handlers typically
 * change the model first and then call ShowModel, which copies its state back into the controls.
 * Homing order, gantry homing, backlash and W axis are read from their controls in Store, while
 * the orientation goes into the parameters as soon as it is clicked.
 */
#include "ui/dialogs/config/ConfigAssignAxesPage.h"

#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "ui/config/AssignAxesModel.h"
#include "ui/config/ConfigFields.h"
#include "ui/config/ConfigModel.h"
#include "ui/dialogs/setup/AxisOptionsDialog.h"
#include "ui/dialogs/config/ConfigAxesPage.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigText.h"

#include <initializer_list>
#include <string>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/gbsizer.h>
#include <wx/imaglist.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// The English caption of one channel row and the window names of its controls.
struct AxisRowNames {
    const char* label;
    const char* labelName;
    const char* type;
    const char* letter;
    const char* signal;
    const char* button;
};

// Ordered by row index, which the control arrays and the model share: entry 0 is "Axis #1". The
// window names follow no sequence, so they are listed and not computed.
constexpr std::array<AxisRowNames, kAxisRowCount> kAxisRowNames = {{
    {"Axis #1", "ID_STATICTEXT8", "ID_CHOICE3", "ID_CHOICE4", "ID_CHOICE43", "ID_BUTTON15"},
    {"Axis #2", "ID_STATICTEXT16", "ID_CHOICE27", "ID_CHOICE20", "ID_CHOICE44", "ID_BUTTON16"},
    {"Axis #3", "ID_STATICTEXT15", "ID_CHOICE26", "ID_CHOICE19", "ID_CHOICE45", "ID_BUTTON17"},
    {"Axis #4", "ID_STATICTEXT14", "ID_CHOICE25", "ID_CHOICE18", "ID_CHOICE46", "ID_BUTTON18"},
    {"Axis #5", "ID_STATICTEXT13", "ID_CHOICE28", "ID_CHOICE29", "ID_CHOICE47", "ID_BUTTON19"},
    {"Axis #6", "ID_STATICTEXT12", "ID_CHOICE24", "ID_CHOICE17", "ID_CHOICE48", "ID_BUTTON20"},
    {"Axis #7", "ID_STATICTEXT11", "ID_CHOICE23", "ID_CHOICE16", "ID_CHOICE49", "ID_BUTTON21"},
    {"Axis #8", "ID_STATICTEXT7", "ID_CHOICE22", "ID_CHOICE15", "ID_CHOICE50", "ID_BUTTON22"},
}};

// The origin buttons by OrientXY.
constexpr const char* kOriginButtonNames[4] = {"ID_RADIO_DL", "ID_RADIO_DR", "ID_RADIO_UR", "ID_RADIO_UL"};

// Shared by the drawn pictures, the blank one, the bitmap control and the image list, which needs
// images of just its own size.
constexpr int kPictureSize = 32;

// Two arrows from the origin corner with their letters: 0 origin lower left, X right, Y up; each
// next picture turns the last a quarter to the left.
wxBitmap OrientationBitmap(int orientXY)
{
    wxBitmap bitmap(kPictureSize, kPictureSize);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Pixel coordinates with y growing downwards, so the lower left corner is (4, 27). The index
    // is used unchecked and has to be 0..3.
    const wxPoint origins[4] = {{4, 27}, {27, 27}, {27, 4}, {4, 4}};
    const wxPoint xDirections[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    const wxPoint origin = origins[orientXY];
    const wxPoint x = xDirections[orientXY];
    // Y points a quarter turn to the left of X, which is the next entry; the remainder wraps 3 to
    // 0. For 1 the origin is lower right, X points up (0, -1) and Y points left (-1, 0).
    const wxPoint y = xDirections[(orientXY + 1) % 4];
    constexpr int kLength = 22;
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetFont(wxFont(7, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    dc.SetTextForeground(*wxBLACK);
    const auto arrow = [&](wxPoint direction, const char* letter, wxPoint beside) {
        // In picture 0 the X arrow runs from (4, 27) to the tip (26, 27).
        const wxPoint tip = origin + wxPoint(direction.x * kLength, direction.y * kLength);
        dc.DrawLine(origin, tip);
        // At right angles to the arrow, to spread the base of its head. For X in picture 0 this is
        // (0, 1), and the head gets the corners (28, 27), (22, 30) and (22, 24).
        const wxPoint side(-direction.y, direction.x);
        const wxPoint head[3] = {tip + wxPoint(direction.x * 2, direction.y * 2),
                                 tip - wxPoint(direction.x * 4, direction.y * 4) + wxPoint(side.x * 3, side.y * 3),
                                 tip - wxPoint(direction.x * 4, direction.y * 4) - wxPoint(side.x * 3, side.y * 3)};
        dc.DrawPolygon(3, head);
        const wxSize extent = dc.GetTextExtent(letter);
        // The letter beside the arrow near its tip, between the two arrows.
        const wxPoint nearTip = origin + wxPoint(direction.x * kLength * 5 / 6, direction.y * kLength * 5 / 6);
        // Moves 7 pixels towards the other arrow and centres the letter there. For X in picture 0
        // the point near the tip is (22, 27), as 22 * 5 / 6 gives 18, and the letter's centre is
        // (22, 20).
        const wxPoint at = nearTip + wxPoint(beside.x * 7, beside.y * 7) - wxPoint(extent.x / 2, extent.y / 2);
        dc.DrawText(letter, at);
    };
    arrow(x, "X", y);
    arrow(y, "Y", x);
    // The bitmap has to be released from the DC before a mask is made from it and before it is
    // handed out.
    dc.SelectObject(wxNullBitmap);
    // White becomes transparent, so the page's own background shows between the arrows.
    bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
    return bitmap;
}

// A picture in the given background colour: the control keeps its size and appears empty.
wxBitmap BlankBitmap(const wxColour& background)
{
    wxBitmap blank(kPictureSize, kPictureSize);
    wxMemoryDC dc(blank);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SelectObject(wxNullBitmap);
    return blank;
}

} // namespace

ConfigAssignAxesPage::ConfigAssignAxesPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL3")
{
    const auto label = [this](const char* english, const char* name) {
        return new wxStaticText(this, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                                name);
    };
    // Makes a choice with translated entries and nothing selected yet; the selection is set later,
    // by Load or ShowModel for the editable rows.
    const auto choice = [this](std::initializer_list<const char*> english, const char* name) {
        wxArrayString entries;
        for (const char* e : english)
            entries.Add(ConfigText(e));
        return new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, 0, wxDefaultValidator,
                            name);
    };
    const int kLabel = wxALL | wxALIGN_CENTER_VERTICAL;

    auto* choices = new wxFlexGridSizer(2);
    const auto addChoice = [&](const char* english, const char* labelName, wxChoice* control) {
        choices->Add(label(english, labelName), 0, kLabel, 5);
        choices->Add(control, 0, kLabel | wxEXPAND, 5);
        return control;
    };
    // This list and the gantry list start empty because their entries come from the model;
    // ShowModel fills them.
    configurationChoice = addChoice("Configuration", "ID_STATICTEXT9", choice({}, "ID_CHOICE6"));
    gantryChoice = addChoice("Gantry", "ID_STATICTEXT17", choice({}, "ID_CHOICE31"));
    // The position of an entry carries its meaning: Load turns the stored value into a position
    // through kHomingOrders, and Store turns it back. Entries can't be moved or inserted without
    // changing that conversion as well. The backlash list below works the same way with
    // kBacklashModes.
    homingOrderChoice = addChoice("Homing order", "ID_STATICTEXT64",
                                  choice({"Z first, X next, then Y", "Z first, Y next, then X",
                                          "Z first, ABC before XY", "X first, Z last", "Z first, X+Y simultanously",
                                          "X first, Z next, then Y", "custom macro"},
                                         "ID_CHOICE8"));
    gantryHomeChoice =
        addChoice("Gantry homing mode", "ID_STATICTEXT158", choice({"interlocked", "individual"}, "ID_CHOICE39"));
    backlashChoice = addChoice("Backlash compensation", "ID_STATICTEXT108",
                               choice({"off", "on, Z up/down", "on, Z always up", "spindle mapping"}, "ID_CHOICE13"));
    treatWChoice = addChoice("Treat W axis as", "ID_STATICTEXT157",
                             choice({"independent axis", "second Z axis"}, "ID_CHOICE38"));
    // Stays disabled until ShowModel finds a custom configuration.
    treatWChoice->Disable();
    configurationChoice->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(90, -1)).x, -1));

    // The origin buttons around the picture, each in the corner it stands for.
    auto* origin = new wxGridSizer(3, 3, 0, 0);
    // The first button opens the radio group and the other three join it, so exactly one can be
    // on. The index in the array is the OrientXY value.
    for (int i = 0; i < 4; ++i)
        originButtons[static_cast<std::size_t>(i)] =
            new wxRadioButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              i == 0 ? wxRB_GROUP : 0, wxDefaultValidator, kOriginButtonNames[i]);
    orientationPicture = new wxStaticBitmap(this, wxID_ANY, BlankBitmap(GetBackgroundColour()), wxDefaultPosition,
                                            wxSize(kPictureSize, kPictureSize), 0, "ID_STATICBITMAP1");
    const int kCell = wxALL | wxALIGN_CENTER;
    // The grid fills row by row, so the order of the Add calls and the spacers between them put
    // each button into its corner.
    origin->Add(originButtons[3], 0, kCell, 2); // upper left
    origin->AddStretchSpacer();
    origin->Add(originButtons[2], 0, kCell, 2); // upper right
    origin->AddStretchSpacer();
    origin->Add(orientationPicture, 0, kCell, 2);
    origin->AddStretchSpacer();
    origin->Add(originButtons[0], 0, kCell, 2); // lower left
    origin->AddStretchSpacer();
    origin->Add(originButtons[1], 0, kCell, 2); // lower right
    auto* orientation = new wxBoxSizer(wxHORIZONTAL);
    orientation->Add(label("Origin / Orientation", "ID_STATICTEXT67"), 0, kLabel, 5);
    orientation->Add(origin, 0, wxALL, 5);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(choices, 0, wxALL, 5);
    left->Add(orientation, 0, wxALL, 5);

    // Five columns: caption, type, letter, signal and button. The heading row has nothing over the
    // first and the last, so spacers hold those cells; without them every following cell would
    // slip.
    auto* rows = new wxFlexGridSizer(5);
    rows->AddSpacer(0);
    rows->Add(label("Type", "ID_STATICTEXT4"), 0, kLabel, 5);
    rows->Add(label("Name", "ID_STATICTEXT6"), 0, kLabel, 5);
    rows->Add(label("Signal", "ID_STATICTEXT5"), 0, kLabel, 5);
    rows->AddSpacer(0);
    for (std::size_t r = 0; r < kAxisRowNames.size(); ++r) {
        const AxisRowNames& names = kAxisRowNames[r];
        rows->Add(label(names.label, names.labelName), 0, kLabel, 5);
        // The position in this list is the row's type number, passed to and from the model
        // unchanged, so the order of the entries matters.
        typeChoices[r] = choice({"(disabled)", "Linear", "Rotary", "Slave to"}, names.type);
        rows->Add(typeChoices[r], 0, kLabel | wxEXPAND, 5);
        letterChoices[r] = choice({"none"}, names.letter);
        letterChoices[r]->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(36, -1)).x, -1));
        rows->Add(letterChoices[r], 0, kLabel | wxEXPAND, 5);
        signalChoices[r] = choice({"Step/Dir incremental", "Step/Dir+ MODBUS"}, names.signal);
        // The signal is for display: ShowModel sets it from the model's row, and no handler is
        // bound to it.
        signalChoices[r]->Disable();
        rows->Add(signalChoices[r], 0, kLabel | wxEXPAND, 5);
        advancedButtons[r] = new wxButton(this, wxID_ANY, ConfigText("Advanced..."), wxDefaultPosition,
                                          wxDefaultSize, 0, wxDefaultValidator, names.button);
        rows->Add(advancedButtons[r], 0, kLabel, 5);
    }
    // The spindle's channel: shown, never edited.
    rows->Add(label("Axis #9", "ID_STATICTEXT10"), 0, kLabel, 5);
    // Local variables are enough here, as the page window owns its child controls and nothing on
    // this page reads these two back.
    wxChoice* spindleType = choice({"(disabled)", "Spindle"}, "ID_CHOICE21");
    spindleType->SetSelection(1);
    spindleType->Disable();
    rows->Add(spindleType, 0, kLabel | wxEXPAND, 5);
    wxChoice* spindleLetter = choice({"none", "S"}, "ID_CHOICE14");
    spindleLetter->SetSelection(1);
    spindleLetter->Disable();
    rows->Add(spindleLetter, 0, kLabel | wxEXPAND, 5);
    rows->Add(label("PWM/Analogue", "ID_STATICTEXT61"), 0, kLabel, 5);
    rows->AddSpacer(0);

    auto* page = new wxBoxSizer(wxHORIZONTAL);
    page->Add(left, 0, wxALL, 5);
    page->Add(rows, 0, wxALL, 5);
    SetSizer(page);
    page->Fit(this);

    // Added in the order 0 to 3, so a picture's index in the list is its orientation number. The
    // list keeps masks, which preserves the transparent background.
    orientationImages_ = std::make_unique<wxImageList>(kPictureSize, kPictureSize, true, 4);
    for (int i = 0; i < 4; ++i)
        orientationImages_->Add(OrientationBitmap(i));

    configurationChoice->Bind(wxEVT_CHOICE, &ConfigAssignAxesPage::OnConfiguration, this);
    gantryChoice->Bind(wxEVT_CHOICE, &ConfigAssignAxesPage::OnGantry, this);
    gantryHomeChoice->Bind(wxEVT_CHOICE, &ConfigAssignAxesPage::OnGantryHomeMode, this);
    backlashChoice->Bind(wxEVT_CHOICE, &ConfigAssignAxesPage::OnBacklashMode, this);
    for (wxRadioButton* button : originButtons)
        button->Bind(wxEVT_RADIOBUTTON, &ConfigAssignAxesPage::OnOrientation, this);
    for (std::size_t r = 0; r < kAxisRowNames.size(); ++r) {
        typeChoices[r]->Bind(wxEVT_CHOICE, &ConfigAssignAxesPage::OnRowType, this);
        letterChoices[r]->Bind(wxEVT_CHOICE, &ConfigAssignAxesPage::OnRowLetter, this);
        advancedButtons[r]->Bind(wxEVT_BUTTON, &ConfigAssignAxesPage::OnAdvanced, this);
        // The page owns these wrappers; Load passes plain pointers to them on to the model.
        letterLists_[r] = std::make_unique<WxAxisChoice>(letterChoices[r]);
    }
}

// Defined here because the header merely declares the model and image list classes, and unique_ptr
// needs the full types to delete them. Members go in reverse order of declaration, so the model is
// destroyed before the letter lists it points to.
ConfigAssignAxesPage::~ConfigAssignAxesPage() = default;

void ConfigAssignAxesPage::Load()
{
    // Every page exists by now: the rows' changes read the Axes Config page back first.
    auto* axesPage = static_cast<ConfigAxesPage*>(Dialog().Page(ConfigDialog::kAxesConfigPage));
    // Each Load starts with a fresh model, so all picks held by the previous one are dropped. The
    // cast relies on the page at kAxesConfigPage being a ConfigAxesPage.
    model_ = std::make_unique<AssignAxesModel>(Model(), axesPage->Axes());
    // The rows and the handler are connected before the model loads, so it already has the letter
    // lists and can report a map change during that step.
    for (int r = 0; r < kAxisRowCount; ++r)
        model_->BindRow(r, letterLists_[static_cast<std::size_t>(r)].get());
    model_->SetMapChangedHandler([this] { Dialog().MapChanged(); });
    model_->Load();

    const AxisParameters& axes = Model().Axes();
    homingOrderChoice->SetSelection(ChoiceEntry(axes.HomingOrder, kHomingOrders));
    gantryHomeChoice->SetSelection(axes.GantryHomeMode ? 1 : 0);
    backlashChoice->SetSelection(ChoiceEntry(axes.BacklashEna, kBacklashModes));
    treatWChoice->SetSelection(Model().Settings().TreatWasZ ? 1 : 0);
    // Shown apart from ShowModel because the orientation lives in the axis parameters and not in
    // the model.
    ShowOrientation(axes.OrientXY);
    ShowModel();
}

// Writes the page back and needs an earlier Load. OrientXY is absent here because OnOrientation
// has already stored it.
void ConfigAssignAxesPage::Store()
{
    model_->Store();
    AxisParameters& axes = Model().Axes();
    axes.HomingOrder = ChoiceValue(homingOrderChoice->GetSelection(), axes.HomingOrder);
    axes.BacklashEna = ChoiceValue(backlashChoice->GetSelection(), axes.BacklashEna);
    // With nothing selected GetSelection gives -1 and the stored mode stays as it is; otherwise
    // entry 0 stores false and entry 1 true. The W axis below follows the same rule.
    if (gantryHomeChoice->GetSelection() >= 0)
        axes.GantryHomeMode = gantryHomeChoice->GetSelection() != 0;
    if (treatWChoice->GetSelection() >= 0)
        Model().Settings().TreatWasZ = treatWChoice->GetSelection() != 0;
}

// Lets the model react first, then shows the result, since the lists and rows on screen are copies
// of its state.
void ConfigAssignAxesPage::KindChanged()
{
    model_->KindChanged();
    ShowModel();
}

std::string ConfigAssignAxesPage::RowLetterText(int row) const
{
    // Before the first Load there is no model, and the text is empty instead of "-".
    return model_ ? model_->RowLetterText(row) : std::string();
}

void ConfigAssignAxesPage::UpdateAxisAssignment()
{
    model_->UpdateAxisAssignment();
    ShowModel();
}

// Copies the model's state into the controls. Setting a selection from code sends no wxEVT_CHOICE,
// so the handlers that call this are not entered again. The letter lists are left out, as the
// model has its own access to them through the wrappers bound in Load.
void ConfigAssignAxesPage::ShowModel()
{
    const auto fill = [](wxChoice* choice, const std::vector<std::string>& entries, int selection) {
        // Compares the number of entries and then each text, up to the first difference. A list
        // that already matches is not rebuilt; just its selection is set.
        bool same = choice->GetCount() == entries.size();
        for (std::size_t i = 0; same && i < entries.size(); ++i)
            same = choice->GetString(static_cast<unsigned>(i)).utf8_string() == entries[i];
        if (!same) {
            choice->Clear();
            for (const std::string& entry : entries)
                choice->Append(ConfigWx(entry));
        }
        // A selection past the end becomes none: with three entries 2 picks the last and 3 gives
        // wxNOT_FOUND. A -1 passes through and means none as well.
        choice->SetSelection(selection < static_cast<int>(entries.size()) ? selection : wxNOT_FOUND);
    };
    fill(configurationChoice, model_->Configurations(), model_->Configuration());
    fill(gantryChoice, model_->Gantries(), model_->Gantry());
    // The W axis and the row types can be changed in a custom configuration alone; in the others
    // they just show what the configuration sets.
    treatWChoice->Enable(model_->IsCustom());
    for (std::size_t r = 0; r < typeChoices.size(); ++r) {
        const AxisRowState& row = model_->Row(static_cast<int>(r));
        typeChoices[r]->SetSelection(row.type);
        typeChoices[r]->Enable(model_->IsCustom());
        signalChoices[r]->SetSelection(row.signal);
    }
}

void ConfigAssignAxesPage::ShowOrientation(int orientXY)
{
    const int picture = OrientationPicture(orientXY);
    // A radio group always shows one button, so without a picture the first is set and the bitmap
    // stays blank. This changes the display and leaves the stored OrientXY alone; SetValue sends
    // no event that would call OnOrientation.
    originButtons[static_cast<std::size_t>(picture < 0 ? 0 : picture)]->SetValue(true);
    shownPicture_ = picture;
    orientationPicture->SetBitmap(picture >= 0 ? orientationImages_->GetBitmap(picture)
                                               : BlankBitmap(GetBackgroundColour()));
}

// The pick goes to the model as a list position, and the whole page is shown again because
// gantries, rows and enabled state are read from the model too.
void ConfigAssignAxesPage::OnConfiguration(wxCommandEvent&)
{
    model_->PickConfiguration(configurationChoice->GetSelection());
    ShowModel();
}

void ConfigAssignAxesPage::OnGantry(wxCommandEvent&)
{
    model_->PickGantry(gantryChoice->GetSelection());
    ShowModel();
}

void ConfigAssignAxesPage::OnGantryHomeMode(wxCommandEvent&)
{
    model_->UpdateAxisAssignment();
    Model().SetModified();
    ShowModel();
}

void ConfigAssignAxesPage::OnBacklashMode(wxCommandEvent&)
{
    // Passes on the list position; the value that belongs to it is written to the parameters in
    // Store.
    model_->PickBacklashMode(backlashChoice->GetSelection());
}

void ConfigAssignAxesPage::OnOrientation(wxCommandEvent& event)
{
    int orientXY = 0;
    // One handler serves all four buttons, so the sender is looked up; its index is the new
    // OrientXY, for instance 2 for the upper right corner.
    for (int i = 0; i < 4; ++i)
        if (event.GetEventObject() == originButtons[static_cast<std::size_t>(i)])
            orientXY = i;
    Model().Axes().OrientXY = orientXY;
    ShowOrientation(orientXY);
    Model().SetModified();
}

// Finds the row by the control that sent the event. When the model refuses the type, the control
// already shows the new one and has to be set back by hand.
void ConfigAssignAxesPage::OnRowType(wxCommandEvent& event)
{
    for (std::size_t r = 0; r < typeChoices.size(); ++r) {
        if (event.GetEventObject() != typeChoices[r])
            continue;
        // A type without a letter to offer goes back to the row's type.
        if (!model_->ChangeRowType(static_cast<int>(r), typeChoices[r]->GetSelection()))
            typeChoices[r]->SetSelection(model_->Row(static_cast<int>(r)).type);
        return;
    }
}

void ConfigAssignAxesPage::OnRowLetter(wxCommandEvent& event)
{
    for (std::size_t r = 0; r < letterChoices.size(); ++r) {
        if (event.GetEventObject() != letterChoices[r])
            continue;
        // Just the row number is passed, since the model was given the row's letter list in Load.
        model_->ChangeRowLetter(static_cast<int>(r));
        ShowModel();
        return;
    }
}

void ConfigAssignAxesPage::OnAdvanced(wxCommandEvent& event)
{
    int row = -1;
    for (std::size_t r = 0; r < advancedButtons.size(); ++r)
        if (event.GetEventObject() == advancedButtons[r])
            row = static_cast<int>(r);
    // No button matched the sender, so there is no channel to open.
    if (row < 0)
        return;
    AxisOptionsDialog options(&Dialog(), wxID_ANY);
    // The channel is counted from 0 and the caption from 1: row 2 with the letter Z gives "3: Z".
    options.SetAxis(row, std::to_string(row + 1) + ": " + RowLetterText(row));
    // Any end other than OK leaves the parameters, the rows and the modified state untouched.
    if (options.ShowModal() != wxID_OK)
        return;
    // Saved at once, whatever becomes of this dialog; its own save keeps the homing option.
    options.Save();
    // The options were saved outside the parameters this dialog edits, so the encoder type is
    // copied over. It comes before UpdateAxisAssignment, so that the assignment is applied with
    // both sets agreeing on it.
    Model().Axes().AbsEncType = GetAxisParameters().AbsEncType;
    UpdateAxisAssignment();
    Model().SetModified();
}

} // namespace talvex
