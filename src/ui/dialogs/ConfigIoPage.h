#pragma once
// The "Input/Output" page of the machine configuration dialog: the input and output pin lists. Its controls
// are not built yet: the tab is empty and its values stay as stored.
#include "ui/dialogs/ConfigPage.h"

namespace talvex {

class ConfigIoPage : public ConfigPage {
public:
    ConfigIoPage(ConfigDialog& dialog, wxWindow* notebook);
};

} // namespace talvex
