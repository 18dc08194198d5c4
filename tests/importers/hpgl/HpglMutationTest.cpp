// Malformed plots: every truncation of two fixtures, seeded byte changes, unknown commands,
// 400-digit numbers and a 10 MB plot on one line. Each gives a whole program or a clear error
// with nothing written; none crashes or hangs (the sanitizers watch).
#include "core/Logging.h"
#include "importers/hpgl/HPGL_Parser.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace talvex {
namespace {

// Covers scaling, arcs, relative moves and pen changes; the label holds PD1,1, which must be
// skipped as text up to the $ set by DT.
const std::string kCutterJob = "IN;SC0,100,0,100,2;VS20,1;PW0.3,2;SP1;PU10,10;PD;PA90,10;AA90,30,90;PA30,50;"
                               "AR0,-20,90;PA10,10;PU;SP2;PU50,70;PD;AA50,80,-360;PU;PR;PU20,0;"
                               "PD10,0,0,10,-10,0,0,-10;PU;DT$;LBtext PD1,1$SP0;PD5,5;";
// The literal is split between \x1b and E because E is a hex digit and would otherwise become part
// of the escape.
const std::string kDriverJob = "\x1b%-12345X@PJL ENTER LANGUAGE=HPGL2\r\n\x1b" "E\x1b%0BBP1,\"A1\";IN;IP;SC;"
                               "SP1;PU2000,2000;\r\nPD10000,2000,10000,\r\n8000,2000,8000;CO\"x\";SP2;PU.5,-.5;"
                               "PD9000,3000;PU;\x1b%0A\x1b" "E\x1b%-12345X";

// Call it after ParseText, which creates the pens: the loop fills in the values a plot does not
// give.
void Prepare(HPGL_Parser& p)
{
    for (HpglPen& pen : p.pens) {
        pen.feed = 600;
        pen.zFeed = 200;
        pen.depth = -1;
        pen.tool = 1;
        pen.spindleSpeed = 9000;
    }
    p.settings.safetyHeight = 5;
    p.settings.lineNumbers = true;
    p.settings.zeroOffset = 2;
}

// Parses and writes in memory: a whole program, or an error and nothing.
void Check(const std::string& plot)
{
    HPGL_Parser p;
    p.ParseText(plot);
    Prepare(p);
    std::string program;
    if (p.MakeProgram("m.plt", program)) {
        // In memory the text may end with a lone N after the last line break; the file checked
        // further down ends without it.
        EXPECT_TRUE(program.ends_with(" M30\r\nN") || program.ends_with(" %\r\n"));
        // No number may come out as not-a-number, infinite, with an exponent or as minus zero.
        for (const char* bad : {"nan", "inf", "e+", "e-", "-0 ", "-0\r"})
            EXPECT_EQ(program.find(bad), std::string::npos) << bad;
    } else {
        EXPECT_FALSE(p.GetWriteError().empty());
        EXPECT_TRUE(program.empty());
    }
}

// Thousands of refused writes: their log lines are not wanted here.
class HpglMutation : public ::testing::Test {
    ScopedLogSink quiet_{[](std::string_view) {}};
};

TEST_F(HpglMutation, EveryTruncationWritesAllOrNothing)
{
    test::TempConfigDir dir;
    const std::string input = (dir.Root() / "t.plt").string();
    for (const std::string* fixture : {&kCutterJob, &kDriverJob}) {
        // The length runs up to and including the full size, so the empty and the whole plot are
        // tried too.
        for (std::size_t n = 0; n <= fixture->size(); ++n) {
            SCOPED_TRACE(n);
            Check(fixture->substr(0, n));
            if (n % 8 != 0 && n != fixture->size())
                continue; // the file itself for a sample: each write waits for the disk
            HPGL_Parser p;
            p.ParseText(fixture->substr(0, n));
            Prepare(p);
            // A program left by an earlier length would make a refused write look like a finished
            // one.
            std::filesystem::remove(input + ".nc");
            if (p.WriteGCode(input)) {
                const auto written = test::TempConfigDir::Read(input + ".nc");
                ASSERT_TRUE(written);
                EXPECT_TRUE(written->ends_with(" M30\r\n") || written->ends_with(" %\r\n"));
            } else {
                EXPECT_FALSE(std::filesystem::exists(input + ".nc"));
                EXPECT_FALSE(p.GetWriteError().empty());
            }
        }
    }
}

TEST_F(HpglMutation, SeededByteChanges)
{
    // A fixed seed repeats the same plots each run, so the round in the trace is enough to find a
    // failure again.
    std::mt19937 rng(20261214);
    const std::string alphabet = "0123456789.,;-+ PDUASCINRWLBT\x03\x1b\"@\n\r\x00\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string plot = round % 2 ? kCutterJob : kDriverJob;
        const int changes = 1 + static_cast<int>(rng() % 6);
        for (int c = 0; c < changes; ++c) {
            // At most six bytes go per round and both fixtures are far longer, so the size is
            // never 0 here.
            const std::size_t at = rng() % plot.size();
            switch (rng() % 3) {
            case 0:
                plot[at] = alphabet[rng() % alphabet.size()];
                break;
            case 1:
                plot.insert(at, 1, alphabet[rng() % alphabet.size()]);
                break;
            default:
                plot.erase(at, 1);
                break;
            }
        }
        SCOPED_TRACE(round);
        Check(plot);
    }
}

TEST_F(HpglMutation, HostileNumbersAndCommands)
{
    // 400 digits lie beyond the largest double, about 1.8e308.
    const std::string digits(400, '7');
    Check("SP1;PD" + digits + "," + digits + ";PD1,1;");
    Check("SP1;PD-" + digits + ".5,1;PD." + digits + ",2;");
    Check("SP1;SC0,1,0,1,2;PD999999999,999999999;");           // 25 km per unit: refused
    Check("SP1;SC0,0.0000001,0,1,2;PD1,1,2,2;");                // tiny scale
    Check("SP1;IP0,0,1,1;SC0,1000000000,0,1,1;PD1,1,5,5;");     // tiny ratio
    Check("SP1;PD1,1;AA1,1,1e300;AA0,0,1000000000;PD2,2;");     // arcs of huge sweep
    Check("SP" + digits + ";PD1,1;SP-3;PD2,2;QQ;zz;Pd1,1;");
    Check(std::string("SP1;PD1,1;") + std::string(1000, '\x1b') + "PD2,2;");
    // The byte count is larger than 64 bits can hold.
    Check("SP1;PD1,1;\x1b*b999999999999999999999WPD2,2;");
    // These three end before the terminator, text or closing quote that the command waits for.
    Check("SP1;DT");
    Check("SP1;LB");
    Check("CO\"");
}

TEST_F(HpglMutation, TenMegabytesOnOneLine)
{
    std::string plot = "IN;SP1;PD";
    plot.reserve(10'500'000);
    // Each 20-byte piece holds two points; 500000 pieces take the text past ten million bytes, and
    // the closing 0,0 makes 1000001.
    while (plot.size() < 10'000'000)
        plot += "1234,5678,4321,8765,";
    plot += "0,0;PU;";
    HPGL_Parser p;
    p.ParseText(plot);
    ASSERT_EQ(p.paths.size(), 1u);
    EXPECT_EQ(p.paths[0].items.size(), 1'000'001u);
    Prepare(p);
    std::string program;
    ASSERT_TRUE(p.MakeProgram("big.plt", program)) << p.GetWriteError();

    std::string garbage(10'000'000, 'Q');
    // Each changed letter stands among Qs, so no two neighbours spell a command that draws.
    for (std::size_t i = 0; i < garbage.size(); i += 7)
        garbage[i] = static_cast<char>('A' + i % 26);
    p.ParseText(garbage);
    EXPECT_TRUE(p.paths.empty());
    // The message list is capped, so millions of unknown commands cannot fill the memory.
    EXPECT_LE(p.Messages().size(), HPGL_Parser::kMessageLimit);
}

} // namespace
} // namespace talvex
