// The live handles of the parser. A handle is the address of an object the
// table owns; a value the table does not hold is refused, never dereferenced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>

#include "cfgtree_loader.h"
#include "configuration.h"

struct SysObject {
    enum class Kind { Setup, Boards, Board, Processors, Processor };

    Kind kind;
    // Shared by every handle made from one load, so that a board or processor
    // stays usable after its setup has been freed.
    std::shared_ptr<CfgTree::Configuration> configuration;
    std::size_t board = 0;
    std::size_t processor = 0;

    CfgTree::Board& Board() const { return configuration->boards[board]; }
    CfgTree::Processor& Processor() const { return Board().processors[processor]; }
};

struct SysErrorObject {
    std::string message;
};

namespace CfgTree {

class HandleTable {
public:
    SysHandle Add(const SysObject& object);

    // The object behind a live handle of one of the kinds; throws
    // std::runtime_error "invalid <what> handle" otherwise.
    SysObject& Find(SysHandle handle, std::initializer_list<SysObject::Kind> kinds, const char* what) const;

    // Releases a live handle of one of the kinds; ignores any other value.
    void Release(SysHandle handle, std::initializer_list<SysObject::Kind> kinds);

    SysExceptionHandle AddException(const std::string& message);
    // "" for a value that is not a live exception.
    const char* ExceptionMessage(SysExceptionHandle exception) const;
    void ReleaseException(SysExceptionHandle exception);

    int32_t LiveCount() const;

private:
    SysObject* Lookup(SysHandle handle, std::initializer_list<SysObject::Kind> kinds) const;

    std::unordered_map<const SysObject*, std::unique_ptr<SysObject>> objects_;
    std::unordered_map<const SysErrorObject*, std::unique_ptr<SysErrorObject>> exceptions_;
};

}  // namespace CfgTree
