/*
 * Holds the settings of the user interface and moves them between memory and a parameter file.
 * Load and Save use the same keys, so a key changed in one must be changed in the other. Window
 * positions pass through WindowSlot::Set, which checks them against the displays reported by an
 * installable query, and are fitted to a display again when a window asks for them. Resetting the
 * slots only marks them; their old keys leave the file at the next Save. The message box flags are
 * written to whichever file is saved but read back only from the GUI settings file.
 */
#include "core/GuiParameters.h"

#include "core/Assert.h"
#include "core/Hook.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace talvex {

namespace {

// Indexed like ColourKey: the first kStyleCount entries belong to the token classes in the order
// of kTokenClassNames, and the rest follow kViewColourKeys. An entry inserted in one list alone
// would shift the following colours to the wrong keys.
constexpr Rgb kDefaultColours[kColourCount] = {
    {112, 112, 112}, {1, 1, 223},   {112, 112, 112}, {60, 60, 255}, {0, 80, 0},    {128, 128, 128},
    {0, 128, 0},     {255, 0, 0},   {159, 0, 143},   {255, 128, 0}, {174, 0, 0},   {174, 0, 0},
    {0, 0, 255},     {146, 0, 223}, {255, 128, 0},   {128, 128, 0}, {0, 0, 0},     {0, 0, 0},
    {223, 0, 0},     {1, 1, 223},   {0, 223, 0},     {215, 180, 0}, {0, 202, 202}, {0, 3, 132},
    // selection and background colours of the G-code views
    {240, 240, 240}, {128, 128, 0}, {0, 159, 0},     {255, 0, 0},   {0, 128, 0},   {0, 0, 0}};

constexpr int kDefaultStyles[kStyleCount] = {0, 0, 1, 0, 0, 2, 0, 0, 2, 0, 2, 2, 2, 0, 2, 0, 2, 1, 0, 0, 0, 0, 0, 0};

// Keys of the colours from index kStyleCount on; ColourKey subtracts kStyleCount to index this
// list.
constexpr const char* kViewColourKeys[kColourCount - kStyleCount] = {
    "SelForeColor", "SelBackColorN", "SelBackColorR", "SelBackColorE", "BackColorRun", "BackColorNorm"};

// The order in which the style keys are saved.
constexpr int kStyleSaveOrder[kStyleCount] = {0,  2,  1,  19, 3,  4,  5,  6,  7,  8,  9,  10,
                                              11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23};

// Indexed by window id and used as key prefixes: "mainWindow" with "Width" becomes
// "mainWindowWidth". The order must match the ids, and a renamed entry no longer finds the
// positions saved under its old name.
constexpr const char* kSlotNames[NumWindowSizeIDs] = {
    "mainWindow",  "editorWindow", "mdiWindow",      "macroWindow",  "userLogin",      "userModify",    "userPassword",
    "userManagement", "camConfig", "camDisplay",     "modbusWindow", "rotationWindow", "stepCalcWindow"};

Hook<DisplayQuery>& TheDisplayQuery()
{
    static Hook<DisplayQuery> hook;
    return hook;
}

// Token class colours get "Color" plus the class name; index kStyleCount is the first view colour
// and gives "SelForeColor".
std::string ColourKey(int i)
{
    return i < kStyleCount ? "Color" + std::string(kTokenClassNames[i]) : kViewColourKeys[i - kStyleCount];
}

std::string Key(const char* slot, const char* part)
{
    return std::string(slot) + part;
}

// A wrong id is a programming error of the caller: reported, and no slot or flag is touched.
bool CheckSlotId(int id, const char* operation)
{
    if (id >= 0 && id < NumWindowSizeIDs)
        return true;
    ReportAssertion({__FILE__, __LINE__, operation, "id >= 0 && id < NumWindowSizeIDs", ""});
    return false;
}

// Same contract as CheckSlotId for the message box flags: the caller must stop when this returns
// false, since the id would index outside the array.
bool CheckFlagId(int id, const char* operation)
{
    if (id >= 0 && id < NumMsgBoxIDs)
        return true;
    ReportAssertion({__FILE__, __LINE__, operation, "id >= 0 && id < NumMsgBoxIDs", ""});
    return false;
}

// Compares addresses, not paths or contents: only the shared object returned by GetParameterFile
// counts. Load and Save use this to tell the program's own settings from another file given to
// them, such as an export.
bool IsGuiSettingsFile(const ParaFile& file)
{
    return &file == &GetParameterFile(ParamFile::GuiSettings);
}

// A slot's window as it comes back: on the display it lies on, no larger than that.
ScreenRect FittedSlot(const WindowSlot& slot)
{
    const ScreenRect saved{slot.x, slot.y, slot.width, slot.height};
    // The display is chosen by the saved top left corner alone. If that corner is no longer on a
    // display, DisplayAt answers with the first one and the window is moved there; with no display
    // known, the saved rectangle is returned unchanged.
    const std::optional<ScreenRect> display = DisplayAt(slot.x, slot.y);
    return display ? FitOnDisplay(saved, *display) : saved;
}

} // namespace

DisplayQuery SetDisplayQuery(DisplayQuery query)
{
    return TheDisplayQuery().Set(std::move(query));
}

// Finds the display containing the point, or else the first in the list. The result is empty only
// when no query is installed or the query reports no displays.
std::optional<ScreenRect> DisplayAt(int x, int y)
{
    const auto query = TheDisplayQuery().Get();
    if (!query)
        return std::nullopt;
    const std::vector<ScreenRect> displays = (*query)();
    for (const ScreenRect& display : displays)
        if (display.Contains(x, y))
            return display;
    if (displays.empty())
        return std::nullopt;
    return displays.front();
}

// The size is reduced first, because the position limits depend on it: std::clamp needs its lower
// bound not above its upper one, which holds once the window is no larger than the display. On a
// display at 0 with width 1920, a window of width 400 at x = 1800 moves to 1520.
ScreenRect FitOnDisplay(const ScreenRect& window, const ScreenRect& display)
{
    ScreenRect fitted;
    fitted.width = std::min(window.width, display.width);
    fitted.height = std::min(window.height, display.height);
    fitted.x = std::clamp(window.x, display.x, display.x + display.width - fitted.width);
    fitted.y = std::clamp(window.y, display.y, display.y + display.height - fitted.height);
    return fitted;
}

void WindowSlot::Clear()
{
    width = -1;
    height = -1;
    x = 0;
    y = 0;
    maximised = false;
    valid = false;
}

// Stores a window rectangle if it is usable and otherwise leaves the slot invalid. The maximised
// flag is kept in both cases, so a slot can be maximised without having a valid position.
void WindowSlot::Set(int w, int h, int px, int py, bool max)
{
    // Without a query nothing can be checked and the position is accepted. With a query, one of
    // its displays must contain the top left corner; an empty list therefore rejects each
    // position.
    bool onDisplay = true;
    if (const auto query = TheDisplayQuery().Get()) {
        onDisplay = false;
        for (const ScreenRect& display : (*query)())
            onDisplay = onDisplay || display.Contains(px, py);
    }
    // Clearing first makes sure that a rejected rectangle does not leave the previous one behind
    // as valid. The flag is set afterwards because Clear resets it.
    Clear();
    maximised = max;
    // Width and height must each be at least 10; this also rejects the -1 that Load passes for a
    // missing size.
    if (!onDisplay || w <= 9 || h <= 9)
        return;
    width = w;
    height = h;
    x = px;
    y = py;
    valid = true;
}

GuiParameters::GuiParameters()
{
    for (int i = 0; i < kColourCount; ++i)
        colours[i] = kDefaultColours[i];
    for (int i = 0; i < kStyleCount; ++i)
        styles[i] = kDefaultStyles[i];
    for (WindowSlot& slot : slots_)
        slot.Clear();
}

// The colour changes only when all three components can be read, so an incomplete entry does not
// mix old and new parts. Components are cut to their low 8 bits, not clamped: 256 becomes 0 and -1
// becomes 255.
void GuiParameters::LoadColour(ParaFile& file, std::string_view key, Rgb& colour)
{
    int r = 0, g = 0, b = 0;
    if (file.GetIntIdx(key, 0, r) && file.GetIntIdx(key, 1, g) && file.GetIntIdx(key, 2, b))
        colour = {static_cast<std::uint8_t>(r & 0xFF), static_cast<std::uint8_t>(g & 0xFF),
                  static_cast<std::uint8_t>(b & 0xFF)};
}

void GuiParameters::SaveColour(ParaFile& file, std::string_view key, const Rgb& colour)
{
    file.SetIntIdx(key, 0, colour.red);
    file.SetIntIdx(key, 1, colour.green);
    file.SetIntIdx(key, 2, colour.blue);
}

// Matches whole names from a fixed list, or "recentFiles_" followed by nothing but digits.
// "recentFiles_3" is accepted; "recentFiles_" and "recentFiles_3a" are not.
bool GuiParameters::IsTextKey(std::string_view key)
{
    constexpr std::string_view kRecent = "recentFiles_";
    for (std::string_view text : {"NcFilePath", "ExportParaPath", "Vendor", "Version", "Renderer", "ExternEditorPath"})
        if (key == text)
            return true;
    // The size test is needed because the digit search also finds no offending character when
    // nothing follows the prefix.
    return key.size() > kRecent.size() && key.starts_with(kRecent) &&
           key.find_first_not_of("0123456789", kRecent.size()) == std::string_view::npos;
}

// Reads each setting by its key. Where the result of a read is tested, a failure sets a fixed
// default instead of leaving the field at its current value, which matters when a second file is
// loaded over settings already in use.
void GuiParameters::Load(ParaFile& file)
{
    file.GetInt("LogLevel", logLevel);
    file.GetInt("LogMask", logMask);
    file.GetString("NcFilePath", ncFilePath);
    file.GetString("ExportParaPath", exportParaPath);
    file.GetInt("JogSpeedIndex", jogSpeedIndex);
    file.GetDouble("JogSpeedValue", jogSpeedValue);
    file.GetInt("JogStepIndex", jogStepIndex);
    file.GetBool("JogRound", jogRound);
    file.GetInt("JogOnlyXY", jogOnlyXY);

    for (int i = 0; i < static_cast<int>(recentFiles.size()); ++i)
        file.GetStringIdx("recentFiles", i, recentFiles[i]);

    file.GetBool("CAMSUPPORT", camSupport);
    file.GetInt("RULER_WIDTH", rulerWidth);
    file.GetInt("MARGIN_LINE_NUMBERS", marginLineNumbers);
    file.GetInt("FONTSIZE", fontSize);

    for (int i = 0; i < kColourCount; ++i)
        LoadColour(file, ColourKey(i), colours[i]);
    for (int i = 0; i < kStyleCount; ++i)
        file.GetInt("Style" + std::string(kTokenClassNames[i]), styles[i]);

    file.GetDouble("CoordScale", coordScale);
    file.GetVector3("MachineFrameColor", machineFrameColour[0], machineFrameColour[1], machineFrameColour[2]);
    file.GetInt("GraficMode", graficMode);
    file.GetString("Vendor", glVendor);
    file.GetString("Version", glVersion);
    file.GetString("Renderer", glRenderer);
    file.GetBool("ShowMachine", showMachine);
    file.GetBool("ShowCoordSys", showCoordSys);
    file.GetBool("ShowMainObject", showMainObject);
    file.GetBool("ShowToolPath", showToolPath);
    file.GetBool("simpleMachine", simpleMachine);
    file.GetInt("ViewMode", viewMode);
    file.GetBool("Opt_Flag", optFlag);
    file.GetBool("Auto_Opt", autoOpt);
    // The file holds whole thousandths: 1250 becomes 1.25. A failed read leaves optDist as it was.
    if (int thousandths = 0; file.GetInt("Opt_Dist", thousandths))
        optDist = thousandths / 1000.0;
    file.GetInt("RefreshCut", refreshCut);

    if (!file.GetInt("PreviewMaxLines", previewMaxLines))
        previewMaxLines = 100000;
    // Brings the limit into 10000..10000000, whatever the file says: 9999 is raised to 10000. The
    // tool path limit below has the same lower end but stops at 1000000.
    if (previewMaxLines <= 9999)
        previewMaxLines = 10000;
    else if (previewMaxLines > 10000000)
        previewMaxLines = 10000000;
    file.GetInt("PreviewCutMode", previewCutMode);
    if (!file.GetInt("ToolPathMaxLines", toolPathMaxLines))
        toolPathMaxLines = 100000;
    if (toolPathMaxLines <= 9999)
        toolPathMaxLines = 10000;
    else if (toolPathMaxLines > 1000000)
        toolPathMaxLines = 1000000;

    file.GetBool("Tool_Enable", toolTipEnable);
    file.GetInt("Tool_Delay", toolTipDelay);
    file.GetInt("Tool_AutoPop", toolTipAutoPop);
    file.GetInt("Tool_ReShow", toolTipReShow);
    if (!file.GetBool("PowerButtonShow", powerButtonShow))
        powerButtonShow = false;
    if (!file.GetBool("ExternerEditor", externalEditor))
        externalEditor = false;
    if (!file.GetRaw("ExternEditorPath", externalEditorPath))
        externalEditorPath.clear();

    for (int id = 0; id < NumWindowSizeIDs; ++id) {
        const char* name = kSlotNames[id];
        // These starting values describe a missing window. Width and height stay at -1 unless the
        // file has both and both are positive, and Set then marks the slot invalid.
        int w = -1, h = -1, x = 0, y = 0;
        bool max = false;
        int fw = 0, fh = 0;
        if (file.GetInt(Key(name, "Width"), fw) && file.GetInt(Key(name, "Height"), fh) && fw > 0 && fh > 0) {
            w = fw;
            h = fh;
            // Read into separate variables so that one coordinate alone is not used; with either
            // missing, the window is placed at 0, 0.
            int fx = 0, fy = 0;
            if (file.GetInt(Key(name, "PosX"), fx) && file.GetInt(Key(name, "PosY"), fy)) {
                x = fx;
                y = fy;
            }
        }
        file.GetBool(Key(name, "Max"), max);
        // The display check runs at loading too, so a position on a display that is now absent
        // gives an invalid slot. The display query has to be installed before Load for this check
        // to take place.
        slots_[id].Set(w, h, x, y, max);
        resetPending_[id] = false;
    }

    // Another file, such as an imported one, does not change which messages the user has silenced
    // or whether the full backup is recorded as done.
    if (IsGuiSettingsFile(file)) {
        for (int i = 0; i < NumMsgBoxIDs; ++i)
            file.GetBoolIdx("doNotAnoy", i, dontAnoy_[i]);
        if (!file.GetBool("FullBackupDone", fullBackupDone))
            fullBackupDone = false;
    }
}

// Puts the settings into the file object first and writes it once at the end; the result is that
// of the final Write.
bool GuiParameters::Save(ParaFile& file)
{
    file.SetInt("LogLevel", logLevel);
    file.SetInt("LogMask", logMask);
    file.SetString("NcFilePath", ncFilePath);
    file.SetString("ExportParaPath", exportParaPath);
    file.SetInt("JogSpeedIndex", jogSpeedIndex);
    file.SetDouble("JogSpeedValue", jogSpeedValue);
    file.SetInt("JogStepIndex", jogStepIndex);
    file.SetBool("JogRound", jogRound);
    file.SetInt("JogOnlyXY", jogOnlyXY);

    // Paths are stored raw: one with a line break would split its line into entries of its own,
    // so it leaves the history instead.
    for (int i = 0; i < static_cast<int>(recentFiles.size()); ++i) {
        const std::string& path = recentFiles[i];
        file.SetStringIdx("recentFiles", i,
                          path.find_first_of("\r\n") == std::string::npos ? path : std::string());
    }

    file.SetBool("CAMSUPPORT", camSupport);
    file.SetInt("RULER_WIDTH", rulerWidth);
    file.SetInt("MARGIN_LINE_NUMBERS", marginLineNumbers);
    file.SetInt("FONTSIZE", fontSize);

    for (int i = 0; i < kColourCount; ++i)
        SaveColour(file, ColourKey(i), colours[i]);
    // The order list must name each style index exactly once, since an index left out would not be
    // saved.
    for (int i : kStyleSaveOrder)
        file.SetInt("Style" + std::string(kTokenClassNames[i]), styles[i]);

    file.SetDouble("CoordScale", coordScale);
    file.SetVector3("MachineFrameColor", machineFrameColour[0], machineFrameColour[1], machineFrameColour[2]);
    file.SetInt("GraficMode", graficMode);
    file.SetString("Vendor", glVendor);
    file.SetString("Version", glVersion);
    file.SetString("Renderer", glRenderer);
    file.SetBool("ShowMachine", showMachine);
    file.SetBool("ShowCoordSys", showCoordSys);
    file.SetBool("ShowMainObject", showMainObject);
    file.SetBool("ShowToolPath", showToolPath);
    file.SetBool("simpleMachine", simpleMachine);
    file.SetInt("ViewMode", viewMode);
    file.SetBool("Opt_Flag", optFlag);
    file.SetBool("Auto_Opt", autoOpt);
    // Adds 0.5 and takes the floor, because a product such as 1.25 * 1000 may come out slightly
    // below the whole number and a bare cast would then lose a thousandth.
    file.SetInt("Opt_Dist", static_cast<int>(std::floor(optDist * 1000.0 + 0.5)));
    file.SetInt("RefreshCut", refreshCut);
    file.SetInt("PreviewMaxLines", previewMaxLines);
    file.SetInt("PreviewCutMode", previewCutMode);
    file.SetInt("ToolPathMaxLines", toolPathMaxLines);

    file.SetBool("Tool_Enable", toolTipEnable);
    file.SetInt("Tool_Delay", toolTipDelay);
    file.SetInt("Tool_AutoPop", toolTipAutoPop);
    file.SetInt("Tool_ReShow", toolTipReShow);
    file.SetBool("PowerButtonShow", powerButtonShow);
    file.SetBool("ExternerEditor", externalEditor);
    // Stored raw like the recent files: a path with a line break is not kept.
    file.SetRaw("ExternEditorPath", externalEditorPath.find_first_of("\r\n") == std::string::npos
                                        ? externalEditorPath
                                        : std::string());

    const bool settingsFile = IsGuiSettingsFile(file);
    for (int id = 0; id < NumWindowSizeIDs; ++id) {
        const char* name = kSlotNames[id];
        const WindowSlot& slot = slots_[id];
        file.SetBool(Key(name, "Max"), slot.maximised);
        // An invalid slot without a pending reset touches none of its size and position keys. A
        // position rejected because its display was absent thus stays in the file and can be used
        // again once the display is back.
        if (slot.valid) {
            file.SetInt(Key(name, "Width"), slot.width);
            file.SetInt(Key(name, "Height"), slot.height);
            file.SetInt(Key(name, "PosX"), slot.x);
            file.SetInt(Key(name, "PosY"), slot.y);
        } else if (resetPending_[id]) {
            // A reset slot must not come back from its old keys at the next start.
            for (const char* part : {"Width", "Height", "PosX", "PosY"})
                file.Remove(Key(name, part));
            // Saving to another file leaves the mark set, so the old keys are still removed when
            // the settings file itself is saved.
            if (settingsFile)
                resetPending_[id] = false;
        }
    }

    for (int i = 0; i < NumMsgBoxIDs; ++i)
        file.SetIntIdx("doNotAnoy", i, dontAnoy_[i] ? 1 : 0);
    file.SetBool("FullBackupDone", fullBackupDone);
    return file.Write();
}

// Records the window in memory only; the file changes at the next Save. A usable rectangle cancels
// a pending reset, while a rejected one leaves the reset pending so that the old keys are still
// removed.
void GuiParameters::SaveWindowPosAndSize(int id, int width, int height, int x, int y, bool maximised)
{
    if (!CheckSlotId(id, "SaveWindowPosAndSize"))
        return;
    slots_[id].Set(width, height, x, y, maximised);
    if (slots_[id].valid)
        resetPending_[id] = false;
}

// Gives a position without a size. The result asks for no move when the slot is invalid or when a
// window already on screen was saved maximised.
WindowRestore GuiParameters::LoadWindowPos(int id, bool windowShown) const
{
    WindowRestore r;
    if (!CheckSlotId(id, "LoadWindowPos"))
        return r;
    const WindowSlot& s = slots_[id];
    if (s.valid && !(windowShown && s.maximised)) {
        const ScreenRect fitted = FittedSlot(s);
        r.move = true;
        r.x = fitted.x;
        r.y = fitted.y;
    }
    return r;
}

WindowRestore GuiParameters::LoadWindowPosAndSize(int id, bool windowShown) const
{
    WindowRestore r;
    if (!CheckSlotId(id, "LoadWindowPosAndSize"))
        return r;
    const WindowSlot& s = slots_[id];
    if (s.valid && !(windowShown && s.maximised)) {
        const ScreenRect fitted = FittedSlot(s);
        // A maximised slot returns its position but no size. A window not yet shown can thus be
        // placed on its saved display before it is maximised.
        if (!s.maximised) {
            r.resize = true;
            r.width = fitted.width;
            r.height = fitted.height;
        }
        r.move = true;
        r.x = fitted.x;
        r.y = fitted.y;
    }
    // Set even for an invalid slot, because WindowSlot::Set keeps the flag when it rejects the
    // rectangle.
    r.maximise = s.maximised;
    return r;
}

// Clearing alone would not be enough: Save skips invalid slots, and the old keys would bring the
// windows back at the next Load. The pending mark makes Save remove them.
void GuiParameters::ResetWindowSlots()
{
    for (int id = 0; id < NumWindowSizeIDs; ++id) {
        slots_[id].Clear();
        resetPending_[id] = true;
    }
}

// An id out of range is answered with a shared cleared slot and, unlike in the window methods
// above, is not reported. That slot is static, so the returned reference stays valid.
const WindowSlot& GuiParameters::Slot(int id) const
{
    static const WindowSlot kNone = [] {
        WindowSlot s;
        s.Clear();
        return s;
    }();
    return id >= 0 && id < NumWindowSizeIDs ? slots_[id] : kNone;
}

const char* GuiParameters::SlotName(int id)
{
    return id >= 0 && id < NumWindowSizeIDs ? kSlotNames[id] : "";
}

bool GuiParameters::GetDontAnoyFlag(int id) const
{
    if (!CheckFlagId(id, "GetDontAnoyFlag"))
        return false;
    return dontAnoy_[id];
}

// Saves at once, and with the flag the complete settings: changes made to other fields since the
// last Save reach the file as well.
void GuiParameters::SetDontAnoyFlag(int id, bool value)
{
    if (!CheckFlagId(id, "SetDontAnoyFlag"))
        return;
    dontAnoy_[id] = value;
    Save(GetParameterFile(ParamFile::GuiSettings));
}

// Changes memory only, unlike SetDontAnoyFlag; the caller has to save for the messages to stay
// enabled after a restart.
void GuiParameters::ClearDontAnoyFlags()
{
    dontAnoy_.fill(false);
}

// Created on the first call and deliberately not deleted, so the reference stays usable even in
// destructors of static objects that run at program exit.
GuiParameters& GetGuiParameters()
{
    static GuiParameters* const settings = new GuiParameters;
    return *settings;
}

} // namespace talvex
