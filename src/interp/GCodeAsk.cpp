// Operator prompts on the interpreter's side: preparing a request and holding the program, and
// showing the pending request for the main window once the back end holds.
#include "interp/GCodeParser.h"

#include "core/Logging.h"
#include "interp/AskRequest.h"
#include "machine/MachineState.h"

namespace talvex {

namespace {

constexpr int kLogAsk = 19;

} // namespace

void GCodeParser::PrepareAsk(std::unique_ptr<AskRequest> request)
{
    PostAsk(std::move(request), ownState_.get());
}

bool GCodeParser::ShowAskDialog()
{
    const int count = GetAskCount();
    LogMessage(kLogAsk, "ShowAskDialog num=%d", count);
    std::unique_ptr<AskRequest> request = TakePendingAsk();
    MachineState* view = GetAskView();
    bool answered = false;
    if (request) {
        answered = request->Show();
        LogMessage(kLogAsk, "ShowAskDialog ok=%d dialog=%p view=%p num=%d type=%d", answered ? 1 : 0,
                   static_cast<void*>(request.get()), static_cast<void*>(view), count, request->GetKind());
        const auto store = [this, view](char letter, int index, double value) {
            if (view)
                view->SetVarByWord(letter, index, value);
            if (attachedState_ && attachedState_ != view)
                attachedState_->SetVarByWord(letter, index, value);
        };
        if (answered && request->GetKind() == AskRequest::kForm) {
            for (int i = 0; i < count; ++i) {
                const double v = request->GetValue(i);
                store('P', i, v);
                LogMessage(kLogAsk, "ShowAskDialog i=%d val=%f", i, v);
            }
        } else if (answered) {
            store('#', 0, request->GetValue(0));
        }
    }
    SetAskView(nullptr);
    return answered;
}

} // namespace talvex
