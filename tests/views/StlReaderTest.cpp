// The STL readers on the shipped models and on small files that are short, lie about their
// count, hold numbers that are not finite or are malformed.
#include "views/stl/StlReader.h"
#include "core/Logging.h"
#include "support/TempConfigDir.h"
#include "views/preview/ToolDisplay.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

using Tri = std::array<float, 12>; // normal, then three vertices

// Builds a binary STL: 80 header bytes, a 4-byte count, then 50 bytes per record. The count is
// written as given and not compared with the records, which lets a test announce more or fewer
// than the file holds.
std::string Binary(std::uint32_t count, const std::vector<Tri>& records, std::size_t extraBytes = 0,
                   const std::string& header = "")
{
    std::string bytes(80, ' ');
    // Overwrites as many blanks as the header has characters, so the block stays 80 bytes long. A
    // header of more than 80 characters would stretch it and shift the count.
    bytes.replace(0, header.size(), header);
    // Low byte first, whatever the host's byte order: 4000000000 is EE6B2800 in hex and is written
    // as 00 28 6B EE.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
    for (const Tri& r : records) {
        // The twelve floats fill 48 bytes. The last two stay zero and complete the 50-byte record.
        char record[50] = {};
        std::memcpy(record, r.data(), sizeof r);
        bytes.append(record, sizeof record);
    }
    // Bytes after the last whole record; 25 of them make half a record.
    bytes.append(extraBytes, '\0');
    return bytes;
}

// One triangle with corners (x,0,0), (x+1,0,0) and (x,1,2). Its box runs from x to x+1, 0 to 1 and
// 0 to 2, so the expected boxes follow from x: Flat(4) reaches X = 5.
Tri Flat(float x)
{
    return {0, 0, 1, x, 0, 0, x + 1, 0, 0, x, 1, 2};
}

// The normal and vertices are pasted in as plain text, so a caller can pass too few numbers,
// garbage or a wrong number of vertices. With end set to false the closing "endfacet" is left out.
std::string Facet(const std::string& normal, const std::vector<std::string>& vertices, bool end = true)
{
    std::string s = "  facet normal " + normal + "\n    outer loop\n";
    for (const std::string& v : vertices)
        s += "      vertex " + v + "\n";
    s += "    endloop\n";
    if (end)
        s += "  endfacet\n";
    return s;
}

// Each test gets a fresh directory and mesh, but reads within one test share mesh_. Checks after a
// failed read therefore also show whether the contents of an earlier read were cleared.
class StlReaderTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        return dir_.Write(name, bytes).string();
    }
    // The log lines written while f runs.
    template <typename F> std::vector<std::string> Logged(F&& f)
    {
        std::vector<std::string> lines;
        // Each view is copied into a string, as the logger's text need not outlive the callback.
        // The sink is declared after lines, so it is destroyed first and does not outlast the
        // vector it writes to.
        ScopedLogSink sink([&](std::string_view line) { lines.emplace_back(line); });
        f();
        return lines;
    }

    TempConfigDir dir_;
    StlMesh mesh_;
};

bool Mentions(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(StlReaderTest, ShippedModelsAreTextWithAClosedBox)
{
    const fs::path resources = TALVEX_RESOURCES;
    std::vector<fs::path> files{resources / "stl" / "logo.stl", resources / "stl" / "arrow.stl"};
    // Takes the file names from the program's own table, so a shape added there is tested here as
    // well.
    for (const ToolShape& shape : ToolShapes())
        files.push_back(resources / "tools" / shape.file);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const StlReadResult r = ReadStlText(file.string(), 0, mesh_);
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.skipped, 0u);
        // A closed body needs at least four triangles.
        EXPECT_GT(mesh_.triangles.size(), 3u);
        EXPECT_FALSE(mesh_.empty);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_GT(mesh_.size[i], 0.5f);
    }
    // The tool shapes are modelled 6 across and 65 long, the tip at the bottom of their axis.
    ASSERT_TRUE(ReadStlText((resources / "tools" / "drill.stl").string(), 0, mesh_).Ok());
    EXPECT_NEAR(mesh_.size[0], 6, 0.01);
    EXPECT_NEAR(mesh_.min[2], 0, 1e-5);
    EXPECT_NEAR(mesh_.max[2], 65, 1e-4);
    // The index of the longest side: 65 along Z beats 6 along X, hence 2.
    EXPECT_EQ(mesh_.largest, 2);
    // A two-solid file: solid 1 is the shank alone.
    ASSERT_TRUE(ReadStlText((resources / "tools" / "ballnose.stl").string(), 1, mesh_).Ok());
    EXPECT_NEAR(mesh_.min[2], 25, 1e-4);
    EXPECT_NEAR(mesh_.max[2], 65, 1e-4);
}

TEST_F(StlReaderTest, TextNumbersInAnyWidthAndLocale)
{
    struct Case {
        const char* name;
        std::string vertex;
    };
    // The three spellings stand for the same vertex (1.5, -2, 3), so one set of expectations
    // serves them all.
    const Case cases[] = {
        {"fixed layout", "1.500000e+000 -2.000000e+000 3.000000e+000"},
        {"short numbers, single blanks", "1.5 -2 3"},
        {"tabs and a plus sign", "+1.5\t-2\t\t3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            Write("t.stl", "solid t\n" + Facet("0 0 1", {"0 0 0", "1 0 0", c.vertex}) + "endsolid t\n");
        ASSERT_TRUE(ReadStlText(path, 0, mesh_).Ok());
        ASSERT_EQ(mesh_.triangles.size(), 1u);
        EXPECT_EQ(mesh_.triangles[0].vertices[2], (std::array<float, 3>{1.5f, -2, 3}));
        // With the other corners at (0,0,0) and (1,0,0), Y runs from -2 to 0. The sides are 1.5, 2
        // and 3, which makes Z the largest.
        EXPECT_EQ(mesh_.max, (std::array<float, 3>{1.5f, 0, 3}));
        EXPECT_EQ(mesh_.min, (std::array<float, 3>{0, -2, 0}));
        EXPECT_EQ(mesh_.largest, 2);
    }
    // A comma as the decimal separator changes nothing.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that previous points
    // to.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    const std::string path =
        Write("de.stl", "solid t\n" + Facet("0 0 1", {"0 0 0", "1 0 0", "1.5e+000 0 0"}));
    // The result is kept and asserted only after the locale is back. An ASSERT here would return
    // early and leave the German locale set for later tests.
    const bool ok = ReadStlText(path, 0, mesh_).Ok();
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(ok);
    // A parser that followed the locale would stop at the point and read 1 instead of 1.5.
    EXPECT_FLOAT_EQ(mesh_.triangles.at(0).vertices[2][0], 1.5f);
}

TEST_F(StlReaderTest, TextFacetsSolidsAndNonFiniteNumbers)
{
    const std::string second = Facet("0 0 1", {"5 5 5", "6 5 5", "5 6 5"});
    // Solid a has one facet and solid b two, so the count tells which was read: 1 would mean solid
    // a, 3 both together.
    const std::string two = "solid a\n" + Facet("0 0 1", {"0 0 0", "1 0 0", "0 1 0"}) +
                            "endsolid a\nsolid b\n" + second + second + "endsolid b\n";
    ASSERT_TRUE(ReadStlText(Write("two.stl", two), 1, mesh_).Ok());
    EXPECT_EQ(mesh_.triangles.size(), 2u);
    EXPECT_EQ(mesh_.min, (std::array<float, 3>{5, 5, 5}));

    // A facet without "endfacet" is a triangle all the same; the next facet starts a new one.
    const std::string open = "solid o\n" + Facet("0 0 1", {"0 0 0", "1 0 0", "0 1 0"}, false) +
                             Facet("0 0 1", {"0 0 1", "1 0 1", "0 1 1"}) + "endsolid o\n";
    ASSERT_TRUE(ReadStlText(Write("open.stl", open), 0, mesh_).Ok());
    EXPECT_EQ(mesh_.triangles.size(), 2u);

    // A NaN or an infinite coordinate: that triangle is left out, counted and logged once.
    const std::string bad = "solid n\n" + Facet("0 0 1", {"nan 0 0", "1 0 0", "0 1 0"}) +
                            Facet("0 0 1", {"0 0 0", "1e999 0 0", "0 1 0"}) +
                            Facet("0 0 1", {"0 0 0", "2 0 0", "0 2 0"}) + "endsolid n\n";
    StlReadResult r;
    const auto lines = Logged([&] { r = ReadStlText(Write("nan.stl", bad), 0, mesh_); });
    ASSERT_TRUE(r.Ok());
    // The facet with "nan" and the one with 1e999 are skipped. The latter is too large for a float
    // and counts as infinite, not as malformed text.
    EXPECT_EQ(r.skipped, 2u);
    EXPECT_EQ(mesh_.triangles.size(), 1u);
    EXPECT_EQ(mesh_.max, (std::array<float, 3>{2, 2, 0}));
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Mentions(lines, "nan.stl"));
}

TEST_F(StlReaderTest, MalformedTextFailsNamingTheLine)
{
    struct Case {
        const char* name;
        std::string text;
        const char* line;
    };
    const Case cases[] = {
        {"a vertex with two numbers", "solid m\n" + Facet("0 0 1", {"0 0 0", "1 0", "0 1 0"}), "line 5"},
        {"garbage in a vertex", "solid m\n" + Facet("0 0 1", {"0 0 0", "1 x 0", "0 1 0"}), "line 5"},
        {"a facet of two vertices", "solid m\n" + Facet("0 0 1", {"0 0 0", "1 0 0"}), "line 2"},
        {"a normal of two numbers", "solid m\n" + Facet("0 1", {"0 0 0", "1 0 0", "0 1 0"}), "line 2"},
        {"a fourth vertex", "solid m\n" + Facet("0 0 1", {"0 0 0", "1 0 0", "0 1 0", "1 1 0"}), "line 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StlReadResult r;
        const std::string path = Write("bad.stl", c.text);
        const auto lines = Logged([&] { r = ReadStlText(path, 0, mesh_); });
        EXPECT_EQ(r.status, StlStatus::Malformed);
        EXPECT_TRUE(mesh_.triangles.empty());
        EXPECT_TRUE(mesh_.empty);
        // ASSERT guards the use of lines[0] below, and a count of one means the failure is not
        // reported twice.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(Mentions(lines, "bad.stl")) << lines[0];
        EXPECT_TRUE(Mentions(lines, c.line)) << lines[0];
    }
    // Not text at all: no message, the binary reader is next.
    for (const std::string& text :
         {std::string("solid x\nouter loop\n"), std::string("solid"), Binary(1, {Flat(0)})}) {
        StlReadResult r;
        const auto lines = Logged([&] { r = ReadStlText(Write("b.stl", text), 0, mesh_); });
        EXPECT_EQ(r.status, StlStatus::NotText);
        EXPECT_TRUE(lines.empty());
    }
    // A file that cannot be opened has its own status, so it is not mistaken for one that merely
    // isn't text.
    EXPECT_EQ(ReadStlText((dir_.Root() / "missing.stl").string(), 0, mesh_).status, StlStatus::CannotOpen);
}

TEST_F(StlReaderTest, BinaryReadsOnlyTheRecordsTheFileHolds)
{
    struct Case {
        const char* name;
        std::string bytes;
        StlStatus status;
        std::size_t triangles;
    };
    // The smaller of the count and the whole records in the file wins: 5 announced over 175 bytes
    // gives 175 / 50 = 3, and 2 announced over three records gives 2. A count of 0 is the
    // exception and means as many as the file holds. 83 bytes is one short of header and count.
    const Case cases[] = {
        {"83 bytes", std::string(83, 'x'), StlStatus::Malformed, 0},
        {"count 3 with 3 records", Binary(3, {Flat(0), Flat(1), Flat(2)}), StlStatus::Ok, 3},
        {"count 5 with 3.5 records", Binary(5, {Flat(0), Flat(1), Flat(2)}, 25), StlStatus::Ok, 3},
        {"count 4000000000 with 10 records", Binary(4'000'000'000u, std::vector<Tri>(10, Flat(0))),
         StlStatus::Ok, 10},
        {"a header beginning with solid", Binary(1, {Flat(0)}, 0, "solid binary"), StlStatus::Ok, 1},
        {"count 2 with more records", Binary(2, {Flat(0), Flat(1), Flat(2)}), StlStatus::Ok, 2},
        {"count 0 with 2 records", Binary(0, {Flat(0), Flat(1)}), StlStatus::Ok, 2},
        {"count 0 without records", Binary(0, {}), StlStatus::NoTriangle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StlReadResult r = ReadStlBinary(Write("b.stl", c.bytes), mesh_);
        EXPECT_EQ(r.status, c.status);
        // The case with ten records is followed by one with a single record, so storage left over
        // from the previous read would fail here too.
        EXPECT_EQ(mesh_.triangles.size(), c.triangles);
        // The storage follows the records, never the count.
        EXPECT_LE(mesh_.triangles.capacity(), std::max<std::size_t>(c.triangles, 1));
    }
    ASSERT_TRUE(ReadStlBinary(Write("b.stl", Binary(2, {Flat(0), Flat(4)})), mesh_).Ok());
    EXPECT_EQ(mesh_.min, (std::array<float, 3>{0, 0, 0}));
    // Flat(0) covers X from 0 to 1 and Flat(4) from 4 to 5, so the joint box ends at 5.
    EXPECT_EQ(mesh_.max, (std::array<float, 3>{5, 1, 2}));
    EXPECT_EQ(mesh_.triangles[1].normal, (std::array<float, 3>{0, 0, 1}));

    // A NaN vertex leaves its triangle out.
    Tri nan = Flat(0);
    // Entries 0 to 2 are the normal, so entry 4 is the Y of the first vertex.
    nan[4] = std::nanf("");
    StlReadResult r;
    const auto lines = Logged([&] { r = ReadStlBinary(Write("n.stl", Binary(2, {nan, Flat(3)})), mesh_); });
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.skipped, 1u);
    EXPECT_EQ(mesh_.triangles.size(), 1u);
    // The left-out triangle starts at X = 0, so a minimum of 3 shows that it did not widen the
    // box.
    EXPECT_EQ(mesh_.min[0], 3);
    EXPECT_TRUE(Mentions(lines, "n.stl"));

    // Nothing usable: refused with a zero box, not the previous one, and a line saying why.
    for (const std::string& bytes : {Binary(0, {}), Binary(2, {nan, nan})}) {
        // This good read leaves a box up to (1, 1, 2) in mesh_, so the zeros expected below must
        // come from the failed read itself.
        ASSERT_TRUE(ReadStlBinary(Write("b.stl", Binary(1, {Flat(0)})), mesh_).Ok());
        const auto why = Logged([&] { r = ReadStlBinary(Write("e.stl", bytes), mesh_); });
        EXPECT_EQ(r.status, StlStatus::NoTriangle);
        EXPECT_TRUE(mesh_.empty);
        EXPECT_EQ(mesh_.max, (std::array<float, 3>{}));
        EXPECT_EQ(mesh_.size, (std::array<float, 3>{}));
        ASSERT_EQ(why.size(), 1u);
        EXPECT_TRUE(Mentions(why, "e.stl")) << why[0];
    }
}

// A text file padded with blanks to the size of a binary one of `records` records.
std::string PaddedToBinarySize(std::string text, std::size_t records)
{
    // 300 records make 84 + 15000 = 15084 bytes. The text must be shorter than that, since resize
    // would otherwise cut it.
    text.resize(84 + 50 * records, ' ');
    return text;
}

TEST_F(StlReaderTest, FileFormIsDecidedByTheFileAndOtherFilesAreRefused)
{
    const std::string facet = Facet("0 0 1", {"0 0 0", "1 0 0", "0 1 0"});
    const std::string broken = "solid m\n" + Facet("0 0 1", {"0 0 0", "1 x 0", "0 1 0"});
    const std::string upper =
        "FACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 0 1 0\nENDLOOP\nENDFACET\n";
    struct Case {
        const char* name;
        std::string bytes;
        StlStatus status;
        std::size_t triangles;
    };
    // ReadStlFile is stricter than ReadStlBinary alone, which accepts a trailing half record; here
    // the half record makes the file NotStl. A count above the records held is accepted with a
    // blank header, but not when the header begins with "solid". Malformed text stays Malformed
    // even when its size would fit 300 binary records. The picture has 208 bytes, which leaves 124
    // after the 84-byte prefix, no whole number of records.
    const Case cases[] = {
        {"text", "solid t\n" + facet + facet + "endsolid t\n", StlStatus::Ok, 2},
        {"binary", Binary(2, {Flat(0), Flat(4)}), StlStatus::Ok, 2},
        {"binary with a header beginning with solid", Binary(1, {Flat(0)}, 0, "solid binary"), StlStatus::Ok,
         1},
        {"binary announcing more than it holds", Binary(5, {Flat(0), Flat(1)}), StlStatus::Ok, 2},
        {"binary with a count of 0", Binary(0, {Flat(0), Flat(1)}), StlStatus::Ok, 2},
        {"binary with a header beginning with solid and a count of 0", Binary(0, {Flat(0)}, 0, "solid x"),
         StlStatus::Ok, 1},
        {"text in capitals", "SOLID T\n" + upper + upper + "ENDSOLID T\n", StlStatus::Ok, 2},
        {"text after blanks", "  \tsolid t\n" + facet + "endsolid t\n", StlStatus::Ok, 1},
        {"text after a byte-order mark", "\xEF\xBB\xBFsolid t\n" + facet + "endsolid t\n", StlStatus::Ok, 1},
        {"binary without records", Binary(0, {}), StlStatus::NoTriangle, 0},
        {"text of no finite triangle", "solid n\n" + Facet("0 0 1", {"nan 0 0", "1 0 0", "0 1 0"}),
         StlStatus::NoTriangle, 0},
        {"malformed text of a binary size", PaddedToBinarySize(broken, 300), StlStatus::Malformed, 0},
        {"malformed text", broken, StlStatus::Malformed, 0},
        {"records and a stray half", Binary(1, {Flat(0)}, 25), StlStatus::NotStl, 0},
        {"solid without facets", "solid x\nouter loop\n", StlStatus::NotStl, 0},
        {"solid header with a count the size denies", Binary(7, {Flat(0)}, 0, "solid x"), StlStatus::NotStl,
         0},
        {"an empty file", "", StlStatus::NotStl, 0},
        {"a picture", "\x89PNG\r\n\x1a\n" + std::string(200, 'x'), StlStatus::NotStl, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StlReadResult r;
        const std::string path = Write("f.stl", c.bytes);
        const auto lines = Logged([&] { r = ReadStlFile(path, 0, mesh_); });
        EXPECT_EQ(r.status, c.status) << r.error;
        EXPECT_EQ(mesh_.triangles.size(), c.triangles);
        if (c.status == StlStatus::Ok) {
            // The good cases all start at the origin and reach X = 5 at most, through Flat(4).
            // Bytes taken for the wrong form would hardly give such a box.
            EXPECT_EQ(mesh_.min, (std::array<float, 3>{0, 0, 0}));
            EXPECT_LE(mesh_.max[0], 5);
        } else {
            EXPECT_TRUE(mesh_.empty);
            EXPECT_EQ(mesh_.max, (std::array<float, 3>{}));
            // One line that names the file says why.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(Mentions(lines, "f.stl")) << lines[0];
        }
    }
    // Solid 1 of a text file.
    const std::string two = "solid a\n" + facet + "endsolid a\nsolid b\n" +
                            Facet("0 0 1", {"5 5 5", "6 5 5", "5 6 5"}) + "endsolid b\n";
    ASSERT_TRUE(ReadStlFile(Write("two.stl", two), 1, mesh_).Ok());
    // Solid a starts at the origin, so a minimum of 5 shows that the solid index reaches the text
    // reader.
    EXPECT_EQ(mesh_.min, (std::array<float, 3>{5, 5, 5}));
    EXPECT_EQ(ReadStlFile((dir_.Root() / "missing.stl").string(), 0, mesh_).status, StlStatus::CannotOpen);
}

TEST_F(StlReaderTest, TrianglesWithANonFiniteNormalAreLeftOut)
{
    Tri nan = Flat(7);
    // Entry 1 is the Y of the normal; the three corners stay finite, so only the normal can cause
    // the skip.
    nan[1] = std::nanf("");
    StlReadResult r = ReadStlFile(Write("n.stl", Binary(2, {nan, Flat(3)})), 0, mesh_);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.skipped, 1u);
    // Flat(3) ends at X = 4, while the skipped Flat(7) would have reached 8.
    EXPECT_EQ(mesh_.max[0], 4);

    const std::string text = "solid n\n" + Facet("0 inf 1", {"9 0 0", "1 0 0", "0 1 0"}) +
                             Facet("0 0 1", {"0 0 0", "2 0 0", "0 2 0"}) + "endsolid n\n";
    r = ReadStlFile(Write("t.stl", text), 0, mesh_);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.skipped, 1u);
    // The facet with the infinite normal has a corner at X = 9, which must not show in the box.
    EXPECT_EQ(mesh_.max[0], 2);
}

// Finite corners near the float limit on both sides: an extent a float cannot hold is refused,
// one just within it is read.
TEST_F(StlReaderTest, AModelWhoseExtentAFloatCannotHoldIsRefused)
{
    // Each corner fits a float, whose limit is about 3.4e38, but the X extent of 6e38 does not.
    const Tri far = {0, 0, 1, 3e38f, 0, 0, -3e38f, 0, 0, 0, 1, 2};
    // Z runs from -2e38 to 2e38, so the extent of 4e38 is too large although the corners are well
    // inside the limit.
    const Tri tall = {0, 0, 1, 0, 0, -2e38f, 1, 0, 0, 0, 1, 2e38f};
    // An extent of 3e38 stays just below the limit and must be read.
    const Tri wide = {0, 0, 1, 1.5e38f, 0, 0, -1.5e38f, 0, 0, 0, 1, 2};
    struct Case {
        const char* name;
        std::string bytes;
        StlStatus status;
    };
    const Case cases[] = {
        {"binary, X from -3e38 to 3e38", Binary(1, {far}), StlStatus::Malformed},
        {"binary, Z over two triangles", Binary(2, {Flat(0), tall}), StlStatus::Malformed},
        {"text, Y from -3e38 to 3e38", "solid t\n" + Facet("0 0 1", {"0 -3e38 0", "1 3e38 0", "0 1 0"}),
         StlStatus::Malformed},
        {"binary, 3e38 wide", Binary(1, {wide}), StlStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StlReadResult r;
        const auto lines = Logged([&] { r = ReadStlFile(Write("far.stl", c.bytes), 0, mesh_); });
        EXPECT_EQ(r.status, c.status) << r.error;
        // Checked for refused models too: the overflowing extent must not stay behind in size as
        // infinity.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(std::isfinite(mesh_.size[i])) << i;
        if (c.status == StlStatus::Ok) {
            EXPECT_FLOAT_EQ(mesh_.size[0], 3e38f);
            // X is 3e38 wide against 1 and 2 for the other sides, hence index 0.
            EXPECT_EQ(mesh_.largest, 0);
            continue;
        }
        EXPECT_TRUE(mesh_.empty);
        EXPECT_TRUE(mesh_.triangles.empty());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(Mentions(lines, "far.stl")) << lines[0];
        // Malformed covers other failures as well, so the message has to name the extent as the
        // reason.
        EXPECT_TRUE(Mentions(lines, "extent")) << lines[0];
    }
}

TEST_F(StlReaderTest, ModelsBeyondFiveMillionTrianglesAreRefused)
{
    // The count alone is believed only as far as the file holds records: a sparse file of
    // 5,000,001 records is refused before anything is read.
    const fs::path big = dir_.Root() / "big.stl";
    {
        std::FILE* f = std::fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Header and count only, 84 bytes announcing 5,000,001 records.
        const std::string header = Binary(5'000'001u, {});
        std::fwrite(header.data(), 1, header.size(), f);
        std::fclose(f);
        // Grows the closed file to 250,000,134 bytes, reading as zeros, without writing them. The
        // size now agrees with the count, so a mismatch between the two cannot be why the file is
        // refused.
        fs::resize_file(big, 84 + 50ull * 5'000'001ull);
    }
    StlReadResult r;
    const auto lines = Logged([&] { r = ReadStlBinary(big.string(), mesh_); });
    EXPECT_EQ(r.status, StlStatus::TooLarge);
    EXPECT_TRUE(mesh_.triangles.empty());
    // No earlier read in this test filled mesh_, so a capacity of 0 shows that nothing was
    // reserved before the refusal.
    EXPECT_EQ(mesh_.triangles.capacity(), 0u);
    EXPECT_TRUE(Mentions(lines, "big.stl"));
}

} // namespace
} // namespace talvex::test
