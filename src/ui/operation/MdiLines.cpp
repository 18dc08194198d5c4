/*
 * Capitalises a typed line and keeps the results in a history with the newest at the front. Up and
 * Down therefore return the converted line, not the typing, and share one index that Enter sets
 * back.
 */
#include "ui/operation/MdiLines.h"

#include "core/Logging.h"

namespace talvex {

std::string UpperCaseMdiLine(const std::string& line)
{
    std::string upper = line;
    bool comment = false;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(upper[i]);
        // A quote inside a comment opens nothing, and the comment's letters are still capitalised
        // below.
        if (comment) {
            comment = c != ')';
        } else if (c == '(') {
            comment = true;
        } else if (c == '"') {
            // Quoted text (a file name, a label, a message) stays as typed, escapes included.
            for (++i; i < upper.size() && upper[i] != '"'; ++i)
                if (upper[i] == '\\')
                    ++i;
            // Here i is on the closing quote, or past the end if the quote was never closed.
            continue;
        }
        if (c >= 'a' && c <= 'z') {
            upper[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < upper.size()) {
            // U+00E0..U+00FE but the division sign: 0xC3 0xA0..0xBE less 0x20.
            const unsigned char next = static_cast<unsigned char>(upper[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                upper[i + 1] = static_cast<char>(next - 0x20);
            // Steps over the second byte, which belongs to the letter just handled.
            ++i;
        }
    }
    return upper;
}

std::string MdiLines::Enter(const std::string& typed)
{
    std::string line = UpperCaseMdiLine(typed);
    LogMessage(kLogUserActions | 3, "UserAction: MDI line entered: %s", line.c_str());
    // Just the newest entry is compared, so entering A, B, A keeps three entries.
    if (history_.empty() || history_.front() != line) {
        history_.push_front(line);
        if (history_.size() > kHistorySize)
            history_.pop_back();
    }
    index_ = 0;
    return line;
}

std::optional<std::string> MdiLines::Up()
{
    if (index_ >= static_cast<int>(history_.size()))
        return std::nullopt;
    return history_[static_cast<std::size_t>(index_++)];
}

std::string MdiLines::Down()
{
    // With index_ 3 the line shows entry 2; Down returns entry 1 and leaves 2. From entry 0 it
    // empties the line and ends the walk.
    if (index_ <= 1) {
        index_ = 0;
        return {};
    }
    --index_;
    return history_[static_cast<std::size_t>(index_ - 1)];
}

} // namespace talvex
