#include "out_file_registry.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "object_file_info.h"

OutFileRegistry& OutFileRegistry::Instance()
{
    // Never destroyed: fronts and reading workers may use it while the
    // process exits.
    static OutFileRegistry* const registry = new OutFileRegistry();
    return *registry;
}

OutFileRegistry::OutFileRegistry() = default;
OutFileRegistry::~OutFileRegistry() = default;

std::int32_t OutFileRegistry::GetOutFileHandle(const std::string& path)
{
    std::error_code error;
    const std::string key = std::filesystem::canonical(std::filesystem::absolute(path, error), error).string();
    if (error || !std::filesystem::is_regular_file(key, error) || !std::ifstream(key, std::ios::binary)) {
        return 0;
    }
    const std::lock_guard<std::mutex> hold(lock_);
    std::int32_t handle = 0;
    const auto known = paths_.find(key);
    if (known == paths_.end()) {
        auto object = std::make_unique<ObjectFileInfo>(key);
        handle = nextHandle_++;
        paths_.emplace(key, handle);
        objects_.emplace(handle, std::move(object));
    } else {
        handle = known->second;
    }
    released_.erase(handle);
    users_.insert(handle);
    return handle;
}

void OutFileRegistry::ReleaseOutFileHandle(std::int32_t handle)
{
    std::map<std::int32_t, std::unique_ptr<ObjectFileInfo>> destroyed;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (objects_.count(handle) == 0) {
            return;
        }
        const auto user = users_.find(handle);
        if (user != users_.end()) {
            users_.erase(user);
        }
        if (users_.count(handle) != 0) {
            return;
        }
        released_.insert(handle);
        if (released_.size() <= kKeptReleased) {
            return;
        }
        for (const std::int32_t gone : released_) {
            auto object = objects_.find(gone);
            destroyed.emplace(gone, std::move(object->second));
            objects_.erase(object);
        }
        for (auto entry = paths_.begin(); entry != paths_.end();) {
            entry = released_.count(entry->second) != 0 ? paths_.erase(entry) : std::next(entry);
        }
        released_.clear();
    }
    // The objects go outside the lock: their reader's clean-up may take a
    // while.
}

ObjectFileInfo* OutFileRegistry::GetObjectFileInfo(std::int32_t handle)
{
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = objects_.find(handle);
    return found != objects_.end() ? found->second.get() : nullptr;
}
