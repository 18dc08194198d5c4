#pragma once
// The boxes and choosers through which the support request and the program update talk to the
// operator. The window side shows them; tests script the answers. Texts arrive translated.
#include <cstdint>
#include <memory>
#include <string>

namespace talvex {

// The toolkit's default caption of a box without one of its own; never translated.
inline constexpr const char* kMessageCaption = "Message";

class OperatorDialogs {
public:
    virtual ~OperatorDialogs() = default;
    // A box with an OK button.
    virtual void Show(const std::string& caption, const std::string& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
};

// A download's progress display: moves with every read, closes with the object.
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    virtual void Update(std::int64_t received) = 0;
};

class UpdateDialogs : public OperatorDialogs {
public:
    // Application-modal, without Cancel, hiding itself when the total is reached; `message` is
    // the file name and stays.
    virtual std::unique_ptr<DownloadProgress>
    OpenProgress(const std::string& title, const std::string& message, std::int64_t total) = 0;
};

// The file chooser of the Update command; keeps its last folder and name between commands.
class UpdateFileChooser {
public:
    virtual ~UpdateFileChooser() = default;
    // The chosen path; false when the operator cancelled.
    virtual bool Choose(std::string& path) = 0;
};

class SupportDialogs : public OperatorDialogs {
public:
    // The folder chooser; false when the operator cancelled.
    virtual bool ChooseFolder(std::string& folder) = 0;
};

} // namespace talvex
