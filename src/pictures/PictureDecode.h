#pragma once
// Pictures from outside the program are decoded in a short-lived helper process of the project's
// own (talvex-picture-decoder, installed beside the program) under memory and CPU-time limits:
// a decoder that crashes, runs out of its limits or hangs costs a refusal, never the program.
// The cheap header checks run first, for fast refusals that name the fault.
#include "pictures/PictureCheck.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace talvex {

struct DecodedPicture {
    std::uint32_t width = 0, height = 0;
    std::vector<unsigned char> rgb;   // width x height x 3, top row first
    std::vector<unsigned char> alpha; // width x height, or empty when opaque
    // The resolution the file recorded, in the toolkit's units (1 inches, 2 cm); unit 0: none.
    int resolutionUnit = 0, resolutionX = 0, resolutionY = 0;
    std::string error;                // why it was refused; empty when decoded
    PictureFormat format = PictureFormat::kNone; // what the first bytes said
    bool tooLarge = false;
    bool cancelled = false;           // ended by PictureDecoding::cancel; error is empty then
    std::chrono::milliseconds helperCpu{0}; // the CPU time the helper spent on it
    bool Ok() const { return error.empty() && width > 0 && height > 0; }
};

struct PictureDecoding {
    double maxPixels = kMaxPicturePixels;
    // The helper's answer is awaited this long, whatever it is doing.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // Its own CPU time, in seconds; 0: in proportion to maxPixels (PictureCpuSeconds).
    int cpuSeconds = 0;
    // The helper program; empty: the one beside the program (PictureDecoderPath).
    std::string helper;
    // Set by another thread, it ends the decoding at once: the helper is killed and reaped and
    // the result is `cancelled`. Null: the decoding cannot be cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// What the icons of a start or a settings import may cost together: the helper's own CPU time,
// what they cost whatever the machine's load; and, as a last resort against a helper that waits
// without working, the clock's time from the first icon on.
inline constexpr std::chrono::milliseconds kIconsCpuTime{3000};
inline constexpr std::chrono::milliseconds kIconsClockTime{30000};

// The icons of one start or one settings import: their decoding holds the window, so an icon
// the budget no longer covers is refused instead. The clock starts at the first icon: a question
// to the user before it does not count.
class IconsBudget {
public:
    explicit IconsBudget(std::chrono::milliseconds cpu = kIconsCpuTime,
                         std::chrono::milliseconds clock = kIconsClockTime)
        : cpuLeft_(cpu), clock_(clock)
    {
    }
    // `how` limited to what is left for the next icon; false when nothing is.
    bool Next(PictureDecoding& how);
    // What the last icon cost.
    void Spend(std::chrono::milliseconds helperCpu) { cpuLeft_ -= helperCpu; }

private:
    std::chrono::milliseconds cpuLeft_, clock_;
    std::chrono::steady_clock::time_point until_{};
    bool started_ = false;
};

// The helper's CPU time for pictures of up to maxPixels: a second for an icon's limit, 20 for a
// drawing's.
int PictureCpuSeconds(double maxPixels);

// The helper beside the running program, else the one of the build tree it was built in; empty
// when neither is there.
std::string PictureDecoderPath();

// The checked picture decoded by the helper, or the reason it is refused.
DecodedPicture DecodePicture(const std::string& path, const PictureDecoding& how = {});

// DecodePicture on a thread of its own, while the calling thread calls `turn` with the time
// spent about every `every` until the picture is decoded or refused. When `turn` answers false
// the decoding is cancelled (the helper ended at once) and the result is `cancelled`. Any
// `cancel` in `how` is replaced by the call's own.
DecodedPicture DecodePictureWhile(const std::string& path, const PictureDecoding& how,
                                  const std::function<bool(std::chrono::milliseconds spent)>& turn,
                                  std::chrono::milliseconds every = std::chrono::milliseconds(30));

// The helper's message for a crash or a limit other than its time.
std::string DecoderFailedText();
// The message for a picture of a layout its format allows that its decoder cannot read.
std::string DecoderUnsupportedText();
// The message for a helper ended at its time limit (its CPU time, or the wait for its answer).
std::string DecoderTimeText(double seconds);

} // namespace talvex
