#include "ui/main/dialogs/OnScreenKeyboard.h"

#include "core/Logging.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <wx/process.h>
#include <wx/utils.h>

namespace talvex {

namespace {

std::string& KeyboardCommand()
{
    static std::string command;
    return command;
}

// The program file a command names: the path as given, else the first executable of that name
// on PATH; empty when there is none. A missing program is seen here, as the child's failed exec
// would only show as an early end.
std::string FindProgram(const std::string& name)
{
    auto executable = [](const std::filesystem::path& file) {
        std::error_code error;
        return std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos)
        return executable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const std::size_t end = folders.find(':');
        const std::filesystem::path folder(folders.substr(0, end));
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
        if (!folder.empty() && executable(folder / name))
            return (folder / name).string();
    }
    return {};
}

} // namespace

// The running keyboard; it tells its owner when it ends and then deletes itself.
class KeyboardProcess : public wxProcess {
public:
    explicit KeyboardProcess(OnScreenKeyboard* owner) : owner_(owner) {}
    void Forget() { owner_ = nullptr; }
    void OnTerminate(int, int status) override
    {
        LogMessage(0x14, "On-screen keyboard ended (%d)", status);
        if (owner_)
            owner_->process_ = nullptr;
        delete this;
    }

private:
    OnScreenKeyboard* owner_;
};

void SetOnScreenKeyboardCommand(std::string command)
{
    KeyboardCommand() = std::move(command);
}

OnScreenKeyboard::~OnScreenKeyboard()
{
    if (process_)
        process_->Forget();
}

void OnScreenKeyboard::Show()
{
    if (process_)
        return;
    const std::string name = KeyboardCommand().empty() ? std::string("onboard") : KeyboardCommand();
    const std::string program = FindProgram(name);
    if (program.empty()) {
        LogMessage(kLogAlways | 2, "On-screen keyboard %s cannot be started: not found", name.c_str());
        return;
    }
    auto* process = new KeyboardProcess(this);
    const wxString argv0 = wxString::FromUTF8(program);
    const wchar_t* argv[] = {argv0.wc_str(), nullptr};
    if (wxExecute(argv, wxEXEC_ASYNC, process) == 0) {
        // Only a failed fork gets here; the toolkit may still hold the object, so it is left
        // alone rather than deleted twice.
        LogMessage(kLogAlways | 2, "On-screen keyboard %s cannot be started", program.c_str());
        return;
    }
    process_ = process;
}

} // namespace talvex
