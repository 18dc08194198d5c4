#include "ui/dialogs/PickTool.h"

#include "core/Logging.h"

#include <utility>

namespace talvex {

namespace {

ToolPicker& Installed()
{
    static ToolPicker picker;
    return picker;
}

} // namespace

void SetToolPicker(ToolPicker picker)
{
    Installed() = std::move(picker);
}

std::optional<int> PickTool(wxWindow* parent)
{
    if (Installed())
        return Installed()(parent);
    // The tool selection dialog is not built yet: no tool is chosen and the fields keep theirs.
    LogMessage(kLogAlways | 3, "SelectToolDialog: not built yet");
    return std::nullopt;
}

} // namespace talvex
