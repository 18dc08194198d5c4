/*
 * Registers itself as a wxWidgets modal hook, so Enter runs before a dialog is shown: returning
 * wxID_NONE lets it open, while another id becomes its result. Exit drops the driver that Enter
 * made for a scripted dialog.
 */
#include "support/ModalAnswerer.h"

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

namespace talvex::test {

ModalAnswerer::ModalAnswerer()
{
    Register();
}

ModalAnswerer::~ModalAnswerer()
{
    Unregister();
}

void ModalAnswerer::Answer(int id)
{
    queue_.push_back(Reply{id, {}});
}

void ModalAnswerer::AnswerWhenever(const std::string& messagePrefix, int id)
{
    standing_.emplace_back(messagePrefix, id);
}

void ModalAnswerer::Script(std::function<std::vector<ModalStep>(wxDialog&)> steps)
{
    queue_.push_back(Reply{wxID_NONE, std::move(steps)});
}

int ModalAnswerer::Enter(wxDialog* dialog)
{
    SeenDialog seen;
    seen.className = dialog->GetClassInfo() ? wxString(dialog->GetClassInfo()->GetClassName()).utf8_string() : "";
    seen.title = dialog->GetTitle().utf8_string();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        seen.message = box->GetMessage().utf8_string();
    // Standing answers return before the dialog is recorded, so these notices neither appear in
    // Seen nor use up a queued answer. Dialogs without a message never match.
    for (const auto& [prefix, id] : standing_)
        if (!seen.message.empty() && seen.message.rfind(prefix, 0) == 0)
            return id;
    seen_.push_back(seen);

    if (queue_.empty()) {
        ADD_FAILURE() << "unexpected dialog \"" << seen.title << "\" (" << seen.className << "): " << seen.message;
        return wxID_CANCEL;
    }
    Reply reply = std::move(queue_.front());
    queue_.pop_front();
    if (!reply.steps)
        return reply.id;
    // The driver's timer starts here but runs no step until the dialog is modal and on screen.
    // Nested dialogs stack up, the innermost last.
    drivers_.emplace_back(dialog, std::make_unique<ModalDriver>(*dialog, reply.steps(*dialog)));
    return wxID_NONE;
}

void ModalAnswerer::Exit(wxDialog* dialog)
{
    // A file chooser leaves twice (its own ShowModal and the dialog's): the second must not end
    // the script of the dialog it was opened from.
    if (!drivers_.empty() && drivers_.back().first == dialog)
        drivers_.pop_back();
}

} // namespace talvex::test
