#pragma once
// Drives a modal dialog from inside its own event loop: a timer works through the steps while
// ShowModal runs. A step returns true when it is done; one that waits for something returns
// false until it holds and is asked again on the next tick. A script that has not ended the
// dialog by the deadline fails the test and ends it with wxID_ABORT, so nothing hangs; the
// deadline only catches a hang, as a busy machine may take many times an idle one's time.
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class wxDialog;
class wxTextCtrl;
class wxWindow;

namespace talvex::test {

using ModalStep = std::function<bool()>;

// Works through the steps on a timer while the dialog is modal (started before ShowModal or
// when the dialog enters its loop), from the moment the X server shows it; stops with the object.
class ModalDriver {
public:
    ModalDriver(wxDialog& dialog, std::vector<ModalStep> steps, int deadlineMs = 120000);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// ShowModal's result.
int RunModal(wxDialog& dialog, std::vector<ModalStep> steps, int deadlineMs = 120000);

// Steps that act once, and steps that wait until their condition holds.
ModalStep Do(std::function<void()> action);
ModalStep WaitFor(std::function<bool()> condition);
// Presses a button of the dialog's standard row (wxID_OK, wxID_CANCEL) the way its click
// arrives, so the dialog's own handlers (validators first for OK) run.
ModalStep Press(wxDialog& dialog, int id);
// A mouse click of the virtual display near the window's left edge (a radio button's or check
// box's mark).
ModalStep Click(wxWindow* window);
// Sends simulated input (a click, a drag) and is done once the application has handled the
// release of a mouse button: what the input does has happened by then. The window under the
// pointer must take the release (an enabled one, no menu popping up on the press).
ModalStep AfterRelease(std::function<void()> input);
// Focuses the field, types the keys over its whole contents and is done once the field has had
// every key (a key filter may refuse some: the text alone cannot tell those from keys on their way).
ModalStep TypeInto(wxTextCtrl* field, const char* keys);
// Sends the button's click event to it, as a press of it does (no mouse involved).
void ClickButton(wxWindow* button);

// Focuses the field and types the text over its whole contents; done once the field shows
// `shown` (the text itself unless given: a key filter may refuse some keys).
std::vector<ModalStep> TypeOver(wxTextCtrl* field, const char* text, const char* shown = nullptr);
// The steps of the parts one after the other.
std::vector<ModalStep> Steps(std::initializer_list<std::vector<ModalStep>> parts);

// Types text into the focused window as keystrokes of the virtual display.
void TypeKeys(const char* text);
// Presses one key (a wxKeyCode such as WXK_RETURN, or a character).
void PressKey(int keyCode);

} // namespace talvex::test
