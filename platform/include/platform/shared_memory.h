// Memory shared with a child process: an anonymous file mapped read-write
// here, whose descriptor goes to the child (ProcessStart::descriptors), which
// maps the same bytes. The descriptor is closed on exec; the mapping and the
// descriptor end with the object.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

namespace Platform {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(SharedMemory&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)),
          address_(std::exchange(other.address_, nullptr)),
          bytes_(std::exchange(other.bytes_, 0))
    {
    }
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // New memory of `bytes` bytes, zeroed; `name` shows in the process's
    // maps. Nothing when the system refuses it.
    static std::optional<SharedMemory> Create(std::size_t bytes, const char* name);
    // Maps the whole of the memory whose descriptor this process was handed,
    // and takes the descriptor over; nothing when it cannot be mapped.
    static std::optional<SharedMemory> Adopt(int descriptor);

    void* Address() const { return address_; }
    std::size_t Size() const { return bytes_; }
    int Descriptor() const { return descriptor_; }

private:
    SharedMemory(int descriptor, void* address, std::size_t bytes)
        : descriptor_(descriptor), address_(address), bytes_(bytes)
    {
    }
    void Release();

    int descriptor_ = -1;
    void* address_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace Platform
