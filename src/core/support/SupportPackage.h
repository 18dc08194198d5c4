#pragma once
// The archive of a support package: the toolkit's zip stream behind a small port, so that a
// failing disk can be shown with a fake.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace talvex {

class PackageArchive {
public:
    virtual ~PackageArchive() = default;
    // A new entry stamped with the current time, compressed at the default level; the name is
    // stored in UTF-8.
    virtual bool BeginEntry(const std::string& name) = 0;
    virtual bool Write(const char* data, std::size_t size) = 0;
    // Closes the last entry and the archive; false when anything could not be written.
    virtual bool Finish() = 0;
};

// Opens a new archive over the file at the path (replaced when it exists); null when it cannot
// be opened.
using PackageArchiveFactory = std::function<std::unique_ptr<PackageArchive>(const std::string& path)>;
std::unique_ptr<PackageArchive> OpenZipArchive(const std::string& path);

} // namespace talvex
