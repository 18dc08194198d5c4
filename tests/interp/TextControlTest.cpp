/*
 * Checks a text store that loads program files, splits them into lines and numbers the lines of
 * all files in one running sequence, along with an index of text pointers that grows by levels.
 * Each file takes up a start mark, its lines and an end mark, and GetLine gives null on a mark, so
 * readers stop at the end of a file. The line numbers expected in the tests follow from this
 * layout. A file already held is answered from memory, by path or by bare name, and one thread may
 * read while another loads.
 */
#include "interp/TextControl.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace talvex {
namespace {

using test::TempConfigDir;

// The lines of the file that starts at `first`, read up to its end mark.
std::vector<std::string> LinesFrom(const TextControl& text, int first)
{
    std::vector<std::string> lines;
    // An empty line is a non-null empty string and is kept; null comes only at a mark or outside
    // the entries, which ends the loop before the next file.
    for (int n = first; text.GetLine(n) != nullptr; ++n)
        lines.emplace_back(text.GetLine(n));
    return lines;
}

TEST(TextControl, LineBreaksOfEveryKind)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // CR LF counts as one break, but LF CR as two, so "A\n\rB" has an empty line in the middle. A
    // break at the very end opens no further line: "A\n" is one line and "A\n\n" two.
    const Case cases[] = {
        {"A\r\nB\rC\nD", {"A", "B", "C", "D"}},
        {"", {}},
        {"A\n", {"A"}},
        {"A\n\n", {"A", ""}},
        {"A\r\n", {"A"}},
        {"A\r", {"A"}},
        {"A\n\rB", {"A", "", "B"}},
        {"\r\n\r\n\n", {"", "", ""}},
        {"\r\r\n", {"", ""}},
        {"G1 X1\r\nG1 X2\r\n", {"G1 X1", "G1 X2"}},
        // A line end straddling the 16-byte steps of the scanner.
        {std::string(15, 'x') + "\r\n" + std::string(14, 'y') + "\r\r\n",
         {std::string(15, 'x'), std::string(14, 'y'), ""}},
        // Bytes are bytes: no encoding assumed.
        {"\xEF\xBB\xBFG1\n\xFF\xFE(\xE4)\n", {"\xEF\xBB\xBFG1", "\xFF\xFE(\xE4)"}},
    };
    TempConfigDir dir;
    int index = 0;
    for (const auto& c : cases) {
        const auto file = dir.Write("case" + std::to_string(index++) + ".nc", c.bytes);
        TextControl text;
        const int first = text.LoadFile(file.string());
        // Entry 0 is the start mark, so the first line is 1. An empty file gets 1 as well, though
        // that entry is then its end mark.
        ASSERT_EQ(first, 1) << c.bytes;
        EXPECT_EQ(text.GetError(), TextControl::kStatusOk);
        EXPECT_EQ(LinesFrom(text, first), c.lines) << c.bytes;
        int from = 0, to = 0;
        EXPECT_EQ(text.GetFileRange(1, from, to), !c.lines.empty());
        if (!c.lines.empty()) {
            EXPECT_EQ(to, static_cast<int>(c.lines.size()));
        }
        // Start mark, lines, end mark.
        EXPECT_EQ(text.GetEntryCount(), static_cast<int>(c.lines.size()) + 2);
    }
}

TEST(TextControl, ZeroByteEndsTheVisibleTextButCountsForTheWidth)
{
    // The length is given because the literal contains a zero byte; without it the string would
    // end after "A". The first line is four bytes wide, A, zero, B and C, yet reads as "A".
    TextControl text(std::string("A\0BC\nDE", 7));
    EXPECT_STREQ(text.GetLine(1), "A");
    EXPECT_STREQ(text.GetLine(2), "DE");
    EXPECT_EQ(text.GetMaxLineLength(), 4);
}

TEST(TextControl, NumbersLinesAcrossMainAndSubProgramFiles)
{
    TempConfigDir dir;
    const auto main = dir.Write("prog/main.nc", "%\nG1 X1\nM30\n");
    const auto sub = dir.Write("macros/M6.txt", "%\nG0 Z10\n");
    TextControl text;
    EXPECT_EQ(text.LoadFile(main.string()), 1);
    EXPECT_EQ(text.GetLineNumber(), 1);
    // The main file fills entries 0 to 4: start mark, three lines, end mark. The second file's
    // start mark is 5, so its lines are 6 and 7 and its end mark 8, nine entries in all.
    EXPECT_EQ(text.LoadFile(sub.string()), 6);
    EXPECT_STREQ(text.GetLine(3), "M30");
    EXPECT_EQ(text.GetLine(4), nullptr); // end mark of the main file
    EXPECT_EQ(text.GetLine(5), nullptr); // start mark of the sub-program file
    EXPECT_STREQ(text.GetLine(7), "G0 Z10");
    EXPECT_EQ(text.GetLine(8), nullptr);
    EXPECT_EQ(text.GetEntryCount(), 9);

    int first = 0, last = 0;
    EXPECT_TRUE(text.GetFileRange(2, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_TRUE(text.GetFileRange(7, first, last));
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 7);
    EXPECT_FALSE(text.GetFileRange(4, first, last));
    // A failed lookup leaves the empty range 1 to 0, so a loop from first to last runs zero times
    // instead of reusing the previous file's range.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 0);

    // Reading never crosses into the next file.
    text.GotoLine(3);
    EXPECT_EQ(text.GetLineNumber(), 3);
    const char* line = nullptr;
    EXPECT_EQ(text.NextLine(line), 0);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(text.GetError(), TextControl::kNoFurtherLine);
    EXPECT_EQ(text.GetLineNumber(), 4);

    text.GotoLine(6);
    EXPECT_EQ(text.NextLine(line), 7);
    EXPECT_STREQ(line, "G0 Z10");
    EXPECT_EQ(text.GetError(), TextControl::kStatusOk);

    for (const int n : {0, -1, 4, 5, 8, 9, 1000}) {
        // Starting from a valid line shows that the bad jump itself resets the position to 0. The
        // numbers tried cover the four marks 0, 4, 5 and 8 and values outside the entries.
        text.GotoLine(2);
        text.GotoLine(n);
        EXPECT_EQ(text.GetLineNumber(), 0) << n;
        EXPECT_EQ(text.GetLineText(), nullptr) << n;
    }

    text.Clear();
    EXPECT_EQ(text.GetEntryCount(), 0);
    EXPECT_EQ(text.GetMaxLineLength(), 0);
    EXPECT_EQ(text.GetLine(1), nullptr);
    // Clear also forgets which files were loaded: the numbering starts again at 1 instead of
    // giving the old answer 6.
    EXPECT_EQ(text.LoadFile(sub.string()), 1);
}

TEST(TextControl, EmptyFileHasAdjacentMarks)
{
    TempConfigDir dir;
    TextControl text;
    EXPECT_EQ(text.LoadFile(dir.Write("empty.nc", "").string()), 1);
    EXPECT_EQ(text.GetLine(1), nullptr);
    EXPECT_EQ(text.LoadFile(dir.Write("next.nc", "G0\n").string()), 3);
}

TEST(TextControl, TextGivenDirectlyIsOneNamelessFile)
{
    TextControl text("G0 X0\nG1 X1");
    EXPECT_STREQ(text.GetLine(1), "G0 X0");
    EXPECT_STREQ(text.GetLine(2), "G1 X1");
    EXPECT_EQ(text.GetLine(3), nullptr);
    // Text passed to the constructor has no name, and an empty name must not match it.
    EXPECT_EQ(text.FindLoadedFile(""), 0);
    EXPECT_EQ(text.LoadFile(""), 0);
    EXPECT_EQ(text.GetError(), TextControl::kCannotOpen);
}

TEST(TextControl, LoadsAFileOnceAndFindsItByItsBareName)
{
    TempConfigDir dir;
    const auto main = dir.Write("main.nc", "G0\n");
    const auto sub = dir.Write("macros/M6.txt", "first\n");
    TextControl text;
    text.LoadFile(main.string());
    const int first = text.LoadFile(sub.string());
    // main.nc takes entries 0 to 2 and the start mark of the second file is 3.
    ASSERT_EQ(first, 4);
    // The disk is not read again: a changed file still gives the loaded lines.
    dir.Write("macros/M6.txt", "second\nthird\n");
    const int entries = text.GetEntryCount();
    EXPECT_EQ(text.LoadFile(sub.string()), first);
    EXPECT_EQ(text.LoadFile("M6.txt"), first);
    EXPECT_EQ(text.GetError(), TextControl::kStatusOk);
    EXPECT_EQ(text.GetEntryCount(), entries);
    EXPECT_STREQ(text.GetLine(first), "first");

    EXPECT_EQ(text.FindLoadedFile("M6.txt"), first);
    // A bare name has to equal the whole last part of a loaded path, case included. "6.txt" is
    // only the tail of that part, and "other/M6.txt" is not a bare name.
    EXPECT_EQ(text.FindLoadedFile("m6.txt"), 0);
    EXPECT_EQ(text.FindLoadedFile("other/M6.txt"), 0);
    EXPECT_EQ(text.FindLoadedFile("6.txt"), 0);
}

TEST(TextControl, BareNameFindsAWindowsStylePath)
{
    TempConfigDir dir;
    // On Linux a backslash is part of a file name: the whole name is one file here.
    const auto file = dir.Write("C:\\macros\\M7.txt", "x\n");
    TextControl text;
    const int first = text.LoadFile(file.string());
    ASSERT_EQ(first, 1);
    // The lookup treats a backslash as a separator too, so "M7.txt" matches. "macros\\M7.txt"
    // contains one and therefore is no bare name.
    EXPECT_EQ(text.FindLoadedFile("M7.txt"), first);
    EXPECT_EQ(text.FindLoadedFile("macros\\M7.txt"), 0);
}

TEST(TextControl, LoadFailuresReportTheirReason)
{
    TempConfigDir dir;
    TextControl text;
    EXPECT_EQ(text.LoadFile((dir.Root() / "missing.nc").string()), 0);
    EXPECT_EQ(text.GetError(), TextControl::kCannotOpen);
    EXPECT_EQ(text.LoadFile(dir.Root().string()), 0);
    EXPECT_EQ(text.GetError(), TextControl::kCannotOpen);

    // A sparse file of exactly 2 GB is refused without being read.
    const auto huge = dir.Write("huge.nc", "");
    // truncate sets the size without writing data, which leaves a hole. The limit is exclusive: a
    // file of exactly kMaxFileSize is already too large.
    ASSERT_EQ(::truncate(huge.c_str(), TextControl::kMaxFileSize), 0);
    EXPECT_EQ(text.LoadFile(huge.string()), 0);
    EXPECT_EQ(text.GetError(), TextControl::kTooLarge);
    ASSERT_EQ(::truncate(huge.c_str(), 3), 0);
    EXPECT_EQ(text.LoadFile(huge.string()), 1);
}

TEST(TextControl, ShortReadIsReportedAndRetriedLater)
{
    // Kernel attribute files claim a page but give a few bytes.
    const char* path = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat info {};
    // The test depends on the kernel offering this file with a claimed size of 4096; elsewhere it
    // is skipped rather than failed.
    if (::stat(path, &info) != 0 || info.st_size != 4096)
        GTEST_SKIP() << "no short-reading file at " << path;
    TextControl text;
    EXPECT_EQ(text.LoadFile(path), 0);
    EXPECT_EQ(text.GetError(), TextControl::kShortRead);
    EXPECT_EQ(text.FindLoadedFile(path), 0);
    const int entries = text.GetEntryCount();
    EXPECT_EQ(text.LoadFile(path), 0);
    EXPECT_EQ(text.GetError(), TextControl::kShortRead);
    // A short read does not register the name, so the second call reads the disk again. Each
    // attempt does leave entries behind, so later files get higher numbers.
    EXPECT_GT(text.GetEntryCount(), entries);
}

TEST(TextIndex, GrowsUpwardAndKeepsEveryEntry)
{
    // Only the addresses matter here; they serve as distinct pointers to look up.
    std::vector<char> texts(20001);
    TextIndex index;
    EXPECT_EQ(index.GetLevels(), 1);
    EXPECT_EQ(index.Find(0), nullptr);
    for (int n = 0; n < 20001; ++n) {
        // Every seventh entry is null, which checks that null entries keep their place in the
        // count.
        index.AddEntry(n % 7 == 0 ? nullptr : &texts[n]);
        // The 101st entry adds a level, the 10001st a third.
        EXPECT_EQ(index.GetLevels(), n < 100 ? 1 : n < 10000 ? 2 : 3) << n;
        // Going through all entries after each insertion would be quadratic, so it is done just
        // before and after a level is added, at 100 and 100 * 100 entries, and at the end.
        if (n == 99 || n == 100 || n == 9999 || n == 10000 || n == 20000) {
            for (int k = 0; k <= n; ++k)
                ASSERT_EQ(index.Find(k), k % 7 == 0 ? nullptr : &texts[k]) << k << " after " << n;
        }
    }
    EXPECT_EQ(index.GetCount(), 20001);
    EXPECT_EQ(index.Find(20001), nullptr);
    EXPECT_EQ(index.Find(-1), nullptr);
    index.Clear();
    EXPECT_EQ(index.GetCount(), 0);
    EXPECT_EQ(index.GetLevels(), 1);
}

TEST(TextControl, FindsEveryLineOfALongFile)
{
    std::string bytes;
    for (int n = 1; n <= 10005; ++n)
        bytes += "N" + std::to_string(n) + (n % 3 == 0 ? "\r\n" : "\n");
    TempConfigDir dir;
    TextControl text;
    ASSERT_EQ(text.LoadFile(dir.Write("long.nc", bytes).string()), 1);
    for (int n = 1; n <= 10005; ++n)
        ASSERT_EQ(text.GetLine(n), "N" + std::to_string(n));
    EXPECT_EQ(text.GetLine(10006), nullptr);
    EXPECT_EQ(text.GetMaxLineLength(), 6);
    int first = 0, last = 0;
    EXPECT_TRUE(text.GetFileRange(10005, first, last));
    EXPECT_EQ(last, 10005);
    // One copy of the bytes plus the index, with no string per line.
    EXPECT_LT(text.GetMemoryUsage(), bytes.size() + 10 * 10005 + 4096);
}

TEST(TextControl, ReadersSeeWholeFilesWhileAnotherThreadLoads)
{
    TempConfigDir dir;
    std::vector<std::filesystem::path> files;
    for (int f = 0; f < 40; ++f) {
        std::string bytes;
        for (int n = 0; n < 300; ++n)
            bytes += "F" + std::to_string(f) + " L" + std::to_string(n) + "\n";
        files.push_back(dir.Write("sub" + std::to_string(f) + ".txt", bytes));
    }
    // The first file is in before the reader starts, so even its first pass finds a file to check.
    TextControl text;
    ASSERT_EQ(text.LoadFile(files[0].string()), 1);

    std::atomic<bool> done{false};
    std::atomic<long> checked{0};
    // The loop body runs before done is tested, so at least one pass happens even if loading
    // finishes first.
    std::thread reader([&] {
        // Lines of the files that are in already; a file's lines are 300 consecutive entries.
        do {
            const int entries = text.GetEntryCount();
            for (int f = 0; f < 40; ++f) {
                // Each file takes 300 lines and two marks, so file 2 starts at 1 + 2 * 302 = 605.
                const int first = 1 + f * 302;
                int from = 0, to = 0;
                // The files arrive in order, so the first one missing ends this pass. One that is
                // found must already be complete up to its last line.
                if (!text.GetFileRange(first, from, to))
                    break;
                ASSERT_EQ(from, first);
                ASSERT_EQ(to, first + 299);
                ASSERT_EQ(std::string(text.GetLine(first + 299)), "F" + std::to_string(f) + " L299");
                checked.fetch_add(1);
            }
            ASSERT_LE(entries, text.GetEntryCount());
        } while (!done.load());
    });
    for (int f = 1; f < 40; ++f)
        ASSERT_EQ(text.LoadFile(files[f].string()), 1 + f * 302);
    done.store(true);
    reader.join();
    EXPECT_GT(checked.load(), 0);
}

} // namespace
} // namespace talvex
