#pragma once
// The numbered variables #0-#999 of the G-code dialect. Each view (a Parameters object; the
// machine state derives from it) holds all 1000 values: #0-#99 are local to the view, #100-#999
// are global and persist in "VariableTable.txt". A global is read from the file on its first
// GetVar unless it was loaded or set; only globals set since the last write are written back.
//
// The GUI thread and a back end's worker use the variables at the same time: every access to
// the values, the process-wide loaded/modified sets and the variable file takes one lock.
#include <array>
#include <memory>
#include <mutex>

namespace talvex {

class ParaFile;

// The process-wide tool timer of the machine state: #929 reads it, and loading #929 from the
// variable file sets its base. Installed by the machine state; without one #929 is a plain
// global.
class ToolTimeClock {
public:
    virtual ~ToolTimeClock() = default;
    virtual double GetToolTime() = 0;              // minutes
    virtual void SetToolTimeBase(double minutes) = 0;
};
void SetToolTimeClock(std::shared_ptr<ToolTimeClock> clock);

class Parameters {
public:
    static constexpr int MinGlobal = 100;
    static constexpr int kVarCount = 1000;

    Parameters();
    Parameters(const Parameters& other);
    Parameters& operator=(const Parameters& other);
    // The last view closes the parameter file set.
    virtual ~Parameters();

    // Copies locals start..end-1 and all globals from `source`; 0 <= start <= end <= MinGlobal.
    void CopyVars(const Parameters& source, int start, int end);

    void SetVar(int number, double value);
    double GetVar(int number) const;

    void SetVarByLetter(char letter, double value) { SetVar(VarIndexOfLetter(letter), value); }
    double GetVarByLetter(char letter) const { return GetVar(VarIndexOfLetter(letter)); }
    void SetVarByWord(char letter, int number, double value) { SetVar(VarIndexOfWord(letter, number), value); }
    double GetVarByWord(char letter, int number) const { return GetVar(VarIndexOfWord(letter, number)); }

    // 'z' -> 66; any other letter -> its code minus 'A' plus 30 (A..Z -> #30..#55).
    static int VarIndexOfLetter(char letter);
    // P0..P9 -> #56..#65; '#' with 0..29 or 100..999 -> the number; else -1.
    static int VarIndexOfWord(char letter, int number);

    // Loads the view's globals from `source`. The variable file replaces them all (those it
    // lacks read 0); an imported set takes only the globals it names, after start-up never
    // #900-#950, and every other global keeps its value and its marks.
    static void LoadVariables(Parameters& view, ParaFile& source);
    // Writes the view's globals set since the last write into "VariableTable.txt"; false when
    // that failed, which the caller names when it does not want the generic box.
    static bool WriteVariableFile(Parameters& view, bool reportFailure = true);
    // Writes the view's loaded globals into `target`, then writes "VariableTable.txt"; false
    // when that write failed (told in a box of its own).
    static bool WriteGlobals(Parameters& view, ParaFile& target);

    static void SetStartupComplete();
    static bool IsStartupComplete();
    static int OpenCount();

    // The lock of the variables and of the "VariableTable.txt" object: take it to use that
    // file object directly.
    static std::unique_lock<std::mutex> VariableLock();

    // Forgets the process-wide state (loaded and modified sets, start-up flag); tests only.
    static void ResetForTest();

private:
    void InitValues();

    mutable std::array<double, kVarCount> values_;
};

} // namespace talvex
