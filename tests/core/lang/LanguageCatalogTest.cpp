/*
 * Checks how translation catalogs are found in the language folder, loaded by name and used by
 * both Translate and the wxWidgets lookups. The fixture writes a temporary resource tree with
 * good, unrelated and damaged entries and collects the log lines. The active catalog is shared by
 * the whole process, so it is unloaded after each test.
 */
#include "core/Logging.h"
#include "core/Translate.h"
#include "core/lang/LanguageCatalog.h"
#include "support/MoCatalog.h"
#include "support/TempConfigDir.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include <wx/log.h>
#include <wx/translation.h>

namespace talvex {
namespace {

using test::MoFile;
using test::TempConfigDir;

class LanguageCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_.Write("resources/lang/Deutsch.mo", MoFile({{"Fatal error", "Schwerer Fehler"}, {"Cancel", "Abbrechen"}}));
        dir_.Write("resources/lang/Français.mo", MoFile({{"Cancel", "Annuler"}}));
        // Only the last extension is cut off, so this one has to be listed as a.b.
        dir_.Write("resources/lang/a.b.mo", MoFile({}));
        dir_.Write("resources/lang/readme.txt", "not a catalog");
        dir_.Write("resources/lang/broken.mo", "this is no catalog at all");
        // A folder with a catalog's extension, and a catalog one level down: neither may be
        // listed.
        dir_.Write("resources/lang/folder.mo/inside.mo", MoFile({}));
    }
    void TearDown() override { LoadLanguageCatalog(""); }

    TempConfigDir dir_;
    std::vector<std::string> log_;
    // Declared after log_ and so destroyed before it; no line can reach a vector that is gone.
    ScopedLogSink sink_{[this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(LanguageCatalogTest, ScanListsOnlyCatalogFiles)
{
    // The old entry must vanish, which shows that the scan replaces the list and does not append
    // to it.
    std::vector<std::string> list = {"stale"};
    LanguageScanCatalogs(list);
    // Sorted because the order of the folder entries is not fixed. Capitals sort before small
    // letters, hence a.b after Français. The damaged file is listed as well: the scan does not
    // sort out bad content.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"Deutsch", "Français", "a.b", "broken"}));
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                            [](const std::string& l) { return l.find("language found: Deutsch.mo") != std::string::npos; }),
              1);

    setenv(TempConfigDir::kResourcesEnv, (dir_.Root() / "nowhere").c_str(), 1);
    LanguageScanCatalogs(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(LanguageCatalogTest, LoadingReplacesTheActiveCatalog)
{
    EXPECT_TRUE(LoadLanguageCatalog("Deutsch"));
    EXPECT_EQ(ActiveLanguageCatalog(), "Deutsch");
    EXPECT_EQ(Translate("Fatal error"), "Schwerer Fehler");
    EXPECT_EQ(Translate("Cancel"), "Abbrechen");
    EXPECT_EQ(Translate("Not in the catalog"), "Not in the catalog");
    // The toolkit's own lookups see the same catalog.
    EXPECT_EQ(wxGetTranslation(wxString("Cancel")).utf8_string(), "Abbrechen");
    EXPECT_NE(std::find_if(log_.begin(), log_.end(),
                           [](const std::string& l) { return l.find("language catalog loaded: Deutsch.mo") != std::string::npos; }),
              log_.end());

    EXPECT_TRUE(LoadLanguageCatalog("Français"));
    EXPECT_EQ(Translate("Cancel"), "Annuler");
    EXPECT_EQ(Translate("Fatal error"), "Fatal error"); // only the second catalog is active

    EXPECT_TRUE(LoadLanguageCatalog(""));
    EXPECT_EQ(ActiveLanguageCatalog(), "");
    EXPECT_EQ(Translate("Cancel"), "Cancel");
    EXPECT_EQ(wxGetTranslation(wxString("Cancel")).utf8_string(), "Cancel");
}

TEST_F(LanguageCatalogTest, CatalogsThatDoNotLoadLeaveEnglish)
{
    ASSERT_TRUE(LoadLanguageCatalog("Deutsch"));
    // The successful load above wrote a "catalog loaded" line, which would spoil the last check.
    log_.clear();
    EXPECT_FALSE(LoadLanguageCatalog("Klingon"));
    // The failed load has also dropped Deutsch, which was active until then.
    EXPECT_EQ(Translate("Cancel"), "Cancel");
    EXPECT_EQ(ActiveLanguageCatalog(), "");
    wxLog::EnableLogging(false); // the toolkit complains about the damaged file on its own
    EXPECT_FALSE(LoadLanguageCatalog("broken"));
    wxLog::EnableLogging(true);
    EXPECT_EQ(Translate("Cancel"), "Cancel");
    EXPECT_TRUE(std::none_of(log_.begin(), log_.end(),
                             [](const std::string& l) { return l.find("catalog loaded") != std::string::npos; }));
}

TEST_F(LanguageCatalogTest, TranslationFromOtherThreadsWhileTheLanguageChanges)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const std::string t = Translate("Cancel");
            // The reader may hit either catalog or the moment without one, so three texts are
            // right; anything else means it saw a half-changed state.
            ASSERT_TRUE(t == "Cancel" || t == "Abbrechen" || t == "Annuler") << t;
        }
    });
    for (int i = 0; i < 20; ++i)
        LoadLanguageCatalog(i % 2 ? "Deutsch" : "Français");
    stop = true;
    reader.join();
}

} // namespace
} // namespace talvex
