#pragma once
// The main window's one MDI window: made at its first opening and kept with its history, shown
// only to users who may open it, and each entered line run as a direct action (or queued behind
// the running one) only while the user still may. Without the toolkit; GUI thread only.
#include "ui/ports/DialogPorts.h"

#include <memory>
#include <string>

namespace talvex {

class DirectActionPort;
class DirectActions;

class MdiWindow {
public:
    MdiWindow(DirectActionPort& port, DialogFactory& dialogs, DirectActions& actions);

    // The MDI buttons and the hotkey.
    void Open();
    // The window's Enter.
    void LineEntered(const std::string& line);
    // The direct action and its queue ended: a new line may be entered, nothing is left to stop.
    void LineEnded();
    // The running-machine check and a change of user put it away.
    void Hide();
    // The main window closes.
    void StoreGeometry();

    MdiDialogPort* Dialog() { return dialog_.get(); }

private:
    DirectActionPort& port_;
    DialogFactory& dialogs_;
    DirectActions& actions_;
    std::unique_ptr<MdiDialogPort> dialog_;
};

} // namespace talvex
