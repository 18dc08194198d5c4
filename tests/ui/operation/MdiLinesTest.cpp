// The MDI window's lines without the window: upper case outside quoted text, the history of 20 with one entry for a
// repeated line, and the walk with Up and Down.
#include "ui/operation/MdiLines.h"

#include "core/Logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvex {
namespace {

std::vector<std::string> HistoryOf(const MdiLines& lines)
{
    return {lines.History().begin(), lines.History().end()};
}

TEST(MdiLines, TheLineGoesOnUpperCasedAndIsLoggedSo)
{
    std::vector<std::string> logged;
    ScopedLogSink sink([&logged](std::string_view line) { logged.emplace_back(line); });
    MdiLines lines;
    EXPECT_EQ(lines.Enter("g1 x5 y3"), "G1 X5 Y3");
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("UserAction: MDI line entered: G1 X5 Y3"), std::string::npos) << logged.back();
    // The whole line, comments and texts too; not trimmed.
    EXPECT_EQ(lines.Enter(" (msg, grün) g0 "), " (MSG, GRÜN) G0 ");
    EXPECT_EQ(UpperCaseMdiLine("ä÷ÿ1"), "Ä÷ÿ1");
}

// Quoted text names files and labels and is printed: it stays as typed. A quote inside a comment
// opens no text.
TEST(MdiLines, QuotedTextStaysAsTyped)
{
    const struct {
        const char* typed;
        const char* line;
    } cases[] = {
        {"call \"sub.nc\"", "CALL \"sub.nc\""},
        {"call \"Start@Part.nc\" g0 x1", "CALL \"Start@Part.nc\" G0 X1"},
        {"print \"say \\\"hi\\\" ä\" x1", "PRINT \"say \\\"hi\\\" ä\" X1"},
        {"print \"a\\\\\" x1", "PRINT \"a\\\\\" X1"},
        {"(5\" bar) g0 \"x\"", "(5\" BAR) G0 \"x\""},
        {"call \"open end", "CALL \"open end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpperCaseMdiLine(c.typed), c.line) << c.typed;
}

TEST(MdiLines, TheHistoryKeepsTheNewestTwentyWithoutARepeatAtTheFront)
{
    const struct {
        std::vector<std::string> entered;
        std::vector<std::string> history;
    } cases[] = {
        {{"A", "A"}, {"A"}},
        {{"A", "B", "A"}, {"A", "B", "A"}},
        {{"A", ""}, {"", "A"}},
        {{"", ""}, {""}},
        {{"a", "A"}, {"A"}},
    };
    for (const auto& c : cases) {
        MdiLines lines;
        for (const std::string& line : c.entered)
            lines.Enter(line);
        EXPECT_EQ(HistoryOf(lines), c.history) << testing::PrintToString(c.entered);
    }
    MdiLines lines;
    for (int k = 1; k <= 21; ++k)
        lines.Enter("L" + std::to_string(k));
    ASSERT_EQ(lines.History().size(), 20u);
    EXPECT_EQ(lines.History().front(), "L21");
    EXPECT_EQ(lines.History().back(), "L2");
    // An empty line is passed on like any other.
    EXPECT_EQ(lines.Enter(""), "");
}

TEST(MdiLines, UpAndDownWalkTheHistory)
{
    MdiLines lines;
    lines.Enter("B");
    lines.Enter("A");
    std::vector<std::string> shown;
    const auto up = [&] {
        if (const std::optional<std::string> text = lines.Up())
            shown.push_back(*text);
        else
            shown.push_back("(unchanged)");
    };
    const auto down = [&] { shown.push_back(lines.Down()); };
    up();
    up();
    up();
    down();
    down();
    down();
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "(unchanged)", "A", "", ""}));
    EXPECT_EQ(lines.Index(), 0);
    // Enter starts the walk again from the newest.
    lines.Up();
    lines.Up();
    EXPECT_EQ(lines.Index(), 2);
    lines.Enter("C");
    EXPECT_EQ(lines.Index(), 0);
    EXPECT_EQ(lines.Up(), "C");
    // Nothing to walk in an empty history.
    MdiLines empty;
    EXPECT_FALSE(empty.Up());
    EXPECT_EQ(empty.Down(), "");
}

} // namespace
} // namespace talvex
