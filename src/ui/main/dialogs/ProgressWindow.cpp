/*
 * Shows the progress dialog at once and finishes it when this object is destroyed, whichever way
 * its scope ends.
 */
#include "ui/main/dialogs/ProgressWindow.h"

namespace talvex {

ProgressWindow::ProgressWindow(wxWindow* owner, int total) : dialog_(new ProgressDialog(owner))
{
    dialog_->SetRange(total);
    dialog_->Show(true);
    dialog_->Update();
}

ProgressWindow::~ProgressWindow()
{
    dialog_->Finish();
}

} // namespace talvex
