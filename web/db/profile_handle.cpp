#include "profile_handle.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::int32_t, std::shared_ptr<ProfileHandle>> records;
    std::int32_t nextHandle = 0;
};

// Made once and never destroyed: a host may release records while the
// library's statics are being torn down at exit.
Registry& TheRegistry()
{
    static Registry& registry = *new Registry;
    return registry;
}

// The path made absolute against the working folder, otherwise as it is: its
// separators are not rewritten, since "\" is a character of a file name here.
// "" stays "".
std::string AbsolutePath(const std::string& path)
{
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.string();
}

}  // namespace

std::shared_ptr<ProfileHandle> ProfileHandle::Create(std::uint32_t owner, const std::string& path)
{
    const std::string absolute = AbsolutePath(path);
    Registry& registry = TheRegistry();
    {
        const std::lock_guard<std::mutex> lock(registry.lock);
        for (const auto& [number, record] : registry.records) {
            if (record->path == absolute) {
                return record;
            }
        }
    }
    // Opened outside the lock: two creations for one executable at once may
    // both open a record.
    std::shared_ptr<ProfileHandle> record(new ProfileHandle);
    // Set before the record is entered in the map, where others can see it.
    record->owner = owner;
    record->Open(absolute);
    return record;
}

int ProfileHandle::Open(const std::string& path)
{
    if (handle >= 0) {
        error = "Profile Operation has already been initialized";
        return -1;
    }
    const std::string absolute = AbsolutePath(path);
    if (!std::ifstream(absolute).is_open()) {
        error = "File '" + path + "' does not exist";
        return -1;
    }
    auto database = std::make_unique<ProfileDB>(absolute);
    if (!database->GetLastError().empty()) {
        error = "Failed to create database for '" + path + "': " + database->GetLastError();
        return -1;
    }
    db = std::move(database);
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.lock);
    handle = registry.nextHandle++;
    this->path = absolute;
    registry.records.emplace(handle, shared_from_this());
    return 0;
}

std::shared_ptr<ProfileHandle> ProfileHandle::Find(std::int32_t handle)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.lock);
    const auto entry = registry.records.find(handle);
    return entry == registry.records.end() ? nullptr : entry->second;
}

void ProfileHandle::Release(const std::shared_ptr<ProfileHandle>& record)
{
    if (!record) {
        return;
    }
    {
        Registry& registry = TheRegistry();
        const std::lock_guard<std::mutex> lock(registry.lock);
        // Only this record's own entry: after ReleaseAll its number may name
        // another record.
        const auto entry = registry.records.find(record->handle);
        if (entry != registry.records.end() && entry->second == record) {
            registry.records.erase(entry);
        }
    }
    DestroyDatabase(record);
}

void ProfileHandle::ReleaseOwner(std::uint32_t owner)
{
    std::vector<std::shared_ptr<ProfileHandle>> owned;
    {
        Registry& registry = TheRegistry();
        const std::lock_guard<std::mutex> lock(registry.lock);
        for (const auto& [number, record] : registry.records) {
            if (record->owner == owner) {
                owned.push_back(record);
            }
        }
    }
    for (const std::shared_ptr<ProfileHandle>& record : owned) {
        Release(record);
    }
}

void ProfileHandle::ReleaseAll()
{
    std::map<std::int32_t, std::shared_ptr<ProfileHandle>> released;
    {
        Registry& registry = TheRegistry();
        const std::lock_guard<std::mutex> lock(registry.lock);
        released.swap(registry.records);
        registry.nextHandle = 0;
    }
    for (const auto& [number, record] : released) {
        DestroyDatabase(record);
    }
}

// Waits for the record's current user, then closes its database; the record
// itself goes with its last reference.
void ProfileHandle::DestroyDatabase(const std::shared_ptr<ProfileHandle>& record)
{
    const std::lock_guard<std::mutex> use(record->inUse);
    record->db.reset();
}
