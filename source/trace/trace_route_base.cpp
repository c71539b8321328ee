// The route base: the order of every route operation, the status record and
// its publication, the connection count and the status thread.
#include "trace_route_base.h"

#include <exception>
#include <stdexcept>

#include "EvxPropertyKit.h"
#include "device_base.h"
#include "platform/filesystem.h"
#include "platform_log.h"
#include "property_tree_helpers.h"
#include "receiver_plugin.h"
#include "target_base.h"
#include "trace_faces.h"
#include "trace_option_tables.h"
#include "uEnvironment.h"
#include "uString.h"

namespace EvxTrace {

namespace {

constexpr const char* kSettingsDirVariable = "QX_TRACE_SETTINGS_DIR";

// Polling periods of the status thread.
constexpr std::chrono::milliseconds kRecordingPollPeriod{100};
constexpr std::chrono::milliseconds kProgressPeriod{200};
constexpr std::chrono::milliseconds kIdlePeriod{500};
// The progress shown while configuring or preparing stops short of done.
constexpr int32_t kProgressJumpFrom = 90;
constexpr int32_t kProgressLimit = 99;
constexpr int32_t kProgressDone = 100;

// Value types of trace attributes.
constexpr int32_t kBooleanValue = 0;
constexpr int32_t kIntegerValue = 2;
constexpr int32_t kRealValue = 6;

constexpr uint64_t kBytesPerSample = 8;

enum class BaseAttribute { BufferWrapped, BufferSampleSize, TimingClockFrequency };

// The attributes every route answers when its own step does not; names match
// exactly, letter case included.
const struct {
    const char* name;
    BaseAttribute attribute;
} kBaseAttributes[] = {
    {"Buffer Wrapped", BaseAttribute::BufferWrapped},
    {"ETMIsBufferWrapped", BaseAttribute::BufferWrapped},
    {"STM_Buffer_Wrapped", BaseAttribute::BufferWrapped},
    {"BufferSampleSize", BaseAttribute::BufferSampleSize},
    {"Timing Clock Frequency", BaseAttribute::TimingClockFrequency},
};

// Runs a route step. An exception is the step's failure: its text becomes
// the error text and is logged, so that none leaves a route operation or the
// status thread.
template <typename Step>
bool RunStep(const char* step, std::string& error, Step&& call)
{
    try {
        return call();
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "Unknown exception";
    }
    const std::string function = std::string("EvxTrace::TraceRouteBase_t::") + step;
    PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Exception: %s", error.c_str());
    return false;
}

// Runs a route step without an error text of its own; the fallback when it
// throws.
template <typename Result, typename Step>
Result RunStepQuietly(const char* step, Result fallback, Step&& call)
{
    Result result = fallback;
    std::string error;
    RunStep(step, error, [&] {
        result = call();
        return true;
    });
    return result;
}

// What a start or an end makes void: the possible actions, captured data and
// a wrapped buffer.
void ClearActivity(TraceStatus_t& record)
{
    record.canStart = false;
    record.idle = false;
    record.canStop = false;
    record.dataAvailable = false;
    record.bufferWrapped = false;
}

DeviceBase_t* CheckedDevice(DeviceBase_t* device)
{
    if (device == nullptr) {
        throw std::runtime_error("NULL device");
    }
    return device;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

TraceRouteBase_t::TraceRouteBase_t(DeviceBase_t* owningDevice, const std::string& cpuLocalName,
                                   const std::string& receiver)
    : device(CheckedDevice(owningDevice)), cpuName(cpuLocalName), receiverName(receiver)
{
    status.code = TraceStatusCode::Disconnected;
    status.text = "Trace not connected";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::TraceRouteBase_t::TraceRouteBase_t", "Created trace route %p",
                 static_cast<void*>(this));
}

TraceRouteBase_t::~TraceRouteBase_t()
{
    static constexpr const char* kFunction = "EvxTrace::TraceRouteBase_t::~TraceRouteBase_t";
    if (connectCount.load() > 0) {
        // The derived route is gone: none of its steps may run any more.
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction,
                     "Trace route %p destroyed while connected: status thread stopped, path not disconnected",
                     static_cast<void*>(this));
        std::lock_guard<std::recursive_mutex> lock(routeMutex);
        connectCount.store(0);
    }
    StopStatusThread();
    device->OnTraceRouteDestroyed(cpuName, receiverName);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Deleted trace route %p", static_cast<void*>(this));
}

void TraceRouteBase_t::DisconnectAll()
{
    while (connectCount.load() > 0) {
        Disconnect();
    }
}

// ---------------------------------------------------------------------------
// Names and status

std::string TraceRouteBase_t::GetSettingsFileName()
{
    std::string folder = QX_KEL::uEnvironment::GetVariable(kSettingsDirVariable);
    if (folder.empty()) {
        // Never the root of the file system: the user's trace settings folder.
        try {
            QX_KEL::uEnvironment::GetTraceSettingsDirectory(folder);
        } catch (const std::exception&) {
            folder.clear();
        }
    }
    std::string cpu = cpuName;
    QX_KEL::uString::Replace(cpu, "/", "-");
    const std::string fileName = "TraceCntrl-" + cpu + "-" + receiverName + ".xml";
    return folder.empty() ? fileName : folder + Platform::kPathSeparator + fileName;
}

bool TraceRouteBase_t::GetStatus(TraceStatus_t& record)
{
    record = CopyStatus();
    return true;
}

bool TraceRouteBase_t::IsConnected()
{
    return connectCount.load() > 0;
}

bool TraceRouteBase_t::IsRecording()
{
    return CopyStatus().code == TraceStatusCode::Recording;
}

std::string TraceRouteBase_t::GetSourceName()
{
    return cpuName;
}

std::string TraceRouteBase_t::GetReceiverType()
{
    return receiverName;
}

TraceStatus_t TraceRouteBase_t::CopyStatus()
{
    std::lock_guard<std::mutex> lock(statusLock);
    return status;
}

void TraceRouteBase_t::_UpdateStatus(const TraceStatus_t& record)
{
    std::lock_guard<std::mutex> publication(publicationLock);
    Publish(record);
}

void TraceRouteBase_t::Publish(const TraceStatus_t& record)
{
    {
        std::lock_guard<std::mutex> lock(statusLock);
        // Reading has ended once the data is there.
        if (status.code == TraceStatusCode::Reading && status.dataAvailable) {
            status.code = TraceStatusCode::Stopped;
        }
        if (record == status) {
            return;
        }
        status = record;
    }
    // A listener that throws must not end the status thread.
    RunStepQuietly("_UpdateStatus", true, [&] {
        device->NotifyChannelServer(cpuName, receiverName, record);
        return true;
    });
}

void TraceRouteBase_t::_SetErrorStatus(const std::string& text)
{
    TraceStatus_t record = CopyStatus();
    record.code = TraceStatusCode::Error;
    record.subCode = 0;
    record.text = text;
    _UpdateStatus(record);
}

void TraceRouteBase_t::PublishIdle(TraceStatus_t& record, int32_t code, const char* text)
{
    record.code = code;
    record.text = text;
    ClearActivity(record);
    record.initializePending = true;
    _UpdateStatus(record);
}

// ---------------------------------------------------------------------------
// Connection

bool TraceRouteBase_t::Connect(std::string& error)
{
    std::lock_guard<std::mutex> connection(connectionLock);
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    if (connectCount.load() > 0) {
        connectCount.fetch_add(1);
        return true;
    }
    TraceStatus_t record = CopyStatus();
    record.code = TraceStatusCode::CpuAdded;
    record.text = "Tracing CPU Added";
    record.initializePending = true;
    _UpdateStatus(record);
    // A failed connection leaves the record at "Tracing CPU Added": the
    // caller has the reason.
    if (!RunStep("_Connect", error, [&] { return _Connect(record, error); })) {
        return false;
    }
    _UpdateStatus(record);
    connectCount.store(1);
    try {
        statusThread = std::thread(&TraceRouteBase_t::_StatusPoller, this);
    } catch (const std::exception& failure) {
        error = failure.what();
        connectCount.store(0);
        DisconnectPath();
        return false;
    }
    return true;
}

void TraceRouteBase_t::Disconnect()
{
    std::lock_guard<std::mutex> connection(connectionLock);
    std::unique_lock<std::recursive_mutex> lock(routeMutex);
    if (connectCount.load() == 0 || connectCount.fetch_sub(1) > 1) {
        return;
    }
    // The status thread may be waiting for the route mutex to poll.
    lock.unlock();
    StopStatusThread();
    lock.lock();
    DisconnectPath();
}

void TraceRouteBase_t::DisconnectPath()
{
    TraceStatus_t record = CopyStatus();
    if (record.code == TraceStatusCode::Recording) {
        std::string ignored;
        RunStep("_Disable", ignored, [&] { return _Disable(record, ignored); });
        PublishIdle(record, TraceStatusCode::Stopped, "Trace disabled");
    }
    RunStepQuietly("_Disconnect", true, [&] {
        _Disconnect(record);
        return true;
    });
    PublishIdle(record, TraceStatusCode::Disconnected, "Trace disconnected");
}

// ---------------------------------------------------------------------------
// Capture

bool TraceRouteBase_t::Enable(bool resetBuffer, std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    if (connectCount.load() == 0) {
        error = "Route is not connected";
        return false;
    }
    TraceStatus_t record = CopyStatus();
    record.code = TraceStatusCode::Configuring;
    record.text = "Configuring Trace";
    record.subCode = 0;
    ClearActivity(record);
    record.progress = 0;
    _UpdateStatus(record);

    bool started = true;
    if (record.initializePending) {
        started = RunStep("_Initialize", error, [&] { return _Initialize(error); });
        if (started) {
            record.progress = kProgressDone;
            record.initializePending = false;
            _UpdateStatus(record);
        }
    }
    if (started) {
        started = RunStep("_Enable", error, [&] { return _Enable(record, resetBuffer, error); });
    }
    if (!started) {
        _SetErrorStatus(error);
        return false;
    }
    record.code = TraceStatusCode::Recording;
    record.text = "Recording trace data ";
    _UpdateStatus(record);
    // Recording has started whatever the saving gives; its error text is
    // left for the caller.
    const std::string settingsFile = GetSettingsFileName();
    RunStep("_SaveConfiguration", error, [&] { return _SaveConfiguration(settingsFile, error); });
    return true;
}

bool TraceRouteBase_t::Disable(std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    if (connectCount.load() == 0) {
        error = "Trace is not connected";
        return false;
    }
    TraceStatus_t record = CopyStatus();
    if (record.code != TraceStatusCode::Recording) {
        return true;
    }
    if (!RunStep("_Disable", error, [&] { return _Disable(record, error); })) {
        _SetErrorStatus(error);
        return false;
    }
    const uint64_t bytes = BytesAvailable();
    record.text = "Stopped due to user request - " + std::to_string(bytes) + " bytes of data available";
    // Data counted but not yet there is still being read.
    record.code = bytes > 0 && !record.dataAvailable ? TraceStatusCode::Reading : TraceStatusCode::Stopped;
    _UpdateStatus(record);
    return true;
}

bool TraceRouteBase_t::Reset(bool option, std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    if (connectCount.load() == 0) {
        return false;
    }
    TraceStatus_t record = CopyStatus();
    if (!RunStep("_Reset", error, [&] { return _Reset(record, option, error); })) {
        _SetErrorStatus(error);
        return false;
    }
    _UpdateStatus(record);
    return true;
}

bool TraceRouteBase_t::Calibrate(std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    TraceStatus_t record = CopyStatus();
    if (!record.calibrationPending) {
        return true;
    }
    if (!RunStep("_Calibrate", error, [&] { return _Calibrate(record, error); })) {
        return false;
    }
    _UpdateStatus(record);
    return true;
}

bool TraceRouteBase_t::SetConfiguration(const std::string& configuration, std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    return RunStep("_SetConfiguration", error, [&] { return _SetConfiguration(configuration, error); });
}

uint64_t TraceRouteBase_t::DataAvailable()
{
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    return RunStepQuietly("_DataAvailable", uint64_t{0}, [&] { return _DataAvailable(); });
}

uint64_t TraceRouteBase_t::BytesAvailable()
{
    return DataAvailable() * kBytesPerSample;
}

bool TraceRouteBase_t::ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                                std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    if (buffer == nullptr && sampleCount > 0) {
        samplesRead = 0;
        error = "No buffer to read trace data into";
        return false;
    }
    return RunStep("_ReadData", error,
                   [&] { return _ReadData(firstSample, sampleCount, buffer, samplesRead, error); });
}

bool TraceRouteBase_t::GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                               std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::TraceRouteBase_t::GetDspStreamDecoderInfo";
    PLATFORM_LOG_ENTRY(kFunction);
    const bool found = RunStep("_GetDspStreamDecoderInfo", error, [&] {
        return _GetDspStreamDecoderInfo(dataType, dataFormat, decoderName, error);
    });
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction,
                 "Return success(%s), dataType(%d), dataFormat(%d), decoderName(%s)", found ? "true" : "false",
                 dataType, dataFormat, decoderName.c_str());
    return found;
}

// ---------------------------------------------------------------------------
// Attributes

bool TraceRouteBase_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                         std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::TraceRouteBase_t::GetTraceAttribute";
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    if (RunStep("_GetTraceAttribute", error, [&] { return _GetTraceAttribute(name, value, valueType, error); })) {
        return true;
    }
    PLATFORM_LOG_ENTRY(kFunction);
    if (!GetBaseAttribute(name, value, valueType)) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Unknown Attribute %s", name.c_str());
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Fetch Attribute %s = %s.", name.c_str(), value.c_str());
    return true;
}

bool TraceRouteBase_t::GetBaseAttribute(const std::string& name, std::string& value, int32_t& valueType)
{
    for (const auto& row : kBaseAttributes) {
        if (name != row.name) {
            continue;
        }
        switch (row.attribute) {
        case BaseAttribute::BufferWrapped:
            valueType = kBooleanValue;
            value = CopyStatus().bufferWrapped ? "1" : "0";
            break;
        case BaseAttribute::BufferSampleSize:
            valueType = kIntegerValue;
            value = std::to_string(BytesAvailable());
            break;
        case BaseAttribute::TimingClockFrequency:
            valueType = kRealValue;
            value = "0.0";
            break;
        }
        return true;
    }
    return false;
}

bool TraceRouteBase_t::SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::TraceRouteBase_t::SetTraceAttribute";
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    const bool known = RunStep("_SetTraceAttribute", error, [&] { return _SetTraceAttribute(name, value, error); });
    if (known) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Set attribute %s = %s.", name.c_str(), value.c_str());
    } else {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Unknown Attribute %s", name.c_str());
    }
    return known;
}

// ---------------------------------------------------------------------------
// Properties and modules

bool TraceRouteBase_t::UpdateReceiverProperties(TargetOperations::IProperty* receiverProperty)
{
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    if (!settingsLoaded) {
        // The saved settings reach the targets once; a missing file is no
        // error.
        std::string ignored;
        const std::string settingsFile = GetSettingsFileName();
        RunStep("_SetConfiguration", ignored, [&] { return _SetConfiguration(settingsFile, ignored); });
        settingsLoaded = true;
    }
    if (receiverProperty == nullptr) {
        return false;
    }
    if (receiverProperty->GetNumSubProperties() == 0) {
        return BuildTraceProperties(receiverProperty);
    }
    synchronizeWithTarget.store(GetBooleanProperty(receiverProperty, SyncWithTargetName));
    if (!RunStepQuietly("_RefreshTraceProperties", false,
                        [&] { return _RefreshTraceProperties(receiverProperty); })) {
        return false;
    }
    auto* kitProperty = dynamic_cast<TargetOperations::Property*>(receiverProperty);
    if (kitProperty == nullptr) {
        return false;
    }
    kitProperty->RemoveAllSubProperties();
    return BuildTraceProperties(receiverProperty);
}

bool TraceRouteBase_t::BuildTraceProperties(TargetOperations::IProperty* property)
{
    const bool created =
        RunStepQuietly("_CreateTraceProperties", false, [&] { return _CreateTraceProperties(property); });
    TargetOperations::IProperty* synchronize =
        AddPropertyPath(property, "", SyncWithTargetName, SyncWithTargetDescription, kBooleanKind);
    SetBooleanValue(synchronize, synchronizeWithTarget.load());
    return created;
}

void TraceRouteBase_t::GetModules(int32_t kind, std::vector<TraceModule_t*>& list)
{
    list.clear();
    const auto add = [&list](TargetBase_t* target) {
        TraceModule_t* module = target != nullptr ? target->GetTraceModule() : nullptr;
        if (module != nullptr) {
            list.push_back(module);
        }
    };
    switch (kind) {
    case ModuleSource:
        add(source);
        break;
    case ModuleSink:
        add(sink);
        break;
    case ModuleAuxiliary:
        add(auxiliary);
        break;
    case ModuleOther:
        for (TargetBase_t* target : modules) {
            add(target);
        }
        break;
    case ModulePinManager:
        add(pinManager);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Automatic start and stop

void TraceRouteBase_t::OnTargetStateChange(const std::string& cpuLocalName, int32_t state)
{
    static constexpr const char* kFunction = "EvxTrace::TraceRouteBase_t::OnTargetStateChange";
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    if (cpuLocalName != cpuName || !synchronizeWithTarget.load()) {
        return;
    }
    const int32_t code = CopyStatus().code;
    std::string error;
    if (state == Qx::Kel::Trace::kTargetPreRun && code == TraceStatusCode::Stopped) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s", "Target running.  Automatically start trace");
        if (!Enable(true, error)) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Failed to start trace: %s", error.c_str());
        }
    } else if ((state == Qx::Kel::Trace::kTargetHalted || state == Qx::Kel::Trace::kTargetHaltedToo) &&
               code == TraceStatusCode::Recording) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s", "Target halted.  Automatically stop trace");
        if (!Disable(error)) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Failed to stop trace: %s", error.c_str());
        }
    }
}

// ---------------------------------------------------------------------------
// Status thread

void TraceRouteBase_t::_StatusPoller()
{
    try {
        while (connectCount.load() > 0) {
            const int32_t code = CopyStatus().code;
            if (code == TraceStatusCode::Recording || code == TraceStatusCode::Reading) {
                CheckRecordingStatusLocked();
                PauseStatusThread(kRecordingPollPeriod);
            } else if (code == TraceStatusCode::Configuring || code == TraceStatusCode::Preparing) {
                AdvanceProgress();
                PauseStatusThread(kProgressPeriod);
            } else {
                PauseStatusThread(kIdlePeriod);
            }
        }
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::TraceRouteBase_t::_StatusPoller", "Status thread ended: %s",
                     failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::TraceRouteBase_t::_StatusPoller", "Status thread ended: %s",
                     "Unknown exception");
    }
}

void TraceRouteBase_t::CheckRecordingStatusLocked()
{
    // The copy is taken and published under the route mutex, so that a poll
    // never overwrites what an operation published in between.
    std::lock_guard<std::recursive_mutex> lock(routeMutex);
    TraceStatus_t record = CopyStatus();
    if (connectCount.load() == 0 ||
        (record.code != TraceStatusCode::Recording && record.code != TraceStatusCode::Reading)) {
        return;
    }
    RunStepQuietly("_CheckRecordingStatus", true, [&] {
        _CheckRecordingStatus(record);
        return true;
    });
    _UpdateStatus(record);
}

void TraceRouteBase_t::AdvanceProgress()
{
    // Without the route mutex, so that the progress moves on while a start
    // holds it; the stored record is advanced in one step, so that a newer
    // record is never overwritten.
    std::lock_guard<std::mutex> publication(publicationLock);
    TraceStatus_t record = CopyStatus();
    if (record.code != TraceStatusCode::Configuring && record.code != TraceStatusCode::Preparing) {
        return;
    }
    record.progress = record.progress >= kProgressJumpFrom ? kProgressLimit : record.progress + 1;
    Publish(record);
}

void TraceRouteBase_t::PauseStatusThread(std::chrono::milliseconds period)
{
    std::unique_lock<std::mutex> lock(wakeLock);
    wakeStatusThread.wait_for(lock, period, [this] { return connectCount.load() == 0; });
}

void TraceRouteBase_t::StopStatusThread()
{
    {
        // Taken once, so that the thread either sees the count at 0 before
        // it waits or is waiting when woken.
        std::lock_guard<std::mutex> lock(wakeLock);
    }
    wakeStatusThread.notify_all();
    if (statusThread.joinable()) {
        statusThread.join();
    }
}

}  // namespace EvxTrace
