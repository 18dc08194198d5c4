#pragma once
// The "Axes Config" page of the machine configuration dialog: the parameters of one axis at a time. Its
// controls are not built yet: the tab is empty and its values stay as stored.
#include "ui/dialogs/ConfigPage.h"

namespace talvex {

class ConfigAxesPage : public ConfigPage {
public:
    ConfigAxesPage(ConfigDialog& dialog, wxWindow* notebook);
};

} // namespace talvex
