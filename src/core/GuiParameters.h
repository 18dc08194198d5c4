#pragma once
// The process-wide GUI settings, stored in "GuiSettings.txt": log filter, file dialog folders,
// jog choices, recent files, tool tips, the look of the G-code views, the 3-D view options and
// limits, window geometry slots and "don't show again" flags. Free of the GUI toolkit: colours
// are plain RGB, windows are described by their geometry, and the connected displays are asked
// through an injected query. GUI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

class ParaFile;

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const ScreenRect&) const = default;
};

// The connected displays in screen coordinates, each the part windows may take (without the
// desktop's panels). Installed by the GUI; without one every point counts as lying on a display
// and nothing is fitted to one.
using DisplayQuery = std::function<std::vector<ScreenRect>()>;
DisplayQuery SetDisplayQuery(DisplayQuery query);
// The display that holds the point, else the first one; none without a query or a display.
std::optional<ScreenRect> DisplayAt(int x, int y);
// The window moved, and made smaller where it is larger than the display, so that it lies on it.
ScreenRect FitOnDisplay(const ScreenRect& window, const ScreenRect& display);

// One stored window geometry.
struct WindowSlot {
    int width = 0, height = 0, x = 0, y = 0;
    bool maximised = false;
    bool valid = false;

    // Empty: size -1 x -1 at 0,0, not maximised, not valid.
    void Clear();
    // Keeps the maximised state; size and position only when (x, y) lies on a display and
    // both sides are 10 pixels or more.
    void Set(int width, int height, int x, int y, bool maximised);
};

// What a window does to restore its slot (the GUI applies it).
struct WindowRestore {
    bool resize = false;
    int width = 0, height = 0;
    bool move = false;
    int x = 0, y = 0;
    bool maximise = false;
};

inline constexpr int NumWindowSizeIDs = 13;
inline constexpr int NumMsgBoxIDs = 8;
inline constexpr int kStyleCount = 24;
inline constexpr int kColourCount = 30;

// Window slot ids.
enum WindowSizeId : int {
    kMainWindow = 0,
    kEditorWindow = 1,
    kMdiWindow = 2,
    kMacroWindow = 3,
    kUserLoginWindow = 4,
    kUserModifyWindow = 5,
    kUserPasswordWindow = 6,
    kUserManagementWindow = 7,
    kCamConfigWindow = 8,
    kCamDisplayWindow = 9,
    kModbusWindow = 10,
    kRotationWindow = 11,
    kStepCalcWindow = 12,
};

// Token classes of the G-code views, in the order of the style and colour arrays.
inline constexpr std::array<std::string_view, kStyleCount> kTokenClassNames = {
    "DEFAULT", "ACTIVE",     "COMMENT", "STRING",    "LINENR",     "LABEL",        "FEED",      "SPINDLE",
    "TOOL",    "PARAM",      "KEYWORD1", "KEYWORD2", "MOVINGGS",   "NONEMOVINGGS", "CONTROLMS", "MS",
    "COORD",   "NUMBER",     "OPERATOR", "IDENTIFIER", "INPUT",    "OUTPUT",       "VARIABLE",  "SPECIAL"};
// Colours 24..29 of the views.
enum ViewColour : int {
    kSelForeColor = 24,
    kSelBackColorN = 25,
    kSelBackColorR = 26,
    kSelBackColorE = 27,
    kBackColorRun = 28,
    kBackColorNorm = 29,
};

class GuiParameters {
public:
    GuiParameters();

    // Reads every key present; the rules for missing keys and the limits are those of the file.
    // The don't-show flags and the backup mark come only from "GuiSettings.txt" itself.
    void Load(ParaFile& file);
    // Writes every key in a fixed order, then writes the file to disk; false when that write
    // failed (the reason in the file's LastError).
    bool Save(ParaFile& file);
    // Whether Load reads the key's value as text (a path, a renderer's name) rather than a number.
    static bool IsTextKey(std::string_view key);
    static void LoadColour(ParaFile& file, std::string_view key, Rgb& colour);
    static void SaveColour(ParaFile& file, std::string_view key, const Rgb& colour);

    // Window geometry: the window's outer size, position and maximised state are stored in
    // slot id; restoring says what to apply to a window that is (or is not yet) shown, fitted to
    // the display the slot lies on (a window of the slot's size moved onto it, no larger).
    void SaveWindowPosAndSize(int id, int width, int height, int x, int y, bool maximised);
    WindowRestore LoadWindowPos(int id, bool windowShown) const;
    WindowRestore LoadWindowPosAndSize(int id, bool windowShown) const;
    // Empties all slots; their stored geometry also leaves the file at the next Save.
    void ResetWindowSlots();
    const WindowSlot& Slot(int id) const;
    static const char* SlotName(int id);

    bool GetDontAnoyFlag(int id) const;
    // Sets the flag and saves "GuiSettings.txt" at once.
    void SetDontAnoyFlag(int id, bool value);
    void ClearDontAnoyFlags();

    // --- the settings, read and written directly by their owners ---------------------------
    int logLevel = 3;
    int logMask = 0x10;
    std::string ncFilePath;
    std::string exportParaPath;
    int jogSpeedIndex = 0;
    double jogSpeedValue = 1000.0;
    int jogStepIndex = 0;
    bool jogRound = false;
    int jogOnlyXY = 0;
    std::array<std::string, 10> recentFiles;
    bool fullBackupDone = false;
    bool toolTipEnable = true;
    int toolTipDelay = 1000;
    int toolTipAutoPop = 3000;
    int toolTipReShow = 1000;
    bool camSupport = false;
    bool powerButtonShow = false;
    bool externalEditor = false;
    std::string externalEditorPath;
    int fontSize = 10;
    int rulerWidth = 16;
    int marginLineNumbers = 0;
    std::array<int, kStyleCount> styles{};     // 0 plain, 1 italic, 2 bold, 3 bold italic
    std::array<Rgb, kColourCount> colours{};   // token classes, then the six view colours
    int viewMode = 0;
    std::string glVendor, glVersion, glRenderer;
    int graficMode = 8;
    bool showToolPath = true;
    bool showMainObject = true;
    bool showCoordSys = true;
    bool showMachine = true;
    bool simpleMachine = true;
    double coordScale = 0.7;
    std::array<float, 3> machineFrameColour{0.2f, 0.2f, 0.2f};
    bool optFlag = true;
    bool autoOpt = true;
    double optDist = 0.3;
    int refreshCut = 500;
    int previewMaxLines = 100000;
    int previewCutMode = 0;
    int toolPathMaxLines = 100000;

private:
    std::array<WindowSlot, NumWindowSizeIDs> slots_;
    // Slots emptied by a reset and not stored validly since: their old keys leave the file.
    std::array<bool, NumWindowSizeIDs> resetPending_{};
    std::array<bool, NumMsgBoxIDs> dontAnoy_{};
};

// The one process-wide object.
GuiParameters& GetGuiParameters();

} // namespace talvex
