#pragma once
// The "Maintenance" page of the machine configuration dialog: maintenance and lubrication intervals. Its
// controls are not built yet: the tab is empty and its values stay as stored.
#include "ui/dialogs/ConfigPage.h"

namespace talvex {

class ConfigMaintenancePage : public ConfigPage {
public:
    ConfigMaintenancePage(ConfigDialog& dialog, wxWindow* notebook);
};

} // namespace talvex
