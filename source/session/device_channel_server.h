// The device's channel server: what hosts drive a device's channels through,
// and the sink that turns its routes' status changes into channel events,
// which its client list delivers on a thread of its own.
//
// Lock order: the status lock, then the tracing lock, then the client list's
// queue. The host calls the CChannelServer operations one at a time; route
// status changes arrive on the routes' status threads, several at once.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "channel_client_list.h"
#include "channel_server.h"
#include "device_supported.h"
#include "trace_status.h"
#include "trace_status_listener.h"

namespace EvxTrace {

// The channel status record that clients hear for a route status: the text,
// the flags configured (not calibration required), can start, idle, can stop
// and data available, and the channel code of the route's state. A state
// with no channel code of its own (unknown, disconnected, the receiver's
// stopped-by-error) gives traceChannelNone.
channel_status_t convert_status(const TraceStatus_t& status);

// The trace operation that a route status belongs to: 1 while the route sets
// up, 3 while it reads its data back, else 0.
int32_t operation_of_status(const TraceStatus_t& status);

class DeviceSupported_t::channel_server_t : public Qx::Kel::Trace::CChannelServer,
                                            public Qx::Kel::Trace::ChannelClient,
                                            public TraceStatusListener_t {
public:
    explicit channel_server_t(DeviceSupported_t* device);
    // Delivers the shutdown to the clients still registered.
    ~channel_server_t() override;
    channel_server_t(const channel_server_t&) = delete;
    channel_server_t& operator=(const channel_server_t&) = delete;

    void RegisterForEvents(Qx::Kel::Trace::ChannelClient* client) override;
    void UnRegister(Qx::Kel::Trace::ChannelClient* client) override;
    // The CPU joins the tracing CPUs and every client hears "CPU Added".
    void RegisterCPUForTrace(const char* cpuName) override;
    void PrepCPUForTrace(const char* cpuName, std::uint32_t value, std::uintptr_t first, std::uintptr_t second,
                         std::uintptr_t third) override;
    void PrepCPUForTraceAsync(const char* cpuName, std::uint32_t value, std::uintptr_t first, std::uintptr_t second,
                              std::uintptr_t third) override;
    void KillJob(const char* cpuName, std::uint32_t jobNumber, bool mode) override;
    void GetPinListForFunction(const char* cpuName, std::uint32_t function, std::uintptr_t further) override;
    // The CPU's program file.
    void GetOutFile(const char* cpuName, std::string& path) override;
    // The program file's folder with backslashes: "C:/proj/app.out" gives
    // "C:\proj"; a name without a folder stays whole.
    void GetSourcePaths(const char* cpuName, std::string& folder) override;
    // Both give the tracing CPUs, in the order they were added.
    void GetTracingCpus(std::vector<std::string>& cpuNames) override;
    void GetAttachedCores(std::vector<std::string>& cpuNames) override;

    // Channel events go to every client; "CPU Added" and "Removed" also
    // change the tracing CPUs.
    void OnChannelEvent(const std::string& cpuName, channel_status_t status) override;
    void OnTraceOperationStart(const std::string& cpuName, int32_t operation, const std::string& operationText) override;
    void OnTraceOperationProgress(const std::string& cpuName, int32_t operation, const std::string& operationText,
                                  int32_t percent) override;
    void OnTraceOperationEnd(const std::string& cpuName, int32_t operation, const std::string& operationText) override;
    void OnFileLoaded(const std::string& cpuName, const std::string& file, const std::string& secondText) override;
    void OnTraceSystemShutdown() override;

    // A route's new status: the end and start of trace operations, the
    // progress of the running one, and a channel event when anything but
    // the progress changed.
    void OnTraceStatusChange(const std::string& globalCpuName, const std::string& receiverName,
                             const TraceStatus_t& status) override;

private:
    DeviceSupported_t* device_;
    channel_client_list_t clients_;

    std::mutex tracingLock_;
    std::vector<std::string> tracingCpus_;

    std::mutex statusLock_;
    // (CPU, receiver) -> the route's last status.
    std::map<std::pair<std::string, std::string>, TraceStatus_t> previousStatuses_;
};

}  // namespace EvxTrace
