#pragma once
// The desktop's on-screen keyboard ("onboard"), started from the toolbar without waiting for it.
// GUI thread only.
#include <string>

namespace talvex {

class KeyboardProcess;

class OnScreenKeyboard {
public:
    OnScreenKeyboard() = default;
    ~OnScreenKeyboard();
    OnScreenKeyboard(const OnScreenKeyboard&) = delete;
    OnScreenKeyboard& operator=(const OnScreenKeyboard&) = delete;

    // Starts the keyboard unless it is running already. A keyboard that cannot be started gets
    // one log line; the next call tries again.
    void Show();
    bool IsRunning() const { return process_ != nullptr; }

private:
    friend class KeyboardProcess;
    // Deletes itself when the program ends; told when the keyboard goes first.
    KeyboardProcess* process_ = nullptr;
};

// The program started as the keyboard; empty restores "onboard". For tests.
void SetOnScreenKeyboardCommand(std::string command);

} // namespace talvex
