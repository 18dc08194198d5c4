/*
 * Moves the dispenser settings between the filter and the nine dialog texts. Texts formats the
 * filter's values for display; Accept parses the edited texts back, by the kind IsWhole gives, and
 * names a refused field through Label. The enumerator order ties them together, because it is the
 * index into the texts and the parsed values alike.
 */
#include "importers/gerber/GerberImportModel.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "importers/gerber/Gerber_RS274X.h"

#include <cstdint>

namespace talvex {

const char* GerberImportModel::Label(GerberField field)
{
    switch (field) {
    case GerberField::PcbHeight: return "PCB Height";
    case GerberField::NeedleDiameter: return "Needle Diameter";
    case GerberField::ZDispense: return "Z-Height G1";
    case GerberField::ZTravel: return "Z-Height G0";
    case GerberField::DotSize: return "Dispenser Dot Size";
    case GerberField::DotRetract: return "Dot Retract";
    case GerberField::DotSpeed: return "Dot Speed";
    case GerberField::Approach: return "Approach";
    case GerberField::Retract: return "Retract";
    }
    return "";
}

bool GerberImportModel::IsWhole(GerberField field)
{
    // Rests on the enumerator order: the fields from DotSize on are the ones taken over as
    // integers. A decimal field added behind DotSize would be parsed as a whole number.
    return field >= GerberField::DotSize;
}

GerberTexts GerberImportModel::Texts(const Gerber_RS274X& f)
{
    // "." as the point in every locale.
    return {FormatFixed(f.pcbHeight, 3, false),
            FormatFixed(f.needleDiameter, 2, false),
            FormatFixed(f.zDispense, 3, false),
            FormatFixed(f.zTravel, 3, false),
            FormatInt(f.dotSize),
            FormatInt(f.dotRetract),
            FormatInt(f.dotSpeed),
            FormatInt(f.approach),
            FormatInt(f.retract)};
}

std::string GerberImportModel::Accept(const GerberTexts& texts, Gerber_RS274X& filter)
{
    // Every field is parsed into this array before the filter is touched, so a refusal at the last
    // field still leaves the filter unchanged.
    std::array<double, kGerberFieldCount> values{};
    for (std::size_t i = 0; i < kGerberFieldCount; ++i) {
        const auto field = static_cast<GerberField>(i);
        const std::string label = Translate(Label(field));
        if (IsWhole(field)) {
            int value = 0;
            if (!TextToIntClamped(texts[i], value))
                return FormatTranslated("\"%s\" needs a whole number.", label.c_str());
            values[i] = value;
        } else if (!TextToDouble(texts[i], values[i])) {
            return FormatTranslated("\"%s\" needs a number.", label.c_str());
        }
        // A needle of 0 gives a grid of pitch 0, a dot speed of 0 "F0" strokes.
        if ((field == GerberField::NeedleDiameter || field == GerberField::DotSpeed) && !(values[i] > 0))
            return FormatTranslated("\"%s\" must be above 0.", label.c_str());
    }
    auto value = [&values](GerberField field) { return values[static_cast<std::size_t>(field)]; };
    auto whole = [&value](GerberField field) { return static_cast<std::int32_t>(value(field)); };
    filter.pcbHeight = value(GerberField::PcbHeight);
    filter.needleDiameter = value(GerberField::NeedleDiameter);
    filter.zDispense = value(GerberField::ZDispense);
    filter.zTravel = value(GerberField::ZTravel);
    filter.dotSize = whole(GerberField::DotSize);
    filter.dotRetract = whole(GerberField::DotRetract);
    filter.dotSpeed = whole(GerberField::DotSpeed);
    filter.approach = whole(GerberField::Approach);
    filter.retract = whole(GerberField::Retract);
    // Both heights were just set from the texts, so accepting again does not add the board twice:
    // travel 2.0 with a 1.6 board gives 3.6 each time.
    filter.ApplyPcbHeight();
    return {};
}

} // namespace talvex
