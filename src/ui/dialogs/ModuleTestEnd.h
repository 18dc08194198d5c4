#pragma once
// Ends a module test when its modal loop is left by any road, exceptions included: the poll timer
// stops first, so that no pending tick can switch anything on after the test's End.
#include <wx/timer.h>

namespace talvex {

template <class Test> class ModuleTestEnd {
public:
    ModuleTestEnd(wxTimer& timer, Test& test) : timer_(timer), test_(test) {}
    ~ModuleTestEnd()
    {
        timer_.Stop();
        test_.End();
    }
    ModuleTestEnd(const ModuleTestEnd&) = delete;
    ModuleTestEnd& operator=(const ModuleTestEnd&) = delete;

private:
    wxTimer& timer_;
    Test& test_;
};

} // namespace talvex
