#include "importers/post/ImportYield.h"

#include "core/Hook.h"

#include <chrono>

namespace talvex {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(50);
// Calls between two looks at the clock.
constexpr int kCallsPerCheck = 64;

Hook<ImportYieldFunction>& TheYield()
{
    static Hook<ImportYieldFunction> hook;
    return hook;
}

// The caller's own rhythm: the yield belongs to the thread that collects.
thread_local int callsLeft = 0;
thread_local std::chrono::steady_clock::time_point lastYield{};
thread_local bool inYield = false;

} // namespace

ImportYieldFunction SetImportYield(ImportYieldFunction yield)
{
    return TheYield().Set(std::move(yield));
}

void ImportYield()
{
    if (--callsLeft > 0 || inYield)
        return;
    callsLeft = kCallsPerCheck;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastYield < kInterval)
        return;
    const auto yield = TheYield().Get();
    if (yield) {
        struct Guard {
            Guard() { inYield = true; }
            ~Guard() { inYield = false; }
        } guard;
        (*yield)();
    }
    lastYield = std::chrono::steady_clock::now();
}

} // namespace talvex
