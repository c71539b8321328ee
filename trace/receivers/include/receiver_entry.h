// What the receiver libraries' factory pairs share: the process's one
// receiver, counted (made by the first CreateRcvr, handed back by the
// DestroyRcvr that gives back the last reference), and the copy of a CPU name
// into a buffer of GetAttachedCpuNames.
//
// Each library keeps its own receiver: symbols are hidden. Not synchronised:
// callers serialise CreateRcvr, DestroyRcvr and the receiver's operations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "receiver_plugin.h"

namespace Qx {
namespace Kel {
namespace Trace {

template <typename Receiver>
class CountedReceiver {
public:
    // The receiver, made by make() (which answers it or throws) when there
    // is none, with one more reference. What make throws passes on and
    // leaves no receiver and the count as it was. made tells whether this
    // call made it.
    template <typename Make>
    static Receiver* Acquire(Make&& make, bool& made)
    {
        State& state = TheState();
        made = state.receiver == nullptr;
        if (made) {
            state.receiver = make();
        }
        ++state.references;
        return state.receiver;
    }

    // Gives back one reference of the receiver. When that was the last one
    // the receiver is forgotten and answered, for the caller to delete; null
    // otherwise, and for any other pointer or with no reference left, which
    // change nothing.
    static Receiver* Release(const CReceiver* receiver)
    {
        State& state = TheState();
        if (receiver == nullptr || receiver != state.receiver || state.references == 0) {
            return nullptr;
        }
        if (--state.references > 0) {
            return nullptr;
        }
        Receiver* last = state.receiver;
        state.receiver = nullptr;
        return last;
    }

    // The references held.
    static std::uint32_t References() { return TheState().references; }

private:
    struct State {
        Receiver* receiver = nullptr;
        std::uint32_t references = 0;
    };

    // Trivially destroyed: the exports still find it while the process ends.
    static State& TheState()
    {
        static State state;
        return state;
    }
};

// Copies the name into a GetAttachedCpuNames buffer: at most
// kReceiverCpuNameSize - 1 characters, terminated.
inline void CopyReceiverCpuName(char* buffer, const char* name)
{
    const std::size_t length = std::min(std::strlen(name), kReceiverCpuNameSize - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
