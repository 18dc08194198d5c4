// The logic array: its file lines, what each pass writes through the back end and into the nets,
// the nets' bounds, saving, and a reload while the worker runs passes.
#include "motionrules/LogicArray.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "support/FakeBackEnd.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <climits>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace talvex {
namespace {

// A file held for update whose lines are `text` split at "\n" (no disk behind it).
void Fill(ParaFile& file, const std::string& text)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        file.AddLine(line);
}

// Writes are observed through the log: sink gathers each line in log, and Pass picks the Output
// and Net lines out of it. A change to the wording of those lines in LogicArray therefore breaks
// the pass tests.
class LogicArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Level and mask outlive the fixture, so they are kept here and put back in TearDown. Pass
        // depends on the two values set below.
        level_ = GetLogLevel();
        mask_ = GetLogMask();
        SetLogLevel(6);
        SetLogMask(kLogInOutput);
    }
    void TearDown() override
    {
        SetLogLevel(level_);
        SetLogMask(mask_);
    }

    // The file lives only for this call, so later passes and saves work from what the array took
    // over.
    void Load(const std::string& text)
    {
        ParaFile file(ParaFile::kUpdate);
        Fill(file, text);
        array_->Load(file);
    }
    // "I1 O7": these inputs and outputs on, all others off.
    void SetSignals(const std::string& on)
    {
        back.inputs.clear();
        back.outputs.clear();
        std::istringstream in(on);
        for (std::string word; in >> word;)
            (word[0] == 'I' ? back.inputs : back.outputs)[std::stoi(word.substr(1))] = true;
    }
    // One pass; its writes in order, as "O20=1 N3=0".
    std::string Pass()
    {
        // Drops the lines of Load and of earlier passes too, so Logged has to be asked about a
        // load before the next Pass.
        log.clear();
        array_->Execute(&back);
        std::string writes;
        for (const std::string& line : log) {
            for (const char* kind : {"Output #", "Net #"}) {
                // "LogicArray " has 11 characters. Skipping those and the kind leaves number and
                // value, so "LogicArray Output #20=1" becomes "O20=1".
                const std::size_t at = line.find(std::string("LogicArray ") + kind);
                if (at != std::string::npos)
                    writes += (writes.empty() ? "" : " ") + std::string(1, kind[0]) +
                              line.substr(at + 11 + std::string(kind).size());
            }
        }
        return writes;
    }
    std::string Saved()
    {
        ParaFile file(ParaFile::kUpdate);
        // Save has to replace what the file held: this line must not turn up in the result.
        file.AddLine("left over");
        array_->Save(file);
        std::string text;
        for (std::size_t i = 0; i < file.GetLineCount(); ++i)
            text += file.GetLine(i) + "\n";
        return text;
    }
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : log)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<LogicArray> array_ = std::make_unique<LogicArray>();
    test::FakeBackEnd back;
    // Declared before sink, whose lambda appends to it: members are destroyed in reverse order, so
    // the sink goes first.
    std::vector<std::string> log;
    ScopedLogSink sink{[this](std::string_view line) { log.emplace_back(line); }};
    int level_ = 0, mask_ = 0;
};

struct PassCase {
    std::string signals; // inputs and outputs on during the pass
    std::string writes;  // what the pass writes
    // The expected writes hold for each repeat, not for the sum of them.
    int times = 1;       // the same pass so often
};

struct ArrayCase {
    const char* name;
    std::string file;
    // Run in order on one array, so nets and DEL counts carry over from one entry to the next.
    std::vector<PassCase> passes;
};

TEST_F(LogicArrayTest, PassesWriteWhatTheLinesSay)
{
    // X is an unknown prefix and reads as 0, so !#X0 is a constant 1. A ninth source #X0 would
    // pull the AND to 0 if it counted.
    const std::string eightTrue = "!#X0,!#X0,!#X0,!#X0,!#X0,!#X0,!#X0,!#X0";
    // With DEL 5, three passes on and one off start the count afresh. Five more passes on stay
    // silent and the sixth writes O4=1; switching off takes the same five silent passes. With !-2
    // the output comes on in the first pass and goes off in the third pass without I1.
    const std::vector<ArrayCase> cases = {
        {"and", "AND,#O20,#I1,#I2", {{"I1 I2", "O20=1"}, {"I1", "O20=0"}, {"", "O20=0"}}},
        {"or into an inverted net", "OR,!#N3,#I5,#O7", {{"", "N3=1"}, {"I5", "N3=0"}, {"O7", "N3=0"}}},
        {"dff with enable",
         "OR,#N1,#I1\nDFF,#O9,#I2,#N1",
         {{"I2", "N1=0"}, {"I1 I2", "N1=1 O9=1"}, {"I1", "N1=1 O9=0"}, {"I2", "N1=0"}}},
        {"dff without enable", "DFF,#O9,#I2", {{"I2", "O9=1"}, {"", "O9=0"}}},
        {"del 5 with a break in the count",
         "DEL,#O4,#I1,5",
         {{"I1", "", 3}, {"", ""}, {"I1", "", 5}, {"I1", "O4=1", 2}, {"", "", 5}, {"", "O4=0"}}},
        {"del 0 follows at once", "DEL,#O4,#I1,0", {{"I1", "O4=1"}, {"", "O4=0"}}},
        {"del below 0 switches on at once, off late",
         "DEL,#O4,#I1,!-2",
         {{"I1", "O4=1"}, {"", "", 2}, {"", "O4=0"}}},
        {"unknown prefix is a constant", "OR,#O1,#X4\nOR,#O2,!#X4", {{"", "O1=0 O2=1"}}},
        {"lines after the first empty one", "OR,#O1,!#X0\n\nOR,#O2,!#X0", {{"", "O1=1"}}},
        {"blanks only and comment only", "   \n; a note\nOR,#O2,!#X0", {{"", "O2=1"}}},
        {"lower-case keyword", "and,#O1,!#X0", {{"", ""}}},
        {"unreadable destination", "OR,#I1,!#X0\nOR,,!#X0", {{"", ""}}},
        {"and without sources", "AND,#O1\nOR,#O2", {{"", "O1=0 O2=0"}}},
        {"nine sources: the ninth is ignored", "AND,#O1," + eightTrue + ",#X0", {{"", "O1=1"}}},
        {"ids and nets out of range",
         "OR,#O1,!#I5000\nOR,#O5000,!#X0\nOR,#N-1,!#X0\nOR,#N99999,!#X0",
         {{"", "O1=1"}}},
        {"unreadable number is 0", "OR,#O1,#Iabc", {{"I0", "O1=1"}}},
        {"a later element reads an earlier write", "OR,#N2,#I1\nAND,#O3,#N2", {{"I1", "N2=1 O3=1"}}},
    };
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        array_ = std::make_unique<LogicArray>(); // nets start off
        Load(c.file);
        int pass = 0;
        for (const PassCase& p : c.passes) {
            for (int i = 0; i < p.times; ++i, ++pass) {
                SetSignals(p.signals);
                EXPECT_EQ(Pass(), p.writes) << "pass " << pass;
            }
        }
    }
}

TEST_F(LogicArrayTest, OutOfRangeOperandsAndExtraSourcesAreLogged)
{
    Load("OR,#O1,#I5000\nOR,#N99999,#I1\nAND,#O1,#I1,#I1,#I1,#I1,#I1,#I1,#I1,#I1,#I1");
    EXPECT_TRUE(Logged("#I5000 out of range"));
    EXPECT_TRUE(Logged("#N99999 out of range"));
    // The message counts lines from 1, while Elements counts from 0. The second line keeps its
    // place although its destination is out of range.
    EXPECT_TRUE(Logged("line 3: sources beyond the eighth ignored"));
    EXPECT_EQ(array_->NetCount(), 0); // a huge net grows nothing
    EXPECT_EQ(array_->Elements()[2].sourceCount, 8);
}

TEST_F(LogicArrayTest, NetsAreCountedUpToTheHighestNamed)
{
    EXPECT_FALSE(array_->GetNet(0));
    EXPECT_EQ(array_->NextNetIndex(-1), -1);
    Load("OR,#N3,!#X0\nOR,#O1,#N1");
    array_->Execute(&back);
    // The count is the highest named index plus one: N3 gives nets 0 to 3, though just N1 and N3
    // are named.
    EXPECT_EQ(array_->NetCount(), 4);
    EXPECT_TRUE(array_->GetNet(3));
    EXPECT_FALSE(array_->GetNet(4));
    EXPECT_FALSE(array_->GetNet(-1));
    // The search returns the next named net above its argument, so it skips 0 and 2. N1 counts
    // although it is only read.
    EXPECT_EQ(array_->NextNetIndex(-5), 1);
    EXPECT_EQ(array_->NextNetIndex(2), 3);
    EXPECT_EQ(array_->NextNetIndex(3), -1);
    // Adding one to INT_MAX would overflow an int, so both ends of the range are tried.
    EXPECT_EQ(array_->NextNetIndex(INT_MAX), -1);
    EXPECT_EQ(array_->NextNetIndex(INT_MIN), 1);

    // A reload keeps the nets and their values.
    Load("OR,#O1,#N1");
    EXPECT_EQ(array_->NetCount(), 4);
    EXPECT_TRUE(array_->GetNet(3));
    Load("");
    EXPECT_TRUE(array_->IsEmpty());
}

TEST_F(LogicArrayTest, SaveWritesEachElementAsALineAndReadsBackTheSame)
{
    Load("AND , #O20 , #I1,#I2 ; both, and more\n"
         "OR,!#N3,#I5,#O7\n"
         "DFF,#O9,#I2\n"
         "DFF,#O9,#I2,!#N1\n"
         "DEL,#O4,#I1,!5;x\n"
         "   \n"
         ";only a note, with commas\n"
         "and,#O1,#I1 ;lower\n"
         "OR,#O1\n"
         "\n"
         "OR,#O2,#I2");
    // A line that yields no element is saved as 0 plus its note, since an empty line would end the
    // next read. For the same reason O2, after the empty line, is absent. A missing DFF enable is
    // written as !0 and a missing source as 0.
    const std::string saved = "AND,#O20,#I1,#I2 ; both, and more\n"
                              "OR,!#N3,#I5,#O7\n"
                              "DFF,#O9,#I2,!0\n"
                              "DFF,#O9,#I2,!#N1\n"
                              "DEL,#O4,#I1,!5 ;x\n"
                              "0\n"
                              "0 ;only a note, with commas\n"
                              "0 ;lower\n"
                              "OR,#O1,0\n";
    EXPECT_EQ(Saved(), saved);
    // The normalised text must be a fixed point: loading and saving it again changes nothing.
    Load(saved);
    EXPECT_EQ(Saved(), saved);
}

TEST_F(LogicArrayTest, AnExportSectionHoldsTheLinesAndEndsTheRead)
{
    ParaFile out(ParaFile::kSequentialWrite);
    out.WriteSectionHeader("LogicArray");
    Load("OR,#O1,#I1");
    // In this mode Save appends below the header instead of replacing it.
    array_->Save(out);
    ASSERT_EQ(out.GetLineCount(), 2u);
    EXPECT_EQ(out.GetLine(0), "[LogicArray]");
    EXPECT_EQ(out.GetLine(1), "OR,#O1,#I1");

    test::TempConfigDir dir;
    const auto path = dir.Write("export.txt", "[LogicArray]\nOR,#O1,#I1\nOR,#O2,#I2\n[Other]\nOR,#O3,#I3\n");
    ParaFile in(ParaFile::kSectionRead);
    ASSERT_TRUE(in.OpenSection(path, "LogicArray"));
    array_->Load(in);
    // The [Other] header ends the section, so the line for O3 is not taken.
    EXPECT_EQ(array_->Elements().size(), 2u);
}

TEST_F(LogicArrayTest, AReloadNeverRacesAPass)
{
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop)
            array_->Execute(&back);
    });
    // The two texts differ in element kinds and nets, so each reload changes what the worker is
    // running.
    for (int i = 0; i < 200; ++i)
        Load(i % 2 ? "AND,#N1,#I1,#I2\nDEL,#N2,#N1,3" : "OR,#N5,#N1\nDFF,#N6,#N5,#N2");
    stop = true;
    // The worker uses array_ and back, so it must end before the test does; destroying a joinable
    // std::thread would terminate the program.
    worker.join();
    // N6 from the even rounds gives 7. The last load, round 199, names nets only up to N2, so the
    // count also shows that reloads keep the nets.
    EXPECT_EQ(array_->NetCount(), 7);
}

} // namespace
} // namespace talvex
