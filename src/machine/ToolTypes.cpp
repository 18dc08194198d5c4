/*
 * Answers questions about tool types and value columns from constant tables indexed directly by
 * type, column set and image number. A machine kind is first turned into a column set, and a type
 * into an image number, before the matching table is read. Nothing here changes at run time, so no
 * locking is needed. The order of entries is the contract: moving one changes the meaning of
 * numbers already held in tool records.
 */
#include "machine/ToolTypes.h"

#include "core/Translate.h"

// The type pictures, drawn for this program.
#include "images/tooltypes/00_blank.xpm"
#include "images/tooltypes/01_end_mill.xpm"
#include "images/tooltypes/02_drill.xpm"
#include "images/tooltypes/03_ball_nose.xpm"
#include "images/tooltypes/04_v_tip.xpm"
#include "images/tooltypes/05_t_slot.xpm"
#include "images/tooltypes/06_torus.xpm"
#include "images/tooltypes/07_lollipop.xpm"
#include "images/tooltypes/08_countersink.xpm"
#include "images/tooltypes/09_dove_tail.xpm"
#include "images/tooltypes/10_reamer.xpm"
#include "images/tooltypes/11_tap_drill.xpm"
#include "images/tooltypes/12_center_drill.xpm"
#include "images/tooltypes/13_knife.xpm"
#include "images/tooltypes/14_roller.xpm"
#include "images/tooltypes/15_beam_jet.xpm"
#include "images/tooltypes/16_point.xpm"
#include "images/tooltypes/17_flat_grinder.xpm"
#include "images/tooltypes/18_vert_grinder.xpm"
#include "images/tooltypes/19_horiz_grinder.xpm"
#include "images/tooltypes/20_custom.xpm"

namespace talvex {

namespace {

// The index is the type number. A forgotten entry would still compile and leave an empty name at
// the end, which callers could not tell from an invalid type.
constexpr std::array<std::string_view, kToolTypeCount> kTypeNames = {
    "custom",   "end mill",    "drill",     "ball nose",    "V-tip",         "T-slot",        "torus",
    "lollipop", "countersink", "dove tail", "reamer",       "tap drill",     "center drill",  "knife",
    "roller",   "beam / jet",  "point",     "flat grinder", "vert. grinder", "horiz. grinder"};

// One value's labels. The position in a set selects the record field, so the first entry describes
// dia1, titled "Diameter 1" in set 0 and "Kerf width" in sets 1 and 2.
struct Column {
    const char* title;
    const char* shortTitle;
    const char* unit;
};

// Plasma and waterjet "tools" are cutting processes: the same record fields carry other values.
constexpr Column kColumns[kToolColumnSetCount][kToolColumnCount] = {
    {{"Diameter 1", "Dia1", "mm"},
     {"Diameter 2", "Dia2", "mm"},
     {"Length 1", "Len1", "mm"},
     {"Length 2", "Len2", "mm"},
     {"Default S", "Def.S", "/min"},
     {"Default F", "Def.F", "mm/min"},
     {"Pressure", "Pres.", "bar"},
     {"Max. RPM", "Max.S", "/min"},
     {"Max. life", "Life", "min"},
     {"Time used", "Used", "min"}},
    {{"Kerf width", "Kerf", "mm"},
     {"Mat. height", "MatH", "mm"},
     {"Pierce height", "P.ht.", "mm"},
     {"Pierce delay", "Pdel.", "s"},
     {"Current", "Curr", "A"},
     {"Default F", "Def.F", "mm/min"},
     {"Pressure", "Pres.", "bar"},
     {"Material", "Mat.", ""},
     {"Nozzle life", "Life", "min"},
     {"Time used", "Used", "min"}},
    {{"Kerf width", "Kerf", "mm"},
     {"Mat. height", "MatH", "mm"},
     {"Pierce strategy", "P.st.", "mm"},
     {"Pierce delay", "Pdel.", "s"},
     {"Sand flow", "Sand", "g/min"},
     {"Default F", "Def.F", "mm/min"},
     {"Pressure", "Pres.", "bar"},
     {"Material", "Mat.", ""},
     {"Nozzle life", "Life", "min"},
     {"Time used", "Used", "min"}},
};

// Indexed by image number, which equals the type only for 1 to 19. A missing entry would leave a
// null pointer at the end, and IsBlack would then read through it.
constexpr const char* const* kImages[kToolTypeImageCount] = {
    tooltype_00_blank_xpm,        tooltype_01_end_mill_xpm,     tooltype_02_drill_xpm,
    tooltype_03_ball_nose_xpm,    tooltype_04_v_tip_xpm,        tooltype_05_t_slot_xpm,
    tooltype_06_torus_xpm,        tooltype_07_lollipop_xpm,     tooltype_08_countersink_xpm,
    tooltype_09_dove_tail_xpm,    tooltype_10_reamer_xpm,       tooltype_11_tap_drill_xpm,
    tooltype_12_center_drill_xpm, tooltype_13_knife_xpm,        tooltype_14_roller_xpm,
    tooltype_15_beam_jet_xpm,     tooltype_16_point_xpm,        tooltype_17_flat_grinder_xpm,
    tooltype_18_vert_grinder_xpm, tooltype_19_horiz_grinder_xpm, tooltype_20_custom_xpm};

// Header line and the two colour lines come before the pixel rows.
constexpr int kXpmFirstRow = 3;

} // namespace

// The view refers to a string literal and so stays valid for the whole run.
std::string_view ToolTypeName(int type)
{
    if (type < 0 || type >= kToolTypeCount)
        return {};
    return kTypeNames[type];
}

// Copying the view into a string provides the terminated text that c_str() promises. An invalid
// type returns empty without asking the catalog.
std::string ToolTypeDisplayName(int type)
{
    const std::string english(ToolTypeName(type));
    return english.empty() ? english : Translate(english.c_str());
}

// Type 0 would otherwise select the blank picture; it becomes 21 - 1 = 20. Other values pass
// unchanged, even those outside the image range, so the caller checks them before calling Get.
int ToolTypeOrDefault(int type)
{
    return type == 0 ? kToolTypeImageCount - 1 : type;
}

int ToolColumnSet(int machineType)
{
    switch (machineType) {
    case 5:
        return 1;
    case 6:
        return 2;
    default:
        return 0;
    }
}

// Translating at each call lets a changed language show without rebuilding the table. The indexes
// are not checked.
std::string GetToolColumnTitle(int set, int column)
{
    return Translate(kColumns[set][column].title);
}

std::string GetToolColumnShortTitle(int set, int column)
{
    return Translate(kColumns[set][column].shortTitle);
}

// May be empty: "Material" in sets 1 and 2 has no unit.
std::string GetToolColumnUnit(int set, int column)
{
    return kColumns[set][column].unit;
}

bool ToolTypeImage::IsBlack(int x, int y) const
{
    if (x < 0 || y < 0 || x >= kToolTypeImageSize || y >= kToolTypeImageSize)
        return false;
    // Row y follows the three leading lines, so y = 0 reads string 3 and y = 15 reads string 18.
    // Indexing by x works because these pictures use one character per pixel.
    return xpm_[kXpmFirstRow + y][x] == '#';
}

// The result only points at static picture data, so it is cheap to copy and may outlive the list.
// The image number is not checked.
ToolTypeImage ToolTypeImageList::Get(int image) const
{
    return ToolTypeImage(kImages[image]);
}

// The list carries no data of its own; all lists share the same pictures.
ToolTypeImageList CreateToolTypeImageList()
{
    return {};
}

} // namespace talvex
