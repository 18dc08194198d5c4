// Layer parameters from layer names (SmartWOP mode) and texts (multi-tool mode), the completion
// of the layers after reading, and the default feeds of ordinary layers.
#include "importers/post/PostProcessor.h"

#include "core/Logging.h"
#include "machine/ToolTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace talvex {
namespace {

// Log lines of the import category while it lives.
class ImportLog {
public:
    // The initialisers run in declaration order, so lines and the saved level and mask exist
    // before the sink can deliver its first line. On destruction sink_ goes first, while lines is
    // still there to write to.
    ImportLog() : level_(GetLogLevel()), mask_(GetLogMask()), sink_([this](std::string_view l) { lines.emplace_back(l); })
    {
        SetLogLevel(15);
        SetLogMask(0x400);
    }
    // The earlier level and mask come back here, so later tests in the same process log as they
    // did before.
    ~ImportLog()
    {
        SetLogLevel(level_);
        SetLogMask(mask_);
    }
    bool Has(const std::string& part) const
    {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    int level_;
    int mask_;
    ScopedLogSink sink_;
};

// Reads a layer name as the import would, with colour 7 and no text, and returns the layer's
// index. An index stays valid when a later call grows pp.layers, which a reference would not, so
// the tests bind their tLayer references after the last call.
int Layer(PostProcessor& pp, const std::string& name)
{
    pp.PP_SmartWOP({name, 0}, 7, "");
    return pp.FindOrAddLayer(name);
}

TEST(ValueAfterKey, ReadsTheRunAfterTheFirstOccurrence)
{
    // An underscore is the decimal point, so Z12_5 gives 12.5. A key that is present counts as
    // found even if its run is no number: 12-5 and 1_2_3 are rejected whole and give 0, not their
    // leading 12 or 1. An empty key is not found.
    const struct {
        const char* text;
        const char* key;
        bool found;
        double value;
    } cases[] = {
        {"Z12_5F3000FZ800", "Z", true, 12.5},  {"Z12_5F3000FZ800", "F", true, 3000},
        {"Z12_5F3000FZ800", "FZ", true, 800},  {"Z12_5F3000FZ800", "S", false, 0},
        {"ZF100", "Z", true, 0},                // no digits
        {"Z-3F1000", "Z", true, -3},           {"Z12-5", "Z", true, 0}, // not a number
        {"Z1_2_3", "Z", true, 0},              {"Z", "Z", true, 0},
        {"", "Z", false, 0},                   {"Z5", "", false, 0},
    };
    for (const auto& c : cases) {
        // The start value -1 occurs in no row, so an expected 0 proves that the value is written
        // even when the key is missing.
        double v = -1;
        EXPECT_EQ(PostProcessor::ValueAfterKey(c.text, c.key, v), c.found) << c.text << " " << c.key;
        EXPECT_EQ(v, c.value) << c.text << " " << c.key;
    }
    // A run too long for a double reads as 0, not as infinity.
    double v = -1;
    EXPECT_TRUE(PostProcessor::ValueAfterKey("F" + std::string(400, '9'), "F", v));
    EXPECT_EQ(v, 0.0);
}

TEST(SmartWopNames, FeedAndToolLayers)
{
    // ZW15 and ZW90 are kept, while ZW95 and a missing ZW fall back to 30 without making the data
    // incomplete. A feed of 0.05 or a missing S is stored as read, but leaves smartWopFeedData
    // false.
    const struct {
        const char* name;
        double xy, z, s, ramp;
        bool given;
    } feeds[] = {
        {"w_fm10000fz2000s18000zw15", 10000, 2000, 18000, 15, true},
        {"W_FM10000FZ2000S18000ZW95", 10000, 2000, 18000, 30, true},
        {"W_FM10000FZ2000S18000ZW90", 10000, 2000, 18000, 90, true},
        {"W_FM0_05FZ2000S18000ZW15", 0.05, 2000, 18000, 15, false},
        {"W_FM10000FZ2000ZW15", 10000, 2000, 0, 15, false},
        {"W_FM", 0, 0, 0, 30, false},
    };
    for (const auto& c : feeds) {
        // Each row gets its own post-processor, since these values belong to the whole import and
        // would carry over from the row before.
        PostProcessor pp;
        pp.SetSmartWOPMode(true);
        const int l = Layer(pp, c.name);
        EXPECT_EQ(pp.maxXYFeed, c.xy) << c.name;
        EXPECT_EQ(pp.maxZFeed, c.z) << c.name;
        EXPECT_EQ(pp.spindleSpeed, c.s) << c.name;
        EXPECT_EQ(pp.rampAngle, c.ramp) << c.name;
        EXPECT_EQ(pp.smartWopFeedData, c.given) << c.name;
        EXPECT_FALSE(pp.layers[l].used) << c.name;
        EXPECT_EQ(pp.layers[l].colour, 7);
    }
    // A diameter of 25 is still accepted and 26 is not. The refused rows keep the values they
    // read, so only smartWopToolData tells whether they may be used.
    const struct {
        const char* name;
        double diameter, peck, infeed, safety;
        bool given;
    } tools[] = {
        {"W_D8ZP5ZF3AB20", 8, 5, 3, 20, true},
        {"W_D8ZP0_05ZF3AB20", 8, 0.05, 3, 20, false},
        {"W_D25ZP25ZF0AB0", 25, 25, 25, 40, true}, // infeed falls back to the peck, height to 40
        {"W_D26ZP5ZF3AB20", 26, 5, 3, 20, false},
    };
    for (const auto& c : tools) {
        PostProcessor pp;
        pp.SetSmartWOPMode(true);
        const int l = Layer(pp, c.name);
        EXPECT_EQ(pp.toolDiameter, c.diameter) << c.name;
        EXPECT_EQ(pp.peckDepth, c.peck) << c.name;
        EXPECT_EQ(pp.infeedPerPass, c.infeed) << c.name;
        EXPECT_EQ(pp.safetyHeight, c.safety) << c.name;
        EXPECT_EQ(pp.smartWopToolData, c.given) << c.name;
        EXPECT_FALSE(pp.layers[l].used) << c.name;
    }
}

// The machining names come before the workpiece, so the test also covers values handed back to
// layers that already exist.
TEST(SmartWopNames, MachiningWorkpieceClamexAndUnknownLayers)
{
    ImportLog log;
    PostProcessor pp;
    pp.SetSmartWOPMode(true);
    const int deep = Layer(pp, "Z12_5F3000FZ800");
    const int negative = Layer(pp, "Z-3F1000");
    const int noFeed = Layer(pp, "Z5");
    const int work = Layer(pp, "WERKSTK_19_5");
    const int clamex = Layer(pp, "CLAMEX_7");
    const int unknown = Layer(pp, "L1");

    const tLayer& d = pp.layers[deep];
    EXPECT_EQ(d.zValue, 12.5);
    EXPECT_EQ(d.xyFeed, 3000);
    EXPECT_EQ(d.zFeed, 800);
    EXPECT_TRUE(d.used);
    // A negative depth becomes 0 but the layer stays in use. The name has no FZ, so zFeed takes
    // the 1000 of F.
    const tLayer& n = pp.layers[negative];
    EXPECT_EQ(n.zValue, 0);
    EXPECT_EQ(n.zFeed, 1000);
    EXPECT_TRUE(n.used);
    // Z5 has a depth but no feed, and that leaves the layer out.
    EXPECT_FALSE(pp.layers[noFeed].used);
    // The workpiece gives the top and the retract plane of the layers before it.
    EXPECT_EQ(pp.topOfMaterial, 19.5);
    EXPECT_TRUE(pp.smartWopThickness);
    EXPECT_EQ(pp.layers[deep].drillRetract, 21.5);
    EXPECT_FALSE(pp.layers[work].used);
    // The name gives only the 7. Tool, speed and feed are set for this kind of layer without any
    // definition layer being present.
    const tLayer& c = pp.layers[clamex];
    EXPECT_TRUE(c.clamex);
    EXPECT_EQ(c.clamexValue, 7);
    EXPECT_EQ(c.tool, 2);
    EXPECT_EQ(c.spindleSpeed, 5000);
    EXPECT_EQ(c.xyFeed, 1000);
    EXPECT_TRUE(c.used);
    EXPECT_FALSE(pp.layers[unknown].used);
    EXPECT_TRUE(log.Has("PP: Layer: L1 unknown. Disabled."));
    EXPECT_TRUE(log.Has("PP_SmartWOP: XYFeed false 0.000000"));
}

// The values the definitions W_FM10000FZ2000S18000ZW15, W_D8ZP5ZF3AB20 and WERKSTK_19_5 give.
void ExpectCompleted(const tLayer& l, double z)
{
    // The AB height of 20 counts from the material's top, so the safety height is 19.5 + 20 =
    // 39.5. The retract plane lies 2 above the top, at 21.5, and the depth follows each layer's
    // own Z.
    EXPECT_TRUE(l.used) << l.name;
    EXPECT_EQ(l.tool, 1) << l.name;
    EXPECT_EQ(l.spindleSpeed, 18000) << l.name;
    EXPECT_EQ(l.safetyHeight, 39.5) << l.name;
    EXPECT_EQ(l.topOfMaterial, 19.5) << l.name;
    EXPECT_EQ(l.zValue, z) << l.name;
    EXPECT_EQ(l.drillDepth, z) << l.name;
    EXPECT_EQ(l.drillRetract, 21.5) << l.name;
    EXPECT_EQ(l.drillPeck, 5) << l.name;
    EXPECT_EQ(l.drillCycle, 83) << l.name;
    EXPECT_EQ(l.drillFeed, 2000) << l.name;
    EXPECT_EQ(l.drillTool, 1) << l.name;
}

// One definition each for feeds, tool and workpiece. Completion needs all three.
const char* const kDefinitions[] = {"W_FM10000FZ2000S18000ZW15", "W_D8ZP5ZF3AB20", "WERKSTK_19_5"};

// With the definitions known, each machining layer is completed as its name is read, without a
// call to ApplySmartWopTools. The Clamex layer must keep its own tool 2 rather than take tool 1.
TEST(SmartWopNames, DefinitionsFirstCompleteTheLayersAsTheyCome)
{
    PostProcessor pp;
    pp.SetSmartWOPMode(true);
    for (const char* d : kDefinitions)
        Layer(pp, d);
    const int a = Layer(pp, "Z5F2000");
    const int b = Layer(pp, "Z10F2000");
    const int clamex = Layer(pp, "CLAMEX_7");
    EXPECT_TRUE(pp.smartWopApplied);
    ExpectCompleted(pp.layers[a], 5);
    ExpectCompleted(pp.layers[b], 10);
    EXPECT_EQ(pp.layers[clamex].tool, 2);
    EXPECT_EQ(pp.safetyHeight, 39.5); // made absolute once
    std::string failure;
    // Applying again must change nothing: adding the top a second time would turn 39.5 into 59.
    EXPECT_TRUE(pp.ApplySmartWopTools(&failure));
    EXPECT_EQ(pp.safetyHeight, 39.5);
    ExpectCompleted(pp.layers[a], 5);

    // A later tool layer's height counts above the material, too.
    Layer(pp, "W_D8ZP5ZF3AB30");
    // The new definition brings a relative height again, so the top is added once more: 30 + 19.5
    // = 49.5. Adding it once therefore holds for each tool definition, not for the whole import.
    const int c = Layer(pp, "Z3F2000");
    EXPECT_EQ(pp.layers[c].safetyHeight, 49.5);
}

// The same names in the opposite order must end in the same values, so both tests share
// ExpectCompleted. Here the layers stay incomplete until ApplySmartWopTools runs.
TEST(SmartWopNames, DefinitionsLastCompleteTheLayersAfterReading)
{
    PostProcessor pp;
    pp.SetSmartWOPMode(true);
    const int clamex = Layer(pp, "CLAMEX_7");
    const int a = Layer(pp, "Z5F2000");
    const int b = Layer(pp, "Z10F2000");
    for (const char* d : kDefinitions)
        Layer(pp, d);
    // Nothing completes them while reading: safety height, spindle and top would stay 0.
    EXPECT_FALSE(pp.smartWopApplied);
    EXPECT_EQ(pp.layers[a].safetyHeight, 0);
    std::string failure;
    ASSERT_TRUE(pp.ApplySmartWopTools(&failure)) << failure;
    ExpectCompleted(pp.layers[a], 5);
    ExpectCompleted(pp.layers[b], 10);
    // The late completion has to pass over Clamex layers too, or tool 1 and speed 18000 would
    // replace their own values.
    EXPECT_EQ(pp.layers[clamex].tool, 2);
    EXPECT_EQ(pp.layers[clamex].spindleSpeed, 5000);
    EXPECT_EQ(pp.safetyHeight, 39.5);
}

// The first and last rows leave a definition out. The middle one has its W_D layer, but the peck
// of 0.05 makes it invalid, which must fail just like a missing one.
TEST(SmartWopNames, AMissingOrInvalidDefinitionFailsNamingIt)
{
    const struct {
        std::vector<const char*> layers;
        const char* named;
    } cases[] = {
        {{"W_D8ZP5ZF3AB20", "WERKSTK_19_5", "Z5F2000"}, "W_FM"},
        {{"W_FM10000FZ2000S18000ZW15", "W_D8ZP0_05ZF3AB20", "WERKSTK_19_5", "Z5F2000"}, "W_D"},
        {{"Z5F2000", "W_FM10000FZ2000S18000ZW15", "W_D8ZP5ZF3AB20"}, "WERKSTK_"},
    };
    for (const auto& c : cases) {
        PostProcessor pp;
        pp.SetSmartWOPMode(true);
        for (const char* l : c.layers)
            Layer(pp, l);
        std::string failure;
        EXPECT_FALSE(pp.ApplySmartWopTools(&failure));
        EXPECT_NE(failure.find(c.named), std::string::npos) << failure;
    }
}

// Fixture for the mode in which the parameters come from texts. pp works with the table's address,
// so a record put in after SetUp is still found, and table is declared first so that it outlives
// pp.
class MultiTool : public testing::Test {
protected:
    void SetUp() override
    {
        pp.SetSmartWOPMultiTool(true);
        pp.SetToolTable(&table);
    }
    void Text(const std::string& text, const std::string& layer) { pp.ParseLayerText({text}, layer); }
    // Unlike FindOrAddLayer this adds nothing and gives -1 for an unknown name, which lets a test
    // check that a layer was not created.
    int Index(const std::string& name) const
    {
        for (std::size_t i = 0; i < pp.layers.size(); ++i)
            if (pp.layers[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    ToolTable table;
    PostProcessor pp;
};

// A value in the text wins over the table, so AB10 beats the record's 15. What the text leaves out
// comes from the record with the same number, and the speed from its maxRpm.
TEST_F(MultiTool, ToolTextsFallBackToTheToolTable)
{
    ToolRecord five;
    five.number = 5;
    five.SW_ab = 15;
    five.SW_zp = 3;
    five.SW_zf = 4;
    five.SW_fm = 6000;
    five.SW_fz = 1500;
    five.SW_zw = 10;
    five.maxRpm = 20000;
    table.Put(five);

    Text("w5ab10", "TOOLS");
    // The feed of 0.05 is too small to count and ends as 0.
    Text("W6AB10FM0_05", "TOOLS"); // not in the table: its own values only
    Text("W-2AB10", "TOOLS");
    Text("W" + std::string(20, '9'), "TOOLS");
    // The checks below index up to tools[3], so a wrong count has to stop the test here.
    ASSERT_EQ(pp.tools.size(), 4u);
    const SmartWopTool& t = pp.tools[0];
    EXPECT_EQ(t.number, 5);
    EXPECT_EQ(t.heightAboveMaterial, 10);
    EXPECT_EQ(t.drillingInfeed, 3);
    EXPECT_EQ(t.infeedPerPass, 4);
    EXPECT_EQ(t.xyFeed, 6000);
    EXPECT_EQ(t.zFeed, 1500);
    EXPECT_EQ(t.rampAngle, 10);
    EXPECT_EQ(t.spindleSpeed, 20000);
    EXPECT_EQ(pp.tools[1].number, 6);
    EXPECT_EQ(pp.tools[1].drillingInfeed, 0);
    EXPECT_EQ(pp.tools[1].heightAboveMaterial, 10);
    EXPECT_EQ(pp.tools[1].xyFeed, 0);
    // Not positive, or beyond any tool number: number 0 and no values, still appended.
    EXPECT_EQ(pp.tools[2].number, 0);
    EXPECT_EQ(pp.tools[2].heightAboveMaterial, 0);
    EXPECT_EQ(pp.tools[3].number, 0);
}

// A layer needs depth, feed and tool from its text. Geometry alone (NO_TEXT) or a text without W
// (NO_TOOL) leaves it unused, and whether the text or the lines come first makes no difference.
TEST_F(MultiTool, ALayerIsUsedByItsZTextBeforeOrAfterItsGeometry)
{
    Text("Z5W3F2000FZ500", "TEXT_FIRST");
    pp.AddLine({0, 0, 0, 10, 0, 0}, "TEXT_FIRST");
    pp.AddLine({10, 0, 0, 10, 10, 0}, "TEXT_FIRST");
    pp.AddLine({0, 0, 0, 10, 0, 0}, "TEXT_AFTER");
    // The depth of -2 becomes 0, and BOHR marks the layer as drill only.
    Text("Z-2W3F2000BOHR", "TEXT_AFTER");
    pp.AddLine({0, 0, 0, 10, 0, 0}, "NO_TEXT");
    Text("Z5F2000", "NO_TOOL");
    Text("HELLO", "NO_TOOL");
    Text("Z5W3", "TEXT"); // texts on the layer TEXT are not parameters

    const tLayer& first = pp.layers[Index("TEXT_FIRST")];
    EXPECT_TRUE(first.used);
    EXPECT_EQ(first.zValue, 5);
    EXPECT_EQ(first.tool, 3);
    EXPECT_EQ(first.xyFeed, 2000);
    EXPECT_EQ(first.zFeed, 500);
    EXPECT_EQ(first.colour, 0);
    EXPECT_FALSE(first.drillOnly);
    const tLayer& after = pp.layers[Index("TEXT_AFTER")];
    EXPECT_TRUE(after.used);
    EXPECT_EQ(after.zValue, 0);
    EXPECT_TRUE(after.drillOnly);
    EXPECT_FALSE(pp.layers[Index("NO_TEXT")].used);
    EXPECT_FALSE(pp.layers[Index("NO_TOOL")].used);
    EXPECT_EQ(Index("TEXT"), -1);
}

// The same import is applied three times, with one gap closed after each failure. A failed attempt
// must leave nothing behind that spoils the next one.
TEST_F(MultiTool, ApplyingToolsNeedsTheThicknessAndATextForEveryUsedLayersTool)
{
    Text("Z5W3F2000", "A");
    Text("Z8W4F2000", "B");
    Text("W3AB10ZP2FM5000FZ800S16000", "T");
    std::string failure;
    EXPECT_FALSE(pp.ApplySmartWopTools(&failure));
    EXPECT_NE(failure.find("WERKSTK_"), std::string::npos) << failure;

    Text("WERKSTK_19", "T");
    // Emptied so that the next check cannot match the message of the first failure.
    failure.clear();
    // B's tool 4 has no text; the first layer finding its tool must not hide that.
    EXPECT_FALSE(pp.ApplySmartWopTools(&failure));
    EXPECT_NE(failure.find("layer B uses tool 4"), std::string::npos) << failure;

    Text("W4AB20FM4000FZ700S12000", "T");
    ASSERT_TRUE(pp.ApplySmartWopTools(&failure));
    // Tool 3's text decides the feeds: its FM5000 replaces the layer's own F2000. The height is 19
    // + 10 = 29, so the failed attempts have not added the top more than once, and layer B gets 19
    // + 20 = 39.
    const tLayer& a = pp.layers[Index("A")];
    EXPECT_EQ(a.topOfMaterial, 19);
    EXPECT_EQ(a.drillRetract, 21);
    EXPECT_EQ(a.drillCycle, 83);
    EXPECT_EQ(a.spindleSpeed, 16000);
    EXPECT_EQ(a.safetyHeight, 29);
    EXPECT_EQ(a.drillDepth, 5);
    EXPECT_EQ(a.drillPeck, 2);
    EXPECT_EQ(a.drillFeed, 800);
    EXPECT_EQ(a.xyFeed, 5000);
    EXPECT_EQ(a.zFeed, 800);
    EXPECT_EQ(pp.layers[Index("B")].safetyHeight, 39);
}

// With neither mode switched on, the parameters in name and text are ignored: the depth stays 0,
// the tool set to 4 goes back to 0, and feeds and speed are the post-processor's own. Only the
// colour is taken from the call. ApplySmartWopTools then succeeds without any definition.
TEST(LayerParams, OrdinaryLayersTakeTheDefaultFeedsAndSpeed)
{
    PostProcessor pp;
    pp.spindleSpeed = 18000;
    pp.maxXYFeed = 3000;
    pp.maxZFeed = 500;
    pp.AddLine({0, 0, 0, 10, 0, 0}, "Z5F2000");
    pp.layers[0].tool = 4;
    pp.PP_SmartWOP({"Z5F2000", 0}, 3, "Z5W3");
    pp.ParseLayerText({"Z5W3"}, "Z5F2000");
    const tLayer& l = pp.layers[0];
    EXPECT_EQ(l.tool, 0);
    EXPECT_EQ(l.spindleSpeed, 18000);
    EXPECT_EQ(l.xyFeed, 3000);
    EXPECT_EQ(l.zFeed, 500);
    EXPECT_EQ(l.zValue, 0);
    EXPECT_EQ(l.colour, 3);
    EXPECT_TRUE(l.used);
    std::string failure;
    EXPECT_TRUE(pp.ApplySmartWopTools(&failure));
}

// Runs random texts through both readers in ordinary, SmartWOP and multi-tool mode. The fixed seed
// repeats the same texts on each run with the same library, so a failure can be reproduced.
TEST(LayerParams, NamesAndTextsOfAnyContentAreReadSafely)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // Mostly the letters and digits of the parameter keys, so that many texts get past the key
    // search and into the number reading.
    const std::string alphabet = "WZFSMDPABC_-0123456789KX";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int mode = 0; mode < 3; ++mode) {
        PostProcessor pp;
        pp.SetSmartWOPMode(mode == 1);
        pp.SetSmartWOPMultiTool(mode == 2);
        ToolTable empty;
        pp.SetToolTable(&empty);
        for (int n = 0; n < 200; ++n) {
            std::string text;
            // The first text is 100000 characters long, the others 1 to 199. Even ones draw from
            // the alphabet, odd ones from all byte values, zero included.
            const std::size_t length = n == 0 ? 100000 : n;
            for (std::size_t k = 0; k < length; ++k)
                text += n % 2 ? static_cast<char>(byte(rng)) : alphabet[pick(rng)];
            pp.PP_SmartWOP({text, 0}, 0, text);
            pp.ParseLayerText({text}, "L");
        }
        std::string failure;
        // The result is ignored, since random names may or may not hold the needed definitions.
        // What counts is that depths and feeds stay finite and no depth is negative.
        pp.ApplySmartWopTools(&failure);
        for (const tLayer& l : pp.layers) {
            EXPECT_TRUE(std::isfinite(l.zValue) && std::isfinite(l.xyFeed) && std::isfinite(l.zFeed));
            EXPECT_GE(l.zValue, 0.0);
        }
    }
}

} // namespace
} // namespace talvex
