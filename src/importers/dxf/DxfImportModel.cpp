/*
 * Turns control events into writes to the settings record and then pushes the whole record into
 * the drawing through Apply, so the record is written first and the layers follow. One switch,
 * Number, maps a number control to its record field, and Rule holds the ranges with which
 * FieldLeft and StoreEdit clamp; TextChanged stores a number as typed. The layer functions run the
 * other way: LayerRows and EditLayer format what the drawing holds, and StoreEdit writes the layer
 * before the record stores it as a row. Layer indices are positions in pp_.layers.
 */
#include "importers/dxf/DxfImportModel.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "importers/post/PostProcessor.h"

#include <cmath>
#include <cstdio>

namespace talvex {

namespace {

// Bound on both sides of zero for the Z and drill fields in Rule, and the upper end of the scale
// factor.
constexpr double kLength = 99999.9;

// One number format for the main fields, the layer list, the extents and the layer editor;
// FieldLeft instead returns what its rule's own Format gives.
std::string Fixed(double value)
{
    return FormatFixed(value, 9, true);
}

// A layer with neither a segment nor a drill point gets no row, so a row's place in the list can
// differ from its layer index.
bool Listed(const tLayer& l)
{
    return !l.segments.empty() || !l.drillPoints.empty();
}

} // namespace

std::string UnassignedLayersMessage(const std::vector<std::string>& layers)
{
    std::string names;
    // The separator depends on whether names is still empty. Even a layer with an empty name adds
    // its two quotation marks, so the test holds for the next one.
    for (const std::string& n : layers)
        names += (names.empty() ? "\"" : ", \"") + n + "\"";
    return Translate("Not all Layer could be assigned, but the setting is individual.\nPlease open the "
                     "Filtersetup and check the data.") +
           "\n" + FormatTranslated("Layers without saved values: %s", names.c_str());
}

DxfImportModel::DxfImportModel(DxfImportConfig& config, PostProcessor& pp, DxfMachineLimits limits)
    : config_(config), pp_(pp), limits_(limits)
{
}

std::array<std::string, 16> DxfImportModel::ColumnTitles()
{
    // The order is bound to the cells LayerRows fills, as both go by position: title 3, "Tool
    // no.", stands over cell 3, the layer's tool. A column added or moved here must change there
    // too.
    static const char* const kTitles[16] = {
        "used",         "Layername",       "Spindle speed",    "Tool no.",    "Mat. Top",    "Safe Z",
        "Z-depth (mm)", "Z-Feed (mm/min)", "XY-Feed (mm/min)", "Drill Cycle", "Drill depth", "Drill retract",
        "Drill peck",   "Drill Dwell",     "Drill Feed",       "Drill Tool"};
    std::array<std::string, 16> titles;
    for (std::size_t i = 0; i < titles.size(); ++i)
        titles[i] = Translate(kTitles[i]);
    return titles;
}

// The callers choose what an unlisted cycle becomes: Choice gives -1, EditLayer gives 0.
std::optional<int> DxfImportModel::CycleChoice(int cycle)
{
    switch (cycle) {
    case 81:
        return 0;
    case 82:
        return 1;
    case 83:
        return 2;
    case 0:
        return 3;
    default:
        return std::nullopt;
    }
}

// The inverse of CycleChoice. A choice outside 0..3, such as the -1 that Choice gives for an
// unlisted cycle, becomes 0, no cycle.
int DxfImportModel::CycleOfChoice(int choice)
{
    static const int kCycles[4] = {81, 82, 83, 0};
    return choice >= 0 && choice < 4 ? kCycles[choice] : 0;
}

// The change handlers of this class drop the result; CheckStart passes a list and refuses the
// start on false.
bool DxfImportModel::Apply(std::vector<std::string>* unassigned)
{
    return config_.ApplySettings(pp_, unassigned);
}

bool DxfImportModel::HasDrillPoints() const
{
    for (const tLayer& l : pp_.layers)
        if (!l.drillPoints.empty())
            return true;
    return false;
}

// Guards Number, whose default branch returns the drill feed: a control that holds no number must
// be stopped here first. The tool numbers are absent because they are integers set by ToolPicked.
// A new number field needs its case here, in Number and in Rule.
bool DxfImportModel::IsNumber(DxfControl control) const
{
    switch (control) {
    case DxfControl::ScaleValue:
    case DxfControl::LaserPower:
    case DxfControl::ZDepth:
    case DxfControl::Spindle:
    case DxfControl::XYFeed:
    case DxfControl::ZFeed:
    case DxfControl::TopMat:
    case DxfControl::ZSafe:
    case DxfControl::DrillZ:
    case DxfControl::DrillR:
    case DxfControl::DrillP:
    case DxfControl::DrillQ:
    case DxfControl::DrillFeed:
        return true;
    default:
        return false;
    }
}

// Returns a reference so that one switch serves reading and writing. The default branch is
// DrillFeed's, so callers must check IsNumber first, as FieldText, TextChanged and FieldLeft do.
double& DxfImportModel::Number(DxfControl control)
{
    switch (control) {
    case DxfControl::ScaleValue:
        return config_.scaleValue;
    case DxfControl::LaserPower:
        return config_.laserPower;
    case DxfControl::ZDepth:
        return config_.zTiefe;
    case DxfControl::Spindle:
        return config_.spindelSpeed;
    case DxfControl::XYFeed:
        return config_.feedrate;
    case DxfControl::ZFeed:
        return config_.zFeed;
    case DxfControl::TopMat:
        return config_.topMat;
    case DxfControl::ZSafe:
        return config_.zG0;
    case DxfControl::DrillZ:
        return config_.drillDepth;
    case DxfControl::DrillR:
        return config_.drillR;
    case DxfControl::DrillP:
        return config_.drillP;
    case DxfControl::DrillQ:
        return config_.drillQ;
    default:
        return config_.drillFeed;
    }
}

double DxfImportModel::NumberValue(DxfControl control) const
{
    // The cast only reaches the shared switch; the value is copied out at once and nothing is
    // written through the reference.
    return const_cast<DxfImportModel*>(this)->Number(control);
}

EntryRule DxfImportModel::Rule(DxfControl control) const
{
    // Feeds start at 1 and the scale and laser power just above zero, so a clamped value of these
    // fields is never zero. With the default limits, leaving the XY feed at "70000" stores 60000,
    // and at "0" stores 1.
    switch (control) {
    case DxfControl::Spindle:
        return EntryRule::Float(limits_.minSpindle, limits_.maxSpindle);
    case DxfControl::XYFeed:
    case DxfControl::ZFeed:
    case DxfControl::DrillFeed:
        return EntryRule::Float(1.0, limits_.maxFeed);
    case DxfControl::ScaleValue:
        return EntryRule::Float(0.000001, kLength);
    case DxfControl::LaserPower:
        return EntryRule::Float(0.000001, 100.0);
    case DxfControl::Tool:
    case DxfControl::DrillTool:
        return EntryRule::Int(1, 999);
    case DxfControl::ZDepth:
    case DxfControl::TopMat:
    case DxfControl::ZSafe:
    case DxfControl::DrillZ:
    case DxfControl::DrillR:
    case DxfControl::DrillP:
    case DxfControl::DrillQ:
        return EntryRule::Float(-kLength, kLength);
    default:
        return EntryRule::Float();
    }
}

std::string DxfImportModel::FieldText(DxfControl control) const
{
    if (control == DxfControl::Leadin)
        return config_.leadin;
    if (control == DxfControl::Leadout)
        return config_.leadout;
    if (control == DxfControl::Tool)
        return FormatInt(config_.tool);
    if (control == DxfControl::DrillTool)
        return FormatInt(config_.drillTool);
    // Comes after the tool numbers, which IsNumber does not cover; a control without a text falls
    // through to an empty string.
    if (IsNumber(control))
        return Fixed(NumberValue(control));
    return {};
}

bool DxfImportModel::BoxValue(DxfControl control) const
{
    switch (control) {
    case DxfControl::LineNr:
        return config_.withLN != 0;
    case DxfControl::CV:
        return config_.cv != 0;
    case DxfControl::Scale:
        return config_.scaleOn != 0;
    case DxfControl::Inch:
        return config_.inch != 0;
    case DxfControl::Laser:
        return config_.laser != 0;
    case DxfControl::Knife:
        return config_.tangKnife != 0;
    default:
        return false;
    }
}

int DxfImportModel::Choice(DxfControl control) const
{
    switch (control) {
    case DxfControl::Individual:
        return config_.individual;
    case DxfControl::Offset:
        return config_.offsetSel;
    case DxfControl::DrillCycle:
        // The -1 stands both for a cycle without a button and, below, for a control that is no
        // radio box.
        return CycleChoice(config_.drillCycle).value_or(-1);
    default:
        return -1;
    }
}

void DxfImportModel::TextChanged(DxfControl control, const std::string& text)
{
    if (control == DxfControl::Leadin)
        config_.leadin = text;
    else if (control == DxfControl::Leadout)
        config_.leadout = text;
    else if (IsNumber(control)) {
        // An emptied field keeps its value until a number is typed.
        double value = 0.0;
        // The number goes in unclamped, because a value being typed passes through others: on the
        // way to 1200 the field holds 1, 12 and 120. FieldLeft clamps once the entry is finished.
        if (TextToDouble(text, value))
            Number(control) = value;
    }
    Apply();
}

std::string DxfImportModel::FieldLeft(DxfControl control, const std::string& text)
{
    if (!IsNumber(control))
        return text;
    const EntryRule rule = Rule(control);
    // The stored value is the fallback for a text without a number, and the assignment replaces
    // whatever unclamped value TextChanged left in the record.
    Number(control) = rule.ReadClampedOr(text, Number(control));
    Apply();
    // Reads the record again after Apply, so the field shows the stored value rather than the
    // typed text.
    return rule.Format(Number(control));
}

void DxfImportModel::BoxChanged(DxfControl control, bool value)
{
    const int v = value ? 1 : 0;
    switch (control) {
    case DxfControl::LineNr:
        config_.withLN = v;
        break;
    case DxfControl::CV:
        config_.cv = v;
        break;
    case DxfControl::Scale:
        // Scale and Inch exclude each other. Switching Scale on clears inch but leaves scaleValue,
        // so after Inch the factor stays 25.4 until another is typed.
        config_.scaleOn = v;
        if (value)
            config_.inch = 0;
        break;
    case DxfControl::Inch:
        config_.inch = v;
        // Inch sets the factor itself, 25.4 mm to the inch when on and 1.0 when off; either way a
        // factor typed before is replaced.
        config_.scaleValue = value ? 25.4 : 1.0;
        config_.scaleOn = 0;
        break;
    case DxfControl::Laser:
        // Laser and Knife exclude each other, yet both may be off: clearing one does not set the
        // other.
        config_.laser = v;
        if (value)
            config_.tangKnife = 0;
        break;
    case DxfControl::Knife:
        config_.tangKnife = v;
        if (value)
            config_.laser = 0;
        break;
    default:
        break;
    }
    Apply();
}

void DxfImportModel::ChoiceChanged(DxfControl control, int selection)
{
    if (control == DxfControl::Individual)
        config_.individual = selection;
    else if (control == DxfControl::Offset)
        config_.offsetSel = selection;
    else if (control == DxfControl::DrillCycle)
        config_.drillCycle = CycleOfChoice(selection);
    Apply();
}

void DxfImportModel::ToolPicked(DxfControl control, std::optional<int> tool)
{
    // Without a pick the function ends before Apply, so the drawing stays untouched as well as the
    // record.
    if (!tool)
        return;
    if (control == DxfControl::Tool)
        config_.tool = *tool;
    else if (control == DxfControl::DrillTool)
        config_.drillTool = *tool;
    Apply();
}

void DxfImportModel::SetDefaults()
{
    config_.SetDefaults();
    Apply();
}

DxfImportEnables DxfImportModel::Enables() const
{
    DxfImportEnables e;
    const bool individual = config_.individual != 0;
    const bool laser = config_.laser != 0;
    // The laser disables both Z fields, while individual mode alone disables only the top of
    // material and keeps safe Z under its tool-change label.
    e.topMat = !individual && !laser;
    e.safeZ = !laser;
    e.laserPower = laser;
    e.globalValues = !individual;
    e.relativeSafeZShown = !individual;
    e.safeZLabel = individual ? Translate("Save Z (G53)\nfor Tool change") : Translate("Save Z");
    return e;
}

std::string DxfImportModel::RelativeSafeZ() const
{
    char text[64];
    // Bounded because a number still being typed is not clamped and may be very long. Within the
    // ranges the longest result is "-199999.800"; a safe Z of 5 over a top of 2 gives "3.000".
    std::snprintf(text, sizeof text, "%.3f", config_.zG0 - config_.topMat);
    return text;
}

std::vector<DxfLayerRow> DxfImportModel::LayerRows() const
{
    std::vector<DxfLayerRow> rows;
    for (std::size_t i = 0; i < pp_.layers.size(); ++i) {
        const tLayer& l = pp_.layers[i];
        if (!Listed(l))
            continue;
        DxfLayerRow r;
        // Keeps the layer's index beside the cells, since skipped layers shift the rows; EditLayer
        // and StoreEdit expect this index, not the row number.
        r.layer = i;
        r.cells = {FormatInt(l.used ? 1 : 0), l.name,
                   Fixed(l.spindleSpeed),     FormatInt(l.tool),
                   Fixed(l.topOfMaterial),    Fixed(l.safetyHeight),
                   Fixed(l.zValue),           Fixed(l.zFeed),
                   Fixed(l.xyFeed),           FormatInt(l.drillCycle),
                   Fixed(l.drillDepth),       Fixed(l.drillRetract),
                   Fixed(l.drillPeck),        Fixed(l.drillDwell),
                   Fixed(l.drillFeed),        FormatInt(l.drillTool)};
        rows.push_back(std::move(r));
    }
    return rows;
}

std::array<std::string, 9> DxfImportModel::ExtentTexts()
{
    // Recomputed on each call, which is why this method is not const.
    pp_.ComputeExtents();
    std::array<std::string, 9> t;
    const DrawingExtents& e = pp_.extents;
    // A minimum above the maximum marks extents that no point has set. A single point has both
    // equal and still gets its texts.
    if (e.min.x > e.max.x)
        return t; // no point
    t = {Fixed(e.min.x), Fixed(e.max.x),  Fixed(e.min.y),  Fixed(e.max.y), Fixed(e.min.z),
         Fixed(e.max.z), Fixed(e.size.x), Fixed(e.size.y), Fixed(e.size.z)};
    return t;
}

DxfLayerEdit DxfImportModel::EditLayer(std::size_t layer) const
{
    DxfLayerEdit e;
    // An index past the end yields the default record with empty texts; StoreEdit ignores such an
    // index as well.
    if (layer >= pp_.layers.size())
        return e;
    const tLayer& l = pp_.layers[layer];
    e.used = l.used;
    e.tool = FormatInt(l.tool);
    e.zDepth = Fixed(l.zValue);
    e.topMat = Fixed(l.topOfMaterial);
    e.safeZ = Fixed(l.safetyHeight);
    e.spindle = Fixed(l.spindleSpeed);
    e.xyFeed = Fixed(l.xyFeed);
    e.zFeed = Fixed(l.zFeed);
    e.hasDrill = !l.drillPoints.empty();
    if (e.hasDrill) {
        e.drillTool = FormatInt(l.drillTool);
        e.drillFeed = Fixed(l.drillFeed);
        e.drillDepth = Fixed(l.drillDepth);
        e.drillRetract = Fixed(l.drillRetract);
        e.drillPeck = Fixed(l.drillPeck);
        e.drillDwell = Fixed(l.drillDwell);
        e.drillCycleChoice = CycleChoice(l.drillCycle).value_or(0);
    }
    return e;
}

void DxfImportModel::StoreEdit(std::size_t layer, const DxfLayerEdit& e)
{
    if (layer >= pp_.layers.size())
        return;
    tLayer& l = pp_.layers[layer];
    // An emptied field keeps the layer's value.
    auto read = [this](DxfControl c, const std::string& text, double kept) {
        // The global fields' ranges apply to the layer too: with the default limits a spindle text
        // of "200000" is stored as 100000.
        return Rule(c).ReadClampedOr(text, kept);
    };
    // Tool numbers come only from the picker, which may give 0: read as they stand.
    l.tool = TextToIntOr0(e.tool);
    l.xyFeed = read(DxfControl::XYFeed, e.xyFeed, l.xyFeed);
    l.spindleSpeed = read(DxfControl::Spindle, e.spindle, l.spindleSpeed);
    l.topOfMaterial = read(DxfControl::TopMat, e.topMat, l.topOfMaterial);
    l.safetyHeight = read(DxfControl::ZSafe, e.safeZ, l.safetyHeight);
    l.zValue = read(DxfControl::ZDepth, e.zDepth, l.zValue);
    l.zFeed = read(DxfControl::ZFeed, e.zFeed, l.zFeed);
    // Without this check the default choice 0 would set cycle 81 on a layer that has no drill
    // points.
    if (e.hasDrill) {
        l.drillTool = TextToIntOr0(e.drillTool);
        l.drillCycle = CycleOfChoice(e.drillCycleChoice);
        l.drillFeed = read(DxfControl::DrillFeed, e.drillFeed, l.drillFeed);
        l.drillDwell = read(DxfControl::DrillP, e.drillDwell, l.drillDwell);
        l.drillPeck = read(DxfControl::DrillQ, e.drillPeck, l.drillPeck);
        l.drillRetract = read(DxfControl::DrillR, e.drillRetract, l.drillRetract);
        l.drillDepth = read(DxfControl::DrillZ, e.drillDepth, l.drillDepth);
    }
    l.used = e.used;
    // Must follow the writes above, because the row is stored from the drawing's layer and would
    // otherwise keep the old values.
    config_.StoreLayerRow(pp_, layer);
}

bool DxfImportModel::CheckStart(std::string& message)
{
    std::vector<std::string> unassigned;
    // Applies the record once more to collect the layers without a row; message is written only
    // when this fails.
    if (Apply(&unassigned))
        return true;
    message = UnassignedLayersMessage(unassigned);
    return false;
}

} // namespace talvex
