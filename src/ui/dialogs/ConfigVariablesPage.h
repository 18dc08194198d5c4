#pragma once
// The "Variables" page of the machine configuration dialog: macro variables, the tool changer's keep-out area
// and the start-up macro. Its controls are not built yet: the tab is empty and its values stay as stored.
#include "ui/dialogs/ConfigPage.h"

namespace talvex {

class ConfigVariablesPage : public ConfigPage {
public:
    ConfigVariablesPage(ConfigDialog& dialog, wxWindow* notebook);
};

} // namespace talvex
