// The external high-end trace receiver ("Vanta Trace"): the device's receiver
// object, which loads the receiver plug-in library named by the receiver
// database and hands every route to the receiver one channel. Routes whose
// trace leaves the chip through the same trace output share one transmitter
// connection (vanta_connection.h), which drives the plug-in's channel driver
// and lets the plug-in steer the trace port through the routes.
//
// Locks, in the order they may be taken: the receiver lock (recursive), held
// by every receiver, channel and connection operation, then a connection's
// small channel-table lock. The plug-in's calls back into a connection take
// only the channel-table lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "trace_receiver.h"
#include "trace_status.h"

namespace QX_KEL {
class uDll;
}  // namespace QX_KEL

namespace Qx {
namespace Kel {
namespace Trace {
class CReceiver;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace TargetOperations {
class IProperty;
}  // namespace TargetOperations

namespace EvxTrace {

class DeviceBase_t;
class TraceRoutePlatform_t;
class TraceRouteVanta_t;

namespace Trace {

class VantaConnection_t;

// The channel of one route on a receiver. Results are true on success; a
// failure leaves its text in error. Nothing throws.
class Channel_t {
public:
    virtual ~Channel_t();
    virtual std::string GetReceiverName() = 0;
    virtual std::string GetName() = 0;
    // The receiver's settings as properties below the route's property.
    virtual void AddTraceProperties(TargetOperations::IProperty* property) = 0;
    // Takes the host's edits of those properties into the settings.
    virtual bool RefreshTraceProperties(TargetOperations::IProperty* property) = 0;
    virtual bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                   std::string& error) = 0;
    virtual bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) = 0;
    virtual bool Connect(std::string& error) = 0;
    virtual bool Disconnect(std::string& error) = 0;
    virtual bool Calibrate(int32_t argument) = 0;
    virtual bool Enable(bool startFlag, std::string& error) = 0;
    virtual bool Disable(std::string& error) = 0;
    virtual bool TraceStatus(TraceStatus_t& status, std::string& error) = 0;
    virtual bool AvailableData(uint64_t& count, std::string& error) = 0;
    virtual bool ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                          std::string& error) = 0;
    // Reads the settings the receiver is to be configured with.
    virtual void SetConfiguration(const std::string& settingsFile) = 0;
};

// A route's channel on the external receiver: every operation goes to the
// connection of the route's trace output under the channel's name.
class VantaChannel_t : public Channel_t {
public:
    // Registers the name with the connection. Throws std::runtime_error for a
    // null route or connection, or with the connection's text when it
    // refuses the name.
    VantaChannel_t(const std::string& name, TraceRouteVanta_t* route, VantaConnection_t* connection);
    ~VantaChannel_t() override;

    std::string GetReceiverName() override;
    std::string GetName() override;
    void AddTraceProperties(TargetOperations::IProperty* property) override;
    bool RefreshTraceProperties(TargetOperations::IProperty* property) override;
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    bool Connect(std::string& error) override;
    bool Disconnect(std::string& error) override;
    bool Calibrate(int32_t argument) override;
    bool Enable(bool startFlag, std::string& error) override;
    bool Disable(std::string& error) override;
    bool TraceStatus(TraceStatus_t& status, std::string& error) override;
    bool AvailableData(uint64_t& count, std::string& error) override;
    bool ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                  std::string& error) override;
    void SetConfiguration(const std::string& settingsFile) override;

    TraceRouteVanta_t* GetRoute() const { return route_; }
    VantaConnection_t* GetConnection() const { return connection_; }

private:
    const std::string name_;
    TraceRouteVanta_t* const route_;
    VantaConnection_t* const connection_;
};

class VantaReceiver_t : public Receiver_t {
public:
    // Null, with "Failed to create Vanta Receiver: " and the reason in error,
    // when the receiver cannot be made.
    static VantaReceiver_t* Construct(DeviceBase_t* device, std::string& error);

    // Loads the plug-in and creates its receiver; throws std::runtime_error
    // with the reason.
    explicit VantaReceiver_t(DeviceBase_t* device);
    // Frees the channels, releases every channel driver and frees the
    // connections, then gives the plug-in's receiver back: nothing reaches
    // the plug-in afterwards. The library stays loaded, since the plug-in's
    // own threads may outlive its receiver.
    ~VantaReceiver_t() override;

    VantaReceiver_t(const VantaReceiver_t&) = delete;
    VantaReceiver_t& operator=(const VantaReceiver_t&) = delete;

    // The route's channel, made on first request; null with the reason in
    // error when the route is not a route to this receiver or its CPU uses
    // another trace output already.
    VantaChannel_t* CreateChannel(TraceRoutePlatform_t* route, std::string& error);
    // Frees a channel of this receiver; anything else is logged and left.
    void DestroyChannel(Channel_t* channel);

    // Stops every recording connection and lists them; false at the first
    // that does not stop.
    bool StopAllRecording(std::vector<VantaConnection_t*>& stopped);
    // Starts again every listed connection that is not recording.
    bool RestartRecording(const std::vector<VantaConnection_t*>& stopped);

    Qx::Kel::Trace::CReceiver* GetReceiverObject() const { return receiverObject_; }
    DeviceBase_t* GetOwningDevice() const { return device_; }
    // The receiver lock, which every operation of its connections holds.
    std::recursive_mutex& ReceiverLock() { return lock_; }

private:
    struct ChannelEntry {
        std::string output;
        std::unique_ptr<VantaChannel_t> channel;
    };

    // The channel for the route's CPU, made when there is none; throws with
    // the reason.
    VantaChannel_t* FindOrMakeChannel(TraceRouteVanta_t& route);
    void DestroyReceiverObject();

    DeviceBase_t* const device_;
    std::string libraryName_;
    std::unique_ptr<QX_KEL::uDll> library_;
    std::recursive_mutex lock_;
    // By the route's CPU name.
    std::map<std::string, ChannelEntry> channels_;
    // By trace output name.
    std::map<std::string, std::unique_ptr<VantaConnection_t>> connections_;
    Qx::Kel::Trace::CReceiver* receiverObject_ = nullptr;
};

}  // namespace Trace
}  // namespace EvxTrace
