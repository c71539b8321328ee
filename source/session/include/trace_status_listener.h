// The session's sink for route status changes of one device. The session
// hands it to its device with SetChannelServer when it creates its channel
// server, and takes it back (SetChannelServer with null) before it deletes
// that channel server or releases the device.
//
// Implemented by the session manager (source/session, by the session's
// channel server); declared here so that devices can report to it.
#pragma once

#include <string>

#include "platform/export.h"
#include "trace_status.h"

namespace EvxTrace {

class QX_EXPORT TraceStatusListener_t {
public:
    // Called on the route's status thread; several routes may report at the
    // same time.
    virtual void OnTraceStatusChange(const std::string& globalCpuName, const std::string& receiverName,
                                     const TraceStatus_t& status) = 0;

protected:
    // The session owns its listener; a device never deletes it.
    ~TraceStatusListener_t() = default;
};

}  // namespace EvxTrace
