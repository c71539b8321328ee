#include "soc_receivers.h"

#include <mutex>
#include <vector>

#include "receiver_names.h"
#include "trace_receiver_vanta.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// Receivers live until the process ends: the list keeps each one reachable
// and is never destroyed, so no plug-in is told to end at exit, when its
// library may be gone already.
void KeepForProcess(Trace::Receiver_t* receiver)
{
    static std::mutex listLock;
    static auto* receivers = new std::vector<Trace::Receiver_t*>();
    const std::lock_guard<std::mutex> hold(listLock);
    receivers->push_back(receiver);
}

}  // namespace

Trace::Receiver_t* CreateSocReceiver(DeviceBase_t* device, const std::string& receiverName, std::string& error)
{
    if (receiverName != Trace::kVantaTraceReceiverName) {
        error = "Receiver is not supported on this device";
        return nullptr;
    }
    Trace::VantaReceiver_t* receiver = Trace::VantaReceiver_t::Construct(device, error);
    if (receiver != nullptr) {
        KeepForProcess(receiver);
    }
    return receiver;
}

}  // namespace SocCommon
}  // namespace EvxTrace
