/*
 * Turns a module kind into a modal run of the matching test dialog, handing it the module id.
 */
#include "ui/dialogs/hardware/ModuleTestRunner.h"

#include "io/ModuleType.h"
#include "ui/dialogs/hardware/TestPortixDialog.h"
#include "ui/dialogs/hardware/TestRask3Dialog.h"
#include "ui/dialogs/hardware/TestRask4Dialog.h"

namespace talvex {

// Blocks until the test is closed. Each dialog lives inside the braces of its case, so it is
// destroyed before this function returns.
void RunModuleTest(wxWindow* parent, std::uint32_t moduleId, int kind)
{
    switch (kind) {
    case kModuleNetPortix1: {
        TestPortixDialog dialog(parent);
        dialog.ShowModal(moduleId);
        break;
    }
    case kModuleNetRask3: {
        TestRask3Dialog dialog(parent);
        dialog.ShowModal(moduleId);
        break;
    }
    case kModuleNetRask4: {
        TestRask4Dialog dialog(parent);
        dialog.ShowModal(moduleId);
        break;
    }
    default: break;
    }
}

} // namespace talvex
