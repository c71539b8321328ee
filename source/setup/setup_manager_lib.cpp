#include "setup_manager_lib.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>

#include "id_layouts.h"
#include "platform_log.h"
#include "probe_settings.h"
#include "sys_setup_wrappers.h"
#include "uEnvironment.h"

namespace EvxTrace {

namespace {

const char kInitialize[] = "EvxTrace::SetupManagerImpl_t::initialize";
const char kLoadFailure[] = "Setup Manager: Failure to load connection info: ";

// A board data file is generated under up to six names before giving up.
constexpr int kGenerationAttempts = 6;

// A processor id's kind is its family, its sub-kind its subfamily.
struct ProcessorKind {
    explicit ProcessorKind(int32_t id)
        : kind(QX_KEL::ProcessorId::kFamily.Get(static_cast<uint32_t>(id))),
          subKind(QX_KEL::ProcessorId::kSubfamily.Get(static_cast<uint32_t>(id)))
    {
    }
    ProcessorKind() = default;

    bool IsRouter() const { return kind == 224 && subKind <= 1; }
    bool IsTap() const { return IsRouter() || kind == 240; }
    // The root of the tree, where the walk up stops.
    bool IsRoot() const { return kind == 3 && subKind == 0; }

    uint32_t kind = 0;
    uint32_t subKind = 0;
};

template <typename Map>
const char* KeyAt(const Map& map, int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= map.size()) {
        return nullptr;
    }
    return std::next(map.begin(), index)->first.c_str();
}

template <typename Map>
const typename Map::mapped_type* Lookup(const Map& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

SetupManagerImpl_t::SetupManagerImpl_t()
{
    platform_log_bind();
}

int32_t SetupManagerImpl_t::GetProcessorCount()
{
    return static_cast<int32_t>(processors_.size());
}

const char* SetupManagerImpl_t::GetProcessorName(int32_t index)
{
    return KeyAt(processors_, index);
}

int32_t SetupManagerImpl_t::GetDeviceCount()
{
    return static_cast<int32_t>(devices_.size());
}

const char* SetupManagerImpl_t::GetDeviceName(int32_t index)
{
    return KeyAt(devices_, index);
}

const SetupManager_t::Processor_t* SetupManagerImpl_t::GetProcessor(const std::string& key)
{
    return Lookup(processors_, key);
}

const SetupManager_t::Device_t* SetupManagerImpl_t::GetDevice(const std::string& name)
{
    return Lookup(devices_, name);
}

void SetupManagerImpl_t::Reset()
{
    devices_.clear();
    processors_.clear();
    std::string error;
    if (!initialize(error)) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, "EvxTrace::SetupManagerImpl_t::Reset", "%s", error.c_str());
    }
}

namespace {

struct ReadingError {
    std::mutex lock;
    std::string text;
};

// Never destroyed: the session reads it while connecting, which may be at
// exit.
ReadingError& TheReadingError()
{
    static ReadingError& error = *new ReadingError;
    return error;
}

void KeepReadingError(const std::string& text)
{
    ReadingError& error = TheReadingError();
    const std::lock_guard<std::mutex> hold(error.lock);
    error.text = text;
}

}  // namespace

std::string LastReadingError()
{
    ReadingError& error = TheReadingError();
    const std::lock_guard<std::mutex> hold(error.lock);
    return error.text;
}

bool SetupManagerImpl_t::initialize(std::string& error)
{
    error.clear();
    const bool read = ReadConfigurationFile(error);
    KeepReadingError(error);
    return read;
}

bool SetupManagerImpl_t::ReadConfigurationFile(std::string& error)
{
    const std::string path = QX_KEL::uEnvironment::GetVariable("WKB_CONNECTION_FILE");
    if (path.empty()) {
        error = "Setup Manager : WKB_CONNECTION_FILE is not defined";
        return false;
    }
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_PLATFORM, kInitialize, "Setup Manager: WKB_CONNECTION_FILE = %s", path.c_str());
    try {
        ReadConfiguration(path);
    } catch (SysSetupException* thrown) {
        const std::unique_ptr<SysSetupException> failure(thrown);
        error = kLoadFailure + failure->GetMessage();
        return false;
    } catch (const std::exception& e) {
        // The trace data folder cannot be made, or memory ran out.
        error = kLoadFailure + std::string(e.what());
        return false;
    }
    return true;
}

void SetupManagerImpl_t::ReadConfiguration(const std::string& path)
{
    SysSetup setup;
    setup.LoadConfig(path);
    SysBoards boards;
    setup.GetBoards(boards);
    for (int32_t boardIndex = boards.GetCount() - 1; boardIndex >= 0; --boardIndex) {
        SysBoard board;
        boards.GetBoard(boardIndex, board);
        ReadBoard(boardIndex, board);
    }
}

void SetupManagerImpl_t::ReadBoard(int32_t boardIndex, SysBoard& board)
{
    Device_t device;
    board.GetDataFileLocation(device.data_file);
    if (device.data_file.empty()) {
        GenerateDataFile(boardIndex, board, device);
    }
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_PLATFORM, kInitialize, "Setup Manager: board.dat file = %s",
                          device.data_file.c_str());
    read_probe_settings(device.data_file, device.driver, device.probe, device.port, device.jtag_mode);

    std::map<int32_t, int32_t> instances;
    SysProcessors processors;
    board.GetProcessors(processors);
    board.GetName(device.name);
    for (int32_t index = 0; index < processors.GetCount(); ++index) {
        SysProcessor processor;
        processors.GetProcessor(index, processor);
        ReadProcessor(index, processor, device, instances);
    }
    device.taps.erase(std::unique(device.taps.begin(), device.taps.end()), device.taps.end());
    devices_[device.name] = std::move(device);
}

void SetupManagerImpl_t::GenerateDataFile(int32_t boardIndex, SysBoard& board, Device_t& device)
{
    std::string base = QX_KEL::uEnvironment::GetVariable("QX_TRACE_DATA_DIR");
    if (base.empty()) {
        // Never the root of the file system: the user's trace data folder.
        QX_KEL::uEnvironment::GetTraceDataDirectory(base);
    }
    QX_KEL::uEnvironment::AppendPath(base, ("temp" + std::to_string(boardIndex)).c_str());
    device.data_file = base + ".dat";
    for (int failures = 0;;) {
        try {
            board.GenerateBoardDatFile(device.data_file);
            return;
        } catch (SysSetupException* thrown) {
            std::unique_ptr<SysSetupException> failure(thrown);
            if (++failures == kGenerationAttempts) {
                throw failure.release();
            }
            device.data_file = base + "_" + std::to_string(failures) + ".dat";
        }
    }
}

void SetupManagerImpl_t::ReadProcessor(int32_t index, SysProcessor& processor, Device_t& device,
                                       std::map<int32_t, int32_t>& instances)
{
    Processor_t record;
    record.device = device.name;
    std::string name;
    processor.GetName(name);
    record.name = device.name + "/" + name;
    record.trace_device_id = processor.GetPropertyInteger("TraceDeviceId");
    record.processor_id = processor.GetProcessorID();
    record.address = static_cast<uint32_t>(processor.GetPropertyInteger("Address"));
    const auto [counter, first] = instances.emplace(record.processor_id, 0);
    if (!first) {
        ++counter->second;
    }
    record.instance = counter->second;
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_PLATFORM, kInitialize, "Setup Manager: Processor[%d] Name = %s TraceId = 0x%x",
                          index, record.name.c_str(), static_cast<unsigned>(record.trace_device_id));

    // Up the tree to the outermost ancestor below the root; the nearest
    // router on the way is the processor's router.
    SysProcessor current(processor);
    SysProcessor parent;
    ProcessorKind last;
    while (current.GetParent(parent)) {
        const ProcessorKind kind(parent.GetProcessorID());
        if (kind.IsRoot()) {
            break;
        }
        last = kind;
        if (record.router.empty() && kind.IsRouter()) {
            parent.GetName(name);
            record.router = device.name + "/" + name;
        }
        current = parent;
    }
    if (last.IsTap()) {
        current.GetName(name);
        record.tap = device.name + "/" + name;
        device.taps.push_back(record.tap);
    }
    const int32_t currentId = current.GetProcessorID();
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_PLATFORM, kInitialize,
                          "Setup Manager: Processor[%d] : Name = %s; Type = 0x%x; Parent = %s, Tap = %s", index,
                          record.name.c_str(), static_cast<unsigned>(currentId), record.parent.c_str(),
                          record.tap.c_str());
    processors_[record.name] = std::move(record);
}

}  // namespace EvxTrace
