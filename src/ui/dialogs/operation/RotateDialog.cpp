/*
 * Builds a two-part rotation window and keeps it in step with a RotationModel that holds the
 * angles. A button press goes to a handler, which looks up the step of the pressed button, hands
 * it to the model and then redraws from the model: UpdatePreview for the workpiece half,
 * UpdateAxisGauge for the axis half. A change to the model therefore has to be followed by the
 * matching update call. The constructor lays out the window before it loads the picture, and a
 * transparent placeholder holds the room until then.
 */
#include "ui/dialogs/operation/RotateDialog.h"

#include "core/Directories.h"
#include "core/Translate.h"
#include "ui/widgets/AngularMeter.h"
#include "ui/widgets/Pictures.h"
#include "ui/widgets/UiText.h"

#include <cstring>
#include <numbers>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

namespace talvex {

namespace {

using Step = RotationModel::Step;

// The workpiece and axis step buttons: window name, label, step.
struct StepButton {
    const char* name;
    const char* label;
    Step step;
};

// The order ties three arrays together: entry k describes workpieceSteps_[k] and is placed in
// workpieceCells[k]. The names ending in 30 belong to the 15 degree steps.
constexpr StepButton kWorkpieceSteps[4] = {
    {"ID_WP90", "+90", Step::Plus90},
    {"ID_WM90", "-90", Step::Minus90},
    {"ID_WP30", "+15", Step::Plus15},
    {"ID_WM30", "-15", Step::Minus15},
};

// Ordered differently from the workpiece table, so each table must be used with its own buttons
// and cells.
constexpr StepButton kAxisSteps[4] = {
    {"ID_AM90", "-90", Step::Minus90},
    {"ID_AM30", "-15", Step::Minus15},
    {"ID_AP30", "+15", Step::Plus15},
    {"ID_AP90", "+90", Step::Plus90},
};

// Finds the step by comparing the event's source with the button pointers: for the axis table, a
// press on buttons[2] gives Plus15. A source that is none of the four gets the first entry's step;
// the handlers are bound only to buttons of their own table.
Step StepOf(const wxObject* source, const StepButton (&table)[4], wxButton* const (&buttons)[4])
{
    for (int k = 0; k < 4; ++k)
        if (source == buttons[k])
            return table[k].step;
    return table[0].step;
}

// Every gauge of the dialog: a full turn from 3 o'clock anticlockwise, as angles are drawn on paper.
constexpr int kGaugeTicks = 3;
constexpr int kGaugeMax = 360;
constexpr int kGaugeStart = 180, kGaugeEnd = -180;
// Sizes in dialog units, which grow with the dialog's font; they are converted to pixels where the
// controls are made.
constexpr int kGaugeDlu = 60;
constexpr int kChoiceDlu = 40;

// Gives a fully transparent square. InitAlpha starts out opaque, so the alpha plane is cleared
// afterwards; it has one byte per pixel, 64 * 64 = 4096 bytes for the preview.
wxBitmap EmptyPicture(int side)
{
    wxImage image(side, side);
    image.InitAlpha();
    std::memset(image.GetAlpha(), 0, static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    return wxBitmap(image);
}

} // namespace

std::string RotateDialog::PictureFile()
{
    return GetResourcesDir() + "/images/ABC.png";
}

kwxAngularMeter* RotateDialog::MakeGauge(wxWindow* parent)
{
    auto* gauge = new kwxAngularMeter(parent, wxID_ANY, wxDefaultPosition,
                                      parent->ConvertDialogToPixels(wxSize(kGaugeDlu, kGaugeDlu)));
    gauge->SetNumTick(kGaugeTicks);
    gauge->SetRange(0, kGaugeMax);
    gauge->SetAngle(kGaugeStart, kGaugeEnd);
    gauge->SetNumSectors(1);
    gauge->SetSectorColor(0, wxColour(255, 255, 255));
    return gauge;
}

// The model reads the machine's rotary positions before any window exists. The window itself is
// made by Create in the body, since the base class is default constructed.
RotateDialog::RotateDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : model_(MachineRotaryPositions())
{
    Create(parent, id, UiText("Rotation"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "id");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    const int centred = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;

    // The workpiece: its gauge, the turned picture, the icon and the steps.
    auto* workpiece = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Rotate Workpiece (G68)"));
    // The controls of a group are children of its static box and not of the panel, as wxWidgets
    // advises for a wxStaticBoxSizer.
    wxWindow* workpieceBox = workpiece->GetStaticBox();
    auto* workpieceGrid = new wxGridBagSizer(0, 0);
    workpieceGauge_ = MakeGauge(workpieceBox);
    // The gauge spans two rows, beside the preview in row 0 and the icon in row 1.
    workpieceGrid->Add(workpieceGauge_, wxGBPosition(0, 0), wxGBSpan(2, 1), centred, 5);
    preview_ = new wxStaticBitmap(workpieceBox, wxID_ANY, EmptyPicture(kPictureSize), wxDefaultPosition,
                                  wxDefaultSize, 0, "ID_STATICBITMAP1");
    workpieceGrid->Add(preview_, wxGBPosition(0, 1), wxDefaultSpan, centred, 3);
    iconPlace_ = new wxStaticBitmap(workpieceBox, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(32, 32), 0,
                                    "ID_STATICBITMAP2");
    workpieceGrid->Add(iconPlace_, wxGBPosition(1, 1), wxDefaultSpan,
                       wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM, 5);
    // Cells are row, then column: the 90 degree steps go in the left column and the 15 degree
    // steps in the right, plus above minus.
    const wxGBPosition workpieceCells[4] = {{2, 0}, {3, 0}, {2, 1}, {3, 1}};
    for (int k = 0; k < 4; ++k) {
        workpieceSteps_[k] =
            new wxButton(workpieceBox, wxID_ANY, UiText(kWorkpieceSteps[k].label), wxDefaultPosition,
                         wxDefaultSize, 0, wxDefaultValidator, kWorkpieceSteps[k].name);
        workpieceGrid->Add(workpieceSteps_[k], workpieceCells[k], wxDefaultSpan, centred, 5);
    }
    reset_ = new wxButton(workpieceBox, wxID_ANY, UiText("Reset"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "ID_BUTTON1");
    workpieceGrid->Add(reset_, wxGBPosition(4, 0), wxDefaultSpan, centred, 5);
    workpiece->Add(workpieceGrid, 1, wxEXPAND);
    groups->Add(workpiece, 1, wxALL | wxEXPAND, 5);

    // The rotary axes: their gauge, the choice and the steps.
    auto* axes = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Rotate Axis"));
    wxWindow* axesBox = axes->GetStaticBox();
    auto* axesGrid = new wxGridBagSizer(0, 0);
    axisGauge_ = MakeGauge(axesBox);
    axesGrid->Add(axisGauge_, wxGBPosition(0, 0), wxDefaultSpan, centred, 5);
    axisChoice_ = new wxChoice(axesBox, wxID_ANY, wxDefaultPosition,
                               wxSize(axesBox->ConvertDialogToPixels(wxSize(kChoiceDlu, 0)).x, -1), 0, nullptr, 0,
                               wxDefaultValidator, "ID_CHOICE1");
    axesGrid->Add(axisChoice_, wxGBPosition(0, 1), wxDefaultSpan, centred, 5);
    // For the order -90, -15, +15, +90 this puts the plus steps in row 1 and the minus steps in
    // row 2, with 90 degrees on the left.
    const wxGBPosition axisCells[4] = {{2, 0}, {2, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        axisSteps_[k] = new wxButton(axesBox, wxID_ANY, UiText(kAxisSteps[k].label), wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, kAxisSteps[k].name);
        axesGrid->Add(axisSteps_[k], axisCells[k], wxDefaultSpan, centred, 5);
    }
    axes->Add(axesGrid, 1, wxEXPAND);
    groups->Add(axes, 1, wxALL | wxEXPAND, 5);
    panel->SetSizer(groups);
    groups->Fit(panel);
    column->Add(panel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 1);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Execute")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // The choice is still empty here; its width is fixed above, so the letters added later do not
    // upset the layout.
    SetSizerAndFit(column);

    for (wxButton* button : workpieceSteps_)
        button->Bind(wxEVT_BUTTON, &RotateDialog::OnAngleStep, this);
    reset_->Bind(wxEVT_BUTTON, &RotateDialog::OnReset, this);
    for (wxButton* button : axisSteps_)
        button->Bind(wxEVT_BUTTON, &RotateDialog::OnAxisStep, this);
    axisChoice_->Bind(wxEVT_CHOICE, &RotateDialog::OnAxisChoice, this);

    for (const std::string& letter : model_.Offered())
        axisChoice_->Append(wxString::FromUTF8(letter));
    // Selecting an item from code sends no event, so SelectAxis is called by hand to pass the
    // letter to the model and set the gauge. Without axes that half is disabled, while the
    // workpiece half stays usable.
    if (model_.HasAxes()) {
        axisChoice_->SetSelection(model_.ChosenItem());
        SelectAxis();
    } else {
        axisChoice_->Disable();
        for (wxButton* button : axisSteps_)
            button->Disable();
    }

    // A missing picture leaves the place empty; the gauges work all the same.
    picture_ = LoadPictureImage(PictureFile());
    UpdatePreview();
}

RotateDialog::~RotateDialog() = default;

void RotateDialog::SetAngle(double angle)
{
    model_.SetAngle(angle);
    UpdatePreview();
}

void RotateDialog::SetIconPicture(const wxBitmap& picture)
{
    iconPlace_->SetBitmap(picture);
}

void RotateDialog::OnAngleStep(wxCommandEvent& event)
{
    model_.StepAngle(StepOf(event.GetEventObject(), kWorkpieceSteps, workpieceSteps_));
    UpdatePreview();
}

void RotateDialog::OnReset(wxCommandEvent&)
{
    model_.Reset();
    UpdatePreview();
}

void RotateDialog::OnAxisStep(wxCommandEvent& event)
{
    model_.StepAxis(StepOf(event.GetEventObject(), kAxisSteps, axisSteps_));
    UpdateAxisGauge();
}

void RotateDialog::OnAxisChoice(wxCommandEvent&)
{
    SelectAxis();
}

// The axis is passed on by its letter, not by its place in the list, so the items must keep the
// exact texts that came from Offered().
void RotateDialog::SelectAxis()
{
    model_.Choose(axisChoice_->GetStringSelection().utf8_string());
    UpdateAxisGauge();
}

void RotateDialog::UpdateAxisGauge()
{
    axisGauge_->SetValue(model_.AxisGaugeValue());
}

// The gauge is set before the picture is checked, so it follows the angle even when no picture was
// loaded.
void RotateDialog::UpdatePreview()
{
    workpieceGauge_->SetValue(model_.AngleGaugeValue());
    if (!picture_.IsOk())
        return;
    const double half = kPictureSize / 2;
    // wxImage wants radians, so 90 degrees become about 1.571, and a positive angle turns
    // anticlockwise. Each turn starts from the untouched picture_; turning the last result again
    // would blur it more with every step.
    const wxImage turned = picture_.Rotate(model_.GetAngle() * std::numbers::pi / 180.0,
                                           wxPoint(static_cast<int>(half), static_cast<int>(half)), true);
    // A turned image comes back larger, so it is cut to the fixed square around its centre. A 64
    // pixel square turned by 45 degrees is about 90 wide and is placed at 32 - 45 = -13, which
    // trims both sides evenly. Without this the preview would change size with the angle.
    const wxImage placed = turned.Size(wxSize(kPictureSize, kPictureSize),
                                       wxPoint(kPictureSize / 2 - turned.GetWidth() / 2,
                                               kPictureSize / 2 - turned.GetHeight() / 2));
    preview_->SetBitmap(wxBitmap(placed));
}

} // namespace talvex
