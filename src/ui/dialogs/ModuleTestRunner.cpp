/*
 * Opens the modal test dialog for a module kind and returns once it is closed; two further kinds
 * only leave a log line, and other kinds do nothing.
 */
#include "ui/dialogs/ModuleTestRunner.h"

#include "core/Logging.h"
#include "io/ModuleType.h"
#include "ui/dialogs/TestPortixDialog.h"

namespace talvex {

void RunModuleTest(wxWindow* parent, std::uint32_t moduleId, int kind)
{
    switch (kind) {
    case kModuleNetPortix1: {
        TestPortixDialog dialog(parent);
        dialog.ShowModal(moduleId);
        break;
    }
    case kModuleNetRask3:
    case kModuleNetRask4:
        LogMessage(0x13, "handwheel module test not available yet (module type %d)", kind);
        break;
    default: break;
    }
}

} // namespace talvex
