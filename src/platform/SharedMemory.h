#pragma once
// A named POSIX shared memory segment mapped into this process.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace talvex {

class SharedMemory {
public:
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Maps the whole of an existing segment read-write; nothing when it does not exist or
    // cannot be mapped (error, when given, says why). Never creates a segment.
    static std::unique_ptr<SharedMemory> OpenExisting(const std::string& name, std::string* error = nullptr);

    // Creates a new segment of size zeroed bytes and maps it (the side that publishes a
    // segment, such as a trace viewer). The segment's name is removed when this object goes.
    static std::unique_ptr<SharedMemory> Create(const std::string& name, size_t size,
                                                std::string* error = nullptr);

    uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    const std::string& Name() const { return name_; }

    // POSIX names start with a single slash; "Talvex_sharedLog" becomes "/Talvex_sharedLog".
    static std::string PosixName(const std::string& name);

private:
    SharedMemory(std::string name, uint8_t* data, size_t size, bool owner);

    std::string name_;
    uint8_t* data_;
    size_t size_;
    bool owner_;
};

} // namespace talvex
