/*
 * Fills prompt requests and keeps the posted one, with its owner, answer view, entry count and
 * presenter, in one record under one mutex. PostAsk moves a request into the record and
 * TakePendingAsk moves it out, so that Show can run on it without the lock. The owner pointer is
 * only compared, never followed.
 */
#include "interp/AskRequest.h"

#include "core/Directories.h"
#include "core/Logging.h"

#include <climits>
#include <filesystem>
#include <mutex>

namespace talvex {

namespace {

struct PendingPrompt {
    std::mutex mutex;
    std::unique_ptr<AskRequest> request;
    const MachineState* owner = nullptr;
    MachineState* view = nullptr;
    int count = 0;
    AskPresenter presenter;
};

// A local static is built on first use, and the language makes that first use thread-safe.
PendingPrompt& Pending()
{
    static PendingPrompt pending;
    return pending;
}

} // namespace

AskRequest::AskRequest(int kind, std::string caption, std::string message)
{
    Init(kind, std::move(caption), std::move(message));
}

// Values, style, heading and picture set earlier are lost, so the setters have to follow this
// call.
void AskRequest::Init(int kind, std::string caption, std::string message)
{
    kind_ = kind;
    caption_ = std::move(caption);
    message_ = std::move(message);
    heading_.clear();
    picture_.clear();
    values_.clear();
    style_ = kDefaultStyle;
    result_ = 0;
    if (kind == kInteger || kind == kNumber)
        AddValue(std::string(), kind == kInteger);
}

void AskRequest::SetImageFile(const std::string& name)
{
    picture_.clear();
    if (name.empty())
        return;
    std::filesystem::path path(name);
    if (path.is_relative())
        path = std::filesystem::path(GetIconDir()) / path;
    // With an error code, a path that cannot be examined counts as no picture instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        picture_ = path.string();
}

int AskRequest::AddValue(std::string label, bool integer)
{
    AskValue entry;
    entry.label = std::move(label);
    entry.integer = integer;
    if (integer) {
        entry.minimum = INT_MIN;
        entry.maximum = INT_MAX;
    }
    values_.push_back(std::move(entry));
    return GetCount() - 1;
}

// The pointer holds only until the next AddValue, which may move the entries.
AskValue* AskRequest::Entry(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &values_[static_cast<std::size_t>(index)];
}

// The value is stored as given, without a check against the entry's limits; an index without an
// entry is ignored.
void AskRequest::SetValue(double value, int index)
{
    if (AskValue* entry = Entry(index))
        entry->value = value;
}

void AskRequest::SetMinimum(double minimum, int index)
{
    if (AskValue* entry = Entry(index))
        entry->minimum = minimum;
}

void AskRequest::SetMaximum(double maximum, int index)
{
    if (AskValue* entry = Entry(index))
        entry->maximum = maximum;
}

double AskRequest::GetValue(int index) const
{
    // A message prompt has no entries, so index 0 gives the operator's answer.
    if (index < 0 || index >= GetCount())
        return result_;
    return values_[static_cast<std::size_t>(index)].value;
}

bool AskRequest::Show()
{
    AskPresenter presenter;
    {
        // The presenter is copied and then called without the lock. A modal dialog would otherwise
        // block the other thread, and a call from it to a function here would deadlock.
        std::lock_guard lock(Pending().mutex);
        presenter = Pending().presenter;
    }
    if (!presenter) {
        LogMessage(kLogAlways | 1, "Operator prompt \"%s\" cannot be shown: no presenter", caption_.c_str());
        return false;
    }
    return presenter(*this);
}

AskPresenter SetAskPresenter(AskPresenter presenter)
{
    std::lock_guard lock(Pending().mutex);
    std::swap(Pending().presenter, presenter);
    return presenter;
}

void PostAsk(std::unique_ptr<AskRequest> request, const MachineState* owner)
{
    // Declared before the lock, so the replaced request is destroyed after the mutex is released.
    std::unique_ptr<AskRequest> old;
    std::lock_guard lock(Pending().mutex);
    old = std::move(Pending().request);
    Pending().request = std::move(request);
    Pending().owner = owner;
}

bool WithPendingAsk(const std::function<void(AskRequest&)>& action)
{
    std::lock_guard lock(Pending().mutex);
    if (!Pending().request)
        return false;
    // The action runs with the mutex held and must not call the other functions of the pending
    // prompt: the mutex is not recursive.
    action(*Pending().request);
    return true;
}

std::unique_ptr<AskRequest> TakePendingAsk()
{
    std::lock_guard lock(Pending().mutex);
    Pending().owner = nullptr;
    return std::move(Pending().request);
}

void DropPendingAsk(const MachineState* owner)
{
    std::unique_ptr<AskRequest> dropped;
    std::lock_guard lock(Pending().mutex);
    // A request posted since by another owner stays in place.
    if (!Pending().request || Pending().owner != owner)
        return;
    dropped = std::move(Pending().request);
    Pending().owner = nullptr;
}

// The view is not owned, and neither taking nor dropping a request clears it.
void SetAskView(MachineState* view)
{
    std::lock_guard lock(Pending().mutex);
    Pending().view = view;
}

MachineState* GetAskView()
{
    std::lock_guard lock(Pending().mutex);
    return Pending().view;
}

// The count is independent of the request and stays until it is set again.
void SetAskCount(int count)
{
    std::lock_guard lock(Pending().mutex);
    Pending().count = count;
}

int GetAskCount()
{
    std::lock_guard lock(Pending().mutex);
    return Pending().count;
}

} // namespace talvex
