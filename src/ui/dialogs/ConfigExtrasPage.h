#pragma once
// The "Extras" page of the machine configuration dialog: trajectory, spindle, coolant, PWM, display and jog
// S-curve settings. Its controls are not built yet: the tab is empty and its values stay as stored.
#include "ui/dialogs/ConfigPage.h"

namespace talvex {

class ConfigExtrasPage : public ConfigPage {
public:
    ConfigExtrasPage(ConfigDialog& dialog, wxWindow* notebook);
};

} // namespace talvex
