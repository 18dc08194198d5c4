// Operator prompts on the interpreter's side: preparing a request and holding the program, and
// showing the pending request for the main window once the back end holds.
#include "interp/GCodeParser.h"

#include "core/Logging.h"
#include "core/Translate.h"
#include "interp/FrontEnd.h"
#include "machine/MachineCommand.h"
#include "interp/AskRequest.h"
#include "machine/MachineState.h"

namespace talvex {

namespace {

constexpr int kLogAsk = 19;

} // namespace

void GCodeParser::PrepareAsk(std::unique_ptr<AskRequest> request)
{
    // Ownership goes with the call, so the caller has to finish its own settings on the request
    // first. ASKVAL lines reach the pending form again through WithPendingAsk.
    PostAsk(std::move(request), ownState_.get());
}

// The program stops like at M0; the answers will go into this parser's view.
void GCodeParser::StopForAsk()
{
    // The view is registered before the stop is queued, so ShowAskDialog finds where the answers
    // belong once the back end holds.
    SetAskView(ownState_.get());
    chain_->AddCmd(MachineCommand('M', 0));
}

// I and J of an ASK line are plain numbers, whatever the unit system.
double GCodeParser::PlainLetter(char letter) const
{
    // Dividing takes the unit factor out again: in inch mode I2 is held as 50.8, and 50.8 / 25.4
    // gives 2.
    return GetLetter(letter) / unitFactor_;
}

void GCodeParser::ExecuteAsk(int code)
{
    // The preview asks nothing.
    if (ExecLevel() <= kExecPreview)
        return;
    const std::string& prompt = texts_[kTextMessage];
    switch (code) {
    case kKeyAskBool: {
        auto request = std::make_unique<AskRequest>(AskRequest::kMessage, Translate("Please confirm"), prompt);
        const int buttons = HasLetter('I') ? IntegerPart(PlainLetter('I')) : 1;
        if (buttons == 0)
            request->SetStyle(AskRequest::kOk);
        else if (buttons == 2)
            request->SetStyle(AskRequest::kYes | AskRequest::kNo | AskRequest::kCancel);
        else
            request->SetStyle(AskRequest::kOk | AskRequest::kCancel);
        PrepareAsk(std::move(request));
        StopForAsk();
        return;
    }
    case kKeyAskInt:
    case kKeyAskFlt: {
        auto request = std::make_unique<AskRequest>(code == kKeyAskInt ? AskRequest::kInteger : AskRequest::kNumber,
                                                    Translate("Enter number"), prompt);
        if (HasLetter('I'))
            request->SetMinimum(PlainLetter('I'), 0);
        if (HasLetter('J'))
            request->SetMaximum(PlainLetter('J'), 0);
        // The dialog starts from variable 0 of the program's own view; an accepted number comes
        // back through '#' with index 0.
        request->SetValue(ownState_->GetVar(0), 0);
        PrepareAsk(std::move(request));
        StopForAsk();
        return;
    }
    case kKeyAskMulti: {
        auto request = std::make_unique<AskRequest>(AskRequest::kForm, texts_[kTextAskTitle], prompt);
        request->SetHeading(texts_[kTextAskHeading]);
        request->SetImageFile(texts_[kTextAskPicture]);
        const double count = HasLetter('I') ? PlainLetter('I') : 0.0;
        LogMessage(kLogAsk, "ExecuteAskMulti num=%d", IntegerPart(count));
        // The range test is negated so that a NaN, for which both comparisons are false, is
        // refused as well.
        if (!(count >= 0 && count <= AskRequest::kMaxValues))
            RaiseParserError(*this, kErrNumberOutOfRange);
        // ASKVAL compares its index with this count to find the last value. With I3, indexes 0 and
        // 1 only add to the form, and index 2 stops the program because 2 + 1 == 3.
        SetAskCount(IntegerPart(count));
        PrepareAsk(std::move(request));
        // An empty form gets no ASKVAL line that could stop the program, so the stop is made here.
        if (IntegerPart(count) == 0)
            StopForAsk();
        return;
    }
    case kKeyAskVal: {
        // Stays -1 when the callback is not run or meets a request that is not a form; the check
        // below then raises the error.
        int index = -1;
        WithPendingAsk([&](AskRequest& request) {
            if (request.GetKind() != AskRequest::kForm)
                return;
            index = request.AddValue(prompt, false);
            if (HasLetter('I'))
                request.SetMinimum(PlainLetter('I'), index);
            if (HasLetter('J'))
                request.SetMaximum(PlainLetter('J'), index);
            request.SetValue(ownState_->GetVarByWord('P', index), index);
        });
        if (index < 0 || index >= AskRequest::kMaxValues)
            RaiseParserError(*this, kErrAskvalWithoutAskmulti);
        LogMessage(kLogAsk, "ExecuteAskVal num=%d", index);
        if (index + 1 == GetAskCount())
            StopForAsk();
        return;
    }
    default:
        return;
    }
}

bool GCodeParser::ShowAskDialog()
{
    const int count = GetAskCount();
    LogMessage(kLogAsk, "ShowAskDialog num=%d", count);
    // The request is owned here from now on and dies on return. With none pending, nothing is
    // shown and the result is false.
    std::unique_ptr<AskRequest> request = TakePendingAsk();
    MachineState* view = GetAskView();
    bool answered = false;
    if (request) {
        answered = request->Show();
        LogMessage(kLogAsk, "ShowAskDialog ok=%d dialog=%p view=%p num=%d type=%d", answered ? 1 : 0,
                   static_cast<void*>(request.get()), static_cast<void*>(view), count, request->GetKind());
        // Answers go to the view that asked and also to the attached one; comparing the pointers
        // avoids writing twice when both are the same view.
        const auto store = [this, view](char letter, int index, double value) {
            if (view)
                view->SetVarByWord(letter, index, value);
            if (attachedState_ && attachedState_ != view)
                attachedState_->SetVarByWord(letter, index, value);
        };
        // A form returns its values to P 0 to count - 1, the words ASKVAL took its starting values
        // from. Other kinds return one value, and a refused dialog leaves the variables unchanged.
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
    // Cleared whether or not the dialog was accepted, so no pointer to the view outlives the
    // prompt.
    SetAskView(nullptr);
    return answered;
}

} // namespace talvex
