#pragma once
// USB_HandWheel: the interface of the USB handwheel and remote-control drivers, through which the
// main window and the hotkey dialog talk to the one driver whose device was found; and
// HidHandWheelDriver, the part every driver shares: its receivers, its reader and its start.
#include "core/AxisVector.h"
#include "input/HidReader.h"
#include "input/RcEventData.h"
#include "input/RcReceiverList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class wxEvtHandler;

namespace talvex {

class MachineState;

class USB_HandWheel {
public:
    virtual ~USB_HandWheel() = default;
    // Appends a receiver, disabled; the new count (the 1-based position of the new entry).
    virtual int AddReceiver(wxEvtHandler* handler) = 0;
    // False when the position is outside 1..count.
    virtual bool RemoveReceiver(int position) = 0;
    // The first entry with this handler; false when there is none.
    virtual bool RemoveReceiver(wxEvtHandler* handler) = 0;
    virtual void EnableReceiver(bool on, wxEvtHandler* handler) = 0;
    // Refreshes the device's display from the machine state; false when a send failed.
    virtual bool UpdateDisplay() = 0;
    // The display's idle state, before the driver is deleted.
    virtual bool ResetDisplay() = 0;
    // The device's axis switch is not OFF.
    virtual bool IsSwitchOn() = 0;
    virtual bool IsConnected() = 0;
    // Looks for the device; true when it is connected. Returns within about 2 s.
    virtual bool Init() = 0;
    // 2 remote control, 3 hand wheel.
    virtual int GetType() = 0;
    // The jog step of handwheel jogging, for devices that show it.
    virtual void SetValue(double value) = 0;
};

// The devices of the five drivers; the udev rule in resources/udev opens exactly these.
struct UsbHandWheelDevice {
    const char* driver;
    int vendorId;
    int productId;
    int mode; // reader mode
};
inline constexpr std::array<UsbHandWheelDevice, 5> kUsbHandWheelDevices{{
    {"USB_RemoteControl", 0x015C, 0x0100, 1},
    {"USB_Analoge_RC", 0x04D8, 0xED16, 1},
    {"USB_XHC", 0x10CE, 0xEB70, 2},
    {"USB_XHC04B", 0x10CE, 0xEB93, 2},
    {"TALVEXFB", 0x04D8, 0x0666, 3},
}};

// The table entry of a driver, so each driver takes its ids from the one table.
constexpr const UsbHandWheelDevice& HandWheelDevice(std::string_view driver)
{
    for (const UsbHandWheelDevice& d : kUsbHandWheelDevices) {
        if (driver == d.driver)
            return d;
    }
    throw "unknown handwheel driver"; // a compile error in a constant expression
}

// A key of a device's button word.
struct HidKey {
    std::uint32_t mask = 0;
    bool pressed = false; // in the last report
    int postedCode = 0;   // the code of the press the receivers hold, 0 when none
};

class HidHandWheelDriver : public USB_HandWheel {
public:
    // How long Init waits for the reader's first enumeration pass.
    static constexpr int kInitTimeoutMs = 2000;
    // The longest wait for a receiver to end hand-wheel jogging: with none enabled it never does.
    static constexpr int kJogEndWaitMs = 500;

    ~HidHandWheelDriver() override;

    int AddReceiver(wxEvtHandler* handler) override { return receivers_.Add(handler); }
    bool RemoveReceiver(int position) override { return receivers_.Remove(position); }
    bool RemoveReceiver(wxEvtHandler* handler) override { return receivers_.Remove(handler); }
    void EnableReceiver(bool on, wxEvtHandler* handler) override { receivers_.Enable(on, handler); }
    bool IsConnected() override { return reader_ && reader_->IsConnected(); }
    // Defaults of the devices without a display reset, an axis switch or a shown jog step.
    bool ResetDisplay() override { return false; }
    bool IsSwitchOn() override { return false; }
    void SetValue(double) override {}

    // The reader, for tests that step it.
    HID_API& Reader() { return *reader_; }

protected:
    // Empties the receiver list and appends the receiver, disabled.
    HidHandWheelDriver(wxEvtHandler* receiver, HidReaderEnv env);

    // The last step of a derived constructor: the reader's callbacks reach the derived object.
    // Mode 3 delivers the second interface's reports to OnSecondReport.
    void StartReader(int mode);
    // The first step of a derived destructor: no callback runs afterwards.
    void StopReader();
    // The start of Init: looks for the device, logs why it was not found.
    bool StartDevice(const char* name, int vendorId, int productId);

    void Post(const RCEvent& event) const { receivers_.Post(event); }
    // A claim on hand-wheel jogging with the driver's own speed and step (preset index -1).
    void PostJogStart(int axis, double step, double speed) const;
    // The end of the driver's claim on hand-wheel jogging (axis -1).
    void PostJogEnd() const;
    // In the reader thread: waits until the active back end has left hand-wheel jogging, at most
    // kJogEndWaitMs and never past a stop of the reader.
    void WaitForHandwheelJogEnd();
    // A data event of a button edge.
    void PostButton(int flags, int code, bool pressed) const;
    // Report id 0 into byte 0 and the report out; false while the device is not connected.
    bool SendReport(unsigned char* report, int length);
    // Three report bytes as a little-endian button word.
    static std::uint32_t ButtonWord(const unsigned char* bytes)
    {
        return bytes[0] | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16);
    }
    // Calls edge(index, key) for each key whose state in the word differs from the last report,
    // after updating its state.
    template <class Keys, class Edge> static void ForEachEdge(Keys& keys, std::uint32_t word, Edge edge)
    {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const bool pressed = (word & keys[i].mask) != 0;
            if (pressed == keys[i].pressed)
                continue;
            keys[i].pressed = pressed;
            edge(static_cast<int>(i), keys[i]);
        }
    }
    // Posts a key's edge: a press with the code, or the release of the code it was pressed with.
    void PostKeyEdge(HidKey& key, int code) const;
    // Posts the release of every key the receivers hold pressed. The pressed state stays: a key
    // still held when the device returns needs a new press.
    template <class Keys> void ReleaseKeys(Keys& keys) const
    {
        for (HidKey& key : keys) {
            if (key.postedCode != 0)
                PostButton(kRcButton, key.postedCode, false);
            key.postedCode = 0;
        }
    }

    // In the reader thread: one input report that the reader delivers.
    virtual void OnReport(const unsigned char* data, int length, std::uint32_t stamp) = 0;
    // In the reader thread: a report of the second interface (mode 3).
    virtual void OnSecondReport(const unsigned char*, int, std::uint32_t) {}
    // In the reader thread, at the first failed read after a good one: release what is pressed.
    virtual void OnDeviceLost() {}

    // Display helpers of the three-line displays.
    // The active back end's position in the view's program coordinates (zero without a back end).
    static AxisVector ProgramPosition(const MachineState& view);
    // Up to width bytes of text into line from column.
    static void PutText(std::string& line, std::size_t column, const std::string& text, std::size_t width);
    // "F100%" and "S100%" into columns 11..15 of the first two lines; "T<tool>" into columns
    // 10..12 and "G54" (the coordinate system) into columns 13..15 of the third.
    static void PutOverrides(std::string& line1, std::string& line2, double feed, double spindle);
    static void PutToolAndSystem(std::string& line3, const MachineState& view);

    // Display helpers of the XHC handsets (little-endian fields).
    // A coordinate: 16-bit integer part, then the fraction in 0.0001 (a multiple of 10) with bit
    // 15 set for a negative value. A value that is not finite or beyond the int range is sent as 0.
    static void PutCoordinate(unsigned char* field, double value);
    // The low 16 bits of floor(value), 0 where PutCoordinate sends 0.
    static void PutValue16(unsigned char* field, double value);
    // The block as feature reports of the report id and the next 7 bytes, each only after the
    // previous one was sent; the result of the last one attempted.
    bool SendFeatureBlock(const unsigned char* block, int length, unsigned char reportId);
    // The idle display of the XHC handsets.
    bool ResetXhcDisplay();

    std::unique_ptr<HID_API> reader_;

private:
    void OnConnection(int connected);

    HidReaderEnv env_;
    RcReceiverList receivers_;
};

} // namespace talvex
