// The scan of the machine presets under "defaults" in a temporary configuration folder.
#include "ui/setup/PresetScan.h"

#include "core/Logging.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <ostream>

namespace talvex {

// GoogleTest prints a value through a PrintTo found in the namespace of its type, so this one
// stands outside the unnamed namespace below. It calls itself for the children, so a failed
// comparison shows the whole tree, for example "folder defaults {folder Empty; }".
void PrintTo(const PresetItem& item, std::ostream* os)
{
    *os << (item.isFile ? "file " : "folder ") << item.name;
    // Expected folders are built without a path, so a path is printed for files alone.
    if (item.isFile)
        *os << " (" << item.path << ")";
    if (!item.children.empty()) {
        *os << " {";
        for (const PresetItem& child : item.children) {
            PrintTo(child, os);
            *os << "; ";
        }
        *os << "}";
    }
}

namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

PresetItem Folder(std::string name, std::vector<PresetItem> children = {})
{
    // The values go in the order name, file flag, path, children, and the path stays empty.
    return {std::move(name), false, {}, std::move(children)};
}

// The name is the one shown in the tree, which is the file name without its last extension:
// "Mill.small.ini" becomes "Mill.small".
PresetItem File(std::string name, const fs::path& path)
{
    return {std::move(name), true, path.string(), {}};
}

class PresetScanTest : public ::testing::Test {
protected:
    // Replaces the tree with a fresh scan and returns what was logged meanwhile, cut down to the
    // part from "parameter " on, so that whatever a log line has before it does not matter.
    std::vector<std::string> Scan(PresetItem& tree)
    {
        std::vector<std::string> lines;
        // The sink writes into the local list by reference. It is declared after the list and
        // therefore ends before it.
        ScopedLogSink sink([&lines](std::string_view line) {
            const auto at = line.find("parameter ");
            if (at != std::string_view::npos)
                lines.emplace_back(line.substr(at));
        });
        tree = ScanPresets(dir.Config().string(), "defaults");
        return lines;
    }
    fs::path Defaults() const { return dir.Config() / "defaults"; }
    // Takes a path below "defaults" and returns the full one, which the expected tree needs.
    fs::path Write(const std::string& relative) const
    {
        return dir.Write("config/defaults/" + relative, "[x]\n");
    }

    TempConfigDir dir;
};

TEST_F(PresetScanTest, ListsFoldersThenFilesSortedAndLeavesOutWhatIsNoPreset)
{
    const fs::path mill = Write("Router/Mill.small.ini");
    Write("Router/notes.txt");
    Write("Router/ADDONS/y.ini");
    Write("addons/x.ini");
    Write(".hidden/z.ini");
    Write(".secret.ini");
    Write("readme.txt");
    const fs::path lathe = Write("Lathe.INI");
    const fs::path beta = Write("beta.ini");
    fs::create_directories(Defaults() / "Empty");
    // The link leads from Router back to "defaults". Following it would list Router inside itself,
    // so it is logged but has no node in the tree.
    fs::create_directory_symlink("..", Defaults() / "Router" / "loop");

    PresetItem tree;
    const std::vector<std::string> lines = Scan(tree);
    // The order ignores case: "beta" stands before "Lathe", although a capital L sorts before a
    // small b by its byte value.
    const PresetItem expected =
        Folder("defaults", {Folder("Empty"), Folder("Router", {File("Mill.small", mill)}), File("beta", beta),
                            File("Lathe", lathe)});
    EXPECT_EQ(tree, expected);
    EXPECT_EQ(mill, Defaults() / "Router" / "Mill.small.ini");
    EXPECT_TRUE(HasPresetFile(tree));
    // A folder is logged before it is judged, so both spellings of the addons folder appear here
    // but not in the tree. Names that begin with a dot are not logged at all.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "parameter dir found: addons",
                         "parameter dir found: Empty",
                         "parameter dir found: Router",
                         "parameter dir found: ADDONS",
                         "parameter dir found: loop",
                         "parameter file found: Mill.small.ini",
                         "parameter file found: beta.ini",
                         "parameter file found: Lathe.INI",
                     }));
}

TEST_F(PresetScanTest, GoesAtMostEightFoldersDeep)
{
    // "Deep" is the first folder below "defaults" and l8 the eighth, so l9 is one too deep and
    // must not even appear as an empty folder.
    Write("Deep/l2/l3/l4/l5/l6/l7/l8/l9/deep.ini");
    const fs::path shallow = Write("Deep/l2/l3/l4/l5/l6/l7/l8/shallow.ini");
    PresetItem tree;
    Scan(tree);
    PresetItem expected = Folder("l8", {File("shallow", shallow)});
    // Builds the chain from the inside out, each round wrapping the tree so far in its parent.
    for (const char* name : {"l7", "l6", "l5", "l4", "l3", "l2", "Deep"})
        expected = Folder(name, {expected});
    EXPECT_EQ(tree, Folder("defaults", {expected}));
}

TEST_F(PresetScanTest, MissingOrEmptyDefaultsGiveAnEmptyTree)
{
    PresetItem tree;
    EXPECT_TRUE(Scan(tree).empty());
    EXPECT_EQ(tree, Folder("defaults"));
    EXPECT_FALSE(HasPresetFile(tree));

    // "Addons" is a third spelling of the folder that is left out. The same tree variable is
    // scanned into again, so nothing of the first scan may remain.
    fs::create_directories(Defaults() / "Addons");
    fs::create_directories(Defaults() / "Empty");
    Scan(tree);
    EXPECT_EQ(tree, Folder("defaults", {Folder("Empty")}));
    EXPECT_FALSE(HasPresetFile(tree));
}

} // namespace
} // namespace talvex
