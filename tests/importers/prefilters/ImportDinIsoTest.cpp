/*
 * Checks how a CNC program is recognised by score and how its feed and speed words are rewritten
 * into a second file. A typical test writes a program, puts the user's choice in answer_, calls
 * Detect and then Convert, and reads the file named by GetOutputName. Detect comes first because
 * its score steers Convert: 100 leads to the prompt, whose starting values asked_ records, while
 * 20 leaves the input as the output. The machine settings are shared state: they supply the values
 * offered and take over the constant ones after a successful conversion.
 */
#include "importers/prefilters/ImportDinIso.h"

#include "PreFilterFixture.h"

#include <filesystem>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;
using Feed = ConstruCamOptions::Feed;
using namespace std::string_literals;

using ImportDinIsoTest = PreFilterTest;

TEST_F(ImportDinIsoTest, DetectScoresByMarksExtensionAndLength)
{
    const std::string both = ConstruCamProgram({"G1 X1"});
    // A file of two lines scores 0; the third may lack its line end. Both marks give 100 even for
    // .txt, but .converted scores 0, so an output is not converted again. The first mark is
    // compared from the second byte on and with its case, so a mark at the first byte fails and
    // only the extension's 20 is left. The binary text needs its explicit length of 8, as a C
    // string would end at the first NUL.
    const struct {
        const char* name;
        std::string bytes;
        int score;
    } cases[] = {
        {"part.nc", "G0 X0\nG1 X1\nM30\n", 20},
        {"part.TAP", "G0 X0\nG1 X1\nM30", 20}, // the third line needs no line end
        {"part.txt", both, 100},
        {"part.txt", "(ConstruCAM-3D)\r\n(x)\r\n(Export \"ZozOZ-ED Spec.Snnnn=Z\")\r\n", 100},
        {"part.CONVERTED", both, 0},
        {"part.din", "G0 X0\nM30\n", 0},                                         // two lines
        {"part.din", "(ConstruCAM-3D)\n(x)\n(Export \"Other\")\n", 20},          // no export mark
        {"part.din", "ConstruCAM-3D\n(x)\n(Export \"ZozOZ-ED / PC-NC\")\n", 20}, // mark from byte 2
        {"part.din", "(constrUCAM-3D)\n(x)\n(Export \"ZozOZ-ED / PC-NC\")\n", 20},
        {"part.iso", "", 0},
        {"part.iso", std::string("\0\x01\xff\n\0\0\n\0", 8), 20}, // binary: weak at most
        {"part.iso", std::string(200000, 'G'), 0},                // no line end at all
    };
    for (const auto& c : cases) {
        const std::string file = Write(c.name, c.bytes);
        ImportDinIso filter(file);
        EXPECT_EQ(filter.Detect(), c.score) << c.name << ": " << c.bytes.substr(0, 40);
        // Detect alone already sets the output name; Convert has not run here.
        EXPECT_EQ(filter.GetOutputName(), c.score == 100 ? Path("part.converted") : file);
        fs::remove(file);
    }
    EXPECT_EQ(ImportDinIso(Path("missing.nc")).Detect(), 0);
}

TEST_F(ImportDinIsoTest, WeakScoreConvertsNothingAndAsksNothing)
{
    const std::string file = Write("part.nc", "G0 X0\nG1 X1 F20\nM30\n");
    ImportDinIso filter(file);
    ASSERT_EQ(filter.Detect(), 20);
    // Having nothing to convert is no failure: true, with the input as the output name, lets the
    // program load as it is.
    EXPECT_TRUE(filter.Convert(nullptr));
    EXPECT_EQ(filter.GetOutputName(), file);
    EXPECT_TRUE(asked_.empty());
    EXPECT_FALSE(fs::exists(Path("part.converted")));
}

// The body lines after conversion with the options.
struct RewriteCase {
    ConstruCamOptions::Feed feed;
    // Written only with kConstant; the other rows pass 0.
    double feedValue;
    bool constantSpeed;
    double speedValue;
    const char* in;
    const char* out;
};

TEST_F(ImportDinIsoTest, RewritesTheFirstFAndSWordOutsideComments)
{
    // mm/s times 60 gives mm/min: F20 becomes F1200.0 and F41.6667 becomes F2500.002. An F without
    // a number counts as 0, so converting gives F0.0, while a constant replaces it all the same.
    // Only parentheses make a comment: the F in ;Fast is taken as a word, and an unclosed
    // parenthesis hides the rest of its line. Small letters are not matched.
    const RewriteCase cases[] = {
        {Feed::kMmPerSecond, 0, false, 0, "G1 X10 F20", "G1 X10 F1200.0"},
        {Feed::kMmPerSecond, 0, false, 0, "G1 X10 (F=5) Y2", "G1 X10 (F=5) Y2"},
        {Feed::kMmPerSecond, 0, false, 0, "G1 (F=5) F2", "G1 (F=5) F120.0"},
        {Feed::kMmPerSecond, 0, false, 0, "G1 F41.6667", "G1 F2500.002"},
        {Feed::kMmPerSecond, 0, false, 0, "G1 F X5", "G1 F0.0 X5"},
        {Feed::kMmPerSecond, 0, false, 0, "G1 F10 F20", "G1 F600.0 F20"},
        {Feed::kMmPerSecond, 0, false, 0, "g1 x5 f20", "g1 x5 f20"},
        {Feed::kMmPerSecond, 0, false, 0, "G1 X1 ;Fast", "G1 X1 ;F0.0ast"},
        {Feed::kMmPerSecond, 0, false, 0, "G1 X1 (open F9", "G1 X1 (open F9"},
        {Feed::kMmPerSecond, 0, false, 0, "M3 S5000", "M3 S5000"},
        {Feed::kConstant, 3000, false, 0, "G1 X5 F20.5", "G1 X5 F3000.0"},
        {Feed::kConstant, 1000, false, 0, "G1 F X5", "G1 F1000.0 X5"},
        {Feed::kLeave, 0, true, 12000, "M3 S5000 F20", "M3 S12000.0 F20"},
        {Feed::kLeave, 0, true, 12000, "S1 S2", "S12000.0 S2"},
        {Feed::kLeave, 0, true, 12000, "M3 s5000", "M3 s5000"},
        {Feed::kConstant, 800, true, 9000, "G1 F20 S1", "G1 F800.0 S9000.0"},
    };
    for (const auto& c : cases) {
        const std::string file = Write("part.din", ConstruCamProgram({c.in}));
        answer_ = Options(c.feed, c.feedValue, c.constantSpeed, c.speedValue);
        ImportDinIso filter(file);
        ASSERT_EQ(filter.Detect(), 100);
        ASSERT_TRUE(filter.Convert(nullptr)) << filter.GetError();
        EXPECT_EQ(Read(Path("part.converted")),
                  "(Talvex2T DinIso preprocessor for ConstruCAM)\n(Datum)\n(Export \"ZozOZ-ED / PC-NC\")\n" +
                      std::string(c.out) + "\n")
            << c.in;
    }
}

// The header takes the place of the mark; a mark on the program start keeps the "%" (without
// it no line of the converted program ran).
TEST_F(ImportDinIsoTest, ConversionKeepsEveryLineAndItsLineEnds)
{
    const struct {
        const char* mark;
        const char* start; // what the converted program has for the mark
    } cases[] = {
        {"(ConstruCAM-3D V2.1)", ""},
        {"%ConstruCAM-3D V2.1", "%\r\n"},
    };
    for (const auto& c : cases) {
        std::string program = ConstruCamProgram({"G0 X0", "G1 X1 F10", std::string("(\0)", 3)}, "\r\n");
        program.replace(0, program.find('\r'), c.mark);
        // The converted file does end this line, with the same CRLF as the others.
        program += "M30"; // last line without a line end
        const std::string file = Write("part.din", program);
        const auto before = fs::last_write_time(file);
        answer_ = Options(Feed::kMmPerSecond);
        ImportDinIso filter(file);
        ASSERT_EQ(filter.Detect(), 100) << c.mark;
        ASSERT_TRUE(filter.Convert(nullptr)) << c.mark;
        EXPECT_EQ(filter.GetOutputName(), Path("part.converted"));
        // The s suffix keeps the NUL inside the literal; as a plain C string the expected text
        // would stop there.
        EXPECT_EQ(Read(filter.GetOutputName()), "(Talvex2T DinIso preprocessor for ConstruCAM)\r\n"s + c.start +
                                                    "(Datum)\r\n(Export \"ZozOZ-ED / PC-NC\")\r\nG0 X0\r\n"
                                                    "G1 X1 F600.0\r\n(\0)\r\nM30\r\n"s)
            << c.mark;
        EXPECT_EQ(Read(file), program);
        EXPECT_EQ(fs::last_write_time(file), before);
        EXPECT_TRUE(Logged("ConstruCam PP detected, output=" + Path("part.converted")));
    }
}

TEST_F(ImportDinIsoTest, ConstantValuesBecomeTheMachineDefaults)
{
    GetMachineSettings().DefaultFeed = 1500;
    GetMachineSettings().DefaultRPM = 8000;
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F5", "G1 X2 F7"}));
    answer_ = Options(Feed::kConstant, 3000, true, 18000);
    ImportDinIso filter(file);
    ASSERT_EQ(filter.Detect(), 100);
    ASSERT_TRUE(filter.Convert(nullptr));
    ASSERT_EQ(asked_.size(), 1u);
    // The prompt starts from the machine's defaults, not from the F5 in the program.
    EXPECT_EQ(asked_[0].feedValue, 1500);
    EXPECT_EQ(asked_[0].speedValue, 8000);
    EXPECT_EQ(GetMachineSettings().DefaultFeed, 3000);
    EXPECT_EQ(GetMachineSettings().DefaultRPM, 18000);
    const auto text = Read(Path("part.converted"));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("G1 X1 F3000.0\nG1 X2 F3000.0\n"), std::string::npos);
}

TEST_F(ImportDinIsoTest, CancelOrNothingChosenLoadsTheInput)
{
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F5"}));
    // The empty optional is a cancel; the other answer changes neither feed nor speed. Detect has
    // already named part.converted, so Convert must put the input's name back.
    for (const auto& answer : {std::optional<ConstruCamOptions>(), std::optional(Options(Feed::kLeave))}) {
        answer_ = answer;
        ImportDinIso filter(file);
        ASSERT_EQ(filter.Detect(), 100);
        EXPECT_TRUE(filter.Convert(nullptr));
        EXPECT_EQ(filter.GetOutputName(), file);
        EXPECT_FALSE(fs::exists(Path("part.converted")));
    }
}

TEST_F(ImportDinIsoTest, WithoutAPromptTheProgramLoadsUnchanged)
{
    // With nobody to ask, Convert ends as it does after a cancel.
    SetConstruCamPrompt(nullptr);
    const std::string file = Write("part.din", ConstruCamProgram({"G1 X1 F5"}));
    ImportDinIso filter(file);
    ASSERT_EQ(filter.Detect(), 100);
    EXPECT_TRUE(filter.Convert(nullptr));
    EXPECT_EQ(filter.GetOutputName(), file);
}

TEST_F(ImportDinIsoTest, LongLinesAreRewrittenWhole)
{
    // 100 KiB in one line, which a fixed line buffer would split. F2 must still become F120.0 and
    // the tail come through whole.
    const std::string tail(100 * 1024, 'X');
    const std::string file = Write("part.din", ConstruCamProgram({"G1 F2 (" + tail + ")"}));
    answer_ = Options(Feed::kMmPerSecond);
    ImportDinIso filter(file);
    ASSERT_EQ(filter.Detect(), 100);
    ASSERT_TRUE(filter.Convert(nullptr));
    const auto text = Read(Path("part.converted"));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("G1 F120.0 (" + tail + ")\n"), std::string::npos);
}

// Each failure leaves the input as it was, writes nothing and says why.
TEST_F(ImportDinIsoTest, FailedConversionsWriteNothing)
{
    const std::string program = ConstruCamProgram({"G1 X1 F5"});
    // In the two link cases the output path leads to the input itself, so opening it for writing
    // would empty the program.
    const struct {
        const char* what;
        ConstruCamOptions options;
        // Runs between Detect and Convert, so the trouble starts after the file was recognised.
        // nullptr makes an empty function, which tests false.
        std::function<void(const std::string& file)> prepare;
    } cases[] = {
        {"constant feed 0", Options(Feed::kConstant, 0), nullptr},
        {"constant feed below 0", Options(Feed::kConstant, -5), nullptr},
        {"output is a folder", Options(Feed::kMmPerSecond),
         [this](const std::string&) { fs::create_directory(Path("part.converted")); }},
        {"output links to the input", Options(Feed::kMmPerSecond),
         [this](const std::string& file) { fs::create_symlink(file, Path("part.converted")); }},
        {"output is a hard link of the input", Options(Feed::kMmPerSecond),
         [this](const std::string& file) { fs::create_hard_link(file, Path("part.converted")); }},
        {"input gone after Detect", Options(Feed::kMmPerSecond),
         [](const std::string& file) { fs::remove(file); }},
        {"feed too large to write", Options(Feed::kConstant, 1e12), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GetMachineSettings().DefaultFeed = 1500;
        const std::string file = Write("part.din", program);
        answer_ = c.options;
        ImportDinIso filter(file);
        ASSERT_EQ(filter.Detect(), 100);
        if (c.prepare)
            c.prepare(file);
        EXPECT_FALSE(filter.Convert(nullptr));
        EXPECT_FALSE(filter.GetError().empty());
        // One case removes the input itself, which leaves nothing to compare.
        if (fs::exists(file)) {
            EXPECT_EQ(Read(file), program);
        }
        // A constant feed that was refused must not become the default; the settings change only
        // when the conversion succeeds.
        EXPECT_EQ(GetMachineSettings().DefaultFeed, 1500);
        // Nothing half written lies beside the input.
        for (const auto& entry : fs::directory_iterator(Path("")))
            EXPECT_TRUE(entry.path().filename() == "part.din" || entry.path().filename() == "part.converted")
                << entry.path();
        // Removes the folder or the link, not the link's target, so the next round starts without
        // an output.
        fs::remove_all(Path("part.converted"));
    }
}

TEST_F(ImportDinIsoTest, TooLargeValueFromTheProgramFails)
{
    const std::string file = Write("part.din", ConstruCamProgram({"G1 F5", "G1 F99999999999"}));
    answer_ = Options(Feed::kMmPerSecond);
    ImportDinIso filter(file);
    ASSERT_EQ(filter.Detect(), 100);
    EXPECT_FALSE(filter.Convert(nullptr));
    EXPECT_NE(filter.GetError().find("Line 5"), std::string::npos) << filter.GetError();
    EXPECT_FALSE(fs::exists(Path("part.converted")));
}

} // namespace
} // namespace talvex::test
