// The base of every trace route. It implements the route interface once and
// owns what all routes share: the order of every operation, the status
// record and its publication to the device, the connection count, the status
// thread, the route's settings file, the "Synchronize with target" setting
// with the automatic start and stop it drives, the generic trace attributes
// and the locks. A route fills in the route steps (_Connect ... ) and sets
// the target slots in its constructor; it never re-implements a sequence.
//
// Steps get a copy of the record to change; the base publishes it. Every step
// but _GetDspStreamDecoderInfo runs with the route mutex held; an exception
// from a step is that step's failure, with its text as the error text.
//
// A concrete route's destructor must call DisconnectAll() first: its own
// _Disable and _Disconnect steps must run while it is still whole, and the
// status thread may be inside one of its steps until then.
//
// Locks, in the order they may be taken:
// - the connection lock, for Connect and Disconnect, so that a new connection
//   waits for the last disconnection to end;
// - the route mutex (recursive), for every operation but the name, status and
//   module queries and the decoder information, and for the status thread
//   around its receiver poll;
// - the publication lock, held while a record is stored and handed to the
//   device, so that the device sees the records in the order they were
//   stored;
// - the status lock, held only while the record is copied, compared or
//   stored.
// GetSettingsFileName takes none of them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "trace_route_platform.h"
#include "trace_status.h"

namespace EvxTrace {

class DeviceBase_t;
class TargetBase_t;

class TraceRouteBase_t : public TraceRoutePlatform_t {
public:
    // Throws std::runtime_error "NULL device" without a device. The record
    // starts at code 10, "Trace not connected".
    TraceRouteBase_t(DeviceBase_t* owningDevice, const std::string& cpuLocalName, const std::string& receiver);

    TraceRouteBase_t(const TraceRouteBase_t&) = delete;
    TraceRouteBase_t& operator=(const TraceRouteBase_t&) = delete;

    // TraceRoutePlatform_t.
    std::string GetSettingsFileName() override;
    bool GetStatus(TraceStatus_t& record) override;
    bool Connect(std::string& error) override;
    // Must not be called by a thread that holds the route mutex from an
    // outer call: the last disconnection waits for the status thread, which
    // may be waiting for that mutex.
    void Disconnect() override;
    bool IsConnected() override;
    bool IsRecording() override;
    std::string GetSourceName() override;
    bool Calibrate(std::string& error) override;
    bool Enable(bool resetBuffer, std::string& error) override;
    bool Disable(std::string& error) override;
    bool Reset(bool option, std::string& error) override;
    std::string GetReceiverType() override;
    bool SetConfiguration(const std::string& configuration, std::string& error) override;
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    uint64_t DataAvailable() override;
    bool ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                  std::string& error) override;
    bool GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                 std::string& error) override;
    bool UpdateReceiverProperties(TargetOperations::IProperty* receiverProperty) override;
    void GetModules(int32_t kind, std::vector<TraceModule_t*>& list) override;
    // Stops a status thread that DisconnectAll left running (then no step
    // runs), tells the device and logs.
    ~TraceRouteBase_t() override;
    void OnTargetStateChange(const std::string& cpuLocalName, int32_t state) override;

protected:
    // The route steps, in slot order.
    // Adds the route's trace settings below the property.
    virtual bool _CreateTraceProperties(TargetOperations::IProperty* property) = 0;
    // Takes the values of the property's sub-properties into the targets.
    virtual bool _RefreshTraceProperties(TargetOperations::IProperty* property) = 0;
    // Connects the path; on success leaves code 3 in the record.
    virtual bool _Connect(TraceStatus_t& record, std::string& error) = 0;
    virtual void _Disconnect(TraceStatus_t& record) = 0;
    // Starts capture and source trace.
    virtual bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) = 0;
    // Stops source trace and capture; sets dataAvailable from what was
    // captured.
    virtual bool _Disable(TraceStatus_t& record, std::string& error) = 0;
    virtual bool _Reset(TraceStatus_t& record, bool option, std::string& error) = 0;
    // Reads the settings file into the route's targets.
    virtual bool _SetConfiguration(const std::string& settingsPath, std::string& error) = 0;
    // Writes the targets' settings to the settings file.
    virtual bool _SaveConfiguration(const std::string& settingsPath, std::string& error) = 0;
    virtual bool _ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                           std::string& error) = 0;
    // Refreshes the record from the capture hardware or the receiver; called
    // by the status thread every 100 ms while recording or reading.
    virtual void _CheckRecordingStatus(TraceStatus_t& record) = 0;
    // One calibration step.
    virtual bool _Calibrate(TraceStatus_t& record, std::string& error) = 0;
    // Preparation before the first start after a connection.
    virtual bool _Initialize(std::string& error) = 0;
    // The number of 64-bit samples captured.
    virtual uint64_t _DataAvailable() = 0;
    // The route's own attributes; false for a name the route does not know.
    virtual bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                    std::string& error) = 0;
    virtual bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) = 0;
    // What the session needs to build the decoder; runs without the route
    // mutex.
    virtual bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                          std::string& error) = 0;

    // Publishes a record: stores it and hands it to the device, unless it
    // equals the stored one. A stored code 9 with dataAvailable set counts
    // as 7 in the comparison (and stays 7 when nothing else changed).
    // Called from a step, which holds the route mutex: the status thread
    // copies the record, polls and publishes under that mutex, so a record
    // published without it can be overwritten by the poll's older copy.
    void _UpdateStatus(const TraceStatus_t& record);
    // Publishes the current record with code 12, sub-code 0 and the text.
    void _SetErrorStatus(const std::string& text);
    bool IsSynchronizedWithTarget() const { return synchronizeWithTarget.load(); }
    // Drops every connection, so that the route's own steps stop capture and
    // disconnect the path; a second call does nothing. The first call of
    // every concrete route's destructor.
    void DisconnectAll();

    // Fixed at construction.
    DeviceBase_t* const device;
    const std::string cpuName;
    const std::string receiverName;

    // The targets on the route's path, set by the derived constructor and
    // never changed afterwards. GetModules hands out their trace modules.
    TargetBase_t* source = nullptr;
    TargetBase_t* sink = nullptr;
    TargetBase_t* auxiliary = nullptr;
    TargetBase_t* pinManager = nullptr;
    std::vector<TargetBase_t*> modules;

private:
    // The status thread: polls while recording or reading, moves the
    // progress on while configuring or preparing, else only sleeps.
    void _StatusPoller();
    void CheckRecordingStatusLocked();
    void AdvanceProgress();
    // Sleeps the period, or less when the last connection is dropped.
    void PauseStatusThread(std::chrono::milliseconds period);
    // Wakes the status thread and waits for it to end; connectCount is 0.
    void StopStatusThread();
    // Stores and hands over a record; the publication lock is held.
    void Publish(const TraceStatus_t& record);
    TraceStatus_t CopyStatus();
    // Records the end of capture or of the connection in the copy and
    // publishes it.
    void PublishIdle(TraceStatus_t& record, int32_t code, const char* text);
    // The last disconnection after the status thread ended: stops a
    // recording, disconnects the path.
    void DisconnectPath();
    // Builds the route's properties and the synchronize flag below the
    // property.
    bool BuildTraceProperties(TargetOperations::IProperty* property);
    // The attributes every route answers; false for another name.
    bool GetBaseAttribute(const std::string& name, std::string& value, int32_t& valueType);
    // DataAvailable in bytes.
    uint64_t BytesAvailable();

    TraceStatus_t status;
    std::thread statusThread;
    std::mutex connectionLock;
    std::recursive_mutex routeMutex;
    std::mutex publicationLock;
    std::mutex statusLock;
    // Ends the status thread's sleep early at the last disconnection.
    std::mutex wakeLock;
    std::condition_variable wakeStatusThread;
    std::atomic<bool> synchronizeWithTarget{true};
    // Written under routeMutex only.
    std::atomic<int32_t> connectCount{0};
    bool settingsLoaded = false;
};

}  // namespace EvxTrace
