/*
 * Gives ConfigPage the name ID_PANEL7 and does nothing further.
 */
#include "ui/dialogs/ConfigJogPage.h"

namespace talvex {

ConfigJogPage::ConfigJogPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL7")
{
}

} // namespace talvex
