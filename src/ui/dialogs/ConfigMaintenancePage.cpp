/*
 * Forwards its arguments to ConfigPage along with the name ID_PANEL11.
 */
#include "ui/dialogs/ConfigMaintenancePage.h"

namespace talvex {

ConfigMaintenancePage::ConfigMaintenancePage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL11")
{
}

} // namespace talvex
