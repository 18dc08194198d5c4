#pragma once
// The pre-filter for DIN/ISO programs of the ConstruCAM-3D post-processor (its ZozOZ-ED export):
// F words in mm/s become mm/min or a constant feed, S words a constant speed, as the operator
// chooses. The first line (the post-processor's mark) is replaced by a line of our own; a "%"
// that begins it, the program start, is kept on a line after ours.
#include "importers/prefilters/ImportFilter.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace talvex {

// What the operator chose in the ConstruCAM options.
struct ConstruCamOptions {
    enum class Feed { kLeave, kMmPerSecond, kConstant };
    Feed feed = Feed::kLeave;
    double feedValue = 0; // mm/min, for kConstant
    bool constantSpeed = false;
    double speedValue = 0; // 1/min
};

// Asks the operator, starting from `initial` (the machine's default feed and speed); nullopt
// when the operator cancels. Without a prompt installed every question is cancelled, so
// ConstruCAM programs load unchanged.
using ConstruCamPrompt =
    std::function<std::optional<ConstruCamOptions>(wxWindow* parent, const ConstruCamOptions& initial)>;
// Installs the prompt (an empty one cancels); returns the one installed before.
ConstruCamPrompt SetConstruCamPrompt(ConstruCamPrompt prompt);

class ImportDinIso : public ImportFilter {
public:
    explicit ImportDinIso(std::string fileName);

    // 100 for a ConstruCAM program (mark on line 1, export mark on line 3); 20 for a file of
    // three lines or more with the extension din, nc, tap or iso; else 0. A "*.converted" file
    // is not read.
    int Detect() override;
    // Asks for the options; a constant feed of 0 or less fails. Sets the machine's default feed
    // or speed when a constant one was chosen.
    bool Convert(wxWindow* parent) override;
    std::string GetOutputName() const override { return outputName_; }

    // Finds the first `letter` outside "(...)" comments, reads the value text after it (digits,
    // "+", "-", "."; it may be empty and then reads 0) and removes that text from the line.
    // Returns the position after the letter, or npos.
    static std::size_t FindWord(std::string& line, char letter, double& value);

    // One program line with the chosen options applied (the first F word, then the first S
    // word); false when a new value cannot be written as a number.
    bool RewriteLine(std::string& line) const;

private:
    std::string outputName_;
    bool detected_ = false;
    bool changeF_ = false;
    bool constantF_ = false;
    bool constantS_ = false;
    double feedValue_ = 0;
    double speedValue_ = 0;
};

} // namespace talvex
