/*
 * Keeps one MDI dialog and connects it to the direct actions. Entered lines go from the dialog
 * through LineEntered to StartMacro, its stop button goes to StopMdi, and LineEnded makes the
 * dialog ready for the next line.
 */
#include "ui/main/control/roads/MdiWindow.h"

#include "core/Logging.h"
#include "ui/main/control/DirectActions.h"

namespace talvex {

MdiWindow::MdiWindow(DirectActionPort& port, DialogFactory& dialogs, DirectActions& actions)
    : port_(port), dialogs_(dialogs), actions_(actions)
{
}

void MdiWindow::Open()
{
    LogMessage(kLogUserActions | 3, "UserAction: MDI opened");
    if (!port_.CheckRight(Rights::SpecialOpenMDI, false))
        return;
    // Both callbacks capture this object, which owns the dialog, so it must stay at its address
    // while the dialog lives.
    if (!dialog_)
        dialog_ = dialogs_.MakeMdiDialog([this](const std::string& line) { LineEntered(line); },
                                         [this] { actions_.StopMdi(); });
    dialog_->ShowWithFocus();
}

void MdiWindow::LineEntered(const std::string& line)
{
    // The window may have stayed open while another user logged in.
    if (!port_.CheckRight(Rights::SpecialOpenMDI, false))
        return;
    actions_.StartMacro(line);
}

void MdiWindow::LineEnded()
{
    // Direct actions can end before the dialog was ever opened.
    if (!dialog_)
        return;
    dialog_->EnableInput(true);
    dialog_->EnableStop(false);
}

void MdiWindow::Hide()
{
    if (dialog_ && dialog_->IsShown())
        dialog_->Hide();
}

void MdiWindow::StoreGeometry()
{
    if (dialog_)
        dialog_->StoreGeometry();
}

} // namespace talvex
