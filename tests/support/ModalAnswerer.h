#pragma once
// Answers every modal dialog that the code under test opens, in the order they open: native
// message boxes are answered without being shown; dialogs of ours are shown and driven by
// ModalScript steps. Each dialog is recorded. A dialog for which no answer is queued is
// answered with Cancel unseen and fails the test, so nothing waits for a click.
#include "support/ModalScript.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <wx/modalhook.h>

namespace talvex::test {

struct SeenDialog {
    std::string className;
    std::string title;
    std::string message; // message boxes and choice dialogs; empty for others
};

class ModalAnswerer : public wxModalDialogHook {
public:
    ModalAnswerer();
    ~ModalAnswerer() override;

    // The next dialog returns `id` without showing.
    void Answer(int id);
    // Whenever a message box whose message starts with the prefix appears, it returns `id`
    // unseen, before and besides the queue: notices that may or may not come (a busy machine).
    void AnswerWhenever(const std::string& messagePrefix, int id);
    // The next dialog is shown and worked through the steps made for it.
    void Script(std::function<std::vector<ModalStep>(wxDialog&)> steps);

    const std::vector<SeenDialog>& Seen() const { return seen_; }
    std::size_t Pending() const { return queue_.size(); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    struct Reply {
        int id = wxID_NONE;
        std::function<std::vector<ModalStep>(wxDialog&)> steps;
    };
    std::deque<Reply> queue_;
    std::vector<std::pair<std::string, int>> standing_;
    std::vector<SeenDialog> seen_;
    std::vector<std::pair<wxDialog*, std::unique_ptr<ModalDriver>>> drivers_;
};

} // namespace talvex::test
