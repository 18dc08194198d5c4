/*
 * Keeps two forms of each global setting in step: the number in the borrowed settings record and
 * the text its field shows. Values enter through Load, FieldLeft, ToolPicked or StartConversion,
 * which write the record and the text together, so EditPen can offer the global texts for a pen
 * without formatting them again. The pen list and the extents are not stored but built from the
 * parser on every call, so they follow changes made by StorePenEdit or to the record.
 * StartConversion comes last, because it writes the fields into the record before the pens are
 * checked against it.
 */
#include "importers/hpgl/HpglImportModel.h"

#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/Translate.h"
#include "importers/hpgl/HPGL_Parser.h"

#include <climits>
#include <cmath>

namespace talvex {

namespace {

// Depth, top of material and safety height may lie on either side of zero, so Rule uses this limit
// with both signs.
constexpr double kHpglLength = 99999.9;

std::string HpglFixed(double value)
{
    return FormatFixed(value, 9, true);
}

// The list shows the XY feed as a whole number, cut toward zero.
std::string HpglWholeNumber(double value)
{
    // NaN would pass both range tests below and reach the cast to int, which is undefined for it.
    if (std::isnan(value))
        return "0";
    const double whole = std::trunc(value);
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined; a feed of 1e12 shows as INT_MAX, while 499.9 shows as 499.
    if (whole >= static_cast<double>(INT_MAX))
        return FormatInt(INT_MAX);
    if (whole <= static_cast<double>(INT_MIN))
        return FormatInt(INT_MIN);
    return FormatInt(static_cast<int>(whole));
}

struct HpglFieldKey {
    HpglField field;
    const char* key;
};
// This table drives the constructor, the reset, Load and StartConversion. A field left out of it
// would keep an empty text and never be read back from the dialog.
constexpr HpglFieldKey kHpglFieldKeys[] = {
    {HpglField::ZDepth, "HPGL_ZTiefe"},   {HpglField::Spindle, "HPGL_SpindelSpeed"},
    {HpglField::XYFeed, "HPGL_Feedrate"}, {HpglField::Tool, "HPGL_Tool"},
    {HpglField::ZFeed, "HPGL_ZFeed"},     {HpglField::TopMat, "HPGL_TopMat"},
    {HpglField::ZSafe, "HPGL_ZG0"},
};

} // namespace

// Only the texts are filled here and the record stays as the caller passed it, so the two need not
// agree until Load or ResetToDefaults has run.
HpglImportModel::HpglImportModel(HpglImportConfig& config, HPGL_Parser* parser, DxfMachineLimits limits)
    : config_(config), parser_(parser), limits_(limits)
{
    for (const HpglFieldKey& f : kHpglFieldKeys)
        Text(f.field) = ResetText(f.field);
}

std::array<std::string, 9> HpglImportModel::ColumnTitles()
{
    return {Translate("Pen"),           Translate("PW (mm)"),         Translate("VS (mm/min)"),
            Translate("Z-depth (mm)"),  Translate("Spindle speed"),   Translate("Tool no."),
            Translate("Feed (mm/min)"), Translate("Z-Feed (mm/min)"), Translate("Active")};
}

// These texts are written out separately from the numbers config_.ResetToDefaults() sets. Load
// leaves them standing for missing keys, so a default changed in one place must be changed in the
// other too.
std::string HpglImportModel::ResetText(HpglField field)
{
    switch (field) {
    case HpglField::ZDepth:
        return "-1.0";
    case HpglField::Spindle:
        return "10000";
    case HpglField::XYFeed:
    case HpglField::ZFeed:
        return "500.0";
    case HpglField::Tool:
        return "1";
    case HpglField::TopMat:
        return "0.0";
    case HpglField::ZSafe:
        return "10.0";
    }
    return "";
}

void HpglImportModel::Load(ParaFile& guiSettings)
{
    // The reset has to come first: the loop below rewrites only fields with a stored key, and the
    // others rely on the texts set here.
    ResetToDefaults();
    if (parser_)
        config_.LoadConfig(guiSettings, *parser_);
    else {
        // LoadConfig needs a parser to hand pen values to. Without a drawing a temporary one takes
        // that part, and the global settings are still loaded.
        HPGL_Parser none;
        config_.LoadConfig(guiSettings, none);
    }
    for (const HpglFieldKey& f : kHpglFieldKeys) {
        double stored = 0.0;
        // The value read here only tells whether the key is present. The text is made from the
        // record instead, so it shows what LoadConfig actually put there.
        if (!guiSettings.GetDouble(f.key, stored))
            continue;
        // The tool is taken from the record directly because Number has no entry for it.
        Text(f.field) = f.field == HpglField::Tool ? FormatInt(config_.tool) : HpglFixed(Number(f.field));
    }
}

void HpglImportModel::ResetToDefaults()
{
    config_.ResetToDefaults();
    for (const HpglFieldKey& f : kHpglFieldKeys)
        Text(f.field) = ResetText(f.field);
}

// Spindle and feed limits come from the machine limits given to the constructor, while the tool is
// a whole number from 1 to 999. FieldLeft and, through PenRule, StorePenEdit both clamp with these
// ranges, so a change here affects the global fields and the pen editor alike.
EntryRule HpglImportModel::Rule(HpglField field) const
{
    switch (field) {
    case HpglField::Spindle:
        return EntryRule::Float(limits_.minSpindle, limits_.maxSpindle);
    case HpglField::XYFeed:
    case HpglField::ZFeed:
        return EntryRule::Float(1.0, limits_.maxFeed);
    case HpglField::Tool:
        return EntryRule::Int(1, 999);
    case HpglField::ZDepth:
    case HpglField::TopMat:
    case HpglField::ZSafe:
        return EntryRule::Float(-kHpglLength, kHpglLength);
    }
    return EntryRule::Float();
}

EntryRule HpglImportModel::PenRule(HpglField field) const
{
    return Rule(field);
}

const std::string& HpglImportModel::FieldText(HpglField field) const
{
    return texts_[static_cast<std::size_t>(field)];
}

// Gives direct access to the record's number for a field. The tool is an int and has no double to
// refer to; asking for it yields the safety height, so callers must handle HpglField::Tool before
// calling this.
double& HpglImportModel::Number(HpglField field)
{
    switch (field) {
    case HpglField::ZDepth:
        return config_.zDepth;
    case HpglField::Spindle:
        return config_.spindleSpeed;
    case HpglField::XYFeed:
        return config_.feedrate;
    case HpglField::ZFeed:
        return config_.zFeed;
    case HpglField::TopMat:
        return config_.topOfMaterial;
    case HpglField::ZSafe:
    case HpglField::Tool:
        break;
    }
    return config_.safetyHeight;
}

// The number is clamped, stored in the record and then formatted back, so the field may show
// something other than what was typed: a tool of 1500 becomes 999, and an XY feed of 0.2 becomes
// 1.
std::string HpglImportModel::FieldLeft(HpglField field, const std::string& text)
{
    const EntryRule rule = Rule(field);
    // An emptied field keeps the value it had.
    const double value = rule.ReadClampedOr(text, field == HpglField::Tool ? config_.tool : Number(field));
    if (field == HpglField::Tool)
        config_.tool = static_cast<int>(value);
    else
        Number(field) = value;
    Text(field) = rule.Format(value);
    return Text(field);
}

void HpglImportModel::ToolPicked(std::optional<int> tool)
{
    if (!tool)
        return;
    // The picked number goes into the record and the text as it is, without passing through Rule.
    config_.tool = *tool;
    Text(HpglField::Tool) = FormatInt(*tool);
}

std::vector<HpglPenRow> HpglImportModel::PenRows() const
{
    std::vector<HpglPenRow> rows;
    if (!parser_)
        return rows;
    for (const HpglPen& p : parser_->pens) {
        // Pens that are not listed are skipped, so a row number is not an index into
        // parser_->pens. Use PenOfRow to get from a row to its pen.
        if (!p.listed)
            continue;
        HpglPenRow r;
        r.pen = p.number;
        // The cells must stay in the order of ColumnTitles, since nothing but the position ties a
        // value to its title.
        r.cells = {FormatInt(p.number),     HpglFixed(p.width),        HpglFixed(p.dialogVelocity),
                   HpglFixed(p.depth),      HpglFixed(p.spindleSpeed), FormatInt(p.tool),
                   HpglWholeNumber(p.feed), HpglFixed(p.zFeed),        p.active ? "1" : "0"};
        rows.push_back(std::move(r));
    }
    return rows;
}

// Builds the rows again so that the numbering matches the list: with pens 1, 2 and 3 and pen 2 not
// listed, row 1 is pen 3. A row of -1 gives none.
std::optional<int> HpglImportModel::PenOfRow(int row) const
{
    const std::vector<HpglPenRow> rows = PenRows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return std::nullopt;
    return rows[static_cast<std::size_t>(row)].pen;
}

std::array<std::string, 6> HpglImportModel::ExtentTexts() const
{
    std::array<std::string, 6> texts;
    if (!parser_)
        return texts;
    double sx = 0.0;
    double sy = 0.0;
    parser_->OutputScale(config_.corel, config_.metric, sx, sy);
    const HPGL_Parser& p = *parser_;
    // The sizes are scaled from the raw extents, not taken from the formatted limits. With minX
    // 100, maxX 500 and a scale of 0.025 the texts stand for 2.5, 12.5 and a size of 10.
    texts = {HpglFixed(p.minX * sx),
             HpglFixed(p.maxX * sx),
             HpglFixed(p.minY * sy),
             HpglFixed(p.maxY * sy),
             HpglFixed((p.maxX - p.minX) * sx),
             HpglFixed((p.maxY - p.minY) * sy)};
    return texts;
}

std::optional<HpglPenEdit> HpglImportModel::EditPen(int pen) const
{
    if (!parser_)
        return std::nullopt;
    const int index = parser_->FindItemByType(pen);
    if (index < 0)
        return std::nullopt;
    const HpglPen& p = parser_->pens[static_cast<std::size_t>(index)];
    HpglPenEdit e;
    e.active = p.active;
    // Mode 0 shows the pen width as the depth and mode 1 the global depth, both locked; in the
    // other modes the pen's own depth can be edited.
    switch (config_.zSel) {
    case 0:
        e.zDepth = HpglFixed(p.width);
        e.zDepthEnabled = false;
        break;
    case 1:
        e.zDepth = FieldText(HpglField::ZDepth);
        e.zDepthEnabled = false;
        break;
    default:
        e.zDepth = HpglFixed(p.depth);
        break;
    }
    // Mode 1 shows the global feeds, locked. Otherwise a pen's feed counts only when it is above
    // zero, and the global text stands in for it: a pen with feed 0 shows the XY feed field's
    // text. Mode 0 also locks the feeds but still shows the pen's values.
    if (config_.feedSel == 1) {
        e.xyFeed = FieldText(HpglField::XYFeed);
        e.zFeed = FieldText(HpglField::ZFeed);
        e.feedsEnabled = false;
    } else {
        e.xyFeed = p.feed > 0 ? HpglFixed(p.feed) : FieldText(HpglField::XYFeed);
        e.zFeed = p.zFeed > 0 ? HpglFixed(p.zFeed) : FieldText(HpglField::ZFeed);
        e.feedsEnabled = config_.feedSel != 0;
    }
    if (config_.toolSel == 1) {
        e.tool = FieldText(HpglField::Tool);
        e.spindle = FieldText(HpglField::Spindle);
        e.toolEnabled = false;
    } else {
        // A tool below 1 or a spindle speed of zero or less counts as not set, so the global text
        // is shown in its place.
        e.tool = p.tool >= 1 ? FormatInt(p.tool) : FieldText(HpglField::Tool);
        e.spindle = p.spindleSpeed > 0 ? HpglFixed(p.spindleSpeed) : FieldText(HpglField::Spindle);
    }
    return e;
}

void HpglImportModel::StorePenEdit(int pen, const HpglPenEdit& edit)
{
    if (!parser_)
        return;
    const int index = parser_->FindItemByType(pen);
    if (index < 0)
        return;
    // An emptied field keeps what the editor showed in it.
    const HpglPenEdit shown = *EditPen(pen);
    const auto read = [this](HpglField field, const std::string& text, const std::string& before) {
        const EntryRule rule = PenRule(field);
        // The fallback is clamped as well. If the XY feed is cleared for a pen with feed 0 while
        // the global field shows 500.0, the pen gets 500, or the machine's maximum if that is
        // lower.
        return rule.ReadClampedOr(text, rule.ReadClamped(before));
    };
    HpglPen& p = parser_->pens[static_cast<std::size_t>(index)];
    p.active = edit.active;
    // A locked field is stored too: in depth mode 0 the text shown is the pen width, so a width of
    // 0.3 becomes the pen's depth.
    p.depth = read(HpglField::ZDepth, edit.zDepth, shown.zDepth);
    p.tool = static_cast<int>(read(HpglField::Tool, edit.tool, shown.tool));
    p.feed = read(HpglField::XYFeed, edit.xyFeed, shown.xyFeed);
    p.spindleSpeed = read(HpglField::Spindle, edit.spindle, shown.spindle);
    p.zFeed = read(HpglField::ZFeed, edit.zFeed, shown.zFeed);
}

std::string HpglImportModel::StartConversion(std::array<std::string, kHpglFieldCount>& shown)
{
    // Every field goes through FieldLeft even if it was never left in the dialog, so CheckPens
    // below works with the numbers on screen. The array is indexed by the HpglField value, and the
    // caller's texts are overwritten with the clamped ones.
    for (const HpglFieldKey& f : kHpglFieldKeys) {
        std::string& text = shown[static_cast<std::size_t>(f.field)];
        text = FieldLeft(f.field, text);
    }
    if (!parser_)
        return "";
    std::string messages;
    const bool clean = config_.CheckPens(*parser_, messages);
    // The messages are returned only when the check was not clean and the settings draw on pen
    // values; with global values alone they are dropped.
    return !clean && config_.UsesPenValues() ? messages : std::string();
}

} // namespace talvex
