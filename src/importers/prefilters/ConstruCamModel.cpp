/*
 * Turns the dialog's two field texts and its two public choices into import options, or into a
 * reason for refusal. The ranges are fixed at construction, so later changes to the machine's
 * settings do not reach an existing model.
 */
#include "importers/prefilters/ConstruCamModel.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"

namespace talvex {

ConstruCamModel::ConstruCamModel(const ConstruCamOptions& initial, double maxAxisVelocity, double minSpeed,
                                 double maxSpeed)
    : initial_(initial), feedRule_(EntryRule::Float(1.0, 60.0 * maxAxisVelocity)),
      speedRule_(EntryRule::Float(minSpeed, maxSpeed))
{
}

ConstruCamModel ConstruCamModel::ForMachine(const ConstruCamOptions& initial)
{
    const MachineSettings& settings = GetMachineSettings();
    // PathFeedMax goes in per second and the constructor multiplies it by 60: 100 becomes an upper
    // feed limit of 6000.
    return ConstruCamModel(initial, GetAxisParameters().PathFeedMax, settings.MinS, settings.MaxS);
}

std::string ConstruCamModel::FeedText() const
{
    return FormatFixed(initial_.feedValue, 9, true);
}

std::string ConstruCamModel::SpeedText() const
{
    return FormatFixed(initial_.speedValue, 9, true);
}

ConstruCamModel::Answer ConstruCamModel::Accept(const std::string& feedText,
                                                const std::string& speedText) const
{
    // Both numbers are filled in whatever was chosen, so a reader must look at feed and
    // constantSpeed first. Clamping alone does not rule out speed 0, since the spindle range may
    // begin there.
    ConstruCamOptions options;
    options.feed = feed;
    options.feedValue = feedRule_.ReadClamped(feedText);
    options.constantSpeed = constantSpeed;
    options.speedValue = speedRule_.ReadClamped(speedText);
    // S0 in every S word would stop the spindle for the whole program.
    if (constantSpeed && !(options.speedValue > 0))
        return {std::nullopt, Translate("The constant speed must be above 0.")};
    return {options, {}};
}

} // namespace talvex
