/*
 * Holds the DXF import's settings and carries them between the parameter file and the
 * post-processor. Two tables pair each key with a member pointer; reading, writing and the
 * text-key test all walk them, so a stored setting needs both a field and a table entry. The
 * global values serve as the template of every row: a row is filled from them first and then
 * overlaid with its own keys. Applying the record gives each layer either the globals or the row
 * bearing its name, and the time stamps set on use decide which row a new name replaces.
 */
#include "importers/dxf/DxfImportConfig.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/Translate.h"
#include "importers/post/PostProcessor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <utility>
#include <variant>

namespace talvex {
namespace {

// Layer names come from the drawing and are stored raw: a line break in one would end its line
// and start another entry.
std::string OneLine(std::string text)
{
    // One blank replaces each character, so the length stays the same and a CR LF pair becomes two
    // blanks.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

using Config = DxfImportConfig;
using Row = DxfImportConfig::LayerRow;

// The global keys in their writing order.
using GlobalField = std::variant<std::int32_t Config::*, double Config::*, std::string Config::*>;
// The type of the member pointer selects the variant's alternative and with it the integer,
// decimal or text call on the file, so changing a field's type also changes how its key is read
// and written.
const std::pair<const char*, GlobalField> kGlobalKeys[] = {
    {"DXF_withLN", &Config::withLN},
    {"DXF_Individual", &Config::individual},
    {"DXF_OffsetSel", &Config::offsetSel},
    {"DXF_ZTiefe", &Config::zTiefe},
    {"DXF_ZFeed", &Config::zFeed},
    {"DXF_SpindelSpeed", &Config::spindelSpeed},
    {"DXF_Feedrate", &Config::feedrate},
    {"DXF_Tool", &Config::tool},
    {"DXF_TopMat", &Config::topMat},
    {"DXF_ZG0", &Config::zG0},
    {"DXF_Inch", &Config::inch},
    {"DXF_CV", &Config::cv},
    {"DXF_DrillCycle", &Config::drillCycle},
    {"DXF_DrillDepth", &Config::drillDepth},
    {"DXF_DrillR", &Config::drillR},
    {"DXF_DrillQ", &Config::drillQ},
    {"DXF_DrillP", &Config::drillP},
    {"DXF_DrillFeed", &Config::drillFeed},
    {"DXF_DrillTool", &Config::drillTool},
    {"DXF_Scale", &Config::scaleOn},
    {"DXF_ScaleValue", &Config::scaleValue},
    {"DXF_Laser", &Config::laser},
    {"DXF_LaserPower", &Config::laserPower},
    {"DXF_TangKnife", &Config::tangKnife},
    {"DXF_Leadin", &Config::leadin},
    {"DXF_Leadout", &Config::leadout},
};

// The row keys in their writing order.
using RowField = std::variant<bool Row::*, std::int32_t Row::*, double Row::*, std::string Row::*>;
// Apart from name, used and timeStamp these members are inherited from LayerCutValues; their
// pointers convert to pointers into Row, which lets one table serve both.
const std::pair<const char*, RowField> kRowKeys[] = {
    {"DXF_LAYER_Name", &Row::name},
    {"DXF_LAYER_used", &Row::used},
    {"DXF_LAYER_Tool", &Row::tool},
    {"DXF_LAYER_Drill", &Row::drillTool},
    {"DXF_LAYER_Cycle", &Row::drillCycle},
    {"DXF_LAYER_Spindle", &Row::spindleSpeed},
    {"DXF_LAYER_MATTOP", &Row::topOfMaterial},
    {"DXF_LAYER_G0Z", &Row::safetyHeight},
    {"DXF_LAYER_ZValue", &Row::zValue},
    {"DXF_LAYER_ZFeed", &Row::zFeed},
    {"DXF_LAYER_XYFeed", &Row::xyFeed},
    {"DXF_LAYER_drillZ", &Row::drillDepth},
    {"DXF_LAYER_drillR", &Row::drillRetract},
    {"DXF_LAYER_drillQ", &Row::drillPeck},
    {"DXF_LAYER_drillP", &Row::drillDwell},
    {"DXF_LAYER_drillFeed", &Row::drillFeed},
    {"DXF_LAYER_TimeStamp", &Row::timeStamp},
};

// Merges several lambdas into one callable, so that std::visit picks the lambda whose parameter
// matches the member pointer held. A field type without its lambda fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The laser power as a whole percent, cut toward zero; 0 for a value an int cannot hold.
std::int32_t WholePercent(double power)
{
    // Cutting before the range test lets 2147483647.5 pass as 2147483647. NaN fails both
    // comparisons and gives 0; 99.9 gives 99.
    const double t = std::trunc(power);
    return t >= INT_MIN && t <= INT_MAX ? static_cast<std::int32_t>(t) : 0;
}

} // namespace

std::int64_t DxfImportConfig::LocalSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is the zone's distance east of UTC in seconds, daylight saving included: at UTC+2
    // it adds 7200.
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

DxfImportConfig::DxfImportConfig(Clock clock) : clock_(std::move(clock))
{
    // The body runs after all members are initialised, so the rows see the default globals and Now
    // can already use clock_, although it is declared last.
    for (int i = 0; i < kLayerRows; ++i)
        ResetLayer(i);
}

std::int32_t DxfImportConfig::Now() const
{
    const std::int64_t s = clock_ ? clock_() : LocalSeconds();
    // Clamping keeps a late time at the top of the range; a plain cast could wrap it to a negative
    // stamp and make the newest row look like the oldest.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(s, INT_MIN, INT_MAX));
}

void DxfImportConfig::SetDefaults()
{
    // The assignment below replaces the whole record, clock included, so an installed clock is
    // taken out first and handed to the new record.
    Clock keep = std::move(clock_);
    *this = DxfImportConfig(std::move(keep));
}

void DxfImportConfig::ResetLayer(int row)
{
    if (row < 0 || row >= kLayerRows)
        return;
    LayerRow& r = rows[static_cast<std::size_t>(row)];
    r = GlobalRow();
    // GlobalRow leaves the stamp at 0, which would make a freshly reset row the first candidate
    // for replacement.
    r.timeStamp = Now();
}

DxfImportConfig::LayerRow DxfImportConfig::GlobalRow() const
{
    LayerRow r;
    r.spindleSpeed = spindelSpeed;
    r.tool = tool;
    r.zValue = zTiefe;
    r.topOfMaterial = topMat;
    r.safetyHeight = zG0;
    r.zFeed = zFeed;
    r.xyFeed = feedrate;
    r.drillDepth = drillDepth;
    r.drillRetract = drillR;
    // P is the dwell and Q the peck; the row's names do not carry the letters, so the pair is
    // easily swapped.
    r.drillDwell = drillP;
    r.drillPeck = drillQ;
    r.drillCycle = drillCycle;
    r.drillFeed = drillFeed;
    r.drillTool = drillTool;
    return r;
}

bool DxfImportConfig::IsTextKey(std::string_view key)
{
    for (const auto& [name, field] : kGlobalKeys)
        if (key == name && std::holds_alternative<std::string Config::*>(field))
            return true;
    for (const auto& [name, field] : kRowKeys) {
        const std::string_view prefix(name);
        // A row's text key is the table name, an underscore and at least one digit:
        // "DXF_LAYER_Name_3" passes, "DXF_LAYER_Name_" and "DXF_LAYER_Name_3a" do not. The length
        // test comes first so that the index after the prefix stays inside the view.
        if (std::holds_alternative<std::string Row::*>(field) && key.size() > prefix.size() + 1 &&
            key.starts_with(prefix) && key[prefix.size()] == '_' &&
            key.find_first_not_of("0123456789", prefix.size() + 1) == std::string_view::npos)
            return true;
    }
    return false;
}

void DxfImportConfig::ReadFromFile(ParaFile& file)
{
    SetDefaults();
    for (const auto& [key, field] : kGlobalKeys) {
        std::visit(Overloaded{
                       [&](std::int32_t Config::*m) { file.GetInt(key, this->*m); },
                       [&](double Config::*m) { file.GetDouble(key, this->*m); },
                       [&](std::string Config::*m) { file.GetString(key, this->*m); },
                   },
                   field);
    }
    for (int i = 0; i < kLayerRows; ++i) {
        // SetDefaults filled the rows from the built-in values, but the globals have been read
        // since. With DXF_ZFeed at 300 and no Z feed stored for row 4, that row must start at 300
        // and not at 500.
        ResetLayer(i);
        LayerRow& r = rows[static_cast<std::size_t>(i)];
        for (const auto& [key, field] : kRowKeys) {
            std::visit(Overloaded{
                           [&](bool Row::*m) {
                               // The flag is stored as a number, so it goes through an int; any
                               // value but 0 means true, and without a value read the flag keeps
                               // its reset state.
                               int value = 0;
                               if (file.GetIntIdx(key, i, value))
                                   r.*m = value != 0;
                           },
                           [&](std::int32_t Row::*m) { file.GetIntIdx(key, i, r.*m); },
                           [&](double Row::*m) { file.GetDoubleIdx(key, i, r.*m); },
                           [&](std::string Row::*m) { file.GetStringIdx(key, i, r.*m); },
                       },
                       field);
        }
    }
}

bool DxfImportConfig::WriteToFile(ParaFile& file, std::string& error) const
{
    error.clear();
    for (const auto& [key, field] : kGlobalKeys) {
        std::visit(Overloaded{
                       [&](std::int32_t Config::*m) { file.SetInt(key, this->*m); },
                       [&](double Config::*m) { file.SetDouble(key, this->*m); },
                       [&](std::string Config::*m) { file.SetString(key, this->*m); },
                   },
                   field);
    }
    // Free rows are written as well, with their empty names, so a row's index in the file is
    // always its position in the array.
    for (int i = 0; i < kLayerRows; ++i) {
        const LayerRow& r = rows[static_cast<std::size_t>(i)];
        for (const auto& [key, field] : kRowKeys) {
            std::visit(Overloaded{
                           [&](bool Row::*m) { file.SetIntIdx(key, i, r.*m ? 1 : 0); },
                           [&](std::int32_t Row::*m) { file.SetIntIdx(key, i, r.*m); },
                           [&](double Row::*m) { file.SetDoubleIdx(key, i, r.*m); },
                           [&](std::string Row::*m) { file.SetStringIdx(key, i, OneLine(r.*m)); },
                       },
                       field);
        }
    }
    if (!file.Write()) {
        error = FormatTranslated("The DXF import settings could not be saved: %s", file.LastError().c_str());
        LogMessage(kLogAlways | 3, "DXF_Import::Config not saved: %s", file.LastError().c_str());
        return false;
    }
    LogMessage(kLogAlways | 3, "DXF_Import::Config saved");
    return true;
}

int DxfImportConfig::OldestLayer() const
{
    int oldest = 0;
    for (int i = 1; i < kLayerRows; ++i)
        if (rows[static_cast<std::size_t>(i)].timeStamp < rows[static_cast<std::size_t>(oldest)].timeStamp)
            oldest = i;
    return oldest;
}

int DxfImportConfig::OldestFreeLayer(const PostProcessor& pp) const
{
    // Stamps count seconds: a row just used by another layer of this drawing may be as old as
    // the unused ones, and taking it would leave that layer without its values.
    auto inDrawing = [&pp](const std::string& name) {
        return std::any_of(pp.layers.begin(), pp.layers.end(), [&name](const tLayer& l) { return l.name == name; });
    };
    // -1 stands for no candidate yet. Nameless rows get no preference, only the stamp counts: in a
    // drawing with layer A, rows A (10), nameless (30) and C (20) give C, because A is skipped and
    // 20 is below 30.
    int oldest = -1;
    for (int i = 0; i < kLayerRows; ++i) {
        const LayerRow& r = rows[static_cast<std::size_t>(i)];
        if (inDrawing(r.name))
            continue;
        if (oldest < 0 || r.timeStamp < rows[static_cast<std::size_t>(oldest)].timeStamp)
            oldest = i;
    }
    // Reached without a candidate only when every row names a layer of this drawing; one of those
    // layers then loses its row.
    return oldest >= 0 ? oldest : OldestLayer();
}

int DxfImportConfig::FindLayer(const std::string& name) const
{
    for (int i = 0; i < kLayerRows; ++i)
        if (rows[static_cast<std::size_t>(i)].name == name)
            return i;
    return -1;
}

bool DxfImportConfig::ApplySettings(PostProcessor& pp, std::vector<std::string>* unassigned)
{
    pp.lineNumbers = withLN != 0;
    pp.zeroOffsetMode = offsetSel;
    pp.maxZFeed = zFeed;
    pp.spindleSpeed = spindelSpeed;
    pp.maxXYFeed = feedrate;
    pp.constantVelocity = cv != 0;
    pp.topOfMaterial = topMat;
    pp.safetyHeight = zG0;
    pp.laserMode = laser != 0;
    pp.laserPower = WholePercent(laserPower);
    pp.leadInText = leadin;
    pp.leadOutText = leadout;
    pp.scale = scaleValue;
    // A 0 changes nothing here, because the drawing itself may have switched the knife on through
    // a layer name while it was read.
    if (tangKnife != 0)
        pp.SetTangentialKnife(true);
    bool all = true;
    for (std::size_t i = 0; i < pp.layers.size(); ++i) {
        // The loop goes on after a failure, so the caller learns of every layer without a row at
        // once; the layers that did find theirs have taken its values by then.
        if (!ApplyLayerSettings(pp, i, individual == 0)) {
            all = false;
            if (unassigned)
                unassigned->push_back(pp.layers[i].name);
        }
    }
    return all;
}

bool DxfImportConfig::ApplyLayerSettings(PostProcessor& pp, std::size_t layer, bool useGlobals)
{
    if (layer >= pp.layers.size())
        return false;
    tLayer& l = pp.layers[layer];
    if (useGlobals) {
        // The cast limits the assignment to the cutting and drilling values; the layer's used flag
        // stays as it was.
        static_cast<LayerCutValues&>(l) = GlobalRow();
        l.keepZ = false;
        l.drillAtPointZ = false;
        return true;
    }
    // Drill points need their row as much as contours do: the reader's values would drill at
    // feed 0.
    if (l.segments.empty() && l.drillPoints.empty())
        return true;
    const int found = FindLayer(l.name);
    // Leaves before the layer is touched, so it still holds the reader's values.
    if (found < 0)
        return false;
    LayerRow& r = rows[static_cast<std::size_t>(found)];
    // The used flag belongs to LayerRow itself and not to LayerCutValues, so the copy below would
    // miss it.
    l.used = r.used;
    static_cast<LayerCutValues&>(l) = r;
    l.keepZ = false;
    l.drillAtPointZ = false;
    // Marks the row as recently used, which puts it behind older rows when a new name needs a
    // place. The stamp changes only this record until WriteToFile stores it.
    r.timeStamp = Now();
    return true;
}

void DxfImportConfig::StoreLayerRow(const PostProcessor& pp, std::size_t layer)
{
    if (layer >= pp.layers.size())
        return;
    const tLayer& l = pp.layers[layer];
    int index = FindLayer(l.name);
    if (index < 0) {
        // The row is chosen while it still has its old name, then renamed at once; its former
        // values are all overwritten below.
        index = OldestFreeLayer(pp);
        rows[static_cast<std::size_t>(index)].name = l.name;
    }
    LayerRow& r = rows[static_cast<std::size_t>(index)];
    r.used = l.used;
    // Copies only the shared values, leaving the row's name in place for the next FindLayer.
    static_cast<LayerCutValues&>(r) = l;
    r.timeStamp = Now();
}

} // namespace talvex
