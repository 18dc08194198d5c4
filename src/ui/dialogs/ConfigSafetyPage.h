#pragma once
// The "Safety" page of the machine configuration dialog: stop actions, homing, safety door and circuit, soft
// limits. Its controls are not built yet: the tab is empty and its values stay as stored.
#include "ui/dialogs/ConfigPage.h"

namespace talvex {

class ConfigSafetyPage : public ConfigPage {
public:
    ConfigSafetyPage(ConfigDialog& dialog, wxWindow* notebook);
};

} // namespace talvex
