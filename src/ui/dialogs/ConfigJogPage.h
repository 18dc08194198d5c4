#pragma once
// The "Jogspeed" page of the machine configuration dialog: jog speeds and steps, hotkey speeds and the
// handwheel. Its controls are not built yet: the tab is empty and its values stay as stored.
#include "ui/dialogs/ConfigPage.h"

namespace talvex {

class ConfigJogPage : public ConfigPage {
public:
    ConfigJogPage(ConfigDialog& dialog, wxWindow* notebook);
};

} // namespace talvex
