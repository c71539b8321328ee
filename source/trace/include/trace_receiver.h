// A receiver object of a device ("Vanta Trace", ...): made by the device on a
// route's first request (DeviceBase_t::GetReceiver), shared by every route
// that asks for the same receiver name, and kept for the rest of the process.
// Routes find the concrete receiver by a run-time type test.
//
// Implemented by the trace routes subsystem (source/trace); declared here so
// that devices can keep receivers.
#pragma once

#include "platform/export.h"

namespace EvxTrace {
namespace Trace {

class QX_EXPORT Receiver_t {
public:
    virtual ~Receiver_t() = default;
};

}  // namespace Trace
}  // namespace EvxTrace
