#pragma once
// The step calculator's correction of an axis resolution from a test move. Pure; any thread.
#include <string>

namespace talvex {

// commanded / measured x current, nine decimals with trailing zeros trimmed. A distance that is
// 0, empty or no number leaves the current resolution; a current one that is no number counts
// as 0.
std::string CorrectedResolution(const std::string& current, const std::string& commanded,
                                const std::string& measured);

} // namespace talvex
