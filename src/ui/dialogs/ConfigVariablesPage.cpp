/*
 * Supplies the name ID_PANEL10 to the ConfigPage constructor.
 */
#include "ui/dialogs/ConfigVariablesPage.h"

namespace talvex {

ConfigVariablesPage::ConfigVariablesPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL10")
{
}

} // namespace talvex
