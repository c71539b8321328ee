// State that must exist once per process although every module links its own
// copy of the platform layer. The members are emitted as unique symbols
// (STB_GNU_UNIQUE), which the dynamic loader merges across modules even when
// they are loaded with RTLD_LOCAL. They are linked into each module as an
// object file that the platform library hands its consumers, outside the
// static archive, so that --exclude-libs does not make them local.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string_view>

#include "platform/export.h"

namespace Platform {

struct QX_EXPORT ProcessShared {
    // Serialises every read and write of the process environment: glibc's
    // setenv may move the variable array under a concurrent getenv.
    static inline std::mutex environmentLock;

    // Serialises Xerces-C++'s XMLPlatformUtils::Initialize and Terminate,
    // which every module that parses XML calls on its own thread
    // (QX_KEL::XercesSession, xml_support.h).
    static inline std::mutex xercesLock;

    // What has been noted once for the process (FirstInProcess): hashes of
    // the keys in a fixed table, constant-initialised and never destroyed,
    // so that it outlives every module that uses it.
    struct Notes {
        std::mutex lock;
        std::uint64_t keys[64];
        std::size_t count;
    };
    static inline Notes notes{};

    // The ids of the children started through StartProcess and not yet
    // ended (process.h): only these may be ended by id. A fixed table,
    // constant-initialised and never destroyed; once it is full a further
    // child is started all the same but cannot be ended by id.
    struct StartedChildren {
        std::mutex lock;
        std::int64_t ids[64];
        std::size_t count;
    };
    static inline StartedChildren startedChildren{};
};

// True the first time any module of the process notes the key, false after:
// for what is to be said once per process, not once per module. Once the
// table is full every key counts as new.
inline bool FirstInProcess(std::string_view key)
{
    // FNV-1a.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char character : key) {
        hash = (hash ^ static_cast<unsigned char>(character)) * 1099511628211ull;
    }
    ProcessShared::Notes& notes = ProcessShared::notes;
    const std::lock_guard<std::mutex> guard(notes.lock);
    for (std::size_t index = 0; index < notes.count; ++index) {
        if (notes.keys[index] == hash) {
            return false;
        }
    }
    if (notes.count < std::size(notes.keys)) {
        notes.keys[notes.count++] = hash;
    }
    return true;
}

}  // namespace Platform
