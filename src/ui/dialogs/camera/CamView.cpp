/*
 * Builds the camera setup dialog, which shows one camera's live picture beside its device
 * properties, resolution, rotation, mirror, frame rate, crosshair and circle. Choosing a camera
 * releases the old display slot, tells the model the new number, registers the picture panel as
 * the display and then refills the controls from the camera and the model. From there each handler
 * reads its control and passes the value on at once, either straight to the camera or through the
 * model. The device properties differ per camera, so their rows are built at run time and kept in
 * two lists that share one index.
 */
#include "ui/dialogs/camera/CamView.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/ParameterFiles.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/ImagePanel.h"
#include "ui/widgets/Pictures.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {

namespace {

constexpr int kAll = wxALL;

// The resolution probe's progress, modal for the application while the device is probed.
class ProbeProgressWindow final : public CamProbeProgress {
public:
    // The bar ends at kProbeSteps. wxPD_AUTO_HIDE makes the dialog disappear when that value is
    // reached, and wxPD_APP_MODAL blocks the other windows, so no second camera can be chosen
    // during a probe.
    explicit ProbeProgressWindow(wxWindow* parent)
        : dialog_(UiText("Enumerating resolutions"), UiText("Please wait..."), kProbeSteps, parent,
                  wxPD_APP_MODAL | wxPD_AUTO_HIDE)
    {
    }
    // The step is capped because wxProgressDialog does not accept a value above its maximum. A
    // probe that reports more steps than kProbeSteps just leaves the bar full.
    bool Update(int step) override { return dialog_.Update(std::min(step, kProbeSteps)); }

private:
    wxProgressDialog dialog_;
};

// A 32 x 32 arrow, pointing up turned clockwise by quarter turns: drawn here, so
// that the pad looks the same under every icon theme.
wxBitmap ArrowIcon(int quarterTurns)
{
    wxImage image(32, 32);
    // White is the background here and becomes the mask colour below, so the arrow itself must be
    // drawn in another colour.
    image.SetRGB(wxRect(0, 0, 32, 32), 255, 255, 255);
    // The arrow pointing up: a head over a shaft.
    auto inArrow = [](int x, int y) {
        // The head widens by one pixel on each side per row. At y = 4 the limit is 0.5, which
        // admits x = 15 and 16; at y = 15 it is 11.5, which admits x = 4 to 27. Measuring from
        // 15.5, the middle of 0 to 31, keeps both halves equal.
        const bool head = y >= 4 && y < 16 && std::abs(x - 15.5) <= (y - 4) + 0.5;
        // Ten pixels wide, x = 11 to 20, which is centred on 15.5 like the head.
        const bool shaft = y >= 16 && y < 28 && x >= 11 && x < 21;
        return head || shaft;
    };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            int ux = x, uy = y;
            // Each target pixel is turned back to its place in the upright arrow, so no target
            // pixel is left unfilled. One turn maps (x, y) to (y, 31 - x): target (27, 15) becomes
            // (15, 4), the tip of the head, so the arrow points right. The modulo makes four turns
            // the same as none.
            for (int turn = 0; turn < quarterTurns % 4; ++turn) {
                const int turned = ux;
                ux = uy;
                uy = 31 - turned;
            }
            if (inArrow(ux, uy))
                image.SetRGB(x, y, 0, 0, 160);
        }
    }
    // The button's own face shows around the arrow.
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}

// The picker's colour is passed on as fully opaque; its own alpha is not read.
CamColour ColourOf(const wxColourPickerCtrl* picker)
{
    const wxColour colour = picker->GetColour();
    return CamColour{colour.Red(), colour.Green(), colour.Blue(), 255};
}

// Alpha is dropped, so the picker shows the plain colour.
wxColour ToColour(const CamColour& colour)
{
    return wxColour(colour.red, colour.green, colour.blue);
}

} // namespace

// The order matters: the controls come first because target_ wraps picturePanel, and target_ must
// exist before the first camera is selected, since OnCameraSelected registers it as the display.
// When the camera reports devices, the first one is opened right here, before the dialog is shown.
CamView::CamView(wxWindow* parent, VideoCam& camera, wxWindowID id)
    : wxDialog(parent, id, UiText("CamSetup"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN),
      camera_(camera), settings_(camera), model_(settings_)
{
    BuildControls();
    target_ = std::make_unique<ImagePanelTarget>(picturePanel);
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre();

    // The placeholder takes entry 0, so an entry's index equals the camera number used in the
    // calls: with two devices the entries are 0 for none, 1 and 2.
    cameraChoice->Append(UiText("nothing selected"));
    cameraChoice->SetSelection(0);
    model_.Select(0);
    const int count = camera_.GetDeviceCount();
    if (count > 0) {
        for (int n = 1; n <= count; ++n)
            cameraChoice->Append(wxString::FromUTF8(camera_.GetName(n)));
        // SetSelection sends no event, so the handler is called by hand to open the camera. It
        // ignores its event argument, so an empty one will do.
        cameraChoice->SetSelection(1);
        wxCommandEvent none;
        OnCameraSelected(none);
    }
    // The buttons sit on the inner panel, but command events travel up to the dialog, so binding
    // here by id catches both.
    Bind(wxEVT_BUTTON, &CamView::OnOkCancel, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CamView::OnOkCancel, this, wxID_CANCEL);
    picturePanel->SetDoubleBuffered(true);
}

// The slot has to go back in the destructor's body: members such as target_ are destroyed after
// it, and the camera would otherwise keep a registration for a display that is gone.
CamView::~CamView()
{
    CloseCamera();
}

// Creates the controls and their layout without reading the camera. The values shown come later,
// from ShowCameraSettings and BuildPropertyRows.
void CamView::BuildControls()
{
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(panel, wxID_ANY, UiText("Select Camera:")), 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    const wxSize field = wxDLG_UNIT(panel, wxSize(100, 15));
    cameraChoice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxSize(field.x, -1));
    top->Add(cameraChoice, 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    nameField = new myTextCtrl(panel, wxID_ANY, "MyCamera", wxDefaultPosition, wxSize(field.x, -1),
                               wxTE_PROCESS_ENTER);
    // The name is locked until "Change Name" enables the field; Enter stores the text and locks it
    // again.
    nameField->Disable();
    top->Add(nameField, 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    changeNameButton = new wxButton(panel, wxID_ANY, UiText("Change Name"));
    top->Add(changeNameButton, 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    // Empty until a camera is chosen: no device node is named where none exists.
    deviceLabel = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(field.x, -1));
    top->Add(deviceLabel, 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    top->AddStretchSpacer();
    deactivateButton = new wxButton(panel, wxID_ANY, UiText("Deactivate module"), wxDefaultPosition,
                                    wxDefaultSize, wxBU_EXACTFIT);
    top->Add(deactivateButton, 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(top, 0, wxEXPAND);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    picturePanel = new wxImagePanel(panel, wxID_ANY, wxDefaultPosition, wxSize(320, 240),
                                    wxRAISED_BORDER | wxCLIP_CHILDREN);
    picturePanel->SetMode(0);
    middle->Add(picturePanel, 1, kAll | wxEXPAND, 5);
    // The notebook must exist before the three page builders run, because each creates its page as
    // a child of it.
    notebook = new wxNotebook(panel, wxID_ANY);
    notebook->AddPage(BuildPictureSettingsPage(), UiText("Picture Settings"), true);
    notebook->AddPage(BuildGeneralPage(), UiText("General settings"));
    notebook->AddPage(BuildCrossPage(), UiText("Cross Settings"));
    middle->Add(notebook, 0, kAll | wxEXPAND, 5);
    column->Add(middle, 1, wxEXPAND);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, wxID_OK, UiText("OK")));
    buttons->AddButton(new wxButton(panel, wxID_CANCEL, UiText("Cancel")));
    // Realize puts the buttons in the order usual on the platform, so it has to follow the
    // AddButton calls.
    buttons->Realize();
    column->Add(buttons, 0, kAll | wxALIGN_RIGHT, 5);
    panel->SetSizer(column);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);

    cameraChoice->Bind(wxEVT_CHOICE, &CamView::OnCameraSelected, this);
    nameField->Bind(wxEVT_TEXT_ENTER, &CamView::OnNameEnter, this);
    changeNameButton->Bind(wxEVT_BUTTON, &CamView::OnChangeName, this);
    deactivateButton->Bind(wxEVT_BUTTON, &CamView::OnDeactivateModule, this);
}

// The page starts empty. AddPropertyRow fills rowsColumn_ for the selected camera and
// ClearPropertyRows empties it again.
wxWindow* CamView::BuildPictureSettingsPage()
{
    picturePage = new wxPanel(notebook, wxID_ANY);
    rowsColumn_ = new wxBoxSizer(wxVERTICAL);
    picturePage->SetSizer(rowsColumn_);
    return picturePage;
}

wxWindow* CamView::BuildGeneralPage()
{
    auto* page = new wxPanel(notebook, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* resolutionRow = new wxBoxSizer(wxHORIZONTAL);
    resolutionRow->Add(new wxStaticText(page, wxID_ANY, UiText("HW-Resolution")), 0, kAll | wxALIGN_CENTER_VERTICAL,
                       5);
    resolutionChoice = new wxChoice(page, wxID_ANY);
    resolutionRow->Add(resolutionChoice, 1, kAll | wxALIGN_CENTER_VERTICAL, 5);
    greyCheck = new wxCheckBox(page, wxID_ANY, UiText("Gray"));
    resolutionRow->Add(greyCheck, 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(resolutionRow, 0, wxEXPAND);

    auto* pictureRow = new wxBoxSizer(wxHORIZONTAL);
    auto* rotationBox = new wxStaticBoxSizer(wxVERTICAL, page, UiText("Rotation"));
    wxWindow* box = rotationBox->GetStaticBox();
    // The order must match CamRotation: OnRotation casts a button's index to that type, and
    // ShowCameraSettings uses the enum value as an index. Moving a label without the enum would
    // apply a different rotation from the one named.
    const char* rotations[] = {"none", "90° cw", "90° ccw", "180°", "adjustable"};
    for (int i = 0; i < 5; ++i) {
        // wxRB_GROUP on the first button starts the group and the next four join it, so choosing
        // one clears the others.
        rotationButtons[i] = new wxRadioButton(box, wxID_ANY, UiText(rotations[i]), wxDefaultPosition, wxDefaultSize,
                                               i == 0 ? wxRB_GROUP : 0);
        rotationBox->Add(rotationButtons[i], 0, kAll, 3);
        rotationButtons[i]->Bind(wxEVT_RADIOBUTTON, &CamView::OnRotation, this);
    }
    rotationButtons[0]->SetValue(true);
    angleField = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_RIGHT | wxTE_PROCESS_ENTER);
    SetFloatKeyFilter(angleField, -360.0, 360.0);
    // The angle can be typed just while the model says the rotation uses one; OnRotation and
    // ShowCameraSettings switch the field accordingly.
    angleField->Disable();
    rotationBox->Add(angleField, 0, kAll | wxEXPAND, 3);
    pictureRow->Add(rotationBox, 0, kAll | wxEXPAND, 5);
    // The position in this list is the value handed to the model's SetMirror and read back from
    // ControlsFor, so the order is part of the meaning.
    const wxString mirrors[] = {UiText("none"), UiText("horizontal"), UiText("vertical"), UiText("hor.+vert.")};
    mirrorBox = new wxRadioBox(page, wxID_ANY, UiText("Mirror"), wxDefaultPosition, wxDefaultSize, 4, mirrors, 1,
                               wxRA_SPECIFY_COLS);
    pictureRow->Add(mirrorBox, 0, kAll, 5);
    column->Add(pictureRow, 0, wxEXPAND);

    auto* rateRow = new wxBoxSizer(wxHORIZONTAL);
    rateRow->Add(new wxStaticText(page, wxID_ANY, UiText("Frame rate")), 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    frameRateSlider = new wxSlider(page, wxID_ANY, 10, 1, 60, wxDefaultPosition, wxSize(200, -1),
                                   wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_TOP | wxSL_VALUE_LABEL |
                                       wxSL_MIN_MAX_LABELS);
    frameRateSlider->SetTickFreq(10);
    rateRow->Add(frameRateSlider, 1, kAll, 5);
    column->Add(rateRow, 0, wxEXPAND);
    page->SetSizer(column);

    resolutionChoice->Bind(wxEVT_CHOICE, &CamView::OnResolution, this);
    greyCheck->Bind(wxEVT_CHECKBOX, &CamView::OnGrey, this);
    angleField->Bind(wxEVT_TEXT_ENTER, &CamView::OnAngleEnter, this);
    mirrorBox->Bind(wxEVT_RADIOBOX, &CamView::OnMirror, this);
    frameRateSlider->Bind(wxEVT_SLIDER, &CamView::OnFrameRate, this);
    return page;
}

wxWindow* CamView::BuildCrossPage()
{
    auto* page = new wxPanel(notebook, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Three columns: label, control, and a "visible" box or an empty cell. Each row has to fill
    // all three, or the following items slip into the wrong column.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    auto label = [&](const char* text) {
        grid->Add(new wxStaticText(page, wxID_ANY, UiText(text)), 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    };
    // Adds a read-only field and an empty third cell. The position changes through the arrow pad,
    // so the field just displays it.
    auto positionField = [&] {
        auto* positionText = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                            wxTE_READONLY | wxTE_RIGHT | wxSUNKEN_BORDER);
        grid->Add(positionText, 0, kAll | wxEXPAND, 5);
        grid->AddSpacer(0);
        return positionText;
    };
    label("Cross color:");
    crossColour = new wxColourPickerCtrl(page, wxID_ANY, *wxBLACK);
    grid->Add(crossColour, 0, kAll, 5);
    crossVisible = new wxCheckBox(page, wxID_ANY, UiText("visible"));
    crossVisible->SetValue(true);
    grid->Add(crossVisible, 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    label("Cross position: X");
    crossXField = positionField();
    label("Y");
    crossYField = positionField();
    label("Circle color:");
    circleColour = new wxColourPickerCtrl(page, wxID_ANY, *wxBLACK);
    grid->Add(circleColour, 0, kAll, 5);
    circleVisible = new wxCheckBox(page, wxID_ANY, UiText("visible"));
    grid->Add(circleVisible, 0, kAll | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(grid, 0, wxEXPAND);

    column->Add(new wxStaticText(page, wxID_ANY, UiText("Circle Diameter:")), 0, kAll, 5);
    circleSlider = new wxSlider(page, wxID_ANY, 10, 0, 100, wxDefaultPosition, wxSize(251, -1),
                                wxSL_HORIZONTAL | wxSL_VALUE_LABEL | wxSL_MIN_MAX_LABELS);
    column->Add(circleSlider, 0, kAll, 5);

    auto arrowButton = [&](int quarterTurns) {
        return new wxBitmapButton(page, wxID_ANY, ArrowIcon(quarterTurns));
    };
    // Each button is stored at the index of its CrossMove value, which OnMoveCross casts back to
    // find the direction. The quarter turns run clockwise from up, so 1 gives right, 2 down and 3
    // left.
    crossButtons[int(CrossMove::Up)] = arrowButton(0);
    crossButtons[int(CrossMove::Right)] = arrowButton(1);
    crossButtons[int(CrossMove::Down)] = arrowButton(2);
    crossButtons[int(CrossMove::Left)] = arrowButton(3);
    const wxBitmap reset = LoadOwnPicture(GetImagesDir() + "resetcam.png");
    // If the picture can't be loaded, a text button takes its place, so the array has no null
    // entry for the loops that bind and disable the buttons. wxBitmapButton derives from wxButton,
    // so both fit the array.
    crossButtons[int(CrossMove::Reset)] = reset.IsOk() ? new wxBitmapButton(page, wxID_ANY, reset)
                                                       : new wxButton(page, wxID_ANY, UiText("Reset"));
    // A cross of three columns: the spacers fill the corners, with Reset in the middle. The last
    // corner needs none, as nothing follows it.
    auto* pad = new wxFlexGridSizer(3, 0, 0);
    pad->AddSpacer(0);
    pad->Add(crossButtons[int(CrossMove::Up)], 0, kAll, 5);
    pad->AddSpacer(0);
    pad->Add(crossButtons[int(CrossMove::Left)], 0, kAll, 5);
    pad->Add(crossButtons[int(CrossMove::Reset)], 0, kAll | wxEXPAND, 5);
    pad->Add(crossButtons[int(CrossMove::Right)], 0, kAll, 5);
    pad->AddSpacer(0);
    pad->Add(crossButtons[int(CrossMove::Down)], 0, kAll, 5);
    column->Add(pad, 0, kAll, 5);
    page->SetSizer(column);

    // OnCross reads the controls and not its event, so the colour picker can share it with the
    // check box by passing an empty event.
    crossColour->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent&) {
        wxCommandEvent none;
        OnCross(none);
    });
    crossVisible->Bind(wxEVT_CHECKBOX, &CamView::OnCross, this);
    circleColour->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent&) {
        wxCommandEvent none;
        OnCircle(none);
    });
    circleVisible->Bind(wxEVT_CHECKBOX, &CamView::OnCircle, this);
    // THUMBTRACK lets the circle follow the thumb while it is dragged; CHANGED delivers the value
    // once the movement has ended.
    circleSlider->Bind(wxEVT_SCROLL_THUMBTRACK, &CamView::OnCircleDiameter, this);
    circleSlider->Bind(wxEVT_SCROLL_CHANGED, &CamView::OnCircleDiameter, this);
    for (wxButton* button : crossButtons)
        button->Bind(wxEVT_BUTTON, &CamView::OnMoveCross, this);
    return page;
}

// The slot here is a place in the stored GUI parameters, not the camera's display slot in slot_.
// Size and position are restored independently, so one can apply without the other.
void CamView::RestoreGeometry(int slot)
{
    const WindowRestore restore = GetGuiParameters().LoadWindowPosAndSize(slot, false);
    if (restore.resize)
        SetSize(restore.width, restore.height);
    if (restore.move)
        Move(restore.x, restore.y);
}

// Stores the outer rectangle of the window, matching the SetSize and Move calls in
// RestoreGeometry, so the same slot number brings the window back as it was.
void CamView::StoreGeometry(int slot)
{
    const wxRect rect = GetRect();
    GetGuiParameters().SaveWindowPosAndSize(slot, rect.width, rect.height, rect.x, rect.y, false);
}

// May be called repeatedly: -1 means that no slot is held, and a second call does nothing.
// Changing cameras, OK or Cancel, and the destructor all come through here.
void CamView::CloseCamera()
{
    if (slot_ >= 0)
        camera_.UnregisterDisplay(slot_);
    slot_ = -1;
}

// Null for a check box row. The row is the index returned by rows_.Find, which also fits
// rowControls_; an index out of range throws from at().
wxSlider* CamView::RowSlider(int row) const
{
    return rowControls_.at(static_cast<std::size_t>(row)).slider;
}

// Null for a slider row, which OnPropertyDefault uses to tell the two kinds apart.
wxCheckBox* CamView::RowCheck(int row) const
{
    return rowControls_.at(static_cast<std::size_t>(row)).check;
}

wxButton* CamView::RowDefaultButton(int row) const
{
    return rowControls_.at(static_cast<std::size_t>(row)).defaultButton;
}

void CamView::OnCameraSelected(wxCommandEvent&)
{
    // GetSelection gives -1 when nothing is selected; that is treated like entry 0, no camera.
    const int camera = std::max(cameraChoice->GetSelection(), 0);
    // The old slot is released before slot_ is overwritten below; otherwise its number would be
    // lost and the panel would stay registered for the previous camera.
    CloseCamera();
    // The model has to know the camera first, because the methods called below ask it for the
    // number.
    model_.Select(camera);
    if (camera > 0) {
        camera_.BeforeOpen(camera);
        slot_ = camera_.RegisterDisplay(camera, target_.get());
        ShowCameraSettings();
        BuildPropertyRows();
    } else if (!rows_.Rows().empty()) {
        ClearPropertyRows();
    }
}

// Fills the controls from the camera and the model. ChangeValue is used for the text fields
// because, unlike SetValue, it sends no text event, so showing a value is not mistaken for typing.
void CamView::ShowCameraSettings()
{
    const int n = model_.Camera();
    deviceLabel->SetLabel(wxString::FromUTF8(camera_.GetDeviceName(n)));
    nameField->ChangeValue(wxString::FromUTF8(camera_.GetName(n)));

    CamColour colour;
    // The getter returns whether the cross is visible and fills in its colour, so it must run
    // before the colour is shown. The circle then reuses the same variable.
    crossVisible->SetValue(camera_.GetCrossColour(n, colour));
    crossColour->SetColour(ToColour(colour));
    circleVisible->SetValue(camera_.GetCircleColour(n, colour));
    circleColour->SetColour(ToColour(colour));
    circleSlider->SetValue(CamSetupModel::DiameterSlider(camera_.GetCircleRadius(n)));

    double x = 0.0, y = 0.0;
    camera_.GetCrossPosition(n, x, y);
    crossXField->ChangeValue(CamSetupModel::FormatCross(x));
    crossYField->ChangeValue(CamSetupModel::FormatCross(y));

    char angle[64];
    // The angle is shown without decimals, so 12.6 appears as 13. The model's own value is not
    // changed by this.
    std::snprintf(angle, sizeof angle, "%0.0f", model_.Angle());
    angleField->ChangeValue(angle);
    // Mirror, grey and rotation are packed together in the model's flags; ControlsFor unpacks them
    // into one state per control.
    const CamPictureControls controls = CamSetupModel::ControlsFor(model_.Flags());
    mirrorBox->SetSelection(controls.mirror);
    greyCheck->SetValue(controls.grey);
    rotationButtons[int(controls.rotation)]->SetValue(true);
    angleField->Enable(controls.angleEnabled);

    ShowResolutions();
}

// Refills the resolution list by probing the selected device, with a progress window that is made
// through the callback. List entry i stands for resolutions_[i], which is what OnResolution relies
// on.
void CamView::ShowResolutions()
{
    const int n = model_.Camera();
    int width = 0, height = 0;
    camera_.GetSize(n, width, height);
    resolutionChoice->Clear();
    resolutions_.clear();
    resolutionCount_ = 17;
    const bool probed = camera_.EnumerateResolutions(
        n, resolutionCount_, resolutions_, [this] { return std::make_unique<ProbeProgressWindow>(this); });
    // With the count at zero, OnResolution accepts no index, so a failed probe can't lead to
    // opening the device with a stale size.
    if (!probed) {
        resolutionCount_ = 0;
        resolutions_.clear();
        wxMessageBox(UiText("Error during enumerate HW resolutions."), wxMessageBoxCaptionStr, wxOK | wxCENTRE,
                     nullptr);
        return;
    }
    for (int i = 0; i < resolutionCount_; ++i) {
        const CamResolution& size = resolutions_[static_cast<std::size_t>(i)];
        resolutionChoice->Append(wxString::Format("%i x %i", size.width, size.height));
        // Preselects the size the camera reports now. If no entry equals it, the list shows no
        // selection.
        if (size == CamResolution{width, height})
            resolutionChoice->SetSelection(i);
    }
    // Without a rate from the model, the slider keeps its position.
    if (const std::optional<int> rate = model_.FrameRate())
        frameRateSlider->SetValue(*rate);
}

void CamView::BuildPropertyRows()
{
    // Going straight from one camera to another does not clear the rows in OnCameraSelected, so it
    // happens here; otherwise the new rows would be added below the old ones.
    if (!rows_.Rows().empty())
        ClearPropertyRows();
    const int n = model_.Camera();
    CamProperty entry;
    for (bool more = camera_.GetFirstProperty(n, entry); more; more = camera_.GetNextProperty(n, entry))
        AddPropertyRow(entry);
}

// Builds the slider or check box for one device property, with a button for its default. Any other
// kind leaves the layout null and gets no row.
void CamView::AddPropertyRow(const CamProperty& property)
{
    CamPropertyRow row{property.id, property.defaultValue, CamPropertyRows::KindFor(property.kind), 0, 0};
    RowControls controls;
    const wxString name = wxString::FromUTF8(property.name);
    if (row.kind == CamRowKind::Slider) {
        controls.layout = new wxBoxSizer(wxHORIZONTAL);
        controls.label = new wxStaticText(picturePage, wxID_ANY, name);
        controls.layout->Add(controls.label, 1, wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
        controls.slider = new wxSlider(picturePage, wxID_ANY, property.value, property.minimum, property.maximum,
                                       wxDefaultPosition, wxSize(150, -1),
                                       wxSL_HORIZONTAL | wxSL_VALUE_LABEL | wxSL_MIN_MAX_LABELS);
        controls.slider->SetTick(property.step);
        controls.layout->Add(controls.slider, 0);
        controls.layout->AddStretchSpacer(1);
        controls.defaultButton = new wxButton(picturePage, wxID_ANY, UiText("Default Value"), wxDefaultPosition,
                                              wxSize(-1, 30));
        controls.layout->Add(controls.defaultButton, 0, kAll, 5);
        // Bound to CHANGED alone, so the device gets one value when the movement ends and not one
        // for each step of a drag.
        controls.slider->Bind(wxEVT_SCROLL_CHANGED, &CamView::OnPropertySlider, this);
        // wxID_ANY gave the control an id of its own. Storing it in the row lets the shared
        // handlers trace an event back to its property.
        row.valueControl = controls.slider->GetId();
    } else if (row.kind == CamRowKind::Check) {
        controls.layout = new wxBoxSizer(wxHORIZONTAL);
        controls.check = new wxCheckBox(picturePage, wxID_ANY, name, wxDefaultPosition, wxSize(-1, 40));
        controls.check->SetValue(CamPropertyRows::CheckOn(property.value));
        controls.layout->Add(controls.check, 1);
        controls.defaultButton = new wxButton(picturePage, wxID_ANY, UiText("Default"), wxDefaultPosition,
                                              wxSize(-1, 40));
        controls.layout->Add(controls.defaultButton, 0);
        controls.check->Bind(wxEVT_CHECKBOX, &CamView::OnPropertyCheck, this);
        row.valueControl = controls.check->GetId();
    }
    if (controls.layout) {
        rowsColumn_->Add(controls.layout, 0, wxEXPAND);
        picturePage->Layout();
        controls.defaultButton->Bind(wxEVT_BUTTON, &CamView::OnPropertyDefault, this);
        row.defaultButton = controls.defaultButton->GetId();
        // Both lists grow together, and just for properties that got controls, so an index found
        // in rows_ is valid in rowControls_ too.
        rows_.Add(row);
        rowControls_.push_back(controls);
    }
    // The dialog is fitted again because each new row can need more room.
    GetSizer()->Fit(this);
    Layout();
}

void CamView::ClearPropertyRows()
{
    for (RowControls& controls : rowControls_) {
        // The list type is spelled out because the pointers have different types. A check box row
        // has no label or slider, and a slider row no check box, hence the null test.
        for (wxWindow* window : std::initializer_list<wxWindow*>{controls.label, controls.slider, controls.check,
                                                                 controls.defaultButton})
            if (window)
                window->Destroy();
        // Removing a sizer deletes it but not the windows it arranged, which is why they are
        // destroyed separately above.
        rowsColumn_->Remove(controls.layout);
    }
    picturePage->Layout();
    // Both lists are emptied together; clearing one alone would break the shared index.
    rowControls_.clear();
    rows_.Clear();
}

void CamView::OnPropertySlider(wxScrollEvent& event)
{
    // A negative result means that the id belongs to no row, and the event is ignored.
    const int row = rows_.Find(event.GetId());
    if (row >= 0)
        camera_.SetPropertyValue(model_.Camera(), rows_.Rows()[std::size_t(row)].property,
                                 RowSlider(row)->GetValue(), 1);
}

void CamView::OnPropertyCheck(wxCommandEvent& event)
{
    // Same lookup as for sliders, but the tick is first turned into the property's number by
    // CheckValue, the counterpart of the CheckOn used for display.
    const int row = rows_.Find(event.GetId());
    if (row >= 0)
        camera_.SetPropertyValue(model_.Camera(), rows_.Rows()[std::size_t(row)].property,
                                 CamPropertyRows::CheckValue(RowCheck(row)->GetValue()), 1);
}

// Resets one property. Setting a control from code does not run its handler, so the default is
// sent to the camera explicitly and the control is then brought into line with it.
void CamView::OnPropertyDefault(wxCommandEvent& event)
{
    const int row = rows_.Find(event.GetId());
    if (row < 0)
        return;
    const CamPropertyRow& entry = rows_.Rows()[std::size_t(row)];
    camera_.SetPropertyValue(model_.Camera(), entry.property, entry.defaultValue, 1);
    if (wxSlider* slider = RowSlider(row))
        slider->SetValue(entry.defaultValue);
    if (wxCheckBox* check = RowCheck(row))
        check->SetValue(CamPropertyRows::CheckOn(entry.defaultValue));
}

// The name reaches the camera on Enter, as UTF-8, the encoding in which names are also read back.
void CamView::OnNameEnter(wxCommandEvent&)
{
    camera_.SetName(model_.Camera(), std::string(nameField->GetValue().utf8_str()));
    nameField->Disable();
}

void CamView::OnChangeName(wxCommandEvent&)
{
    nameField->Enable();
    nameField->SetFocus();
}

// Visibility and colour are sent together, so a change to either one passes on the current state
// of both.
void CamView::OnCross(wxCommandEvent&)
{
    const CamColour colour = ColourOf(crossColour);
    camera_.SetCross(model_.Camera(), crossVisible->GetValue(), colour.red, colour.green, colour.blue);
}

void CamView::OnCircle(wxCommandEvent&)
{
    camera_.SetCircle(model_.Camera(), circleVisible->GetValue(), ColourOf(circleColour));
}

// Looks through all five buttons for the one that is set and uses its index as the CamRotation.
// The model answers whether this rotation takes an angle; if so, the field is opened and focused,
// and the typed value is passed on by OnAngleEnter.
void CamView::OnRotation(wxCommandEvent&)
{
    CamRotation rotation = CamRotation::None;
    for (int i = 0; i < 5; ++i)
        if (rotationButtons[i]->GetValue())
            rotation = static_cast<CamRotation>(i);
    const bool angle = model_.SetRotation(rotation);
    angleField->Enable(angle);
    if (angle)
        angleField->SetFocus();
}

void CamView::OnMirror(wxCommandEvent&)
{
    model_.SetMirror(mirrorBox->GetSelection());
}

void CamView::OnGrey(wxCommandEvent&)
{
    model_.SetGrey(greyCheck->GetValue());
}

void CamView::OnAngleEnter(wxCommandEvent&)
{
    model_.EnterAngle(std::string(angleField->GetValue().utf8_str()));
}

void CamView::OnFrameRate(wxCommandEvent&)
{
    model_.SetFrameRate(frameRateSlider->GetValue());
}

void CamView::OnResolution(wxCommandEvent&)
{
    const int index = resolutionChoice->GetSelection();
    // Rules out -1, which means no selection, and any index beyond the last probe's count, before
    // resolutions_ is read.
    if (index >= 0 && index < resolutionCount_) {
        const CamResolution& size = resolutions_[static_cast<std::size_t>(index)];
        camera_.OpenDevice(model_.Camera(), size.width, size.height);
    }
}

// Purges the camera configuration and turns camera support off in the GUI parameters. The dialog
// stays open, with OK and Cancel still usable to leave it.
void CamView::OnDeactivateModule(wxCommandEvent&)
{
    camera_.PurgeConfig(0, GetParameterFile(ParamFile::GuiSettings));
    GetGuiParameters().camSupport = false;
    wxMessageBox(UiText("Please restart the software to deactivate\nthe camera module."), UiText("Camera module"),
                 wxOK, this);
    // No camera is left to address: its controls would change nothing.
    for (wxWindow* window : std::initializer_list<wxWindow*>{
             deactivateButton, cameraChoice, nameField, changeNameButton, resolutionChoice, greyCheck, angleField,
             mirrorBox, frameRateSlider, crossColour, crossVisible, circleColour, circleVisible, circleSlider})
        window->Disable();
    for (wxWindow* window : rotationButtons)
        window->Disable();
    for (wxWindow* window : crossButtons)
        window->Disable();
    for (const RowControls& controls : rowControls_) {
        for (wxWindow* window : std::initializer_list<wxWindow*>{controls.slider, controls.check,
                                                                 controls.defaultButton})
            if (window)
                window->Disable();
    }
}

void CamView::OnMoveCross(wxCommandEvent& event)
{
    // The pad's buttons share this handler, so the sender is found by its id; its index in
    // crossButtons is the CrossMove.
    for (int i = 0; i < 5; ++i) {
        if (crossButtons[i]->GetId() != event.GetId())
            continue;
        double x = 0.0, y = 0.0;
        // The fields change just when the model reports a move and supplies the new position;
        // otherwise they keep the old one.
        if (model_.MoveCross(static_cast<CrossMove>(i), x, y)) {
            crossXField->ChangeValue(CamSetupModel::FormatCross(x));
            crossYField->ChangeValue(CamSetupModel::FormatCross(y));
        }
        return;
    }
}

void CamView::OnCircleDiameter(wxScrollEvent&)
{
    model_.SetCircleDiameter(circleSlider->GetValue());
}

// Settings have already been passed on as each control changed, so both buttons just release the
// display slot here. Skip then lets wxDialog's own handling end the dialog; without it the window
// would stay open.
void CamView::OnOkCancel(wxCommandEvent& event)
{
    CloseCamera();
    event.Skip();
}

} // namespace talvex
