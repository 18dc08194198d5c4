#include "ui/dialogs/tools/PickTool.h"

#include "ui/dialogs/tools/SelectToolDialog.h"
#include "ui/dialogs/tools/ToolSelectCtrl.h"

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
    // The list opens on the machine's current tool; the field's number is not passed.
    SelectToolDialog dialog(parent);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    // "Use selected" with no row selected sets no number: the field keeps its own.
    int number = 0, place = 0;
    if (!dialog.toolList->GetSelectedTool(number, place))
        return std::nullopt;
    return number;
}

} // namespace talvex
