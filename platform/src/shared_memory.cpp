/*
 * Owns a block of memory that can be shared between processes, held as a descriptor, its mapping
 * and its size. Create makes a new block and Adopt maps one behind an existing descriptor; both
 * give an object only when every step succeeded. Release undoes it, from the destructor and before
 * a move assignment.
 */
#include "platform/shared_memory.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

void* MapShared(int descriptor, std::size_t bytes)
{
    void* address = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    return address == MAP_FAILED ? nullptr : address;
}

}  // namespace

SharedMemory::~SharedMemory()
{
    Release();
}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept
{
    if (this != &other) {
        Release();
        // Leaves the other object empty, so its destructor frees nothing.
        descriptor_ = std::exchange(other.descriptor_, -1);
        address_ = std::exchange(other.address_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

std::optional<SharedMemory> SharedMemory::Create(std::size_t bytes, const char* name)
{
    if (bytes == 0) {
        return std::nullopt;
    }
    const int descriptor = ::memfd_create(name != nullptr ? name : "shared", MFD_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    void* address = nullptr;
    // A new memfd has size 0 and must be grown first; touching mapped pages beyond its end would
    // raise SIGBUS.
    if (::ftruncate(descriptor, static_cast<off_t>(bytes)) != 0 || (address = MapShared(descriptor, bytes)) == nullptr) {
        ::close(descriptor);
        return std::nullopt;
    }
    return SharedMemory(descriptor, address, bytes);
}

// Takes the descriptor over only on success; after nullopt it is still the caller's to close.
std::optional<SharedMemory> SharedMemory::Adopt(int descriptor)
{
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || status.st_size <= 0) {
        return std::nullopt;
    }
    const auto bytes = static_cast<std::size_t>(status.st_size);
    void* address = MapShared(descriptor, bytes);
    if (address == nullptr) {
        return std::nullopt;
    }
    return SharedMemory(descriptor, address, bytes);
}

void SharedMemory::Release()
{
    if (address_ != nullptr) {
        ::munmap(address_, bytes_);
        address_ = nullptr;
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    bytes_ = 0;
}

}  // namespace Platform
