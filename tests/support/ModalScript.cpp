#include "support/ModalScript.h"

#include "support/GuiTest.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace talvex::test {

namespace {

// Without a window manager the X server sends keys to the window under the pointer, wherever an
// earlier test left it: the keys go to the given top-level window instead. `evenUnderPointer`
// gives it the focus also when it has the pointer's keys (which the toolkit may not count as
// focus).
void GiveKeysTo(wxWindow* topLevel, bool evenUnderPointer = false)
{
    Display* display = wxGetX11Display();
    GtkWidget* widget = topLevel ? static_cast<GtkWidget*>(topLevel->GetHandle()) : nullptr;
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!display || !window || !GDK_IS_X11_WINDOW(window) || !gdk_window_is_viewable(window))
        return;
    const Window top = gdk_x11_window_get_xid(window);
    // A window that has the keys already keeps them: taking the focus away and back would
    // make the focused field lose and regain it, and a field's validator acts on that.
    Window focused = None;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    if (focused == top)
        return;
    const Window rootWindow = DefaultRootWindow(display);
    if (!evenUnderPointer && (focused == PointerRoot || focused == rootWindow)) {
        Window root = None;
        Window child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        if (XQueryPointer(display, rootWindow, &root, &child, &rootX, &rootY, &x, &y, &buttons) && child == top)
            return;
    }
    GdkDisplay* gdkDisplay = gdk_window_get_display(window);
    gdk_x11_display_error_trap_push(gdkDisplay);
    XSetInputFocus(display, top, RevertToParent, CurrentTime);
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
}

// The toolkit's own view (the toolkit's native dialogs, a folder chooser for one, never tell
// the wx window that it became active).
bool HasKeys(wxWindow& topLevel)
{
    GtkWidget* widget = static_cast<GtkWidget*>(topLevel.GetHandle());
    return widget && GTK_IS_WINDOW(widget) && gtk_window_is_active(GTK_WINDOW(widget));
}

// Until its window has the keyboard focus the toolkit tells a field of no focus change (and so
// runs no leave-field check) and keys may go elsewhere; without a window manager nothing gives a
// new window the focus, and a busy X server may take a while: asks for it until it came.
bool HasFocusedWindow(wxWindow* field)
{
    wxWindow* top = wxGetTopLevelParent(field);
    if (!top || HasKeys(*top))
        return true;
    GiveKeysTo(top, true);
    return false;
}

void KeysToFocusedWindow()
{
    wxWindow* focus = wxWindow::FindFocus();
    GiveKeysTo(focus ? wxGetTopLevelParent(focus) : nullptr);
}

} // namespace

struct ModalDriver::State {
    State(wxDialog& d, std::vector<ModalStep> s, std::chrono::steady_clock::time_point until)
        : dialog(d), steps(std::move(s)), deadline(until)
    {
    }
    wxDialog& dialog;
    std::vector<ModalStep> steps;
    std::chrono::steady_clock::time_point deadline;
    std::size_t next = 0;
    bool shown = false;
    wxTimer timer;
};

ModalDriver::ModalDriver(wxDialog& dialog, std::vector<ModalStep> steps, int deadlineMs)
    : state_(std::make_unique<State>(dialog, std::move(steps),
                                     std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs)))
{
    State& s = *state_;
    s.timer.Bind(wxEVT_TIMER, [&s](wxTimerEvent&) {
        if (!s.dialog.IsModal())
            return;
        if (std::chrono::steady_clock::now() > s.deadline) {
            ADD_FAILURE() << "modal script stalled at step " << s.next << " of " << s.steps.size();
            s.timer.Stop();
            s.dialog.EndModal(wxID_ABORT);
            return;
        }
        // Clicks and keys go to the screen: nothing runs before the X server shows the dialog.
        if (!s.shown) {
            s.shown = IsShownByServer(s.dialog);
            return;
        }
        // Steps run one per tick, so the events a step caused are handled before the next.
        if (s.next < s.steps.size() && s.steps[s.next]())
            ++s.next;
    });
    s.timer.Start(20);
}

ModalDriver::~ModalDriver()
{
    state_->timer.Stop();
}

int RunModal(wxDialog& dialog, std::vector<ModalStep> steps, int deadlineMs)
{
    ModalDriver driver(dialog, std::move(steps), deadlineMs);
    return dialog.ShowModal();
}

ModalStep Do(std::function<void()> action)
{
    return [action = std::move(action)] {
        action();
        return true;
    };
}

ModalStep WaitFor(std::function<bool()> condition)
{
    return condition;
}

ModalStep Press(wxDialog& dialog, int id)
{
    return [&dialog, id] {
        wxWindow* button = dialog.FindWindow(id);
        if (!button) {
            ADD_FAILURE() << "the dialog has no button " << id;
            return true;
        }
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        return true;
    };
}

namespace {

// The simulated keys sit in the toolkit's X connection until it is flushed; without this they
// would only arrive with the next simulated input.
void FlushDisplay()
{
    if (Display* display = wxGetX11Display())
        XSync(display, False);
}

// Counts the mouse button releases, or the keys released (not the modifiers a character needs),
// that the application handles, wherever they go.
class InputCounter : public wxEventFilter {
public:
    explicit InputCounter(bool keys) : keys_(keys) { wxEvtHandler::AddFilter(this); }
    ~InputCounter() override { wxEvtHandler::RemoveFilter(this); }
    InputCounter(const InputCounter&) = delete;
    InputCounter& operator=(const InputCounter&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (keys_ && type == wxEVT_KEY_UP) {
            const int code = static_cast<wxKeyEvent&>(event).GetKeyCode();
            if (code != WXK_SHIFT && code != WXK_CONTROL && code != WXK_ALT)
                ++count;
        } else if (!keys_ && (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP)) {
            ++count;
        }
        return Event_Skip;
    }
    std::size_t count = 0;

private:
    bool keys_;
};

} // namespace

ModalStep AfterRelease(std::function<void()> input)
{
    std::shared_ptr<InputCounter> releases;
    return [input = std::move(input), releases]() mutable {
        if (!releases) {
            releases = std::make_shared<InputCounter>(false);
            input();
            FlushDisplay();
            return false;
        }
        if (releases->count == 0)
            return false;
        releases.reset();
        return true;
    };
}

ModalStep TypeInto(wxTextCtrl* field, const char* keys)
{
    std::shared_ptr<InputCounter> typed;
    bool focused = false;
    return [field, keys, typed, focused]() mutable {
        if (!HasFocusedWindow(field))
            return false;
        if (!focused) {
            focused = wxWindow::FindFocus() == field;
            if (!focused)
                field->SetFocus();
            return false;
        }
        if (!typed) {
            typed = std::make_shared<InputCounter>(true);
            field->SelectAll();
            TypeKeys(keys);
            return false;
        }
        if (typed->count < std::strlen(keys))
            return false;
        typed.reset();
        return true;
    };
}

ModalStep Click(wxWindow* window)
{
    return [window] {
        wxUIActionSimulator sim;
        const wxRect rect = window->GetScreenRect();
        sim.MouseMove(rect.GetLeftTop() + wxPoint(rect.height / 2, rect.height / 2));
        sim.MouseClick();
        FlushDisplay();
        return true;
    };
}

void ClickButton(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

std::vector<ModalStep> TypeOver(wxTextCtrl* field, const char* text, const char* shown)
{
    const wxString wanted = wxString::FromUTF8(shown ? shown : text);
    return {
        WaitFor([field] { return HasFocusedWindow(field); }),
        Do([field] { field->SetFocus(); }),
        WaitFor([field] { return wxWindow::FindFocus() == field; }),
        Do([field, text] {
            field->SelectAll();
            TypeKeys(text);
        }),
        WaitFor([field, wanted] { return field->GetValue() == wanted; }),
    };
}

std::vector<ModalStep> Steps(std::initializer_list<std::vector<ModalStep>> parts)
{
    std::vector<ModalStep> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void TypeKeys(const char* text)
{
    KeysToFocusedWindow();
    wxUIActionSimulator().Text(text);
    FlushDisplay();
}

void PressKey(int keyCode)
{
    KeysToFocusedWindow();
    wxUIActionSimulator().Char(keyCode);
    FlushDisplay();
}

} // namespace talvex::test
