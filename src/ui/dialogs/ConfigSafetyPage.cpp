/*
 * Leaves all construction to ConfigPage, which receives the name ID_PANEL9.
 */
#include "ui/dialogs/ConfigSafetyPage.h"

namespace talvex {

ConfigSafetyPage::ConfigSafetyPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL9")
{
}

} // namespace talvex
