#pragma once
// Operator prompts of a running program (M0/M1 and the ASK keywords). The interpreter runs in a
// back end's worker, dialogs belong to the GUI thread: the interpreter only prepares a request
// and posts it as the pending prompt, then sends M0 so that the back end holds. The main window's
// poll sees the hold and calls GCodeParser::ShowAskDialog, which shows the request through the
// installed presenter, stores the answers and tells whether to resume or stop.
//
// One prompt at a time. The pending request is guarded by one lock; the program stop orders the
// two threads besides: the GUI thread touches the request only while the back end holds.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace talvex {

class MachineState;

// One entry of a prompt.
struct AskValue {
    std::string label;
    double value = 0;
    double minimum = std::numeric_limits<double>::lowest();
    double maximum = std::numeric_limits<double>::max();
    bool integer = false; // whole numbers only; the limits are then the int range
};

class AskRequest {
public:
    enum Kind : int {
        kMessage = 0, // OK/Cancel style question; the answer is its result
        kInteger = 1, // one whole number
        kNumber = 2,  // one number
        kForm = 3,    // up to ten numbers with heading and picture
    };
    // Button flags of a message prompt, as the toolkit's message box takes them.
    static constexpr int kCentre = 0x1;
    static constexpr int kYes = 0x2;
    static constexpr int kOk = 0x4;
    static constexpr int kNo = 0x8;
    static constexpr int kCancel = 0x10;
    static constexpr int kDefaultStyle = kOk | kCancel | kCentre;
    static constexpr int kMaxValues = 10;

    AskRequest(int kind, std::string caption, std::string message);

    // Clears everything; kinds 1 and 2 get their one entry with an empty label.
    void Init(int kind, std::string caption, std::string message);
    // A relative name is taken from the icon folder; a file that does not exist leaves no picture.
    void SetImageFile(const std::string& name);
    // Appends an entry; returns its index.
    int AddValue(std::string label, bool integer);
    // The centring flag is always added.
    void SetStyle(int style) { style_ = style | kCentre; }
    void SetHeading(std::string heading) { heading_ = std::move(heading); }
    void SetValue(double value, int index);
    void SetMinimum(double minimum, int index);
    void SetMaximum(double maximum, int index);
    void SetResult(int result) { result_ = result; }

    int GetKind() const { return kind_; }
    int GetStyle() const { return style_; }
    int GetResult() const { return result_; }
    int GetCount() const { return static_cast<int>(values_.size()); }
    const std::string& GetMessage() const { return message_; }
    const std::string& GetCaption() const { return caption_; }
    const std::string& GetHeading() const { return heading_; }
    const std::string& GetPicture() const { return picture_; }
    // The value of an entry; an index that names no entry gives the result.
    double GetValue(int index) const;
    const AskValue& GetEntry(int index) const { return values_.at(static_cast<std::size_t>(index)); }

    // Shows the prompt modally through the presenter (GUI thread); true when the operator
    // answered, false when he cancelled or nobody can show it.
    bool Show();

private:
    AskValue* Entry(int index);

    int style_ = kDefaultStyle;
    int kind_ = kMessage;
    std::string message_;
    std::string caption_;
    std::string heading_;
    std::string picture_;
    std::vector<AskValue> values_;
    int result_ = 0;
};

// What shows a request: the GUI installs it. It shows the dialog of the request's kind, writes
// the entries back with SetValue and the answer of a message or form with SetResult, and returns
// true when the operator answered (OK, Yes, or No), false when he cancelled.
using AskPresenter = std::function<bool(AskRequest&)>;
// Installs the presenter (an empty one removes it); returns the previous one.
AskPresenter SetAskPresenter(AskPresenter presenter);

// The pending prompt, one for the whole process.
// Posts a request in place of any pending one; `owner` is the view of the interpreter that made it.
void PostAsk(std::unique_ptr<AskRequest> request, const MachineState* owner);
// Runs `action` on the pending request under the lock; false when none is pending.
bool WithPendingAsk(const std::function<void(AskRequest&)>& action);
std::unique_ptr<AskRequest> TakePendingAsk();
// Drops the pending request when `owner` made it.
void DropPendingAsk(const MachineState* owner);
// The view into which the answers go (set at the program stop) and the number of form entries
// announced by ASKMULTI.
void SetAskView(MachineState* view);
MachineState* GetAskView();
void SetAskCount(int count);
int GetAskCount();

} // namespace talvex
