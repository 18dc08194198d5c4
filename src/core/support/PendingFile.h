#pragma once
// A file written under a name of its own beside its target and put in the target's place only
// when complete: an older target is replaced whole, a failed write leaves it as it was.
#include <filesystem>
#include <string>

namespace talvex {

class PendingFile {
public:
    // Creates an empty file named after the target with ".part" (and a number when that name is
    // taken), with the usual permissions. Check IsCreated.
    explicit PendingFile(std::filesystem::path target);
    // Removes the file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool IsCreated() const { return !path_.empty(); }
    // Where to write; empty when it could not be created.
    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& Target() const { return target_; }
    // Why creating or committing failed.
    const std::string& Error() const { return error_; }
    // Renames the file over the target; false (the file removed, the target unchanged) when
    // that fails.
    bool Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    std::string error_;
};

} // namespace talvex
