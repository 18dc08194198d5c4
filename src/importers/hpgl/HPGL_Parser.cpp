/*
 * Turns HP-GL plotter text into a list of pen paths made of points and arcs. A scanner splits the
 * stream into two-letter commands and their numbers, passing over labels, quoted text, escape
 * sequences and PJL lines. ParseText hands each supported command to DoCommand, which updates the
 * pen, scale and position state and adds items to the open path. That path moves into the finished
 * list when the pen changes between up and down or another pen is selected. Coordinates stay in
 * the units of the stream; OutputScale supplies the factors to millimetres afterwards. Unusable
 * commands are counted and reported, and parsing goes on with the next one.
 */
#include "importers/hpgl/HPGL_Parser.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "importers/ImportFile.h"
#include "importers/post/PostProcessor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace talvex {

namespace {

constexpr char kEtx = '\x03';
constexpr char kEsc = '\x1b';
constexpr double kPlotterUnit = 0.025; // mm
// Shorter radii (plotter units) are rounding noise of an arc about its own start.
constexpr double kNoRadius = 1e-6;

// ASCII letters only, whatever the locale, so LetterIndex stays within 0 to 51 for a character
// accepted here.
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Upper case takes 0 to 25 and lower case 26 to 51, so a command's counter sits at first * 52 +
// second: "PU" is 15 * 52 + 20 = 800. LetterOf is the inverse and has to change together with
// this.
int LetterIndex(char c)
{
    return c <= 'Z' ? c - 'A' : 26 + (c - 'a');
}

char LetterOf(int index)
{
    return static_cast<char>(index < 26 ? 'A' + index : 'a' + (index - 26));
}

// Packs the two letters into one integer so that a command can be a case label; 'P', 'U' gives
// 0x5055. Case matters, so "pu" is a different command from "PU".
constexpr int Code(char a, char b)
{
    return (static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b);
}

// Has to agree with the switch in DoCommand: ParseText drops a command refused here before it gets
// there. LB and DT are listed for the sake of CommandCounts, since ParseText handles both itself.
bool IsSupported(char a, char b)
{
    switch (Code(a, b)) {
    case Code('I', 'N'):
    case Code('D', 'F'):
    case Code('I', 'P'):
    case Code('S', 'C'):
    case Code('V', 'S'):
    case Code('W', 'U'):
    case Code('P', 'W'):
    case Code('S', 'P'):
    case Code('P', 'U'):
    case Code('P', 'D'):
    case Code('P', 'A'):
    case Code('P', 'R'):
    case Code('A', 'A'):
    case Code('A', 'R'):
    case Code('L', 'T'):
    case Code('L', 'B'):
    case Code('D', 'T'):
        return true;
    default:
        return false;
    }
}

bool InBound(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kImportBound;
}

// Reads the stream: commands, their numbers and the text that is skipped whole.
class HpglScanner {
public:
    // Holds only a view: the text must outlive the scanner, and BadText points into the same
    // buffer.
    explicit HpglScanner(std::string_view text) : text_(text) {}

    // The next two-letter command; false at the end.
    bool NextCommand(char& a, char& b)
    {
        const std::size_t n = text_.size();
        while (pos_ < n) {
            const char c = text_[pos_];
            if (IsLetter(c)) {
                if (pos_ + 1 < n && IsLetter(text_[pos_ + 1])) {
                    a = c;
                    b = text_[pos_ + 1];
                    pos_ += 2;
                    return true;
                }
                // A letter without a second one beside it is no command. Only that one letter is
                // dropped, so in "P1PU" the scan still finds PU.
                ++pos_;
            } else if (!SkipForeign()) {
                ++pos_;
            }
        }
        return false;
    }

    enum class Number { kNone, kRead, kBad };
    // The next number of the command's list: none at a letter, at text skipped whole or at the
    // end. A number is a sign, digits and points, or a point and a digit (".5").
    Number NextNumber(double& value)
    {
        const std::size_t n = text_.size();
        while (pos_ < n) {
            const char c = text_[pos_];
            // These characters are left unread for NextCommand, which knows how to skip the text
            // they may open. Digits inside an escape sequence or a quoted text are thus not taken
            // for coordinates.
            if (IsLetter(c) || c == kEsc || c == '"' || c == '@')
                return Number::kNone;
            const bool point = c == '.' && pos_ + 1 < n && IsDigit(text_[pos_ + 1]);
            if (IsDigit(c) || c == '-' || c == '+' || point)
                break;
            // Commas, blanks and semicolons alike are mere separators, so a list runs on to the
            // next letter: "PD1,2;3,4" gives PD four numbers.
            ++pos_;
        }
        if (pos_ >= n)
            return Number::kNone;
        std::size_t begin = pos_++;
        // A sign is accepted only as the first character, so "10-5" reads as 10 and then -5. A
        // second point is taken in here and makes the conversion stop early: "1.2.3" comes back as
        // one bad number, not as two good ones.
        while (pos_ < n && (IsDigit(text_[pos_]) || text_[pos_] == '.'))
            ++pos_;
        badText_ = text_.substr(begin, std::min<std::size_t>(pos_ - begin, 24));
        // std::from_chars accepts a minus sign but no plus sign, so the plus is stepped over. A
        // lone "+" leaves an empty range and ends as kBad.
        if (text_[begin] == '+')
            ++begin;
        const char* first = text_.data() + begin;
        const char* last = text_.data() + pos_;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last || !InBound(value))
            return Number::kBad;
        return Number::kRead;
    }

    // Label text up to the terminator, which is consumed; false when the text runs to the end.
    bool SkipLabel()
    {
        const std::size_t end = text_.find(terminator_, pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        return end != std::string_view::npos;
    }

    // DT: the character after the command ends labels; DT; (or nothing usable) gives back ETX.
    void DefineTerminator()
    {
        // The terminator itself is consumed, so a letter used as one is not read as the start of a
        // command. It stays in force until the next DT.
        if (pos_ < text_.size() && text_[pos_] != ';' && text_[pos_] != kEsc && text_[pos_] != '\0')
            terminator_ = text_[pos_++];
        else
            terminator_ = kEtx;
    }

    std::size_t Position() const { return pos_; }
    std::string_view BadText() const { return badText_; }

private:
    // Text that is not HP-GL at the position: an escape sequence, quoted text or a PJL line.
    // True when something was skipped.
    bool SkipForeign()
    {
        const char c = text_[pos_];
        if (c == kEsc) {
            SkipEscape();
            return true;
        }
        if (c == '"') {
            const std::size_t end = text_.find('"', pos_ + 1);
            pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            return true;
        }
        if (c == '@' && text_.substr(pos_, 4) == "@PJL") {
            const std::size_t end = text_.find('\n', pos_);
            pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            return true;
        }
        return false;
    }

    // A printer escape sequence: ESC and one character, or ESC, a parameter character, an
    // optional group character and value fields with their parameter characters (lower case
    // goes on, upper case ends). A "W" parameter is followed by as many bytes of data as its
    // value says.
    void SkipEscape()
    {
        const std::size_t n = text_.size();
        ++pos_;
        if (pos_ >= n)
            return;
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        // Only the ESC is consumed here; the character after it is read as ordinary text. Because
        // pos_ has moved by at least one, the loop in NextCommand still advances.
        if (c < 0x21 || c > 0x7e)
            return;
        ++pos_;
        if (c > 0x2f)
            return; // a two-character sequence
        if (pos_ < n && text_[pos_] >= 0x60 && text_[pos_] <= 0x7e)
            ++pos_;
        // Each pass reads one value field. In ESC*b3Wabc the "*" and the "b" are already consumed,
        // the value is 3, "W" skips the bytes "abc" and, being upper case, ends the sequence. A
        // lower-case parameter starts another pass.
        while (pos_ < n) {
            long long value = 0;
            if (text_[pos_] == '+' || text_[pos_] == '-')
                ++pos_;
            while (pos_ < n && (IsDigit(text_[pos_]) || text_[pos_] == '.')) {
                // Digits stop counting once the value reaches 2^40, which keeps a very long digit
                // string from overflowing the integer. The digits themselves are still consumed.
                if (IsDigit(text_[pos_]) && value < (1LL << 40))
                    value = value * 10 + (text_[pos_] - '0');
                ++pos_;
            }
            if (pos_ >= n)
                return;
            const char parameter = text_[pos_];
            if (parameter < 0x40 || parameter > 0x7e)
                return; // malformed: the rest is read as plot text
            ++pos_;
            // The count comes from the file, so it is cut to the bytes that are left and pos_
            // cannot pass the end of the text.
            if (parameter == 'W' || parameter == 'w')
                pos_ += static_cast<std::size_t>(std::min<long long>(value, static_cast<long long>(n - pos_)));
            if (parameter <= 0x5e)
                return;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    char terminator_ = kEtx;
    std::string_view badText_;
};

} // namespace

HPGL_Parser::HPGL_Parser()
{
    // Gives the scale its plotter-unit values at once, so that OutputScale has defined factors
    // before anything is parsed.
    ResetPlotter();
}

HPGL_Parser::~HPGL_Parser() = default;

void HPGL_Parser::Clear()
{
    totalItems = 0;
    pens.clear();
    params_.clear();
    paths.clear();
}

// Items per 100 bytes of input: 50 items in 1000 bytes give 5. An empty or unread file gives 0
// instead of a division by zero.
double HPGL_Parser::PointDensity() const
{
    if (fileLength <= 0)
        return 0.0;
    return static_cast<double>(totalItems) * 100.0 / static_cast<double>(fileLength);
}

// Returns the index into pens, or -1 when no pen has this number.
int HPGL_Parser::FindItemByType(double number) const
{
    for (std::size_t i = 0; i < pens.size(); ++i)
        if (static_cast<double>(pens[i].number) == number)
            return static_cast<int>(i);
    return -1;
}

// Every call is counted, but past kMessageLimit the text is neither logged nor kept, so a damaged
// file cannot flood the log. messageCount_ may therefore exceed the number of stored messages.
void HPGL_Parser::Message(std::string text)
{
    ++messageCount_;
    if (messages_.size() >= kMessageLimit)
        return;
    LogMessage(kLogImportVerbose, "HPGL: %s", text.c_str());
    messages_.push_back(std::move(text));
}

std::vector<HPGL_Parser::CommandCount> HPGL_Parser::CommandCounts() const
{
    std::vector<CommandCount> counts;
    for (int i = 0; i < 52 * 52; ++i) {
        if (commandCounts_[static_cast<std::size_t>(i)] == 0)
            continue;
        const char a = LetterOf(i / 52);
        const char b = LetterOf(i % 52);
        counts.push_back({std::string{a, b}, commandCounts_[static_cast<std::size_t>(i)], IsSupported(a, b)});
    }
    std::sort(counts.begin(), counts.end(), [](const CommandCount& l, const CommandCount& r) { return l.name < r.name; });
    return counts;
}

// False means only that the file could not be read. Trouble inside the stream goes into the
// messages and the counters, and the result is still true.
bool HPGL_Parser::ParseFile(const std::string& fileName)
{
    const std::optional<std::string> bytes = ReadWholeFile(fileName);
    if (!bytes) {
        Clear();
        fileLength = 0;
        Message("cannot read " + fileName);
        return false;
    }
    ParseText(*bytes);
    return true;
}

void HPGL_Parser::ParseText(std::string_view text)
{
    // Clear covers the items, pens, parameters and finished paths only. The open path, the
    // counters, the messages and the extent are reset separately below, so a new field with
    // per-stream state needs its own line here.
    Clear();
    ResetPlotter();
    currentPath_ = HpglPath{};
    commandCounts_.fill(0);
    messages_.clear();
    messageCount_ = 0;
    discardedPaths = discardedItems = skippedCommands = 0;
    fileLength = static_cast<std::int64_t>(text.size());
    penUp_ = true;
    anyExtent_ = false;
    minX = minY = maxX = maxY = 0.0;

    HpglScanner scanner(text);
    char a = 0;
    char b = 0;
    std::array<bool, 52 * 52> reported{};
    while (scanner.NextCommand(a, b)) {
        // The scanner already stands behind the two letters; going back by 2 gives the byte offset
        // of the command for the messages.
        const std::size_t at = scanner.Position() - 2;
        const std::size_t index = static_cast<std::size_t>(LetterIndex(a) * 52 + LetterIndex(b));
        ++commandCounts_[index];
        // LB and DT come before the number loop because free text follows them. Read as a list,
        // the label in "LBPU10" would turn into a PU command.
        if (a == 'L' && b == 'B') {
            if (!scanner.SkipLabel())
                Message("label text at byte " + std::to_string(at) + " has no terminator: skipped to the end");
            continue;
        }
        if (a == 'D' && b == 'T') {
            scanner.DefineTerminator();
            continue;
        }
        params_.clear();
        bool bad = false;
        std::string badText;
        double value = 0.0;
        for (;;) {
            const HpglScanner::Number got = scanner.NextNumber(value);
            if (got == HpglScanner::Number::kNone)
                break;
            if (got == HpglScanner::Number::kBad) {
                // The first bad number is the one reported. It is copied because the scanner
                // replaces its view with the next number it reads.
                if (!bad)
                    badText = scanner.BadText();
                bad = true;
                continue;
            }
            params_.push_back(value);
        }
        if (!IsSupported(a, b)) {
            lastMessage = "Command not supported";
            lastMessageKind = 1;
            // An unsupported command is reported once per stream, at its first place; how often it
            // occurs can be seen in CommandCounts.
            if (!reported[index]) {
                reported[index] = true;
                Message(std::string("Command not supported: ") + a + b + " (first at byte " + std::to_string(at) +
                        ")");
            }
            continue;
        }
        // One bad number drops the whole command. Leaving out just that number would shift the
        // ones after it and pair x values with y values wrongly.
        if (bad) {
            ++skippedCommands;
            Message(std::string(1, a) + b + " at byte " + std::to_string(at) + " skipped: the number \"" + badText +
                    "\" is not readable or out of range");
            continue;
        }
        DoCommand(a, b, params_.size());
    }
    params_.clear();
    // Closes a path still being drawn when the stream ends without a PU, which would otherwise
    // remain in currentPath_ and be missing from paths. If the pen is already up this does
    // nothing, and a last travel does not enter paths.
    DoCommand('P', 'U', 0);
}

// The power-on state, also restored by IN. The input window p1/p2 becomes empty, so SC of type 1
// needs an IP before it. The pen table is left alone.
void HPGL_Parser::ResetPlotter()
{
    penUp_ = true;
    newPath_ = false;
    penWidthFactor_ = 1.0;
    absolute_ = true;
    lastX_ = lastY_ = 0.0;
    scaleX = scaleY = kPlotterUnit;
    scType = 0;
    p1x = p1y = p2x = p2y = 0.0;
}

// Throws away the finished paths and the open one but counts them first, so a caller can tell how
// much was lost. Three finished paths and an open one with items add 4 to discardedPaths. The pens
// stay listed.
void HPGL_Parser::DiscardDrawing()
{
    discardedPaths += static_cast<long long>(paths.size()) + (currentPath_.items.empty() ? 0 : 1);
    for (const HpglPath& path : paths)
        discardedItems += static_cast<long long>(path.items.size());
    discardedItems += static_cast<long long>(currentPath_.items.size());
    paths.clear();
    currentPath_ = HpglPath{};
}

// Used by the drawing commands, so that a stream that draws without ever naming a pen still has
// one pen in the table.
void HPGL_Parser::EnsureDefaultPen()
{
    if (!pens.empty())
        return;
    HpglPen pen;
    pen.number = 0;
    pen.tool = 1;
    pen.listed = true;
    pens.push_back(pen);
}

// The reference points into the vector pens and is valid only until another pen is added, so use
// it at once, as DoCommand does.
HpglPen& HPGL_Parser::PenRecord(double number, bool& created)
{
    const int index = FindItemByType(number);
    created = index < 0;
    if (index >= 0)
        return pens[static_cast<std::size_t>(index)];
    HpglPen pen;
    pen.number = static_cast<std::int32_t>(number);
    pens.push_back(pen);
    return pens.back();
}

void HPGL_Parser::DoCommand(char a, char b, std::size_t n)
{
    const std::vector<double>& p = params_;
    bool created = false;
    switch (Code(a, b)) {
    case Code('I', 'N'):
        // Whatever was drawn before an IN is dropped; of several drawings separated by IN, the
        // last one remains.
        ResetPlotter();
        DiscardDrawing();
        break;
    case Code('D', 'F'):
        // DF drops the drawing as IN does, but leaves the pen at its present position.
        DiscardDrawing();
        penUp_ = true;
        newPath_ = false;
        absolute_ = true;
        break;
    case Code('I', 'P'):
        if (n == 0)
            p1x = p1y = p2x = p2y = 0.0;
        else if (n == 4) {
            p1x = p[0];
            p1y = p[1];
            p2x = p[2];
            p2y = p[3];
        }
        break;
    case Code('S', 'C'):
        SetScale(n);
        break;
    case Code('V', 'S'):
        // The speed comes first and the pen second: "VS20,3" sets feed 20 for pen 3. Without a pen
        // number the command has no effect. PW below uses the same order.
        if (n == 2)
            PenRecord(p[1], created).feed = p[0];
        break;
    case Code('W', 'U'):
        if (n == 1) {
            if (p[0] == 0)
                penWidthFactor_ = 1.0;
            else {
                lastMessage = "Einheit kann nicht gesetzt werden.";
                lastMessageKind = 0;
                Message("WU" + std::to_string(static_cast<int>(p[0])) +
                        " refused: pen widths stay in millimetres (Einheit kann nicht gesetzt werden.)");
            }
        }
        break;
    case Code('P', 'W'):
        if (n == 2)
            PenRecord(p[1], created).width = p[0] * penWidthFactor_;
        break;
    case Code('S', 'P'):
        if (n == 1) {
            // The open path belongs to the old pen. The flag makes the next AddPoints close it, so
            // that each path has a single pen.
            newPath_ = true;
            // Pen 0 is selected without getting a record; any other number is entered in the table
            // and marked as listed.
            if (p[0] == 0)
                currentPen_ = 0;
            else {
                currentPen_ = static_cast<std::int32_t>(p[0]);
                PenRecord(p[0], created).listed = true;
            }
        }
        break;
    case Code('P', 'U'):
        // Both flags are set before AddPoints(0): the drawn path is closed with the pen state
        // stored at its start, and the next path is opened as a travel. If the pen is already up,
        // further PU points extend the same travel.
        if (!penUp_) {
            newPath_ = true;
            penUp_ = true;
            AddPoints(0);
        }
        if (n > 0)
            AddPoints(n);
        break;
    case Code('P', 'D'):
        EnsureDefaultPen();
        if (penUp_) {
            newPath_ = true;
            penUp_ = false;
        }
        if (n > 0)
            AddPoints(n);
        break;
    case Code('P', 'A'):
    case Code('P', 'R'):
        // The mode holds beyond this command: the numbers of later PU and PD commands are read as
        // absolute or relative accordingly.
        absolute_ = a == 'P' && b == 'A';
        EnsureDefaultPen();
        if (n > 0)
            AddPoints(n);
        break;
    case Code('A', 'A'):
    case Code('A', 'R'):
        absolute_ = b == 'A';
        EnsureDefaultPen();
        // Centre x, centre y and sweep are required; a fourth number is accepted but not used.
        if (n > 2) {
            const double cx = absolute_ ? p[0] : lastX_ + p[0];
            const double cy = absolute_ ? p[1] : lastY_ + p[1];
            AddArc(cx, cy, p[2]);
        }
        break;
    default: // LT and the rest: nothing to draw
        break;
    }
}

void HPGL_Parser::SetScale(std::size_t n)
{
    const std::vector<double>& p = params_;
    if (n == 0) {
        scaleX = scaleY = kPlotterUnit;
        return;
    }
    if (n < 4)
        return;
    const int type = n >= 5 ? static_cast<int>(p[4]) : 0;
    if (type < 0 || type > 2) {
        scType = type;
        return;
    }
    // Type 2 gives the factors directly, as second and fourth number: "SC0,40,0,40,2" makes one
    // user unit 40 * 0.025 = 1 mm.
    if (type == 2) {
        scType = 2;
        factorX = p[1] * kPlotterUnit;
        factorY = p[3] * kPlotterUnit;
        if (factorX == 0 || factorY == 0) {
            scType = 0;
            Message("SC with a factor of 0: the plotter-unit scale of 0.025 mm stays");
        }
        return;
    }
    // Both ranges are divisors below. The previous scale stays in force when one of them is empty.
    if (p[1] == p[0] || p[3] == p[2]) {
        Message("SC with an empty range ignored");
        return;
    }
    scType = type;
    // Plotter units of the IP window per user unit, in mm: with "IP0,0,4000,4000" and
    // "SC0,100,0,100,1" it is 4000 / 100 * 0.025 = 1 mm. The ratio is computed once, here, so the
    // IP has to come before the SC.
    ratioX = (p2x - p1x) / (p[1] - p[0]) * kPlotterUnit;
    ratioY = (p2y - p1y) / (p[3] - p[2]) * kPlotterUnit;
    if (type == 1 && (ratioX == 0 || ratioY == 0 || !std::isfinite(ratioX) || !std::isfinite(ratioY))) {
        scType = 0;
        Message("SC type 1 without an input window (IP): the plotter-unit scale of 0.025 mm stays");
    }
}

// Callers must move lastX_ and lastY_ to the end of the item before the call, because the extent
// is taken from them. The extent is in stream units, and travels do not widen it.
void HPGL_Parser::StoreItem(const HpglItem& item)
{
    // This item starts the new path: the next one goes on with it.
    if (currentPath_.items.empty())
        newPath_ = false;
    currentPath_.items.push_back(item);
    ++totalItems;
    if (penUp_)
        return;
    if (!anyExtent_) {
        anyExtent_ = true;
        minX = maxX = lastX_;
        minY = maxY = lastY_;
        return;
    }
    minX = std::min(minX, lastX_);
    maxX = std::max(maxX, lastX_);
    minY = std::min(minY, lastY_);
    maxY = std::max(maxY, lastY_);
}

// Closes the open path if a new one is due, then appends the number pairs as points; with n = 0 it
// does just the first part. "PU10,10;PD20,10,20,20;PU;" from the origin gives a travel with one
// point, then a drawn path that starts at (10,10) and has two points.
void HPGL_Parser::AddPoints(std::size_t n)
{
    if (newPath_ && !currentPath_.items.empty()) {
        paths.push_back(std::move(currentPath_));
        currentPath_ = HpglPath{};
        newPath_ = false;
    }
    // As long as the path has no item its header is rewritten on each call, so a pen change or a
    // pen-up arc before the first point still counts.
    if (currentPath_.items.empty()) {
        currentPath_.pen = currentPen_;
        currentPath_.penUp = penUp_;
        currentPath_.startX = lastX_;
        currentPath_.startY = lastY_;
    }
    std::vector<HpglItem>& items = currentPath_.items;
    // Growing to at least double the capacity keeps the copying low when a long path arrives as
    // thousands of short commands; reserving the exact size would reallocate at nearly every one.
    if (items.capacity() < items.size() + n / 2)
        items.reserve(std::max(items.size() + n / 2, 2 * items.capacity()));
    // An odd last number has no partner and is ignored. Relative pairs add up, since lastX_ and
    // lastY_ move with each point: from (100,100), "PR10,0,0,5" gives (110,100) and (110,105).
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const double x = absolute_ ? params_[i] : lastX_ + params_[i];
        const double y = absolute_ ? params_[i + 1] : lastY_ + params_[i + 1];
        if (!InBound(x) || !InBound(y)) {
            ++skippedCommands;
            Message("relative move beyond the plotting range: the rest of its command is skipped");
            return;
        }
        lastX_ = x;
        lastY_ = y;
        HpglItem item;
        item.kind = kHpglPoint;
        item.x = x;
        item.y = y;
        StoreItem(item);
    }
}

// The arc starts at the pen position, so only the centre and the sweep in degrees are given. From
// (100,0) about (0,0) a sweep of 90 has start angle 0 and radius 100 and ends at (0,100). A
// negative sweep runs clockwise.
void HPGL_Parser::AddArc(double cx, double cy, double sweep)
{
    if (!InBound(cx) || !InBound(cy)) {
        ++skippedCommands;
        Message("arc centre beyond the plotting range skipped");
        return;
    }
    double start = 0.0;
    double radius = 0.0;
    CartesianToPolar(lastX_ - cx, lastY_ - cy, start, radius);
    if (radius < kNoRadius || sweep == 0.0) {
        ++skippedCommands;
        Message("arc without radius or sweep skipped");
        return;
    }
    const double end = start + sweep;
    double dx = 0.0;
    double dy = 0.0;
    PolarToCartesian(end, radius, dx, dy);
    // With the pen up the arc only moves the pen: the next path starts at its end. As an item
    // of a travel it would be written from wherever the tool happened to be.
    if (penUp_) {
        lastX_ = cx + dx;
        lastY_ = cy + dy;
        return;
    }
    // Must come before lastX_ and lastY_ change: it closes the previous path if due and stores the
    // arc's start point as the start of a new one.
    AddPoints(0);
    HpglItem item;
    item.kind = kHpglArc;
    item.x = cx;
    item.y = cy;
    // The direction goes into the clockwise flag and the sweep is stored without sign, which is
    // what PathLength relies on.
    item.sweep = std::fabs(sweep);
    item.clockwise = sweep < 0;
    item.endX = cx + dx;
    item.endY = cy + dy;
    lastX_ = item.endX;
    lastY_ = item.endY;
    StoreItem(item);
}

void HPGL_Parser::OutputScale(double& sx, double& sy) const
{
    OutputScale(settings.corel, settings.metric, sx, sy);
}

// Gives the factors from stream units to output units, from the scale state left by the last
// command, so one scale covers the whole drawing. With corel set the SC scaling is ignored;
// otherwise types 1 and 2 replace the plotter-unit scale, and any other type keeps it. Without
// metric a plotter unit becomes 0.025 * 1.016 = 0.0254.
void HPGL_Parser::OutputScale(bool corel, bool metric, double& sx, double& sy) const
{
    sx = scaleX;
    sy = scaleY;
    if (!corel) {
        if (scType == 1) {
            sx = ratioX;
            sy = ratioY;
        } else if (scType == 2) {
            sx = factorX;
            sy = factorY;
        }
    }
    if (!metric) {
        sx *= 1.016;
        sy *= 1.016;
    }
}

// Follows the pen from the start point through the items, in output units. For an arc, x and y of
// the item are the centre, so the radius is measured from the current position and the walk goes
// on from endX and endY. With the scale 0.025, a radius of 40 units and a sweep of 180 add about
// 3.14.
double HPGL_Parser::PathLength(const HpglPath& path) const
{
    double sx = 0.0;
    double sy = 0.0;
    OutputScale(sx, sy);
    double x = path.startX;
    double y = path.startY;
    double length = 0.0;
    for (const HpglItem& item : path.items) {
        if (item.kind == kHpglArc) {
            const double radius = std::hypot((x - item.x) * sx, (y - item.y) * sy);
            length += radius * item.sweep * std::numbers::pi / 180.0;
            x = item.endX;
            y = item.endY;
        } else {
            length += std::hypot((item.x - x) * sx, (item.y - y) * sy);
            x = item.x;
            y = item.y;
        }
    }
    return length;
}

} // namespace talvex
