// The live handles of a driver whose handle is the address of its state
// block. A closed block is freed, so its address may not be dereferenced
// again: the driver looks a handle up here first and answers "Invalid
// handle passed to API" for one it did not hand out or has closed.
//
// One registry per driver, process-wide; the lock covers only the lookups,
// the target that owns a handle serialises the calls on it.
#pragma once

#include <mutex>
#include <set>

class IpHandleRegistry {
public:
    void Add(const void* handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.insert(handle);
    }
    // Whether the handle was live; it is not afterwards.
    bool Remove(const void* handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return live_.erase(handle) != 0;
    }
    bool Contains(const void* handle) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return live_.count(handle) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::set<const void*> live_;
};

// The result of an access of a handle not in the registry.
constexpr int kIpInvalidHandle = 29;
