/*
 * Maps POSIX shared memory segments read-write and ties each mapping to one object. Both factories
 * normalise the name, open a descriptor, map it, close it and hand the pointer to the private
 * constructor; on failure they fill the optional error string and return null. The destructor
 * unmaps, and the owner flag set by Create decides whether it also removes the name.
 */
#include "platform/SharedMemory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvex {

namespace {

void SetError(std::string* error, const std::string& what, int err)
{
    if (error)
        *error = what + ": " + std::strerror(err);
}

uint8_t* Map(int fd, size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

} // namespace

// Precondition: data is a live mapping of size bytes, since the destructor unmaps it unchecked.
SharedMemory::SharedMemory(std::string name, uint8_t* data, size_t size, bool owner)
    : name_(std::move(name)), data_(data), size_(size), owner_(owner)
{
}

SharedMemory::~SharedMemory()
{
    munmap(data_, size_);
    if (owner_)
        shm_unlink(name_.c_str());
}

std::string SharedMemory::PosixName(const std::string& name)
{
    size_t start = 0;
    while (start < name.size() && name[start] == '/')
        ++start;
    return "/" + name.substr(start);
}

std::unique_ptr<SharedMemory> SharedMemory::OpenExisting(const std::string& name, std::string* error)
{
    const std::string posix = PosixName(name);
    const int fd = shm_open(posix.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, "shm_open " + posix, errno);
        return nullptr;
    }
    struct stat st {};
    uint8_t* data = nullptr;
    if (fstat(fd, &st) != 0)
        SetError(error, "fstat " + posix, errno);
    else if (st.st_size <= 0)
        SetError(error, "empty segment " + posix, EINVAL);
    else if (!(data = Map(fd, static_cast<size_t>(st.st_size))))
        SetError(error, "mmap " + posix, errno);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (!data)
        return nullptr;
    return std::unique_ptr<SharedMemory>(
        new SharedMemory(posix, data, static_cast<size_t>(st.st_size), false));
}

std::unique_ptr<SharedMemory> SharedMemory::Create(const std::string& name, size_t size, std::string* error)
{
    const std::string posix = PosixName(name);
    // O_EXCL makes a taken name an error, so an existing segment is not adopted.
    const int fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetError(error, "shm_open " + posix, errno);
        return nullptr;
    }
    uint8_t* data = nullptr;
    // A new segment has length zero, so it must be sized before it is mapped.
    if (size == 0)
        SetError(error, "empty segment " + posix, EINVAL);
    else if (ftruncate(fd, static_cast<off_t>(size)) != 0)
        SetError(error, "ftruncate " + posix, errno);
    else if (!(data = Map(fd, size)))
        SetError(error, "mmap " + posix, errno);
    close(fd);
    if (!data) {
        // Without this the name would stay taken and the next Create would fail.
        shm_unlink(posix.c_str());
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(posix, data, size, true));
}

} // namespace talvex
