#pragma once
// The tool selection that the import dialogs' "Select Tool" and "Select Drill" buttons open.
#include <functional>
#include <optional>

class wxWindow;

namespace talvex {

// The number of the tool the operator chose, or none when the selection ended without one.
std::optional<int> PickTool(wxWindow* parent);

// Replaces the selection (tests answer it); an empty function puts the standard one back.
using ToolPicker = std::function<std::optional<int>(wxWindow*)>;
void SetToolPicker(ToolPicker picker);

} // namespace talvex
