/*
 * Sets up its ConfigPage base with the name ID_PANEL4.
 */
#include "ui/dialogs/ConfigAxesPage.h"

namespace talvex {

ConfigAxesPage::ConfigAxesPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL4")
{
}

} // namespace talvex
