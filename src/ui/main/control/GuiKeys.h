#pragma once
// The control-registry keys the machine side speaks to, for code that runs without the
// toolkit; GUI_Handler holds the same numbers (checked where both are seen).
namespace talvex::GuiKey {

inline constexpr int Start = 1, Stop = 2, RunFrom = 4, Edit = 5, Rewind = 6;
inline constexpr int SpindleCW = 7, SpindleCCW = 8, Mist = 9, Flood = 10;
inline constexpr int ToolChange = 13, HomeAll = 40, Maintenance = 47;

} // namespace talvex::GuiKey
