/*
 * Passes ID_PANEL5 to ConfigPage and adds no behaviour here.
 */
#include "ui/dialogs/ConfigExtrasPage.h"

namespace talvex {

ConfigExtrasPage::ConfigExtrasPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL5")
{
}

} // namespace talvex
