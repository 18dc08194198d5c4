/*
 * Reads a list of boolean elements from text lines, evaluates it pass by pass against the
 * machine's inputs and outputs, and writes it back as text. Load parses the lines and swaps in the
 * finished list; Execute walks it in order, with Evaluate reading operands through Value and
 * storing results through Write. Nets are internal bits that carry a result to other elements and
 * on into the next pass. mutex_ guards the list and the delay counters in it, while the nets and
 * their count are atomics that are read without it. Delays are counted in passes, so their
 * duration depends on how often Execute is called.
 */
#include "motionrules/LogicArray.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "machine/BackEnd.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace talvex {

namespace {

constexpr int kLogPass = kLogInOutput | 6;
constexpr int kLogRefused = kLogInOutput | 2;

// Indexed by the element type in both ParseElement and Save, so the order must follow kAnd to
// kDel.
constexpr std::string_view kKeywords[] = {"", "AND", "OR", "DFF", "DEL"};

// Which operand prefixes a place takes.
enum Allowed : int { kAllowInput = 1, kAllowOutput = 2, kAllowNet = 4 };
constexpr int kSourcePlace = kAllowInput | kAllowOutput | kAllowNet;
constexpr int kDestinationPlace = kAllowOutput | kAllowNet;
constexpr int kPlainNumber = 0;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The next comma-separated field of `rest`, without surrounding blanks; `rest` moves past its
// comma (empty when there is none).
std::string_view NextToken(std::string_view& rest)
{
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    if (rest.empty() || rest.front() == ';')
        return {};
    // An empty field still uses up its comma: ",#I2" gives an empty token and leaves "#I2" for the
    // next call.
    const std::size_t comma = rest.find(',');
    std::string_view field = rest.substr(0, comma);
    field = field.substr(0, field.find(';'));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    while (!field.empty() && IsBlank(field.back()))
        field.remove_suffix(1);
    return field;
}

} // namespace

std::string LogicOperand::Text() const
{
    // Indexed by the operand's kind, so the order must follow kConstant to kNet. The prefixes are
    // the ones ParseOperand accepts, which lets a saved operand be read back.
    static constexpr const char* kPrefixes[] = {"", "#I", "#O", "#N"};
    std::string text = invert ? "!" : "";
    if (kind >= kConstant && kind <= kNet)
        text += kPrefixes[kind];
    return text + std::to_string(number);
}

void LogicArray::NameNet(int net)
{
    // Raises the count to net + 1 and never lowers it: net 5 with a count of 3 gives 6. A failed
    // exchange reloads count, so the loop ends by itself when another thread has already raised it
    // far enough.
    int count = netCount_.load(std::memory_order_relaxed);
    while (net >= count && !netCount_.compare_exchange_weak(count, net + 1, std::memory_order_acq_rel)) {
    }
}

namespace {

// Reads one operand at a place that takes the `allowed` prefixes (none: a plain number).
// Signal ids and nets outside the tables give a constant and a log line: signals are looked up
// by id unchecked, and nets live in a fixed table.
LogicOperand ParseOperand(std::string_view& rest, int allowed, int lineNumber)
{
    LogicOperand operand;
    std::string_view field = NextToken(rest);
    if (!field.empty() && field.front() == '!') {
        operand.invert = true;
        field.remove_prefix(1);
    }
    if (allowed != kPlainNumber) {
        static constexpr struct {
            std::string_view prefix;
            int allow;
            int kind;
        } kPrefixes[] = {{"#I", kAllowInput, LogicOperand::kInput},
                         {"#O", kAllowOutput, LogicOperand::kOutput},
                         {"#N", kAllowNet, LogicOperand::kNet}};
        for (const auto& p : kPrefixes) {
            if ((allowed & p.allow) && field.substr(0, 2) == p.prefix) {
                operand.kind = p.kind;
                field.remove_prefix(2);
                break;
            }
        }
        // Without an accepted prefix the operand stays a constant and its digits are not parsed;
        // only a leading "!" counts, which makes it true. An "#I" in a destination place ends here
        // too, and Write then stores nothing for it.
        if (operand.kind == LogicOperand::kConstant)
            return operand;
    }
    operand.number = ParaFile::ParseInt(field);
    // Plain numbers are exempt from the range check, so a delay may be negative. For nets this
    // check is what keeps the unchecked index in Write inside the table.
    if (operand.kind != LogicOperand::kConstant &&
        (operand.number < 0 || operand.number > LogicArray::kMaxSignalId)) {
        LogMessage(
            kLogRefused, "LogicArray line %d: operand %s%d out of range, read as a constant", lineNumber,
            operand.kind == LogicOperand::kNet ? "#N" : (operand.kind == LogicOperand::kInput ? "#I" : "#O"),
            operand.number);
        // The invert flag is kept, so an inverted operand that is out of range reads as true.
        operand.kind = LogicOperand::kConstant;
        operand.number = 0;
    }
    return operand;
}

LogicElement ParseElement(std::string_view line, int lineNumber)
{
    LogicElement element;
    // The comment is cut off at the first semicolon before any field is split, so commas in it do
    // not produce operands and further semicolons stay part of its text.
    const std::size_t semicolon = line.find(';');
    if (semicolon != std::string_view::npos) {
        element.comment = std::string(line.substr(semicolon + 1));
        line = line.substr(0, semicolon);
    }
    std::string_view rest = line;
    const std::string_view keyword = NextToken(rest);
    for (int t = LogicElement::kAnd; t <= LogicElement::kDel; ++t)
        if (keyword == kKeywords[t])
            element.type = t;

    switch (element.type) {
    case LogicElement::kAnd:
    case LogicElement::kOr:
        element.destination = ParseOperand(rest, kDestinationPlace, lineNumber);
        while (!rest.empty()) {
            const LogicOperand source = ParseOperand(rest, kSourcePlace, lineNumber);
            if (element.sourceCount == LogicElement::kMaxSources) {
                LogMessage(kLogRefused, "LogicArray line %d: sources beyond the eighth ignored", lineNumber);
                break;
            }
            element.sources[static_cast<std::size_t>(element.sourceCount++)] = source;
        }
        if (element.sourceCount == 0)
            element.sourceCount = 1; // one constant false source
        break;
    case LogicElement::kDff:
        element.destination = ParseOperand(rest, kDestinationPlace, lineNumber);
        // Source 0 is the data and source 1 the enable.
        element.sources[0] = ParseOperand(rest, kSourcePlace, lineNumber);
        if (!rest.empty())
            element.sources[1] = ParseOperand(rest, kSourcePlace, lineNumber);
        else
            element.sources[1].invert = true; // always enabled
        element.sourceCount = 2;
        break;
    case LogicElement::kDel:
        element.destination = ParseOperand(rest, kDestinationPlace, lineNumber);
        element.sources[0] = ParseOperand(rest, kSourcePlace, lineNumber);
        element.sources[1] = ParseOperand(rest, kPlainNumber, lineNumber);
        element.sourceCount = 2;
        break;
    default:
        break;
    }
    return element;
}

void NoteNets(const LogicElement& element, std::vector<int>& nets)
{
    if (element.destination.kind == LogicOperand::kNet)
        nets.push_back(element.destination.number);
    for (int i = 0; i < element.sourceCount; ++i) {
        const LogicOperand& source = element.sources[static_cast<std::size_t>(i)];
        if (source.kind == LogicOperand::kNet && !(element.type == LogicElement::kDel && i == 1))
            nets.push_back(source.number);
    }
}

} // namespace

void LogicArray::Load(ParaFile& file)
{
    if (file.GetMode() == ParaFile::kUpdate)
        file.SetSectionEnd(static_cast<int>(file.GetLineCount()));
    std::vector<LogicElement> elements;
    std::vector<int> nets;
    // The first empty string from NextLine ends the list. The line number passed on for log
    // messages is the element's position, counted from 1.
    for (std::string line = file.NextLine(); !line.empty(); line = file.NextLine()) {
        elements.push_back(ParseElement(line, static_cast<int>(elements.size()) + 1));
        NoteNets(elements.back(), nets);
    }
    // The nets are counted before the new list becomes visible; a pass that ran in between would
    // otherwise read false from nets that GetNet still holds to be out of range.
    for (int net : nets)
        NameNet(net);
    std::lock_guard lock(mutex_);
    // The new elements bring fresh delay counters, while the values held in the nets are left as
    // they are.
    elements_ = std::move(elements);
}

void LogicArray::Save(ParaFile& file) const
{
    if (file.GetMode() == ParaFile::kUpdate)
        file.Clear();
    std::lock_guard lock(mutex_);
    for (const LogicElement& element : elements_) {
        std::string line;
        if (element.type >= LogicElement::kAnd && element.type <= LogicElement::kDel)
            line = std::string(kKeywords[element.type]) + ",";
        line += element.destination.Text();
        for (int i = 0; i < element.sourceCount; ++i)
            line += "," + element.sources[static_cast<std::size_t>(i)].Text();
        if (!element.comment.empty())
            line += " ;" + element.comment;
        file.AddLine(std::move(line));
    }
}

bool LogicArray::IsEmpty() const
{
    std::lock_guard lock(mutex_);
    return elements_.empty();
}

std::vector<LogicElement> LogicArray::Elements() const
{
    std::lock_guard lock(mutex_);
    return elements_;
}

bool LogicArray::GetNet(int net) const
{
    // A net beyond the count reads false, and so does a negative index.
    if (net < 0 || net >= NetCount())
        return false;
    return nets_[static_cast<std::size_t>(net)].load(std::memory_order_acquire);
}

int LogicArray::NextNetIndex(int after) const
{
    // Past the last net first, so that the largest int cannot overflow.
    if (after >= NetCount())
        return -1;
    // A negative argument starts the walk at net 1, so net 0 is never returned. With a count of 4,
    // starting from -1 gives 1, 2, 3 and then -1.
    const int next = after < 0 ? 1 : after + 1;
    return next < NetCount() ? next : -1;
}

void LogicArray::Execute()
{
    Execute(ActiveBackEnd());
}

void LogicArray::Execute(BackEnd* backEnd)
{
    // Held for the whole pass, so Load cannot replace the elements while they are evaluated. Order
    // matters: a net written by one element is seen by later ones in the same pass, by earlier
    // ones only in the next.
    std::lock_guard lock(mutex_);
    LogMessage(kLogPass, "LogicArray Execute start");
    for (LogicElement& element : elements_)
        Evaluate(element, backEnd);
    LogMessage(kLogPass, "LogicArray Execute end");
}

bool LogicArray::Value(const LogicOperand& operand, BackEnd* backEnd) const
{
    bool value = false;
    switch (operand.kind) {
    case LogicOperand::kInput:
        // Without a back end the signal counts as false before inversion, so an inverted input
        // then reads true.
        value = backEnd && backEnd->GetInput(operand.number);
        break;
    case LogicOperand::kOutput:
        value = backEnd && backEnd->GetOutput(operand.number);
        break;
    case LogicOperand::kNet:
        value = GetNet(operand.number);
        break;
    default:
        break;
    }
    // Comparing with the flag inverts the value when it is set; a constant is therefore false, or
    // true with "!".
    return value != operand.invert;
}

void LogicArray::Write(const LogicOperand& destination, bool value, BackEnd* backEnd)
{
    value = value != destination.invert;
    if (destination.kind == LogicOperand::kOutput) {
        // Without a back end only outputs are skipped; nets are still written, so the internal
        // logic goes on.
        if (!backEnd)
            return;
        backEnd->SetOutput(destination.number, value, true);
        LogMessage(kLogPass, "LogicArray Output #%d=%d", destination.number, value ? 1 : 0);
    } else if (destination.kind == LogicOperand::kNet) {
        // The release store pairs with the acquire load in GetNet, which other threads may call
        // without the mutex.
        nets_[static_cast<std::size_t>(destination.number)].store(value, std::memory_order_release);
        LogMessage(kLogPass, "LogicArray Net #%d=%d", destination.number, value ? 1 : 0);
    }
}

void LogicArray::Evaluate(LogicElement& element, BackEnd* backEnd)
{
    const auto source = [&](int i) { return Value(element.sources[static_cast<std::size_t>(i)], backEnd); };
    switch (element.type) {
    case LogicElement::kAnd: {
        bool all = element.sourceCount > 0;
        for (int i = 0; i < element.sourceCount; ++i)
            all = source(i) && all; // every source is read
        Write(element.destination, all, backEnd);
        break;
    }
    case LogicElement::kOr: {
        bool any = false;
        for (int i = 0; i < element.sourceCount; ++i)
            any = source(i) || any;
        Write(element.destination, any, backEnd);
        break;
    }
    case LogicElement::kDff:
        // Works on the level of the enable, not on its edge: the destination follows the data in
        // every pass while enabled and otherwise keeps its last value.
        if (source(1))
            Write(element.destination, source(0), backEnd);
        break;
    // The counter is positive while the source is on and negative while it is off, and the
    // destination is left alone until the limit is reached. With a delay of 3, passes 1 to 3 count
    // up and the fourth writes true; switching off takes the same. With -3 the on side writes at
    // once, as 0 is not below -3, and only switching off is delayed.
    case LogicElement::kDel: {
        // Switches on after `delay` passes with the source on, off after |delay| passes off.
        const std::int64_t delay = element.sources[1].number;
        if (source(0)) {
            // A change of the source discards the count of the opposite state, so a pulse shorter
            // than the delay does not reach the destination.
            if (element.counter < 0)
                element.counter = 0;
            if (element.counter < delay)
                ++element.counter;
            else
                Write(element.destination, true, backEnd);
        } else {
            if (element.counter > 0)
                element.counter = 0;
            if (element.counter > -std::llabs(delay))
                --element.counter;
            else
                Write(element.destination, false, backEnd);
        }
        break;
    }
    default:
        break;
    }
}

LogicArray& GetLogicArray()
{
    // Built on the first call and shared by all callers; the language makes that first
    // construction thread-safe.
    static LogicArray logicArray;
    return logicArray;
}

} // namespace talvex
