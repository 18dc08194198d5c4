#pragma once
// Which menu items and unregistered controls of the main window the current user may use:
// each is enabled exactly when the user holds its right (asked silently), in a fixed order.
// The main window hands the items over; a null item is skipped. GUI thread only.
#include <array>

class wxMenuItem;
class wxWindow;

namespace talvex {

class GUI_Handler;

// The menu items that follow a right. "Cameras..." is always enabled (GuiFrameParts).
struct MainMenuItems {
    // File
    wxMenuItem* openNc = nullptr;
    wxMenuItem* recentFiles = nullptr; // the submenu's entry
    wxMenuItem* createNc = nullptr;
    wxMenuItem* importDrawing = nullptr;
    wxMenuItem* importSettings = nullptr;
    wxMenuItem* exportSettings = nullptr;
    wxMenuItem* quit = nullptr;
    // Configuration
    wxMenuItem* tools = nullptr;
    wxMenuItem* macros = nullptr;
    wxMenuItem* user = nullptr;
    wxMenuItem* hardware = nullptr;
    wxMenuItem* modbus = nullptr;
    wxMenuItem* hotkeys = nullptr;
    wxMenuItem* machine = nullptr;
    wxMenuItem* offsets = nullptr;
    wxMenuItem* pwm = nullptr;
    wxMenuItem* axisScale = nullptr;
    wxMenuItem* language = nullptr;
    wxMenuItem* guiSettings = nullptr;
    wxMenuItem* spindleMapping = nullptr;
    // User, support, help
    wxMenuItem* login = nullptr;
    wxMenuItem* logout = nullptr;
    wxMenuItem* update = nullptr;
    wxMenuItem* sendRequest = nullptr;
    wxMenuItem* logfileOptions = nullptr;
    wxMenuItem* userManual = nullptr;
    wxMenuItem* referenceManual = nullptr;
    wxMenuItem* about = nullptr;
};

// Controls outside the registry that follow a right.
struct RightsControls {
    wxWindow* feedSlider = nullptr;
    wxWindow* spindleSlider = nullptr;
    wxWindow* voltageSlider = nullptr;
    std::array<wxWindow*, 3> offsetChoices{}; // jog, diagnostics and custom pages
    wxWindow* macroStart = nullptr;            // start button of the user macro list
    wxWindow* timerReset = nullptr;
    wxWindow* partCounterReset = nullptr;
    std::array<wxWindow*, 2> mdiButtons{};
};

// Applies the rights of the current user of the registry's user management, through the
// registry's port. Quit stays disabled while the power-off button is shown.
void ApplyRightsTable(GUI_Handler& gui, const MainMenuItems& menu, const RightsControls& controls,
                      bool powerButtonShown);

} // namespace talvex
