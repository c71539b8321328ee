/*
 * Owns the objects behind the parser's handles in two maps keyed by each object's own address, so
 * a handle is checked by a map search before anything is read through it. Find and Release share
 * Lookup, which also matches the kind; exceptions live in a map of their own and have no kind. No
 * lock is taken here, so concurrent callers must serialise their calls.
 */
#include "handle_table.h"

#include <algorithm>
#include <stdexcept>

namespace CfgTree {

SysHandle HandleTable::Add(const SysObject& object)
{
    auto owned = std::make_unique<SysObject>(object);
    // Taken before the move empties owned. The object stays at this heap address when the map
    // rehashes, so the handle stays valid until its release.
    SysObject* handle = owned.get();
    objects_.emplace(handle, std::move(owned));
    return handle;
}

SysObject* HandleTable::Lookup(SysHandle handle, std::initializer_list<SysObject::Kind> kinds) const
{
    const auto found = objects_.find(handle);
    if (found == objects_.end() || std::find(kinds.begin(), kinds.end(), found->second->kind) == kinds.end()) {
        return nullptr;
    }
    return found->second.get();
}

SysObject& HandleTable::Find(SysHandle handle, std::initializer_list<SysObject::Kind> kinds, const char* what) const
{
    SysObject* object = Lookup(handle, kinds);
    if (object == nullptr) {
        throw std::runtime_error(std::string("invalid ") + what + " handle");
    }
    return *object;
}

void HandleTable::Release(SysHandle handle, std::initializer_list<SysObject::Kind> kinds)
{
    if (Lookup(handle, kinds) != nullptr) {
        objects_.erase(handle);
    }
}

SysExceptionHandle HandleTable::AddException(const std::string& message)
{
    auto owned = std::make_unique<SysErrorObject>(SysErrorObject{message});
    SysErrorObject* handle = owned.get();
    exceptions_.emplace(handle, std::move(owned));
    return handle;
}

const char* HandleTable::ExceptionMessage(SysExceptionHandle exception) const
{
    const auto found = exceptions_.find(exception);
    // The pointer reaches into the stored message and dies with ReleaseException.
    return found == exceptions_.end() ? "" : found->second->message.c_str();
}

void HandleTable::ReleaseException(SysExceptionHandle exception)
{
    exceptions_.erase(exception);
}

int32_t HandleTable::LiveCount() const
{
    return static_cast<int32_t>(objects_.size() + exceptions_.size());
}

}  // namespace CfgTree
