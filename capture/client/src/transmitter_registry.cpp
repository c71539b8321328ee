/*
 * Shares transmitters by name across the process and counts their users. AcquireTransmitter
 * returns the entry registered under a name or builds one, with the class chosen from the name,
 * and ReleaseTransmitter destroys it when the count runs out. Each successful acquire needs one
 * release with the pointer it returned.
 */
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "capture_exception.h"
#include "transmitters.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

// The process's transmitters, in the order they were made. Never destroyed:
// a host may release its transmitters at exit.
std::vector<RefCountedXmtrImpl*>& Registry()
{
    static std::vector<RefCountedXmtrImpl*>& registry = *new std::vector<RefCountedXmtrImpl*>;
    return registry;
}

std::unique_ptr<Transmitter> MakeTransmitter(FrontEnd* frontEnd, const std::string& name,
                                             Qx::Kel::Trace::CXmtrBase* xmtr, int first, int second, int cpuKind,
                                             const Qx::Kel::Trace::RivoRcvr::ChannelSettings* settings)
{
    // This kind and "external" take second as their port, while the lumen transmitter takes first.
    if (name == "fpga") {
        return std::make_unique<TransmitterFpga_1>(frontEnd, second);
    }
    if (name == "external") {
        return std::make_unique<TransmitterBase_1>(frontEnd, second);
    }
    return std::make_unique<TransmitterLumen_1>(frontEnd, name.c_str(), xmtr, first, cpuKind, settings);
}

}  // namespace

Transmitter* AcquireTransmitter(FrontEnd* frontEnd, const char* name, Qx::Kel::Trace::CXmtrBase* xmtr, int first,
                                int second, int cpuKind, const Qx::Kel::Trace::RivoRcvr::ChannelSettings* settings)
{
    if (name == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eNULL, "transmitter name");
    }
    std::vector<RefCountedXmtrImpl*>& registry = Registry();
    // The name alone is the key. When it is found, the other arguments are ignored and the caller
    // shares a transmitter built with the first caller's port and settings.
    for (RefCountedXmtrImpl* entry : registry) {
        if (entry->name == name) {
            ++entry->useCount;
            return entry->transmitter.get();
        }
    }
    try {
        auto entry = std::make_unique<RefCountedXmtrImpl>();
        entry->name = name;
        entry->transmitter = MakeTransmitter(frontEnd, entry->name, xmtr, first, second, cpuKind, settings);
        // The unique_ptr still owns the entry here, so a push_back that throws does not leak it;
        // release() follows once the registry holds it.
        registry.push_back(entry.get());
        return entry.release()->transmitter.get();
    } catch (const std::bad_alloc&) {
        throw Exception(__FILE__, __LINE__, Exception::eALLOC, name);
    }
}

void ReleaseTransmitter(Transmitter* transmitter)
{
    std::vector<RefCountedXmtrImpl*>& registry = Registry();
    const auto found = std::find_if(registry.begin(), registry.end(), [transmitter](const RefCountedXmtrImpl* entry) {
        return entry->transmitter.get() == transmitter;
    });
    // A pointer that is not registered, null included, is ignored. A count of 2 drops to 1 and
    // returns here; the next release reaches 0 and goes on.
    if (found == registry.end() || --(*found)->useCount > 0) {
        return;
    }
    // Owns the entry until the function ends, so the transmitter's destructor runs after the entry
    // has left the registry.
    const std::unique_ptr<RefCountedXmtrImpl> entry(*found);
    registry.erase(found);
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
