#pragma once
// The MDI window's entry line without its window: a typed line goes on upper-cased but for its
// quoted text, as it was typed otherwise (not trimmed, an empty line too), and the last 20 lines
// can be walked with Up and Down. GUI thread only.
#include <deque>
#include <optional>
#include <string>

namespace talvex {

// Every lower-case letter of the UTF-8 line as its capital (ASCII and the Latin-1 letters), but
// those of quoted text outside comments: file names and labels are found by their case.
std::string UpperCaseMdiLine(const std::string& line);

class MdiLines {
public:
    static constexpr int kHistorySize = 20;

    // Enter: the line to run, logged and kept unless the newest entry is the same line; the
    // walk through the history starts again.
    std::string Enter(const std::string& typed);
    // The text the entry line shows next; nothing when Up finds no older entry.
    std::optional<std::string> Up();
    std::string Down();

    // Newest first.
    const std::deque<std::string>& History() const { return history_; }
    // 0 while not walking; n while the line shows entry n - 1.
    int Index() const { return index_; }

private:
    std::deque<std::string> history_;
    int index_ = 0;
};

} // namespace talvex
