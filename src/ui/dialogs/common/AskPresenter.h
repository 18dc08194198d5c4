#pragma once
// Shows a running program's operator prompts (AskRequest) in the GUI thread: a message box for
// a plain question, the AskMsgDialog with one validated field per value for the number prompts.
#include <functional>

class wxDialog;
class wxWindow;

namespace talvex {

class AskRequest;

// How a built dialog is shown; ShowModal unless a caller (a test) drives it otherwise.
using AskModalRunner = std::function<int(wxDialog&)>;

// Shows the request modally; writes the answers back into it. True when the operator answered
// (OK, Yes or No), false when he cancelled or closed the dialog.
bool ShowAskRequest(AskRequest& request, wxWindow* parent, const AskModalRunner& run = {});

// Makes the prompts of every interpreter show their dialogs on `parent` (may be null).
void InstallAskPresenter(wxWindow* parent);

} // namespace talvex
