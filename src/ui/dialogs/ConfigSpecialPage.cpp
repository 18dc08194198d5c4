/*
 * Starts its ConfigPage base with the name ID_PANEL8 and nothing else.
 */
#include "ui/dialogs/ConfigSpecialPage.h"

namespace talvex {

ConfigSpecialPage::ConfigSpecialPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL8")
{
}

} // namespace talvex
