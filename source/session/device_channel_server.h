// The device's channel server: what hosts drive a device's channels through,
// and the sink that turns its routes' status changes into channel events,
// which its client list delivers on a thread of its own.
//
// Lock order: the status lock, then the tracing lock, then the client list's
// queue. The host calls the CChannelServer operations one at a time; route
// status changes arrive on the routes' status threads, several at once.
//
// A failing CChannelServer operation tells every client (a "Channel Error"
// event for the CPU), logs the text and throws it as
// Qx::Kel::Lumen::lumenToolsError. The channel drivers handed out stay the
// server's and stay valid until it is destroyed, also after the server drops
// them for a new receiver or a route that went away.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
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

class ReceiverDatabase_t;
struct ReceiverEntry_t;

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
    // The installed receivers ("None" first), read once.
    int GetNumRcvrs() override;
    // The receiver's name (unchanged for a bad index) and the tracing CPUs
    // whose route to that name is connected, appended.
    void GetRcvrInfo(int receiverIndex, std::string& name, std::string& secondText,
                     std::vector<std::string>& cpuNames) override;
    // The CPU joins the tracing CPUs and every client hears "CPU Added".
    void RegisterCPUForTrace(const char* cpuName) override;
    // Moves the CPU's channel to the receiver: a channel on another receiver
    // is disconnected and dropped; "None" makes no new one; the receiver's
    // route is connected and gets a channel driver unless it was connected
    // already.
    void SelectRcvr(const char* cpuName, std::uint32_t receiverIndex) override;
    void PrepCPUForTrace(const char* cpuName, std::uint32_t value, std::uintptr_t first, std::uintptr_t second,
                         std::uintptr_t third) override;
    void PrepCPUForTraceAsync(const char* cpuName, std::uint32_t value, std::uintptr_t first, std::uintptr_t second,
                              std::uintptr_t third) override;
    void KillJob(const char* cpuName, std::uint32_t jobNumber, bool mode) override;
    // The settings file is loaded into the route of the CPU's channel, which
    // then records.
    void ConfigureChannel(const char* cpuName, const char* settingsFile) override;
    void GetPinListForFunction(const char* cpuName, std::uint32_t function, std::uintptr_t further) override;
    // The route of the CPU's channel stops recording.
    void StopTrace(const char* cpuName) override;
    // The CPU's program file.
    void GetOutFile(const char* cpuName, std::string& path) override;
    // The program file's folder with backslashes: "C:/proj/app.out" gives
    // "C:\proj"; a name without a folder stays whole.
    void GetSourcePaths(const char* cpuName, std::string& folder) override;
    // Both give the tracing CPUs, in the order they were added.
    void GetTracingCpus(std::vector<std::string>& cpuNames) override;
    void GetTracingCpuInfo(const char* cpuName, Qx::Kel::Trace::CpuDescriptor* record) override;
    // The CPU's channel driver: the one kept while its route is connected,
    // else one over the first receiver (in list order) whose route for the
    // CPU is connected.
    void GetChannelDriver(const char* cpuName, Qx::Kel::Trace::CChannelDriver** driver) override;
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
    // Tells the clients, logs and throws.
    [[noreturn]] void channel_error(const std::string& cpuName, const std::string& text);
    void LoadReceivers();
    // The route of the CPU's channel; a channel error without one.
    TraceRoute_t& ChannelRoute(const std::string& cpuName);
    // The CPU's channel driver leaves the map for the retired ones.
    void RetireChannel(const std::string& cpuName);
    // A new channel driver of the CPU over the receiver, kept in the map.
    channel_driver_t* NewChannel(const std::string& cpuName, const std::string& receiverName);

    DeviceSupported_t* device_;

    // Declared before the client list, so that the drivers go only after the
    // clients heard the shutdown.
    std::map<std::string, std::unique_ptr<channel_driver_t>> channels_;
    std::vector<std::unique_ptr<channel_driver_t>> retiredChannels_;

    channel_client_list_t clients_;
    std::unique_ptr<ReceiverDatabase_t> receiverDatabase_;
    std::vector<ReceiverEntry_t> receivers_;

    std::mutex tracingLock_;
    std::vector<std::string> tracingCpus_;

    std::mutex statusLock_;
    // (CPU, receiver) -> the route's last status.
    std::map<std::pair<std::string, std::string>, TraceStatus_t> previousStatuses_;
};

}  // namespace EvxTrace
