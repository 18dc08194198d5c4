#pragma once
// Ends a module test when its modal loop is left by any road, exceptions included: the poll timer
// stops first, so that no pending tick can switch anything on after the test's End.
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/timer.h>

namespace talvex {

template <class Test> class ModuleTestEnd {
public:
    ModuleTestEnd(wxTimer& timer, Test& test) : timer_(timer), test_(test) {}
    ~ModuleTestEnd()
    {
        timer_.Stop();
        test_.End();
    }
    ModuleTestEnd(const ModuleTestEnd&) = delete;
    ModuleTestEnd& operator=(const ModuleTestEnd&) = delete;

private:
    wxTimer& timer_;
    Test& test_;
};

// A test's only button, "Done", below what the sizer holds; the dialog sized to all of it.
inline void FinishModuleTestLayout(wxDialog& dialog, wxBoxSizer* sizer)
{
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(&dialog, wxID_OK, UiText("Done")));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    dialog.SetSizer(sizer);
    sizer->Fit(&dialog);
    sizer->SetSizeHints(&dialog);
}

} // namespace talvex
