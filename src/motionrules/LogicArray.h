#pragma once
// A small programmable logic network read from "LogicArray.txt": one element per line, AND, OR,
// a latch (DFF) and a delay (DEL), each combining inputs, outputs and internal nets and writing
// an output or a net. The real back end runs one pass at every I/O poll; inputs mapped to a net
// and IF conditions read the nets.
//
// Line format: "KEYWORD,destination,source,... ;comment". Operands are an optional "!" and one
// of "#I<id>" (input), "#O<id>" (output) or "#N<net>"; a DEL takes a plain pass count as its
// third operand, a DFF an optional enable as its third. Reading stops at the first empty line.
//
// Threads: Load (GUI thread, settings import) builds the new elements apart and swaps them in
// under the lock that Execute (worker) holds for its pass. The nets are a fixed table of flags
// that any thread reads without a lock; they keep their values across a reload.
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace talvex {

class BackEnd;
class ParaFile;

struct LogicOperand {
    enum Kind : int { kConstant = 0, kInput = 1, kOutput = 2, kNet = 3 };

    int number = 0; // signal id or net number; the pass count of a DEL's third operand
    int kind = kConstant;
    bool invert = false;

    // "!#N3", "#I1", "5", "!0".
    std::string Text() const;
};

struct LogicElement {
    enum Type : int { kNone = 0, kAnd = 1, kOr = 2, kDff = 3, kDel = 4 };
    static constexpr int kMaxSources = 8;

    int sourceCount = 0;
    int counter = 0; // a DEL's run of equal passes: up positive, down negative
    int type = kNone;
    LogicOperand destination;
    std::array<LogicOperand, kMaxSources> sources{};
    std::string comment; // the text after the first ";"
};

class LogicArray {
public:
    // Nets and signal ids both run 0..2047.
    static constexpr int kMaxNets = 2048;
    static constexpr int kMaxSignalId = 2047;

    LogicArray() = default;
    virtual ~LogicArray() = default;
    LogicArray(const LogicArray&) = delete;
    LogicArray& operator=(const LogicArray&) = delete;

    // Replaces the elements by the file's lines, from its read position (the whole file when it
    // is held for update) to the first empty line. The nets stay.
    void Load(ParaFile& file);
    // Appends one line per element; a file held for update is emptied first. The caller
    // writes the file to disk.
    void Save(ParaFile& file) const;
    // One pass over all elements through the active back end.
    void Execute();
    // Evaluates with the given back end (none: inputs and outputs read off, outputs unwritten).
    void Execute(BackEnd* backEnd);

    // False for a net no operand names.
    bool GetNet(int net) const;
    // The net after `after` (1 for a negative one), -1 past the last; net 0 is never offered.
    int NextNetIndex(int after) const;
    // Highest net named + 1.
    int NetCount() const { return netCount_.load(std::memory_order_acquire); }
    bool IsEmpty() const;
    std::vector<LogicElement> Elements() const;

private:
    bool Value(const LogicOperand& operand, BackEnd* backEnd) const;
    void Write(const LogicOperand& destination, bool value, BackEnd* backEnd);
    void Evaluate(LogicElement& element, BackEnd* backEnd);
    void NameNet(int net);

    mutable std::mutex mutex_;
    std::vector<LogicElement> elements_;
    std::array<std::atomic<bool>, kMaxNets> nets_{};
    std::atomic<int> netCount_{0};
};

// The one logic array of the process.
LogicArray& GetLogicArray();

} // namespace talvex
