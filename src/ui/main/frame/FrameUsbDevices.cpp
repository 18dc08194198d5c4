// The main window's USB handwheel or remote control: detection at the first idle moment, the
// device's events and the handwheel's display.
#include "ui/main/frame/FrameUsbDevices.h"

#include "core/Translate.h"
#include "input/Hotkeys.h"
#include "input/RCEvent.h"
#include "input/TALVEXFB.h"
#include "input/USB_Analoge_RC.h"
#include "input/USB_HandWheel.h"
#include "input/USB_RemoteControl.h"
#include "input/USB_XHC04B.h"
#include "ui/dialogs/common/DontAnoyMsgBox.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/widgets/UiText.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

namespace talvex {

namespace {

// The notice of a missing handwheel, until the operator ticks "don't show again".
constexpr int kHandwheelNoticeNumber = 6;

// Gives the drivers that need only a receiver a common factory form, so that they fit into the
// candidates table.
template <class Driver>
std::unique_ptr<USB_HandWheel> MakeDriver(wxEvtHandler* receiver)
{
    return std::make_unique<Driver>(receiver);
}

} // namespace

FrameUsbDevices::FrameUsbDevices(Talvex2Frame& frame) : events(*this), frame_(frame)
{
    // Each entry pairs the texts for one kind of device with a factory. No driver is built here;
    // that happens when a factory is called during DetectHandwheels.
    candidates = {
        {"Checking for RemoteControl", "RemoteControl found, Init OK", "Remote control", false,
         MakeDriver<USB_RemoteControl>},
        {"Checking for analogue RemoteControl", "Analogue RemoteControl found, Init OK", "Analogue Remote control",
         false, MakeDriver<USB_Analoge_RC>},
        {"Checking for ZozOZ-ED FB handwheel", "ZozOZ-ED FB found, Init OK", "ZozOZ-ED FB handwheel", true,
         MakeDriver<TALVEXFB>},
        {"Checking for XHC handwheel", "XHC handwheel found, Init OK", "XHC HB-04 handwheel", true,
         [this](wxEvtHandler* receiver) -> std::unique_ptr<USB_HandWheel> {
             // This driver also takes the present object, through which it calls back to the
             // window. A capturing lambda is therefore needed instead of MakeDriver, and this
             // object must outlive the driver.
             return std::make_unique<USB_XHC>(receiver, this);
         }},
        {"Checking for XHC04B handwheel", "XHC04B handwheel found, Init OK", "XHC WHB-04B-6 handwheel", true,
         MakeDriver<USB_XHC04B>},
    };
}

FrameUsbDevices::~FrameUsbDevices() = default;

// ---- detection -----------------------------------------------------------------------------

void FrameUsbDevices::BindDeviceEvents()
{
    // Bind adds another handler at each call, so without this check a second pass would handle
    // every device event twice.
    if (bound_)
        return;
    bound_ = true;
    // The receiver is the frame, not this object. Data and status events share one handler, and
    // OnRemoteControl passes both on to events.
    frame_.Bind(EVT_RC, &Talvex2Frame::OnRemoteControl, &frame_, RC_DATA_EVENT);
    frame_.Bind(EVT_RC, &Talvex2Frame::OnRemoteControl, &frame_, RC_STATUS_EVENT);
}

void FrameUsbDevices::ShowHandwheelNotConnected()
{
    ShowDontAnoyMsgBox(UiText("The XHC Handwheel is not connected or powered off."),
                       UiText("Important information"), kHandwheelNoticeNumber, wxOK, &frame_);
}

void FrameUsbDevices::ShowNoDeviceWarning()
{
    // The toolkit's own box sets a lone line flush against its top edge.
    wxGenericMessageDialog box(&frame_, UiText("A third party USB Handwheel is not connected or powered off."),
                               UiText("Warning"), wxOK);
    box.ShowModal();
}

// ---- events --------------------------------------------------------------------------------

bool FrameUsbDevices::HandwheelMode(bool on)
{
    return frame_.HandwheelMode(on);
}

bool FrameUsbDevices::IsHandwheelModeOn()
{
    // The mode is not stored here but read from the machine's action state, so it cannot drift
    // from what the machine side holds.
    return frame_.MachineSide().state.ActionState == kActionHandwheel;
}

bool FrameUsbDevices::PresetJogParams(double& step, double& speed, int axis, int preset)
{
    // The results come back in step and speed; the return value is the frame's own answer.
    return frame_.GetHandwheelJogParams(step, speed, axis, preset);
}

void FrameUsbDevices::SetJogSpeed(double speed)
{
    frame_.JogSide().jog.SetJogSpeed(speed);
}

void FrameUsbDevices::SetJogStep(double step)
{
    frame_.JogSide().jog.SetJogStep(step);
}

void FrameUsbDevices::DispatchRemoteButton(int code, bool pressed)
{
    // While the frame has no hotkeys object, a button is dropped and not kept for later.
    if (frame_.hotkeys)
        frame_.hotkeys->DispatchRemoteButton(code, pressed);
}

void FrameUsbDevices::SetFeedOverride(double percent)
{
    frame_.SetFeedOverride(percent);
}

void FrameUsbDevices::SetSpindleOverride(double percent)
{
    frame_.SetSpindleOverride(percent);
}

// ---- the handwheel drivers' calls ------------------------------------------------------------

void FrameUsbDevices::CallInGuiThread(std::function<void()> call)
{
    // Queued to the frame: a call still pending when the frame goes is dropped with it.
    frame_.CallAfter(std::move(call));
}

void FrameUsbDevices::ChangeOffsetTo(const AxisVector& offset)
{
    frame_.ChangeOffsetTo(offset);
}

void FrameUsbDevices::GetHandwheelJogParams(double& step, double& speed, int axis, int presetIndex)
{
    // Asks the same frame method as PresetJogParams, but its yes or no answer is not passed on to
    // the driver.
    frame_.GetHandwheelJogParams(step, speed, axis, presetIndex);
}

// ---- the window ----------------------------------------------------------------------------

FrameUsbDevices& Talvex2Frame::UsbDevices()
{
    // Created on the first call, and the same object is returned from then on, so the detected
    // flag and the candidates last between calls.
    if (!usbDevices)
        usbDevices = std::make_unique<FrameUsbDevices>(*this);
    return *usbDevices;
}

void Talvex2Frame::DetectHandwheels()
{
    FrameUsbDevices& devices = UsbDevices();
    if (devices.detected)
        return;
    // Set before the search begins: a message box shown during it runs the event loop, and another
    // idle moment could otherwise start a second detection. It also means that the search is made
    // once, whether or not a device is found.
    devices.detected = true;
    // The frame keeps the driver, while devices serves as the port for the detection's messages
    // and event binding.
    UsbHandwheel = DetectUsbDevice(devices.candidates, this, devices);
}

void Talvex2Frame::OnRemoteControl(RCEvent& event)
{
    // Queued before a modal dialog suspended the input devices: neither a button nor a wheel
    // claim acts under it.
    if (MachineSide().guard.Count() > 0)
        return;
    // The driver pointer is passed as it is, so it is null when the frame holds no device.
    UsbDevices().events.Handle(event.Data(), UsbHandwheel.get());
}

void Talvex2Frame::UpdateHandwheelDisplay()
{
    // Callers need not know whether a device was found; without one this does nothing.
    if (UsbHandwheel)
        UsbHandwheel->UpdateDisplay();
}

} // namespace talvex
