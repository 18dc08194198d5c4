#pragma once
// Collects the functions of range-check reports instead of logging them.
#include "core/Assert.h"

#include <string>
#include <vector>

namespace talvex::test {

class AssertionReports {
public:
    std::vector<std::string> functions;

private:
    ScopedAssertionHandler handler_{[this](const AssertionReport& r) { functions.emplace_back(r.function); }};
};

} // namespace talvex::test
