/*
 * Moves the maintenance and lubrication settings into the page's values and back. Each interval
 * travels with a tick that loading derives from the value, and that decides on storing whether the
 * value or 0 is written. Storing does not check the document name; MaintenanceCanSave does that
 * and tells the operator.
 */
#include "ui/config/MaintenanceSettings.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/MachineSettings.h"
#include "ui/config/ConfigModel.h"

#include <string_view>
#include <type_traits>

namespace talvex {

namespace {

// The interval fields of the settings, const or not, in the page's order.
template <class Settings> auto Intervals(Settings& s)
{
    using Field = std::conditional_t<std::is_const_v<Settings>, const double*, double*>;
    // The order must match the MaintenanceInterval enum, because loading and storing pair these
    // pointers with the values by index.
    return std::array<Field, kIntervalCount>{&s.MaintOpHours, &s.MaintTotDays, &s.LubeOpMins, &s.LubeTotMins,
                                             &s.LubeDistM};
}

} // namespace

MaintenanceValues LoadMaintenanceValues(const MachineSettings& settings)
{
    MaintenanceValues v;
    const auto intervals = Intervals(settings);
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        v.interval[i] = *intervals[i];
        v.armed[i] = *intervals[i] > 0;
    }
    v.document = settings.MaintPdfName;
    v.showDocument = DocumentArmed(v.document);
    v.pulseSecs = settings.LubePulsSecs;
    return v;
}

void StoreMaintenanceValues(const MaintenanceValues& v, MachineSettings& settings)
{
    const auto intervals = Intervals(settings);
    // Clearing a box loses its number: 500 is stored as 0 and loads as an unticked 0.
    for (std::size_t i = 0; i < intervals.size(); ++i)
        *intervals[i] = v.armed[i] ? v.interval[i] : 0.0;
    settings.MaintPdfName = v.showDocument ? v.document : std::string();
    // Reads the name just stored, so it has to follow that line.
    settings.MaintDsiplayPdf = !settings.MaintPdfName.empty();
    settings.LubePulsSecs = v.pulseSecs;
}

bool IntervalArmed(const std::string& text)
{
    return TextToDoubleOr0(text) > 0;
}

bool IsPdfName(const std::string& name)
{
    constexpr std::string_view kPdf = ".pdf";
    // Without this the unsigned subtraction below would wrap around for a shorter name.
    if (name.size() < kPdf.size())
        return false;
    for (std::size_t i = 0; i < kPdf.size(); ++i) {
        char c = name[name.size() - kPdf.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kPdf[i])
            return false;
    }
    return true;
}

bool MaintenanceCanSave(const MaintenanceValues& v, ConfigQuestionPort& questions)
{
    // A ticked box with an empty name is refused as well.
    if (!v.showDocument || IsPdfName(v.document))
        return true;
    questions.ShowMessage(Translate("The maintenance instructions must be a PDF file: its name has to end "
                                    "in \".pdf\"."),
                          Translate("Maintenance"));
    return false;
}

} // namespace talvex
