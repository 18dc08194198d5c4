#pragma once
// The live test of a handwheel or I/O extension module, chosen by the module's kind; the
// module's link is the caller's business.
#include <cstdint>

class wxWindow;

namespace talvex {

// Runs the test dialog of the kind modally on the module; kinds without a test do nothing.
void RunModuleTest(wxWindow* parent, std::uint32_t moduleId, int kind);

} // namespace talvex
