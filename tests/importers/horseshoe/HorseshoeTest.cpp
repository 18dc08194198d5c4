// The horseshoe import: detection that touches nothing, the outline copy, the hole records, the
// five cutters, the faults that would loop or divide by zero, the settings and damaged input.
#include "HorseshoeFixture.h"

#include "core/MessageBoxHook.h"
#include "importers/DrawingImport.h"
#include "importers/horseshoe/HorseshoeView.h"
#include "support/TextMutation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <set>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

// A view that records what the import asked of it.
class RecordingView : public StlBoundsView {
public:
    // Counts before delegating, so a load that fails is counted as well as one that succeeds.
    bool LoadWorkpieceModel(const std::string& path) override
    {
        ++loads;
        return StlBoundsView::LoadWorkpieceModel(path);
    }
    int loads = 0;
};

// Declaration order matters here. files_ is built from dir_ and keeps a reference to it, and
// settings_ is an alias into files_, so dir_ must come first and settings_ last. machine_ fills
// the shared machine tables for the length of one test and its destructor resets them.
class HorseshoeTest : public testing::Test {
protected:
    // Rewrites the files of that base name in the test's folder. An empty outline or model is not
    // written at all, which is how a test leaves one of them out.
    std::string Shoe(const std::string& base, const std::string& list,
                     const std::string& outline = kShoeOutline, const std::string& model = kShoeModel) const
    {
        return files_.Shoe(base, list, outline, model);
    }
    // Finds a layer by its name in the post processor of a shoe that has been generated. A missing
    // name marks the test as failed but still returns a layer, so callers that take the first
    // element check for an empty list or use at().
    const tLayer& Layer(const Horseshoe_Import& shoe, const std::string& name)
    {
        for (const tLayer& l : shoe.GetPostProcessor().layers)
            if (l.name == name)
                return l;
        ADD_FAILURE() << "no layer " << name;
        // Static because the method returns a reference; a plain local would be gone when the
        // caller reads it.
        static const tLayer none;
        return none;
    }
    // Flattens the segments into one list and keeps their order, so front() is where the layer's
    // first cut begins. The tests rely on that to find the first hole of a kind.
    static std::vector<tElement> Elements(const tLayer& layer)
    {
        std::vector<tElement> all;
        for (const tSegment& s : layer.segments)
            for (const tElement& e : s.elements)
                all.push_back(e);
        return all;
    }

    TempConfigDir dir_;
    ShoeMachine machine_;
    ShoeFiles files_{dir_};
    ParaFile& settings_ = files_.settings;
};

TEST_F(HorseshoeTest, LoadDecidesWithoutTouchingAnyFile)
{
    const std::string old = "old program\r\n";
    // This one view serves the importers of this test, so its load count runs on from one to the
    // next.
    RecordingView view;
    // No marker: 0, the old program and the view's model stay.
    const std::string plain = Shoe("x", "StudHole X: 1, Y: 2, Height: 3\n");
    // Stands at the path the import would write to: the list's folder and base name with the
    // extension nc.
    dir_.Write("x.nc", old);
    Horseshoe_Import none(plain, &view, &settings_);
    EXPECT_EQ(none.Load(), 0);
    // The marker is looked for before the model is loaded, so a list that belongs to another
    // importer leaves the view alone.
    EXPECT_EQ(view.loads, 0);
    EXPECT_EQ(TempConfigDir::Read(dir_.Root() / "x.nc"), old);

    // Recognised: 100, and still nothing written before Generate.
    const std::string list = Shoe("x", "*** StudHole *** X: 1, Y: 2, Height: 3\n");
    Horseshoe_Import shoe(list, &view, &settings_);
    EXPECT_EQ(shoe.Load(), 100) << shoe.GetError();
    // The refused list added nothing to the shared count, so this one load is the second
    // importer's own.
    EXPECT_EQ(view.loads, 1);
    EXPECT_EQ(TempConfigDir::Read(dir_.Root() / "x.nc"), old);
    EXPECT_EQ(shoe.GetOutputName(), (dir_.Root() / "x.nc").string());

    // A list named like its own output is refused and kept.
    const std::string self = dir_.Write("y.nc", "*** StudHole *** X: 1, Y: 2, Height: 3\n").string();
    // Supplies y.din and y.stl, so that a missing partner file cannot be the reason for the
    // refusal. The list under test is y.nc, not the empty y.txt written here.
    Shoe("y", "");
    Horseshoe_Import same(self, &view, &settings_);
    EXPECT_EQ(same.Load(), 0);
    EXPECT_NE(same.GetError().find("replace"), std::string::npos) << same.GetError();
    // Generate after a refused Load must fail too; writing the program here would overwrite the
    // list itself.
    EXPECT_FALSE(same.Generate());
    EXPECT_EQ(TempConfigDir::Read(self), "*** StudHole *** X: 1, Y: 2, Height: 3\n");

    // Without its model or its outline the list is not taken.
    const std::string marked = "*** Nailhole *** X: 1, Y: 2, Height: 3\n";
    // The empty model argument means m.stl is never created, while the list and the outline are
    // both good. The next case leaves out the outline in the same way.
    Horseshoe_Import noModel(Shoe("m", marked, kShoeOutline, ""), nullptr, &settings_);
    EXPECT_EQ(noModel.Load(), 0);
    Horseshoe_Import noOutline(Shoe("o", marked, "", kShoeModel), nullptr, &settings_);
    EXPECT_EQ(noOutline.Load(), 0);
    EXPECT_FALSE(fs::exists(dir_.Root() / "m.nc"));
    EXPECT_FALSE(fs::exists(dir_.Root() / "o.nc"));
}

TEST_F(HorseshoeTest, OutlineCopyAndItsOffsets)
{
    // The outline as the copy must render it: Z becomes W even inside the comment, so "Zone" turns
    // into "Wone". G64 gains the tool change, and G00, the motion in force before it, is stated
    // again after it. M05 is left out, and the W axis is retracted in place of the program end.
    const std::string cut = "G00 W5\r\nG00 X100 Y50\r\nG00 X0 Y0\r\nG64 T1 M6\r\nG54 G00\r\n"
                            "G01 X10 Y0 W-1 F500 (Wone)\r\nG53 G0 W0\r\n";
    // The copy ends at the M30 word, not at a comment holding "M30".
    const struct {
        // The second outline holds M30 twice: first in a comment, which must be copied, then as a
        // lower-case m30, which must end the copy.
        std::string outline, copy;
    } outlines[] = {
        {kShoeOutline, "%\r\n" + cut},
        {"%\n(ends with M30)\nG00 Z5\nG00 X100 Y50\nG00 X0 Y0\nG64\nG01 X10 Y0 Z-1 F500 (Zone)\nM05\n"
         "m30\n%\n",
         "%\r\n(ends with M30)\r\n" + cut},
    };
    for (const auto& o : outlines) {
        SCOPED_TRACE(o.outline);
        StlBoundsView view;
        // A spike at 0, 0 puts its centre exactly on the offset, and its height equals the model's
        // height of 12.
        const std::string list = Shoe("shoe", "*** SpikeHole *** X: 0, Y: 0, Height: 12\n", o.outline);
        Horseshoe_Import shoe(list, &view, &settings_);
        ASSERT_EQ(shoe.Load(), 100) << shoe.GetError();
        ASSERT_TRUE(shoe.Generate()) << shoe.GetError();
        const std::string program = TempConfigDir::Read(shoe.GetOutputName()).value_or("");
        // Compares just the start of the program, as the hole program follows the copy in the same
        // file.
        EXPECT_EQ(program.substr(0, o.copy.size()), o.copy) << program;
        // The hole program follows at once, without a "%" line of its own.
        EXPECT_EQ(program.find("(Talvex2T Import Filter)\r\n(Filter Version: HorseShoe Import 1.00)"),
                  o.copy.size());
        EXPECT_EQ(program.find("\r\n%\r\n", o.copy.size()), std::string::npos);
        // The model's lower corner (-5, -3) plus the rapid position before the last one.
        EXPECT_DOUBLE_EQ(shoe.OffsetX(), 105);
        // The model's lowest y of -3 gives a shift of 3, and the rapid to X100 Y50, the one before
        // G00 X0 Y0, adds 50. In x the same sum is 5 + 100 = 105.
        EXPECT_DOUBLE_EQ(shoe.OffsetY(), 53);
        EXPECT_DOUBLE_EQ(shoe.ModelHeight(), 12);
        // The view is moved by the same offset as the holes, so that model and program lie over
        // each other.
        EXPECT_DOUBLE_EQ(view.Offset().x, 105);
        EXPECT_EQ(view.MarkedTool(), 1);
        // at(0) throws when the layer is empty, where operator[] would read past the end.
        const tElement spike = Elements(Layer(shoe, "spikes")).at(0);
        EXPECT_DOUBLE_EQ(spike.centre.x, 105);
        EXPECT_DOUBLE_EQ(spike.radius, 0.25);
        // The spikes layer cuts type 0's depth below the model's top.
        EXPECT_DOUBLE_EQ(Layer(shoe, "spikes").zValue, 6);
    }
}

// One view goes through all the loads in turn, so each check also shows what the load before it
// left behind.
TEST(StlBoundsViewTest, ReadsEitherFormAndAFailedLoadLeavesNoBox)
{
    TempConfigDir dir;
    StlBoundsView view;
    // Compares each corner as an array, so a failure prints all three coordinates. Exact equality
    // works because the coordinates are small whole numbers, which a float holds exactly. Empty
    // braces ask for default corners, the state without a box.
    const auto expectBox = [&](Vector3D lo, Vector3D hi) {
        Vector3D min, max;
        view.GetWorkpieceBounds(min, max);
        EXPECT_EQ((std::array{min.x, min.y, min.z}), (std::array{lo.x, lo.y, lo.z}));
        EXPECT_EQ((std::array{max.x, max.y, max.z}), (std::array{hi.x, hi.y, hi.z}));
    };
    // The same three vertices as the binary model, so both forms must give the same box.
    const std::string text = "solid shoe\n facet normal 0 0 1\n  outer loop\n   vertex -5 -3 0\n"
                             "   vertex 20 -3 2\n   vertex 0 10 12\n  endloop\n endfacet\nendsolid shoe\n";
    ASSERT_TRUE(view.LoadWorkpieceModel(dir.Write("text.stl", text).string()));
    expectBox({-5, -3, 0}, {20, 10, 12});
    // The box that follows must still be in the model's own coordinates, not moved by 1, 2, 3. The
    // offset itself has to survive the later loads, even the failed one.
    view.SetWorkpieceOffset({1, 2, 3});
    ASSERT_TRUE(view.LoadWorkpieceModel(dir.Write("binary.stl", kShoeModel).string()));
    expectBox({-5, -3, 0}, {20, 10, 12});

    // Broken text of a binary file's size is refused, not read as records.
    std::string broken = "solid shoe\n facet normal 0 0 1\n  outer loop\n   vertex -5 -3 x\n";
    // A binary STL has 80 header bytes, 4 for the count and 50 for each triangle, so 5084 bytes is
    // the exact size for 100 triangles. The size alone therefore cannot decide the form.
    broken.resize(84 + 50 * 100, ' ');
    EXPECT_FALSE(view.LoadWorkpieceModel(dir.Write("broken.stl", broken).string()));
    expectBox({}, {});
    EXPECT_EQ(view.Triangles(), 0);
    EXPECT_DOUBLE_EQ(view.Offset().z, 3);

    // A model without a usable triangle gives no box to place the program by.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first model has a count of 0 and no records. The second has one triangle with a NaN,
    // which fails every ordered comparison and so could slip through a running minimum and maximum
    // unnoticed.
    for (const std::string& empty : {BinaryStl({}), BinaryStl({{nan, -3, 0, 20, -3, 2, 0, 10, 12}})}) {
        // Loads a good model first, so an empty box afterwards can come only from the failed load
        // clearing it.
        ASSERT_TRUE(view.LoadWorkpieceModel(dir.Write("binary.stl", kShoeModel).string()));
        EXPECT_FALSE(view.LoadWorkpieceModel(dir.Write("empty.stl", empty).string()));
        expectBox({}, {});
    }
}

TEST(HoleRecords, FieldsAreReadInOrderAndBadOnesDropTheRecord)
{
    // Fields are searched for in a fixed order, so the slider's Height standing before X counts as
    // missing. 99999999999 does not fit a 32-bit int and must be refused, not wrapped. The last
    // line has no marker: it is no record at all, so it is turned down without a reason.
    const struct {
        const char* line;
        bool ok;
        const char* reason; // part of it
    } cases[] = {
        {"*** Nailhole *** Type: 1, X: 12.5, Y: 30.0, Height: 8.2, Angle: 15  ", true, ""},
        {"*** StudHole *** X: -1, Y: 2, Height: 3   ", true, ""},
        {"*** StudHole *** Type: x, X: 1, Y: 2, Height: 3", false, "type"},
        {"*** StudHole *** Type: 99999999999, X: 1, Y: 2, Height: 3", false, "type"},
        {"*** StudHole *** X: 1a, Y: 2, Height: 3", false, "unreadable X"},
        {"*** StudHole *** Y: 2, Height: 3", false, "no X"},
        {"*** StudHole *** X: 1, Y: 2", false, "no height"},
        {"*** TrotterHole *** X: 1, Y: 2, Height: 3, Angle: ten", false, "angle"},
        {"*** SliderHole *** Height: 3, X: 1, Y: 2", false, "no height"},
        {"StudHole X: 1, Y: 2, Height: 3", false, ""},
    };
    for (const auto& c : cases) {
        // Fresh for each line, so neither a field nor a reason can be left over from the line
        // before.
        HoleRecord r;
        std::string reason;
        EXPECT_EQ(ParseHoleRecord(c.line, r, reason), c.ok) << c.line;
        // An empty expected reason is found in any string, so this check says nothing for such
        // rows; the next one covers those that must fail.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.line << ": " << reason;
        if (!c.ok && *c.reason == '\0') {
            EXPECT_TRUE(reason.empty()) << c.line;
        }
    }
    HoleRecord r;
    std::string reason;
    ASSERT_TRUE(
        ParseHoleRecord("*** Nailhole *** Type: 1, X: 12.5, Y: 30.0, Height: 8.2, Angle: 15", r, reason));
    EXPECT_EQ(r.kind, HoleKind::kNail);
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.x, 12.5);
    EXPECT_EQ(r.y, 30.0);
    // 8.2 has no exact binary form, so this holds only if the text is rounded to the same double
    // as the literal.
    EXPECT_EQ(r.height, 8.2);
    EXPECT_TRUE(r.hasAngle);
    EXPECT_EQ(r.angle, 15);
}

TEST_F(HorseshoeTest, CuttersPlaceAndSizeTheHoles)
{
    // The order of the lines matters: the nail has no angle and takes the one from the trotter
    // just above it. The last two lines cannot be cut, one for a type without a size and one for
    // an unreadable X, and must be counted without stopping the rest.
    const std::string list = "*** StudHole *** X: 10, Y: 20, Height: 5\n"
                             "*** TrotterHole *** Type: 2, X: 0, Y: 0, Height: 6, Angle: 0\n"
                             "*** TrotterHole *** Type: 0, X: 40, Y: 0, Height: 6, Angle: 30\n"
                             "*** Nailhole *** X: 20, Y: 20, Height: 6\n"
                             "*** TrotterHole *** Type: 4, X: 0, Y: 0, Height: 6\n"
                             "*** StudHole *** X: nowhere, Y: 0, Height: 5\n";
    // With a single rapid in the outline there is no earlier position to add, so the offset comes
    // from the model's corner alone: 5 in x.
    Horseshoe_Import shoe(Shoe("shoe", list, "%\nG00 X1 Y1\nM30\n"), nullptr, &settings_);
    ASSERT_EQ(shoe.Load(), 100);
    ASSERT_TRUE(shoe.Generate()) << shoe.GetError();
    const double ox = shoe.OffsetX();
    const double oy = shoe.OffsetY();
    ASSERT_EQ(ox, 5);

    // The stud spiral with the defaults: radii 0.5 (from 45 degrees), 2.0, 3.5 and 4.0.
    std::set<double> radii;
    // The layer also holds moves that do not circle the hole. Arcs centred exactly on the stud are
    // picked out, and rounding to nine decimals lets passes of the same radius fall together in
    // the set.
    const std::vector<tElement> stud = Elements(Layer(shoe, "studs"));
    for (const tElement& e : stud)
        if (e.type == kElementArc && e.centre.x == ox + 10 && e.centre.y == oy + 20)
            radii.insert(std::round(e.radius * 1e9) / 1e9);
    // The radius grows by 1.5 a turn: 0.5, 2.0, 3.5. The next would be 5.0, past the final 4.0, so
    // the last step is just 0.5.
    EXPECT_EQ(radii, (std::set<double>{0.5, 2.0, 3.5, 4.0}));
    EXPECT_EQ(Layer(shoe, "studs").zValue, -1);

    // Trotter type 2 (trot16): the pocket starts 1 mm above the surface at the outer half-size
    // widened by the taper's slope, and narrows to the inner size at z 0.
    const std::vector<tElement> trotter = Elements(Layer(shoe, "trotter"));
    // front() on an empty vector is undefined, so the test has to stop here if nothing was cut.
    ASSERT_FALSE(trotter.empty());
    const tElement& first = trotter.front();
    // The taper widens by 1.5 over the height of 6, or 0.25 for each mm. Starting 1 mm above the
    // surface adds that 0.25 to the half-size: 5 + 2.25 + 0.25 = 7.5.
    EXPECT_NEAR(first.start.x, ox + 2.25 + 1.5 / 6, 1e-9);
    EXPECT_NEAR(first.start.y, oy + 2.85 + 1.5 / 6, 1e-9);
    EXPECT_NEAR(first.start.z, 7, 1e-9);
    // The other trotter lies at X 40, so a limit of 20 beyond the offset keeps its moves out of
    // this minimum.
    double lowest = 1e9;
    for (const tElement& e : trotter)
        if (e.end.x < ox + 20)
            lowest = std::min(lowest, e.end.z);
    EXPECT_LT(lowest, 0.1);
    EXPECT_GT(lowest, -0.5);

    // The nail without an angle takes the trotter's 30 degrees: turned by -30.
    const std::vector<tElement> nail = Elements(Layer(shoe, "nails"));
    ASSERT_FALSE(nail.empty());
    const double turn = -30 * std::acos(-1.0) / 180;
    const double a = 0.25;
    const double b = 0.8;
    // The starting corner (a, b) is turned about the nail's centre. With -30 degrees, 0.25 * 0.866
    // + 0.8 * 0.5 is about 0.617, so the cut starts near x = 25.617.
    EXPECT_NEAR(nail.front().start.x, ox + 20 + a * std::cos(turn) - b * std::sin(turn), 1e-9);
    EXPECT_NEAR(nail.front().start.y, oy + 20 + a * std::sin(turn) + b * std::cos(turn), 1e-9);
    // The nail's height of 6 plus the same 1 mm of clearance as the trotter.
    EXPECT_NEAR(nail.front().start.z, 7, 1e-9);
    // The ramp ends at the final depth.
    double deepest = 1e9;
    for (const tElement& e : nail)
        deepest = std::min(deepest, e.end.z);
    EXPECT_DOUBLE_EQ(deepest, -1);

    // The three records split into two cut and one without a size, so a record that cannot be cut
    // still counts as a record.
    const HoleCounts& t = shoe.Counts(HoleKind::kTrotter);
    EXPECT_EQ(t.records, 3);
    EXPECT_EQ(t.cut, 2);
    EXPECT_EQ(t.noSize, 1); // type 4
    // The damaged line is still booked under studs: its kind is known before its X fails to read.
    EXPECT_EQ(shoe.Counts(HoleKind::kStud).unreadable, 1);
    EXPECT_EQ(shoe.Counts(HoleKind::kStud).cut, 1);
}

TEST_F(HorseshoeTest, SettingsThatWouldLoopAreRefusedBeforeWriting)
{
    const struct {
        const char* key;
        double value;
    } cases[] = {{"horse_step_Z", 0}, {"horse_step_Z", -1}, {"horse_step_R", 0}, {"horse_tool_R", -0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The imports share one settings object, so it goes back to its defaults before each row.
        GetHorseshoeSettings() = HorseshoeSettings{};
        settings_.SetDouble(c.key, c.value);
        Horseshoe_Import shoe(Shoe("shoe", "*** Nailhole *** X: 1, Y: 1, Height: 5\n"), nullptr, &settings_);
        // Recognising the list does not judge the settings; Generate is where they are refused.
        ASSERT_EQ(shoe.Load(), 100);
        EXPECT_FALSE(shoe.Generate());
        EXPECT_NE(shoe.GetError().find(c.key), std::string::npos) << shoe.GetError();
        EXPECT_FALSE(fs::exists(shoe.GetOutputName()));
        // Puts a valid value back into the file, which the rows share, so that the next row fails
        // for its own key. The key is compared as a std::string because two char pointers would
        // compare their addresses.
        settings_.SetDouble(c.key, c.key == std::string("horse_tool_R") ? 1.0 : 1.5);
    }
}

TEST_F(HorseshoeTest, HolesWithoutASoundPathAreSkippedAndLogged)
{
    // Nail type 1 as wide as the tool both ways: a + b = 0.
    settings_.SetDouble("horse_nail1_Xi", 2.0);
    settings_.SetDouble("horse_nail1_Yi", 2.0);
    // The sound nail stands at X 9 and the refused ones at X 1, so the limit of 5 used at the end
    // tells their moves apart.
    const std::string list = "*** Nailhole *** Type: 1, X: 1, Y: 1, Height: 5\n"
                             "*** SliderHole *** X: 1, Y: 1, Height: 0\n"          // no taper depth
                             "*** Nailhole *** Type: 0, X: 1, Y: 1, Height: 1e7\n" // too many elements
                             "*** Nailhole *** Type: 0, X: 9, Y: 9, Height: 5\n";
    Horseshoe_Import shoe(Shoe("shoe", list), nullptr, &settings_);
    ASSERT_EQ(shoe.Load(), 100);
    ASSERT_TRUE(shoe.Generate()) << shoe.GetError();
    // The nail with a + b = 0 and the one 1e7 high; neither stops the good nail after them.
    EXPECT_EQ(shoe.Counts(HoleKind::kNail).skipped, 2);
    EXPECT_EQ(shoe.Counts(HoleKind::kNail).cut, 1);
    EXPECT_EQ(shoe.Counts(HoleKind::kSlider).skipped, 1);
    const std::vector<std::string>& log = shoe.SkippedHoles();
    // Must hold before the entries are indexed. They follow the order of the list and name its
    // lines counted from 1.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("line 1: nail hole of type 1"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("line 2: slider"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("100000 elements"), std::string::npos) << log[2];
    // Only the sound nail is in the program: its ramp starts 1 mm above it.
    for (const tElement& e : Elements(Layer(shoe, "nails")))
        EXPECT_GT(e.start.x, shoe.OffsetX() + 5);
}

TEST_F(HorseshoeTest, The56KeysRoundTripInTheirOrder)
{
    HorseshoeSettings written;
    // Pairs of a key and a pointer to its field, so writing through a pair changes the settings
    // object itself.
    auto keys = written.Keys();
    ASSERT_EQ(keys.size(), 56u);
    // Every key gets a value of its own, from 1000.125 up to 1055.125, so two swapped keys would
    // show. The fraction 0.125 is exact in binary, which lets the values be compared for equality
    // after the trip through text.
    for (std::size_t i = 0; i < keys.size(); ++i)
        *keys[i].second = 1000.0 + static_cast<double>(i) + 0.125;
    ASSERT_TRUE(written.Save(settings_));
    // Reads the file from disk, so Save must have written it out by the time it returns.
    const std::string text = TempConfigDir::Read(dir_.Root() / "GuiSettings.txt").value_or("");
    // Each search starts behind the key found before it, so a key standing too early in the file
    // is not found.
    std::size_t at = 0;
    for (const auto& [key, value] : keys) {
        const std::size_t found = text.find(key + "=", at);
        ASSERT_NE(found, std::string::npos) << key << " after " << at;
        at = found + key.size();
    }
    // The loop shows that the file follows Keys(); these fixed positions pin down the order of
    // Keys() itself.
    EXPECT_EQ(keys.front().first, "horse_stud0_dia");
    EXPECT_EQ(keys[26].first, "horse_trot06_Xi");
    EXPECT_EQ(keys[31].first, "horse_trot16_Xi");
    EXPECT_EQ(keys.back().first, "horse_slider1_Z");

    // A second object on the same file, so the values come from disk and not from what settings_
    // holds in memory.
    ParaFile again(ParaFile::kUpdate);
    ASSERT_TRUE(again.Open(dir_.Root() / "GuiSettings.txt"));
    HorseshoeSettings read;
    read.Load(again);
    auto back = read.Keys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(*back[i].second, *keys[i].second) << keys[i].first;
    // Missing keys keep what stands.
    ParaFile empty(ParaFile::kUpdate);
    // Holds none of the keys. The value loaded just before must remain, not fall back to its
    // default.
    ASSERT_TRUE(empty.Create(dir_.Root() / "empty.txt"));
    read.Load(empty);
    EXPECT_EQ(read.trot[2].Xi, written.trot[2].Xi);
}

// A shoe whose program cannot be made is shown with the reason through the drawing import; the
// program it would have replaced stays as it was.
TEST_F(HorseshoeTest, AProgramThatCannotBeMadeIsShownWithTheReason)
{
    std::vector<std::string> boxes;
    const MessageBoxHandler previous =
        SetMessageBoxHandler([&boxes](std::string_view caption, std::string_view text) {
            // Joined as caption and text, which is why some of the expected reasons begin with
            // "Import file: ".
            boxes.push_back(std::string(caption) + ": " + std::string(text));
        });
    struct Case {
        const char* what;
        const char* key; // a setting given the value 0
        std::string outline;
        const char* reason;
        const char* before; // the program that stood there, if any
    };
    const Case cases[] = {
        {"refused settings", "horse_step_Z", kShoeOutline,
         "Import file: The horseshoe settings are refused: horse_step_Z must be above 0", nullptr},
        {"an outline the interpreter refuses", nullptr, "%\nG00 Z5\nG00 X0 Y0 I5\nM30\n",
         "Import file: The horseshoe program is refused: G0/G1 must not have IJK parameters line 3", nullptr},
        {"the same over an earlier program", nullptr, "%\nG00 Z5\nG00 X0 Y0 I5\nM30\n",
         "The horseshoe program is refused", "%\r\nG0 X1\r\nM30\r\n"},
        // Copied whole, not cut short at the word that holds "M30".
        {"an outline word the interpreter does not know", nullptr, "%\nG00 Z5\nM300\nG00 X0 Y0\nM30\n",
         "The horseshoe program is refused: unknown M-code / not supported line 3", nullptr},
    };
    DrawingImportChain chain;
    chain.Set(ImporterSlot::kHorseshoe, [this](const std::string& file) -> std::unique_ptr<DrawingImporter> {
        return std::make_unique<Horseshoe_Import>(file, nullptr, &settings_);
    });
    const fs::path output = dir_.Root() / "shoe.nc";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // The rows share one output path, and the row with an earlier program leaves it there; the
        // next row expects none.
        fs::remove(output);
        if (c.before)
            dir_.Write("shoe.nc", c.before);
        // Undoes the zero step that an earlier row loaded into the shared settings.
        GetHorseshoeSettings() = HorseshoeSettings{};
        if (c.key)
            settings_.SetDouble(c.key, 0);
        const DrawingImportResult result =
            chain.Import(Shoe("shoe", "*** Nailhole *** X: 1, Y: 1, Height: 5\n", c.outline), nullptr);
        // The horseshoe importer took the file and then failed, which ends the import with one
        // box.
        EXPECT_EQ(result.outcome, DrawingImportResult::Outcome::kCancelled);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << boxes[0];
        if (c.before)
            EXPECT_EQ(TempConfigDir::Read(output), c.before);
        else
            EXPECT_FALSE(fs::exists(output));
        // Takes the zero out of the settings file, so that the rows after it fail through their
        // outlines.
        if (c.key)
            settings_.Remove(c.key);
    }
    SetMessageBoxHandler(previous);
}

// Damaged lists and models: a program or a clear error, never a crash, a hang or a partial file.
TEST_F(HorseshoeTest, DamagedListsAndModelsGiveAProgramOrAnError)
{
    const std::string list = "*** StudHole *** Type: 1, X: 10, Y: 20, Height: 5\n"
                             "*** Nailhole *** Type: 0, X: 20, Y: 20, Height: 6, Angle: 12\n"
                             "*** SpikeHole *** Type: 1, X: 30, Y: 5, Height: 7\n"
                             "*** TrotterHole *** Type: 3, X: 0, Y: 0, Height: 6\n"
                             "*** SliderHole *** Type: 1, X: 5, Y: 9, Height: 4, Angle: -20\n";
    // Made of the characters that markers, field names and numbers use, plus the line break, so
    // the damage stays close to valid records and reaches deep into the parser.
    const std::string alphabet = "*:, .-+eE0123456789XYTHAa\n";
    // A fixed seed gives the same sequence in every run, so a failing round can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 120; ++round) {
        std::string text = list;
        MutateText(text, rng, alphabet, 4, 6);
        // Every fourth model announces more triangles than it holds, or is cut short.
        std::string model = kShoeModel;
        // The count of 1'000'000'000 would mean 50 GB of records in a file of 134 bytes, so it
        // must be checked against the size before it is used. The cut leaves 0 to 133 bytes,
        // always short of the whole triangle. Even rounds keep the model whole and test the list
        // alone.
        if (round % 4 == 1)
            model = BinaryStl({{-5, -3, 0, 20, -3, 2, 0, 10, 12}}, 1'000'000'000);
        else if (round % 4 == 3)
            model.resize(rng() % model.size());
        // Clears the last round's program, so that the checks for a file speak of this round.
        fs::remove(dir_.Root() / "shoe.nc");
        Horseshoe_Import shoe(Shoe("shoe", text, kShoeOutline, model), nullptr, &settings_);
        // Zero and negative results both count as not taken, and both must come with an error
        // text.
        if (shoe.Load() <= 0) {
            EXPECT_FALSE(shoe.GetError().empty()) << text;
            EXPECT_FALSE(fs::exists(dir_.Root() / "shoe.nc"));
            continue;
        }
        // The list was taken but no program could be made: the error must say why, and no partial
        // file may remain.
        if (!shoe.Generate()) {
            EXPECT_FALSE(shoe.GetError().empty()) << text;
            EXPECT_FALSE(fs::exists(dir_.Root() / "shoe.nc"));
            continue;
        }
        const std::string program = TempConfigDir::Read(shoe.GetOutputName()).value_or("");
        EXPECT_TRUE(program.starts_with("%\r\nG00 W5\r\n")) << text;
        // The hole program's last line, so a file cut off while being written would fail here.
        EXPECT_TRUE(program.ends_with("M30\r\n")) << text;
        // What a NaN coordinate commonly prints as, for example after a division of zero by zero.
        EXPECT_EQ(program.find("nan"), std::string::npos) << text;
    }
}

} // namespace
} // namespace talvex::test
