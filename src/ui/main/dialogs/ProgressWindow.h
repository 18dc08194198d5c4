#pragma once
// The progress dialog as the program road's progress window: shown from its making, finished
// with it.
#include "ui/dialogs/common/ProgressDialog.h"
#include "ui/main/control/roads/ProgramRoad.h"

namespace talvex {

class ProgressWindow : public ProgressView {
public:
    ProgressWindow(wxWindow* owner, int total);
    ~ProgressWindow() override;
    bool Update(int value) override { return dialog_->Update(value); }
    ProgressDialog& Dialog() { return *dialog_; }

private:
    ProgressDialog* dialog_;
};

} // namespace talvex
