// The process-wide registry of opened object files: it hands out handles
// (from 1; 0 means the file could not be opened) for paths, shares one
// ObjectFileInfo per canonical path, counts the users of each handle and
// keeps up to eight released object files for reuse before it destroys
// them all at the ninth release. Handle numbers are never given out twice.
//
// The registry takes a lock of its own in each operation; an object it
// answers stays valid until the registry destroys it, which happens only at
// a release: a caller holds a handle while it uses the object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

class ObjectFileInfo;

class OutFileRegistry {
public:
    // The one registry, made on first use.
    static OutFileRegistry& Instance();

    // The handle of the file at the path (relative to the current folder or
    // absolute); 0 when it does not exist or cannot be opened for reading.
    std::int32_t GetOutFileHandle(const std::string& path);
    // A handle the registry never gave out is ignored.
    void ReleaseOutFileHandle(std::int32_t handle);
    // The object of the handle, or null.
    ObjectFileInfo* GetObjectFileInfo(std::int32_t handle);

    OutFileRegistry();
    ~OutFileRegistry();
    OutFileRegistry(const OutFileRegistry&) = delete;
    OutFileRegistry& operator=(const OutFileRegistry&) = delete;

    // Released handles kept for reuse; the next release destroys them all.
    static constexpr std::size_t kKeptReleased = 8;

private:
    std::mutex lock_;
    std::map<std::string, std::int32_t> paths_;
    std::map<std::int32_t, std::unique_ptr<ObjectFileInfo>> objects_;
    std::unordered_multiset<std::int32_t> users_;
    std::unordered_set<std::int32_t> released_;
    std::int32_t nextHandle_ = 1;
};
