/*
 * Carries what the USB handwheel drivers share: it runs the HID reader, turns its callbacks into
 * RCEvents for the registered receivers, and builds and sends display data. A derived driver calls
 * StartReader, then StartDevice from its Init, and StopReader before its own members go away.
 * Input arrives in the reader thread through OnReport and leaves through the Post functions.
 * Output goes the other way, from the Put helpers through SendReport or SendFeatureBlock to the
 * reader, and both of these give up when no device is open.
 */
#include "input/USB_HandWheel.h"

#include "core/Logging.h"
#include "input/RCEvent.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>

namespace talvex {

HidHandWheelDriver::HidHandWheelDriver(wxEvtHandler* receiver, HidReaderEnv env) : env_(std::move(env))
{
    receivers_.Clear();
    receivers_.Add(receiver);
}

HidHandWheelDriver::~HidHandWheelDriver()
{
    StopReader();
}

void HidHandWheelDriver::StartReader(int mode)
{
    // The callbacks capture this, so the reader must never outlive the driver, and OnReport may
    // run as soon as the device delivers. Everything a derived class reads in its handlers has to
    // be set before this call.
    reader_ = std::make_unique<HID_API>(
        [this](const unsigned char* data, int length, std::uint32_t stamp) { OnReport(data, length, stamp); },
        [this](int connected) { OnConnection(connected); }, mode,
        mode == 3 ? HidReportCallback([this](const unsigned char* data, int length,
                                             std::uint32_t stamp) { OnSecondReport(data, length, stamp); })
                  : HidReportCallback(),
        env_);
    reader_->SetLossCallback([this] { OnDeviceLost(); });
}

// Does nothing without a reader, so the base destructor may call it again after a derived
// destructor has done so. The derived call is still needed: once the derived part is destroyed, a
// callback would reach a pure virtual OnReport.
void HidHandWheelDriver::StopReader()
{
    if (!reader_)
        return;
    // The stop first: a callback waiting in the reader thread ends its wait and lets go.
    reader_->RequestStop();
    reader_->ClearCallbacks();
    reader_.reset();
}

// Needs StartReader first, because reader_ is used without a test. It blocks the caller for up to
// kInitTimeoutMs while the search runs in the reader.
bool HidHandWheelDriver::StartDevice(const char* name, int vendorId, int productId)
{
    LogMessage(0x14, "%s Init", name);
    reader_->SetVidPid(vendorId, productId);
    reader_->WaitForEnumeration(kInitTimeoutMs);
    if (reader_->IsConnected()) {
        reader_->SetAlwaysRead(true);
        LogMessage(0x13, "%s Init OK", name);
        return true;
    }
    LogMessage(0x13, "%s Init failed", name);
    // The reasons are tested from the most basic to the most specific: without a library there is
    // no search, without a finished search the record count says nothing, and an open error needs
    // a record.
    const HidDiagnosis d = reader_->Diagnose();
    if (d.noLibrary)
        LogMessage(0x13, "%s: no HID library (%s)", name, d.libraryError.c_str());
    else if (!reader_->IsEnumerated())
        LogMessage(0x13, "%s: the USB device search did not end within %d ms", name, kInitTimeoutMs);
    else if (d.records == 0)
        LogMessage(0x13, "%s: no USB device %04X:%04X", name, vendorId, productId);
    else if (!d.openError.empty())
        LogMessage(0x13,
                   "%s: USB device %04X:%04X found but not opened (%s); the udev rule of "
                   "resources/udev gives access to it (see README)",
                   name, vendorId, productId, d.openError.c_str());
    else
        LogMessage(0x13, "%s: USB device %04X:%04X found without an interface to read", name, vendorId,
                   productId);
    return false;
}

bool HidHandWheelDriver::SendReport(unsigned char* report, int length)
{
    if (!reader_ || !reader_->IsOpen())
        return false;
    // Byte 0 of the caller's buffer is overwritten, so the payload has to start at byte 1.
    report[0] = 0;
    return reader_->SendFeatureReport(report, length);
}

void HidHandWheelDriver::PostJogStart(int axis, double step, double speed) const
{
    RCEvent event(RC_DATA_EVENT);
    event.SetFlags(kRcAxis).SetAxis(axis).SetJogStep(step).SetJogSpeed(speed).SetPresetIndex(-1);
    Post(event);
}

void HidHandWheelDriver::PostJogEnd() const
{
    RCEvent event(RC_DATA_EVENT);
    event.SetFlags(kRcAxis).SetAxis(-1);
    Post(event);
}

void HidHandWheelDriver::WaitForHandwheelJogEnd()
{
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd || !reader_)
        return;
    const std::int64_t start = reader_->NowMs();
    // Polls every 10 ms. A false from Sleep ends the wait at once, so that StopReader is not held
    // up for the rest of the time limit.
    while (backEnd->IsHandwheelJogActive() && reader_->NowMs() - start < kJogEndWaitMs)
        if (!reader_->Sleep(10))
            break;
}

void HidHandWheelDriver::PostButton(int flags, int code, bool pressed) const
{
    RCEvent event(RC_DATA_EVENT);
    event.SetFlags(flags).SetButton(code).SetPressed(pressed);
    Post(event);
}

// The code argument counts only for a press. A release repeats the stored code, so a key pressed
// as 9 is released as 9 even if it would now be 19. Code 0 means nothing posted, so a key must not
// use it as its own code; after ReleaseKeys the late release of a held key posts nothing.
void HidHandWheelDriver::PostKeyEdge(HidKey& key, int code) const
{
    if (key.pressed) {
        key.postedCode = code;
        PostButton(kRcButton, code, true);
    } else if (key.postedCode != 0) {
        PostButton(kRcButton, key.postedCode, false);
        key.postedCode = 0;
    }
}

void HidHandWheelDriver::OnConnection(int connected)
{
    RCEvent event(RC_STATUS_EVENT);
    event.SetConnected(connected != 0);
    Post(event);
}

AxisVector HidHandWheelDriver::ProgramPosition(const MachineState& view)
{
    AxisVector machine;
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->GetActPos(machine);
    return view.GetCurrTransformation().FromMachine(machine);
}

void HidHandWheelDriver::PutText(std::string& line, std::size_t column, const std::string& text,
                                 std::size_t width)
{
    if (column >= line.size())
        return;
    // The smallest of the three limits keeps the line at its length: replace takes out as many
    // characters as it puts in, so the fields to the right stay in their columns.
    const std::size_t n = std::min({width, text.size(), line.size() - column});
    line.replace(column, n, text, 0, n);
}

void HidHandWheelDriver::PutOverrides(std::string& line1, std::string& line2, double feed, double spindle)
{
    char text[64];
    // The number is padded to three places, so 7 gives "F  7%" and 100 gives "F100%", both five
    // characters wide. A shorter value therefore leaves no old digits behind.
    std::snprintf(text, sizeof text, "F%3.f%%", feed);
    PutText(line1, 11, text, 5);
    std::snprintf(text, sizeof text, "S%3.f%%", spindle);
    PutText(line2, 11, text, 5);
}

void HidHandWheelDriver::PutToolAndSystem(std::string& line3, const MachineState& view)
{
    char text[32];
    std::snprintf(text, sizeof text, "T%d", view.GetCurrToolNumber());
    PutText(line3, 10, text, 3);
    // Coordinate system 1 is shown as G54, 2 as G55 and so on. The width of 3 cuts longer texts.
    std::snprintf(text, sizeof text, "G%d", view.GetCurrTransNum() + 53);
    PutText(line3, 13, text, 3);
}

namespace {

// floor(v) as an int; false when v is not finite or floor(v) lies beyond the int range.
bool FloorToInt(double v, long long& out)
{
    // NaN and infinity are refused here and large values below, before the cast, because
    // converting a double outside the target range is undefined. On false, out keeps its old
    // value.
    if (!std::isfinite(v))
        return false;
    const double f = std::floor(v);
    if (f < std::numeric_limits<int>::min() || f > std::numeric_limits<int>::max())
        return false;
    out = static_cast<long long>(f);
    return true;
}

void Put16(unsigned char* field, unsigned value)
{
    field[0] = static_cast<unsigned char>(value & 0xFF);
    field[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

} // namespace

void HidHandWheelDriver::PutCoordinate(unsigned char* field, double value)
{
    const bool negative = value < 0;
    // Half a thousandth is added to the magnitude so that the cuts below round to three decimals,
    // the same way for both signs.
    const double a = std::fabs(value) + 0.0005;
    long long whole = 0;
    if (!FloorToInt(a, whole)) {
        std::fill_n(field, 4, 0);
        return;
    }
    // Thousandths times 10 give at most 9990, which leaves bit 15 free for the sign. For -12.3456,
    // a is 12.3461, the whole part 12 and the fraction 3460 (0x0D84), so the field becomes 0C 00
    // 84 8D.
    unsigned fraction = static_cast<unsigned>(std::floor((a - static_cast<double>(whole)) * 1000.0)) * 10;
    if (negative)
        fraction |= 0x8000;
    Put16(field, static_cast<unsigned>(whole & 0xFFFF));
    Put16(field + 2, fraction);
}

void HidHandWheelDriver::PutValue16(unsigned char* field, double value)
{
    long long whole = 0;
    Put16(field, FloorToInt(value, whole) ? static_cast<unsigned>(whole & 0xFFFF) : 0);
}

bool HidHandWheelDriver::SendFeatureBlock(const unsigned char* block, int length, unsigned char reportId)
{
    if (!reader_ || !reader_->IsOpen())
        return false;
    bool sent = false;
    // Each report takes the id and 7 bytes of the block; a shorter last piece is filled up with
    // zeros by the initializer. A block of 42 bytes needs six reports, and the first failure drops
    // the rest.
    for (int offset = 0; offset < length; offset += 7) {
        unsigned char report[8] = {reportId};
        std::copy(block + offset, block + std::min(length, offset + 7), report + 1);
        sent = reader_->SendFeatureReport(report, 8);
        if (!sent)
            break;
    }
    return sent;
}

bool HidHandWheelDriver::ResetXhcDisplay()
{
    // Starts with the same three bytes as the block of USB_XHC::UpdateDisplay and leaves all
    // fields behind them zero.
    unsigned char block[42] = {0xFE, 0xFD, 0x0F};
    return SendFeatureBlock(block, sizeof block, 6);
}

} // namespace talvex
