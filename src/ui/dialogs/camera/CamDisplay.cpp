/*
 * Shows the picture of one chosen camera in a dialog, with controls for its circle, the crosshair
 * and jogging Z. The dialog registers picturePanel, wrapped in target_, as a display of the camera
 * and keeps the slot number until it closes the camera or switches to another. Crosshair and jog
 * actions go through model_, while circle changes go straight to camera_. Changing the choice runs
 * the same opening path as the constructor.
 */
#include "ui/dialogs/camera/CamDisplay.h"

#include "ui/widgets/ImagePanel.h"
#include "ui/widgets/UiText.h"
#include "views/camera/VideoCam.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>

namespace talvex {

namespace {

// Positions in images, fixed by the order in which the constructor adds the two pictures.
constexpr int kUpPicture = 0, kDownPicture = 1;
// The picture panel's kind for the camera model's display slots.
constexpr std::uint8_t kPanelAtOwnSize = 0;

} // namespace

CamDisplay::CamDisplay(wxWindow* parent, VideoCam& camera, CamDisplayFrame& frame, const wxBitmap& upPicture,
                       const wxBitmap& downPicture, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, UiText("Camera Display"), pos, size, wxCAPTION | wxRESIZE_BORDER | wxSTAY_ON_TOP),
      frame_(frame), camera_(camera), model_(frame)
{
    images.Add(upPicture);
    images.Add(downPicture);

    panel = new wxPanel(this, wxID_ANY);
    cameraLabel = new wxStaticText(panel, wxID_ANY, UiText("Select Camera"));
    cameraChoice = new wxChoice(panel, wxID_ANY);
    moveToggle = new wxToggleButton(panel, wxID_ANY, UiText("Move to Crosshair"));
    offsetButton = new wxButton(panel, wxID_ANY, UiText("Offset = Crosshair"));
    circleLabel = new wxStaticText(panel, wxID_ANY, UiText("Circle diameter:"));
    circleSlider = new wxSlider(panel, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                                wxSL_HORIZONTAL | wxSL_LABELS);
    focusLabel = new wxStaticText(panel, wxID_ANY, UiText("Move Z\n(focus)"));
    upButton = new wxBitmapButton(panel, wxID_ANY, images.GetBitmap(kUpPicture));
    downButton = new wxBitmapButton(panel, wxID_ANY, images.GetBitmap(kDownPicture));
    picturePanel = new wxImagePanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL | wxBORDER_RAISED);
    picturePanel->SetMode(kPanelAtOwnSize);
    picturePanel->SetMinSize(wxSize(320, 200));
    // The camera is given a bare pointer to this object, so it has to exist as long as a display
    // slot is held.
    target_ = std::make_unique<ImagePanelTarget>(picturePanel);

    auto* grid = new wxGridBagSizer(2, 4);
    grid->Add(cameraLabel, wxGBPosition(0, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    grid->Add(cameraChoice, wxGBPosition(0, 1), wxGBSpan(1, 2), wxEXPAND | wxALL, 2);
    grid->Add(moveToggle, wxGBPosition(1, 0), wxGBSpan(1, 2), wxEXPAND | wxALL, 2);
    grid->Add(offsetButton, wxGBPosition(1, 2), wxDefaultSpan, wxEXPAND | wxALL, 2);
    grid->Add(circleLabel, wxGBPosition(2, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    grid->Add(circleSlider, wxGBPosition(3, 0), wxGBSpan(1, 3), wxEXPAND | wxALL, 2);
    auto* jogColumn = new wxBoxSizer(wxVERTICAL);
    jogColumn->Add(upButton, 0, wxALL, 2);
    jogColumn->Add(downButton, 0, wxALL, 2);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(grid, 0, wxALL, 4);
    top->AddStretchSpacer(1);
    top->Add(focusLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(jogColumn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND);
    column->Add(picturePanel, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(column);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);
    outer->SetSizeHints(this);
    // SetSizeHints has just fitted the window to its contents, so a requested size must be applied
    // after it.
    if (size != wxDefaultSize)
        SetSize(size);

    cameraChoice->Bind(wxEVT_CHOICE, &CamDisplay::OnCameraSelected, this);
    moveToggle->Bind(wxEVT_TOGGLEBUTTON, &CamDisplay::OnMoveToCrosshair, this);
    offsetButton->Bind(wxEVT_BUTTON, &CamDisplay::OnOffsetCrosshair, this);
    // Keys and clicks beside the thumb move the slider without changing the circle.
    circleSlider->Bind(wxEVT_SCROLL_THUMBTRACK, &CamDisplay::OnCircleDiameter, this);
    Bind(wxEVT_CLOSE_WINDOW, &CamDisplay::OnClose, this);

    // Cameras count from 1 and choice entries from 0, so entry 0 is camera 1.
    for (int camera = 1; camera <= camera_.GetDeviceCount(); ++camera)
        cameraChoice->Append(wxString::FromUTF8(camera_.GetName(camera)));
    if (cameraChoice->GetCount() > 0) {
        // Setting the selection in code sends no choice event, so the camera is opened explicitly
        // below.
        cameraChoice->SetSelection(0);
        selectedCamera_ = 0;
    }
    picturePanel->SetDoubleBuffered(true);
    OpenSelectedCamera();
    BindJogButton(upButton);
    BindJogButton(downButton);
}

CamDisplay::~CamDisplay()
{
    // Runs while target_ still exists; members are destroyed only after this body, so the slot is
    // given back before its target goes.
    CloseCamera();
}

void CamDisplay::OpenSelectedCamera()
{
    // Gives the old slot back before a new one is requested, and also stops the old picture when
    // nothing is selected.
    CloseCamera();
    if (selectedCamera_ < 0)
        return;
    const int camera = selectedCamera_ + 1;
    camera_.BeforeOpen(camera);
    // All slots taken: no picture, nothing to tell.
    displaySlot_ = camera_.RegisterDisplay(camera, target_.get());
    CamColour colour;
    // Only the result matters here: without a circle its label and slider are hidden.
    const bool circleOn = camera_.GetCircleColour(camera, colour);
    circleLabel->Show(circleOn);
    circleSlider->Show(circleOn);
    // The slider holds the diameter as a whole number: radius 12.5 shows 25, and 12.3 is cut to
    // 24. Setting it here sends no scroll event, so the rounded value is not written back to the
    // camera.
    circleSlider->SetValue(static_cast<int>(2 * camera_.GetCircleRadius(camera)));
    // Showing or hiding the circle controls changes the space they need.
    panel->Layout();
}

void CamDisplay::CloseCamera()
{
    if (displaySlot_ >= 0)
        camera_.UnregisterDisplay(displaySlot_);
    // Makes a second call do nothing, which matters because both OnClose and the destructor come
    // here.
    displaySlot_ = -1;
}

void CamDisplay::BindJogButton(wxWindow* button)
{
    button->Bind(wxEVT_LEFT_DOWN, &CamDisplay::OnJogMouse, this);
    button->Bind(wxEVT_LEFT_UP, &CamDisplay::OnJogMouse, this);
    // Leaving the button counts as letting go, so the jog ends even if the release happens
    // elsewhere.
    button->Bind(wxEVT_LEAVE_WINDOW, &CamDisplay::OnJogMouse, this);
}

bool CamDisplay::IsMouseOverJogButton() const
{
    // Screen coordinates, read at the time of the call rather than taken from the event.
    const wxPoint pointer = wxGetMousePosition();
    return frame_.IsPointInButton(*upButton, pointer.x, pointer.y) ||
           frame_.IsPointInButton(*downButton, pointer.x, pointer.y);
}

void CamDisplay::OnCameraSelected(wxCommandEvent&)
{
    // An empty selection gives -1, which makes OpenSelectedCamera close the old camera and stop
    // there.
    selectedCamera_ = cameraChoice->GetSelection();
    OpenSelectedCamera();
}

void CamDisplay::OnMoveToCrosshair(wxCommandEvent&)
{
    // The toggle shows where the machine stands, not where the press wanted it.
    moveToggle->SetValue(model_.PressMoveToggle());
}

void CamDisplay::OnOffsetCrosshair(wxCommandEvent&)
{
    model_.PressOffset();
}

void CamDisplay::OnCircleDiameter(wxScrollEvent& event)
{
    // Back from diameter to radius; dividing by 2.0 keeps the half, so 25 becomes 12.5.
    if (selectedCamera_ >= 0)
        camera_.SetCircleRadius(selectedCamera_ + 1, circleSlider->GetValue() / 2.0);
    event.Skip();
}

void CamDisplay::OnJogMouse(wxMouseEvent& event)
{
    // The button keeps its pressed and released look.
    event.Skip();
    // Everything except a left press over a jog button is a release, so an event that does not fit
    // ends the movement rather than letting it run on.
    if (event.GetEventType() != wxEVT_LEFT_DOWN || !IsMouseOverJogButton()) {
        model_.JogRelease();
        return;
    }
    // The up button jogs with 1, the down button with -1.
    model_.JogPress(event.GetEventObject() == upButton ? 1 : -1);
}

void CamDisplay::OnClose(wxCloseEvent& event)
{
    // The main window is not told: its camera button still counts the window as shown.
    CloseCamera();
    // Lets the dialog's normal close handling follow once the slot is free.
    event.Skip();
}

} // namespace talvex
