#pragma once
// The "Special" page of the machine configuration dialog: drum engraving, laser, foam wire, plasma and
// tangential knife. Its controls are not built yet: the tab is empty and its values stay as stored.
#include "ui/dialogs/ConfigPage.h"

namespace talvex {

class ConfigSpecialPage : public ConfigPage {
public:
    ConfigSpecialPage(ConfigDialog& dialog, wxWindow* notebook);
};

} // namespace talvex
