// The registry of opened profile databases, by which the browser addresses
// one with a small integer handle: one process-wide map from handle number
// to record, the next number and one mutex that guards both.
//
// Records are shared: Create and Find hand out a std::shared_ptr, so a record
// released (singly, per owner or all at once) while another connection still
// uses it stays alive for that user. Whoever uses `db`, or reads `error`
// after the record is open, holds the record's `inUse` for that time and
// checks that `db` is not null: a release takes `inUse` before it destroys
// the database. The registry's mutex and `inUse` are never held together.
//
// Handle numbers start at 0 and are not reused until ReleaseAll, which starts
// again at 0. The key of a record is the executable's absolute path, compared
// byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "profile_db.h"

class ProfileHandle : public std::enable_shared_from_this<ProfileHandle> {
public:
    ProfileHandle(const ProfileHandle&) = delete;
    ProfileHandle& operator=(const ProfileHandle&) = delete;

    // The open record of that executable (whoever created it), or a new one
    // that it has tried to open: `handle` not negative when open, else -1
    // with the reason in `error`; an unopened record is in no map and goes
    // with its last reference.
    static std::shared_ptr<ProfileHandle> Create(std::uint32_t owner, const std::string& path);
    // Opens this record's database for the executable at path and numbers
    // it: 0, or -1 with the reason in `error`.
    int Open(const std::string& path);
    // The record of that number, or null.
    static std::shared_ptr<ProfileHandle> Find(std::int32_t handle);
    // Takes the record out of the map and destroys its database.
    static void Release(const std::shared_ptr<ProfileHandle>& record);
    // Releases every record that owner created.
    static void ReleaseOwner(std::uint32_t owner);
    // Releases every record and starts numbering again at 0.
    static void ReleaseAll();

    std::unique_ptr<ProfileDB> db;
    std::uint32_t owner = 0;
    std::int32_t handle = -1;
    std::string path;
    std::string error;
    std::mutex inUse;

private:
    // Records are made by Create only, always shared.
    ProfileHandle() = default;
    static void DestroyDatabase(const std::shared_ptr<ProfileHandle>& record);
};
