#pragma once
// The "Assign Axes" page of the machine configuration dialog: axis configuration, gantry, homing order,
// backlash mode, W axis, XY orientation and the channel rows. Its controls are not built yet: the tab is
// empty and its values stay as stored.
#include "ui/dialogs/ConfigPage.h"

namespace talvex {

class ConfigAssignAxesPage : public ConfigPage {
public:
    ConfigAssignAxesPage(ConfigDialog& dialog, wxWindow* notebook);
};

} // namespace talvex
