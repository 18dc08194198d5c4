/*
 * Runs DrawingImportChain with fake importers and checks which of them are created, which one
 * converts and what the user is told. Chain() turns a map of slots and canned answers into
 * factories; the chain calls a factory during an import, and the resulting FakeImporter logs its
 * creation, load, conversion and destruction in the fixture's journal. The fixture also catches
 * message boxes for as long as it lives, so a test can compare result, journal and box texts.
 * Factories and fakes point back into the fixture, so a chain must not be used after its fixture
 * is gone.
 */
#include "importers/DrawingImport.h"

#include "core/MessageBoxHook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace talvex::test {
namespace {

// An importer that answers as told and writes what happens to it into a shared journal.
struct FakeBehaviour {
    // Returned by Load(). The tests below show 1 being accepted, while 0 and -1 are refused.
    int score = 0;
    // Returned by Convert(). What false leads to depends on the slot: HPGL ends as cancelled,
    // horseshoe as no match.
    bool converts = true;
};

class FakeImporter : public DrawingImporter {
public:
    // The journal is kept by reference and must outlive the importer. The body reads name_ and
    // file_ because the parameters have already been moved from.
    FakeImporter(std::string name, std::string file, FakeBehaviour behaviour,
                 std::vector<std::string>& journal)
        : name_(std::move(name)), file_(std::move(file)), behaviour_(behaviour), journal_(journal)
    {
        journal_.push_back(name_ + " new " + file_);
    }
    // The entry lets a test see when the chain lets go of an importer, for instance before it
    // creates the next one.
    ~FakeImporter() override { journal_.push_back(name_ + " gone"); }

    int Load() override
    {
        journal_.push_back(name_ + " load");
        return behaviour_.score;
    }
    bool Convert(wxWindow*) override
    {
        journal_.push_back(name_ + " convert");
        return behaviour_.converts;
    }
    // Joins file and importer name, so "part.dxf" taken by "smartwop" gives "part.dxf.smartwop.nc"
    // and result.program tells both apart.
    std::string GetOutputName() override { return file_ + "." + name_ + ".nc"; }

private:
    std::string name_;
    std::string file_;
    FakeBehaviour behaviour_;
    std::vector<std::string>& journal_;
};

class DrawingImportTest : public ::testing::Test {
protected:
    DrawingImportTest()
    {
        // Installing a handler returns the one before it, which the destructor puts back. The
        // lambda captures this, so it must not stay installed after the fixture.
        savedBox_ = SetMessageBoxHandler([this](std::string_view caption, std::string_view text) {
            boxes_.push_back(std::string(caption) + ": " + std::string(text));
        });
    }
    ~DrawingImportTest() override { SetMessageBoxHandler(savedBox_); }

    // Fills the slots named in `behaviours`; the others stay empty.
    DrawingImportChain Chain(const std::map<ImporterSlot, FakeBehaviour>& behaviours)
    {
        // Indexed by the numeric value of the slot, so the order must follow ImporterSlot.
        static const char* const kNames[] = {"bitmap", "hpgl", "smartwop", "dxf", "horseshoe", "gerber"};
        DrawingImportChain chain;
        for (const auto& [slot, behaviour] : behaviours) {
            const std::string name = kNames[static_cast<int>(slot)];
            // The loop's name and behaviour are copied into the factory, which runs only later in
            // Import(). The journal is reached through this.
            chain.Set(slot, [this, name, behaviour = behaviour](const std::string& file) {
                return std::make_unique<FakeImporter>(name, file, behaviour, journal_);
            });
        }
        return chain;
    }

    std::vector<std::string> journal_;
    std::vector<std::string> boxes_;

private:
    MessageBoxHandler savedBox_;
};

using Outcome = DrawingImportResult::Outcome;

TEST_F(DrawingImportTest, ImportersAreTriedInOrderAndTheFirstAcceptingOneConverts)
{
    // The order written here has no effect, as the map sorts by slot. DXF would answer 100, but
    // SmartWOP's 1 comes first and wins: the first acceptance counts, not the highest score.
    const auto chain = Chain({{ImporterSlot::kHorseshoe, {100, true}},
                              {ImporterSlot::kDxf, {100, true}},
                              {ImporterSlot::kHpgl, {0, true}},
                              {ImporterSlot::kBitmap, {0, true}},
                              {ImporterSlot::kSmartWop, {1, true}}});
    const DrawingImportResult result = chain.Import("part.dxf", nullptr);
    EXPECT_EQ(result.outcome, Outcome::kConverted);
    EXPECT_EQ(result.importer, ImporterSlot::kSmartWop);
    EXPECT_EQ(result.program, "part.dxf.smartwop.nc");
    // There are no dxf or horseshoe entries, so later importers are not even created, and each
    // refused one is gone before the next is made.
    EXPECT_EQ(journal_, (std::vector<std::string>{"bitmap new part.dxf", "bitmap load", "bitmap gone",
                                                  "hpgl new part.dxf", "hpgl load", "hpgl gone",
                                                  "smartwop new part.dxf", "smartwop load",
                                                  "smartwop convert", "smartwop gone"}));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DrawingImportTest, CancelledConversionEndsTheImportSilently)
{
    const auto chain = Chain({{ImporterSlot::kHpgl, {100, false}}, {ImporterSlot::kDxf, {100, true}}});
    const DrawingImportResult result = chain.Import("plot.hpgl", nullptr);
    EXPECT_EQ(result.outcome, Outcome::kCancelled);
    EXPECT_EQ(result.importer, ImporterSlot::kHpgl);
    EXPECT_TRUE(result.program.empty());
    // The DXF fake would have accepted; the journal ending here shows that a cancelled conversion
    // does not fall through to it.
    EXPECT_EQ(journal_.back(), "hpgl gone");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DrawingImportTest, HorseshoeThatCannotGenerateCountsAsNoMatch)
{
    // The same false from Convert() that cancels an HPGL import gives kNoFilter and a message in
    // the horseshoe slot.
    const auto chain = Chain({{ImporterSlot::kDxf, {0, true}}, {ImporterSlot::kHorseshoe, {100, false}}});
    const DrawingImportResult result = chain.Import("holes.txt", nullptr);
    EXPECT_EQ(result.outcome, Outcome::kNoFilter);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Import file: No matching import filter found."}));
    EXPECT_EQ(journal_.back(), "horseshoe gone");
}

TEST_F(DrawingImportTest, AcceptedHorseshoeIsNamedForTheGuiMode)
{
    const DrawingImportResult result =
        Chain({{ImporterSlot::kHorseshoe, {100, true}}}).Import("holes.txt", nullptr);
    EXPECT_EQ(result.outcome, Outcome::kConverted);
    EXPECT_EQ(result.importer, ImporterSlot::kHorseshoe);
}

TEST_F(DrawingImportTest, NoImporterOrNoneAcceptingShowsTheMessageOnce)
{
    // The first round has an empty chain, the second has two importers that refuse with 0 and -1.
    // The boxes are cleared each time, since both rounds share one fixture.
    for (const auto& behaviours : {std::map<ImporterSlot, FakeBehaviour>{},
                                   std::map<ImporterSlot, FakeBehaviour>{{ImporterSlot::kBitmap, {0, true}},
                                                                         {ImporterSlot::kDxf, {-1, true}}}}) {
        boxes_.clear();
        EXPECT_EQ(Chain(behaviours).Import("notes.odt", nullptr).outcome, Outcome::kNoFilter);
        EXPECT_EQ(boxes_, (std::vector<std::string>{"Import file: No matching import filter found."}));
    }
}

TEST_F(DrawingImportTest, AFileThatIsNoRegularFileIsRefusedByNameBeforeAnyImporter)
{
    // A FIFO kept the first importer's read waiting for good, on the window's thread.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("talvex-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "drawing.dxf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Covers a FIFO and a directory. Both fakes would accept with 100, so an empty journal proves
    // that the refusal comes before any factory is called.
    for (const std::string& file : {fifo, folder.string()}) {
        SCOPED_TRACE(file);
        boxes_.clear();
        const auto chain = Chain({{ImporterSlot::kBitmap, {100, true}}, {ImporterSlot::kDxf, {100, true}}});
        EXPECT_EQ(chain.Import(file, nullptr).outcome, Outcome::kNoFilter);
        EXPECT_TRUE(journal_.empty());
        EXPECT_EQ(boxes_, (std::vector<std::string>{"Import file: " + file +
                                                    " is not a regular file: it cannot be imported."}));
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace talvex::test
