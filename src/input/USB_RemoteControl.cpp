/*
 * Turns the 8-byte reports of the remote control into override, jog and button events and keeps
 * its three text lines and LEDs up to date. OnReport compares the four analog bytes with the last
 * ones, posts what changed and then hands the button bytes to DecodeButtons, which may turn the
 * page through NextPage. UpdateDisplay reads the page, overrides and jog speed that the reader
 * thread leaves in atomics, and sends only lines whose text changed. The posted codes and pad
 * directions are remembered, so that a page change or a lost device can release exactly what the
 * receivers hold.
 */
#include "input/USB_RemoteControl.h"

#include "core/Logging.h"
#include "core/TextDecoding.h"
#include "input/RCEvent.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace talvex {
namespace {

// The position in this table decides the meaning: entry i sends code i + 1, except entries 8 and
// 9, whose code depends on the page, and entry 11, the page key. Reordering the masks changes the
// codes.
constexpr std::uint32_t kButtonMasks[12] = {0x400000, 0x000400, 0x800000, 0x000800, 0x000001, 0x004000,
                                            0x000002, 0x008000, 0x000040, 0x000010, 0x000080, 0x000020};
constexpr int kPageKey = 11;
constexpr unsigned char kFirstReport = 170;

double StepOfSelector(int selector)
{
    static constexpr double kSteps[5] = {0.001, 0.01, 0.1, 1.0, 10.0};
    return selector >= 0 && selector < 5 ? kSteps[selector] : 0.0;
}

// Compares the whole button word, not single bits: a direction is seen only while its two bits are
// set and no other key is down. Anything else counts as a pad at rest.
int PadPattern(std::uint32_t word)
{
    switch (word) {
    case 0x00000C:
        return 0x1;
    case 0x030000:
        return 0x2;
    case 0x000300:
        return 0x4;
    case 0x003000:
        return 0x8;
    default:
        return 0;
    }
}

} // namespace

USB_RemoteControl::USB_RemoteControl(wxEvtHandler* receiver, HidReaderEnv env)
    : HidHandWheelDriver(receiver, std::move(env))
{
    LogMessage(0x16, "*RemoteControl Constructor");
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i] = HidKey{kButtonMasks[i]};
    // 0xAA is 170, the value of kFirstReport, so the first report posts all four analog values
    // even where they happen to equal the fill.
    raw_.fill(0xAA);
    // The line cache starts blank, so a blank line is not sent until other text has been shown
    // there.
    for (auto& line : lines_)
        line.fill(' ');
    // Comes last because reports may arrive from here on and use the buttons and raw bytes set
    // above.
    StartReader(1);
}

USB_RemoteControl::~USB_RemoteControl()
{
    LogMessage(0x16, "RemoteControl Destructor");
    StopReader();
}

bool USB_RemoteControl::Init()
{
    return StartDevice("RemoteControl", kVendorId, kProductId);
}

// Two straight lines meet at 128, so the middle of the pot is exactly 100 %. 64 gives 50, and 200
// gives 72 / 127 x 50 + 100, about 128.3.
double USB_RemoteControl::PotToPercent(int v)
{
    if (v <= 0)
        return 0.0;
    if (v == 128)
        return 100.0;
    if (v >= 255)
        return 150.0;
    if (v < 128)
        return v / 128.0 * 100.0;
    return (v - 128) / 127.0 * 50.0 + 100.0;
}

double USB_RemoteControl::PotToJogSpeed(int v, double ceiling)
{
    if (v == 0 || !(ceiling > 0.0))
        return 0.0;
    const double k = 0.07861635220125786;
    const double h = ceiling / 2.0;
    const double d = std::log(h / k) / 0.058268908123975824; // ln 1.06
    // At least 1: a ceiling so high that the curve never turns linear would divide by 0.
    const int n = std::max(1, static_cast<int>(255.0 - d));
    if (d >= v)
        return std::pow(1.06, v) * k;
    const int m = static_cast<int>(v - d);
    return h / n * m + h;
}

void USB_RemoteControl::OnReport(const unsigned char* data, int length, std::uint32_t)
{
    if (length != kReportLength)
        return;
    RCEvent event(RC_DATA_EVENT);
    int flags = 0;
    // Read before the step byte is stored below, since that store ends the first-report state for
    // the following reports.
    const bool first = raw_[3] == kFirstReport;
    if (data[1] != raw_[0] || first) {
        raw_[0] = data[1];
        flags |= kRcFeedOverride;
        feed_ = PotToPercent(data[1]);
        event.SetFeedOverride(feed_.load());
    }
    if (data[2] != raw_[1] || first) {
        raw_[1] = data[2];
        flags |= kRcSpindleOverride;
        spindle_ = PotToPercent(data[2]);
        event.SetSpindleOverride(spindle_.load());
    }
    if (data[3] != raw_[2] || first) {
        raw_[2] = data[3];
        flags |= kRcJogSpeed;
        const AxisParameters& axes = GetAxisParameters();
        // The pot reaches two thirds of PathFeedMax at most. At the top of its travel the speed
        // becomes 0 instead when JogRapid is set, and the display then shows 0 too.
        const double ceiling = axes.PathFeedMax * 0.6666666666666666;
        double speed = PotToJogSpeed(data[3], ceiling);
        if (speed >= ceiling)
            speed = axes.JogRapid ? 0.0 : ceiling;
        jogSpeed_ = speed;
        event.SetJogSpeed(speed);
    }
    if (data[4] != raw_[3] || first) {
        raw_[3] = data[4];
        flags |= kRcJogStep;
        event.SetJogStep(StepOfSelector(data[4]));
    }
    event.SetFlags(flags);
    // Posted before the buttons are decoded, so a jog key in the same report finds the new speed
    // and step already queued ahead of it.
    Post(event);
    DecodeButtons(data);
}

void USB_RemoteControl::DecodeButtons(const unsigned char* data)
{
    const std::uint32_t word = ButtonWord(data + 5);
    ForEachEdge(buttons_, word, [this](int i, HidKey& b) {
        // The page key acts on its press only and never reaches PostKeyEdge. As the last entry, it
        // is handled after the edges of the two paged keys in the same report.
        if (i == kPageKey) {
            if (b.pressed)
                NextPage();
            return;
        }
        // On page 2, entries 8 and 9 send 29 and 30; entry 10 sends 11 on every page.
        int code = i + 1;
        if (i == 8)
            code = page_.load() * 10 + 9;
        else if (i == 9)
            code = page_.load() * 10 + 10;
        PostKeyEdge(b, code);
    });

    const int pattern = PadPattern(word);
    if (pattern == lastPattern_)
        return;
    // Read after the key edges, because the page key may just have changed it. A press of
    // direction 2 on page 1 sends (1 + 1) x 100 + 2 = 202.
    const int page = page_.load();
    for (int j = 0; j < 4; ++j) {
        const int bit = 1 << j;
        // A release uses the page of the press. One stored page is enough for all directions
        // because NextPage empties the posted set whenever the page changes.
        if ((postedPattern_ & bit) && !(pattern & bit)) {
            PostButton(kRcDerivedButton, (postedPatternPage_ + 1) * 100 + j, false);
            postedPattern_ &= ~bit;
        } else if ((pattern & bit) && !(lastPattern_ & bit)) {
            PostButton(kRcDerivedButton, (page + 1) * 100 + j, true);
            postedPattern_ |= bit;
            postedPatternPage_ = page;
        }
    }
    lastPattern_ = pattern;
}

void USB_RemoteControl::NextPage()
{
    const int page = (page_.load() + 1) % 3;
    page_ = page;
    // A held pad direction is released under its old page and not pressed again.
    for (int j = 0; j < 4; ++j)
        if (postedPattern_ & (1 << j))
            PostButton(kRcButton, (postedPatternPage_ + 1) * 100 + j, false);
    postedPattern_ = 0;
    // A held paged key moves to the new page: release the old code, press the new.
    for (int entry : {8, 9}) {
        HidKey& paged = buttons_[static_cast<std::size_t>(entry)];
        // A key whose press was already released at a device loss has posted code 0 and must not
        // come back as a press here. Otherwise, going from page 0 to 1 with entry 8 held sends the
        // release of 9 and the press of 19.
        if (!paged.pressed || paged.postedCode == 0)
            continue;
        PostButton(kRcButton, paged.postedCode, false);
        paged.postedCode = page * 10 + (entry == 8 ? 9 : 10);
        PostButton(kRcButton, paged.postedCode, true);
    }
    lastPage_ = page;
}

void USB_RemoteControl::OnDeviceLost()
{
    ReleaseKeys(buttons_);
    for (int j = 0; j < 4; ++j)
        if (postedPattern_ & (1 << j))
            PostButton(kRcDerivedButton, (postedPatternPage_ + 1) * 100 + j, false);
    // lastPattern_ is kept, so a direction still held when the device returns does not count as a
    // new press.
    postedPattern_ = 0;
}

void USB_RemoteControl::WriteLine(const std::string& text, int line)
{
    if (line < 1 || line > 3)
        return;
    // Encoded before the length test because the limit is 16 bytes on the display, while the text
    // may use more bytes than it has characters.
    const std::string bytes = EncodeWindows1252(text);
    if (bytes.size() > 16)
        return;
    std::array<unsigned char, 16> content;
    // Padding with spaces lets a shorter text wipe the end of the longer one before it.
    content.fill(' ');
    std::memcpy(content.data(), bytes.data(), bytes.size());
    auto& cache = lines_[static_cast<std::size_t>(line - 1)];
    if (content == cache)
        return;
    cache = content;
    std::array<unsigned char, kFeatureLength> report{};
    report[1] = static_cast<unsigned char>(line);
    std::memcpy(report.data() + 2, content.data(), content.size());
    SendReport(report.data(), kFeatureLength); // a failed send waits for the next change
}

void USB_RemoteControl::UpdateLeds(std::int32_t bits)
{
    std::uint16_t word = 0;
    if (bits & (1 << kModalSpindleCw))
        word |= 0x0200;
    if (bits & ((1 << kModalSpindleCcw) | (1 << kModalCoolantFlood)))
        word |= 0x4000;
    if (bits & (1 << kModalCoolantMist))
        word |= 0x1000;
    if (bits & (1 << kModalToolLength))
        word |= 0x0800;
    std::array<unsigned char, kFeatureLength> report{};
    report[1] = 5;
    // High byte first, the reverse of the order in ButtonWord.
    report[2] = static_cast<unsigned char>(word >> 8);
    report[3] = static_cast<unsigned char>(word & 0xFF);
    if (word != ledWord_) {
        ledWord_ = word;
        SendReport(report.data(), kFeatureLength);
        return;
    }
    if (++ledRepeat_ >= kLedRepeat) {
        ledRepeat_ = 0;
        report[1] = 0;
        SendReport(report.data(), kFeatureLength);
    }
}

bool USB_RemoteControl::UpdateDisplay()
{
    MachineState& view = ActiveState();
    UpdateLeds(view.GetModalBits());

    const AxisVector program = ProgramPosition(view);
    const AxisMap& map = GetAxisMap();
    static constexpr char kLetters[] = "XYZABC";
    std::array<std::string, 6> texts;
    std::size_t count = 0;
    // Collects only the axes the machine has, without gaps, and each page shows two of them. With
    // X, Y, Z and A, page 1 shows Z and A, and page 2 leaves its fields blank because the unused
    // texts are empty. Three pages of two fit the six texts exactly.
    for (int code = 1; code <= 6; ++code) {
        if (!map.HasLetter(code))
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "%c:%8.3f", kLetters[code - 1], program[map.AxisOfLetter(code)]);
        texts[count++] = text;
    }

    std::array<std::string, 3> lines{std::string(16, ' '), std::string(16, ' '), std::string(16, ' ')};
    const auto page = static_cast<std::size_t>(page_.load());
    PutText(lines[0], 0, texts[page * 2], 11);
    PutText(lines[1], 0, texts[page * 2 + 1], 11);
    PutOverrides(lines[0], lines[1], feed_.load(), spindle_.load());
    char text[64];
    // The stored speed is per second and is shown per minute. The text stops before column 10,
    // where the tool number begins.
    std::snprintf(text, sizeof text, "Jog:%5.f", jogSpeed_.load() * 60.0);
    PutText(lines[2], 0, text, 10);
    PutToolAndSystem(lines[2], view);
    for (int i = 0; i < 3; ++i)
        WriteLine(lines[static_cast<std::size_t>(i)], i + 1);
    return true;
}

} // namespace talvex
