/*
 * Constructs the ConfigPage base under the name ID_PANEL6.
 */
#include "ui/dialogs/ConfigIoPage.h"

namespace talvex {

ConfigIoPage::ConfigIoPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL6")
{
}

} // namespace talvex
