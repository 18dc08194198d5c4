/*
 * Hands the dialog, the notebook and the name ID_PANEL3 to ConfigPage.
 */
#include "ui/dialogs/ConfigAssignAxesPage.h"

namespace talvex {

ConfigAssignAxesPage::ConfigAssignAxesPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL3")
{
}

} // namespace talvex
