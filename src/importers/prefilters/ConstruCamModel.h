#pragma once
// What the ConstruCAM options dialog does, without its window: the texts its two fields start
// with, their ranges, the choices it starts with, and the options its OK gives. The feed field
// runs from 1 to 60 times the largest axis velocity (mm/min), the speed field over the
// machine's spindle range; both are read clamped into their ranges.
#include "core/EntryRule.h"
#include "importers/prefilters/ImportDinIso.h"

#include <optional>
#include <string>

namespace talvex {

class ConstruCamModel {
public:
    // `initial` holds the machine's default feed and speed; maxAxisVelocity is in mm/s.
    ConstruCamModel(const ConstruCamOptions& initial, double maxAxisVelocity, double minSpeed,
                    double maxSpeed);
    // With the ranges of the machine's settings.
    static ConstruCamModel ForMachine(const ConstruCamOptions& initial);

    const EntryRule& FeedRule() const { return feedRule_; }
    const EntryRule& SpeedRule() const { return speedRule_; }
    // The defaults as the fields show them at opening ("1000.0"), not clamped.
    std::string FeedText() const;
    std::string SpeedText() const;

    // The choices; every opening starts with F converted from mm/s and S left as it is.
    ConstruCamOptions::Feed feed = ConstruCamOptions::Feed::kMmPerSecond;
    bool constantSpeed = false;

    // OK with the fields' texts: the options, or none with the reason when they cannot be used
    // (a constant speed that is not above 0).
    struct Answer {
        std::optional<ConstruCamOptions> options;
        std::string refusal;
    };
    Answer Accept(const std::string& feedText, const std::string& speedText) const;

private:
    ConstruCamOptions initial_;
    EntryRule feedRule_;
    EntryRule speedRule_;
};

} // namespace talvex
