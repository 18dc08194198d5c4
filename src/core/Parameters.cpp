/*
 * Keeps the numbered variables of the views and moves the globals between memory, the variable
 * file and imported or exported sets. The values belong to a view, while the loaded and modified
 * marks are shared by the whole process; one mutex guards both. GetVar fetches a global from the
 * file on demand, SetVar marks it, and a save writes the marked ones out of the view it is given.
 * Tool time comes from an installed clock, which is called with the variable lock released.
 * Constructors and destructors count the views, and the last one to go closes the files.
 */
#include "core/Parameters.h"

#include "core/Assert.h"
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

namespace talvex {

namespace {

// 900 slots: bit i of the two sets below stands for variable #(100 + i), so #929 is bit 829.
constexpr int kGlobals = Parameters::kVarCount - Parameters::MinGlobal;

// Process-wide, never destroyed: views that live until exit still reach it from their
// destructors.
struct Shared {
    std::mutex mutex;
    std::bitset<kGlobals> loaded;
    std::bitset<kGlobals> modified;
    bool startupComplete = false;
    // Atomic because the constructors count without taking the mutex.
    std::atomic<int> openCount{0};
    // Guards the clock pointer alone, so that fetching the clock never needs the variable lock.
    std::mutex clockMutex;
    std::shared_ptr<ToolTimeClock> clock;
};

Shared& S()
{
    static Shared* const shared = new Shared;
    return *shared;
}

// Returns a copy of the pointer, so the clock stays alive for the caller even when
// SetToolTimeClock replaces it meanwhile.
std::shared_ptr<ToolTimeClock> Clock()
{
    std::lock_guard lock(S().clockMutex);
    return S().clock;
}

std::string VarKey(int number)
{
    char key[16];
    std::snprintf(key, sizeof key, "#%02d", number);
    return key;
}

// Decides only which accesses are logged; the block that LoadVariables keeps during an import
// begins at 900.
bool IsSystemBlock(int number)
{
    return number >= 901 && number <= 950;
}

std::uintptr_t Address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

// Called after the variable lock is released, so that no other thread waits for a variable while
// the box is handled.
void ReportVariableWriteFailure(bool box = true)
{
    const ParaFile& file = GetParameterFile(ParamFile::VariableTable);
    LogMessage(0x16, "#PARAMETERS Parameterfile could not be written.");
    // The box's file line goes to the log and the message list with it.
    if (box)
        ShowMessageBox(Translate("System error!"), TellUnwritten({&file}));
    else
        LogMessage(0x16, "#PARAMETERS %s: %s", file.GetName().c_str(), file.LastError().c_str());
}

} // namespace

void SetToolTimeClock(std::shared_ptr<ToolTimeClock> clock)
{
    std::lock_guard lock(S().clockMutex);
    S().clock = std::move(clock);
}

Parameters::Parameters()
{
    InitValues();
    ++S().openCount;
}

Parameters::Parameters(const Parameters& other)
{
    InitValues();
    // A copy is a view of its own. If it were not counted, its destructor would bring the count to
    // 0 and close the files under a view still in use.
    ++S().openCount;
    CopyVars(other, 0, MinGlobal);
}

Parameters& Parameters::operator=(const Parameters& other)
{
    if (this != &other)
        CopyVars(other, 0, MinGlobal);
    return *this;
}

Parameters::~Parameters()
{
    // The decrement and the read are one atomic step, so of several views closing at once just one
    // sees 0.
    const int count = --S().openCount;
    LogMessage(0x16, "#PARAMETERS OpenCount on Close is %d.", count);
    if (count > 0)
        return;
    LogMessage(0x16, "#PARAMETERS Last Close, OpenCount is 0");
    std::lock_guard lock(S().mutex);
    CloseParameterFiles(S().startupComplete);
}

void Parameters::InitValues()
{
    values_.fill(0.0);
    // The slot of G is #36 ('G' - 'A' + 30). It starts at -1 because 0 is itself a valid G number.
    values_[VarIndexOfLetter('G')] = -1.0;
}

void Parameters::CopyVars(const Parameters& source, int start, int end)
{
    // A bad range is reported and then clamped, so the copy stays within the locals: -5..200
    // becomes 0..100, and 50..20 becomes the empty range 50..50. The globals are copied in either
    // case.
    if (!(start >= 0 && start <= end && end <= MinGlobal)) {
        ReportAssertion({__FILE__, __LINE__, "CopyVars", "start >= 0 && start <= end && end <= MinGlobal", ""});
        start = std::clamp(start, 0, MinGlobal);
        end = std::clamp(end, start, MinGlobal);
    }
    if (this == &source)
        return;
    std::lock_guard lock(S().mutex);
    std::copy(source.values_.begin() + start, source.values_.begin() + end, values_.begin() + start);
    std::copy(source.values_.begin() + MinGlobal, source.values_.end(), values_.begin() + MinGlobal);
}

void Parameters::SetVar(int number, double value)
{
    // Also catches the -1 that VarIndexOfWord returns for an unknown word: such a set is dropped,
    // and GetVar answers 0.
    if (number < 0 || number >= kVarCount)
        return;
    {
        std::lock_guard lock(S().mutex);
        values_[number] = value;
        if (number >= MinGlobal) {
            S().loaded.set(number - MinGlobal);
            S().modified.set(number - MinGlobal);
        }
    }
    if (IsSystemBlock(number))
        LogMessage(0x24, "SetVar view=%" PRIXPTR " #=%d val=%f", Address(this), number, value);
}

double Parameters::GetVar(int number) const
{
    if (number < 0 || number >= kVarCount)
        return 0.0;
    // With a clock installed the stored value is bypassed. The call is made before the lock is
    // taken, so a clock that itself reads variables cannot block on it.
    if (number == 929)
        if (const auto clock = Clock())
            return clock->GetToolTime();
    double value = 0.0;
    {
        std::lock_guard lock(S().mutex);
        // First use of a global in the process: a key the file lacks counts as 0. It is marked
        // loaded, so the file is asked once, but not modified, so reading alone causes no write.
        if (number >= MinGlobal && !S().loaded.test(number - MinGlobal)) {
            if (!GetParameterFile(ParamFile::VariableTable).GetDouble(VarKey(number), value))
                value = 0.0;
            values_[number] = value;
            S().loaded.set(number - MinGlobal);
        } else {
            value = values_[number];
        }
    }
    if (IsSystemBlock(number))
        LogMessage(0x26, "GetVar view=%" PRIXPTR " #=%d val=%f", Address(this), number, value);
    return value;
}

int Parameters::VarIndexOfLetter(char letter)
{
    // Lower-case 'z' has a slot of its own behind P0..P9; the formula below would give 87 for it,
    // whereas 'Z' gives 55.
    if (letter == 'z')
        return 66;
    return letter - 'A' + 30;
}

int Parameters::VarIndexOfWord(char letter, int number)
{
    if (letter == 'P' && number >= 0 && number <= 9)
        return 56 + number;
    if (letter == '#' && ((number >= 0 && number <= 29) || (number >= MinGlobal && number < kVarCount)))
        return number;
    // P3 gives 59 and #150 gives 150, but #30 to #99 are refused here: the letter and P slots lie
    // among them and are reached through their words.
    return -1;
}

void Parameters::LoadVariables(Parameters& view, ParaFile& source)
{
    bool haveBase = false;
    double base = 0.0;
    {
        std::lock_guard lock(S().mutex);
        const bool fromVariableFile = &source == &GetParameterFile(ParamFile::VariableTable);
        // The variable file starts the table afresh. An imported set changes only the globals it
        // names: one set since the last save (by MDI, by a program) keeps its value and its
        // marks, so that neither the import nor the next save loses it.
        if (fromVariableFile) {
            S().modified.reset();
            S().loaded.reset();
        }
        for (int n = MinGlobal; n < kVarCount; ++n) {
            // An imported set after start-up keeps the tool block of the running machine.
            if (!fromVariableFile && n >= 900 && n <= 950 && S().startupComplete)
                continue;
            double v = 0.0;
            if (source.GetDouble(VarKey(n), v)) {
                view.values_[n] = v;
                S().loaded.set(n - MinGlobal);
                if (n == 929) {
                    haveBase = true;
                    base = v;
                }
            } else if (fromVariableFile) {
                view.values_[n] = 0.0;
            }
        }
    }
    // The base is handed on after the lock is released, and only when the source really held #929.
    if (haveBase)
        if (const auto clock = Clock())
            clock->SetToolTimeBase(base);
}

bool Parameters::WriteVariableFile(Parameters& view, bool reportFailure)
{
    // GetVar takes the lock itself, so this test has to stand outside the locked blocks.
    if (const auto clock = Clock(); clock && view.GetVar(928) != 0.0) {
        const double toolTime = clock->GetToolTime();
        double stored = 0.0;
        {
            std::lock_guard lock(S().mutex);
            // Read directly from the array, because GetVar(929) would return the clock's time and
            // the comparison would never see a difference.
            stored = view.values_[929];
        }
        if (toolTime != stored || std::isnan(toolTime) || std::isnan(stored))
            view.SetVar(929, toolTime);
    }
    bool ok = true;
    {
        std::lock_guard lock(S().mutex);
        ParaFile& file = GetParameterFile(ParamFile::VariableTable);
        bool any = false;
        for (int i = 0; i < kGlobals; ++i) {
            if (!S().modified.test(i))
                continue;
            file.SetDouble(VarKey(MinGlobal + i), view.values_[MinGlobal + i]);
            any = true;
        }
        // With nothing marked the file is left alone and the result is true.
        if (any)
            ok = file.Write();
        S().modified.reset();
    }
    if (!ok)
        ReportVariableWriteFailure(reportFailure);
    return ok;
}

// Only the variable file is written to disk here; `target` just receives the values, and writing
// it is up to the caller.
bool Parameters::WriteGlobals(Parameters& view, ParaFile& target)
{
    bool ok = true;
    {
        std::lock_guard lock(S().mutex);
        for (int i = 0; i < kGlobals; ++i)
            if (S().loaded.test(i))
                target.SetDouble(VarKey(MinGlobal + i), view.values_[MinGlobal + i]);
        ok = GetParameterFile(ParamFile::VariableTable).Write();
    }
    if (!ok)
        ReportVariableWriteFailure();
    GetParameterFile(ParamFile::VariableTable).SyncFile();
    return ok;
}

void Parameters::SetStartupComplete()
{
    std::lock_guard lock(S().mutex);
    S().startupComplete = true;
}

bool Parameters::IsStartupComplete()
{
    std::lock_guard lock(S().mutex);
    return S().startupComplete;
}

int Parameters::OpenCount()
{
    return S().openCount;
}

// The mutex is not recursive: calling GetVar, SetVar or another locking method of this class while
// holding the result blocks the thread on itself.
std::unique_lock<std::mutex> Parameters::VariableLock()
{
    return std::unique_lock(S().mutex);
}

// The view count and the installed clock are kept, so views alive across the reset still close the
// files correctly.
void Parameters::ResetForTest()
{
    std::lock_guard lock(S().mutex);
    S().loaded.reset();
    S().modified.reset();
    S().startupComplete = false;
}

} // namespace talvex
