// The test double of the PipeFactory library (config_manager_testing/
// pipe_factory_double.h).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "channel_server.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "cpu_descriptor.h"
#include "device_config_manager.h"
#include "fmtr_in.h"
#include "TdfFile.h"
#include "lumenToolsError.h"
#include "sample_manager.h"
#include "pipe_factory.h"
#include "scripted_channel_driver.h"

namespace {

using EMUCDTesting::AttributeAnswer;
using EMUCDTesting::ScriptedChannelDriver;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::ChannelClient;
using Qx::Kel::Trace::CPipeFactory;

// A CPU's driver: the scripted attributes, and StopRecording logged.
class DoubleChannelDriver : public ScriptedChannelDriver {
public:
    using ScriptedChannelDriver::ScriptedChannelDriver;

    void StartRecording(std::uint8_t flag) override;
    void StopRecording() override;
};

// A decoder column the test describes.
struct Column {
    std::string name;
    int kind = 0;
    int bits = 0;
    bool isText = false;
};

// A row: column index -> number or text (a missing cell is not valid).
struct Row {
    std::map<int, std::uint64_t> numbers;
    std::map<int, std::string> texts;
};

struct ConfigValue {
    std::uint32_t kind = 0;
    std::string text;
    std::uint32_t number = 0;
};

struct Cpu {
    std::string name;
    std::string outFile;
    std::uint32_t cpuId = 0;
    std::uint32_t siliconRevision = 0;
    std::uint32_t family = 0;
    std::uint32_t subfamily = 0;
    std::unique_ptr<DoubleChannelDriver> driver;
};

struct DoubleState {
    std::recursive_mutex lock;
    bool serverExists = true;
    bool nullFactory = false;
    // Call name -> throws an error object (true) or another exception.
    std::map<std::string, bool> throwing;
    std::vector<std::string> cpuOrder;
    std::map<std::string, Cpu> cpus;
    std::vector<std::string> receivers;
    std::unique_ptr<CPipeFactory> factory;
    int factoryReferences = 0;
    int serverUsers = 0;
    std::string log;
    std::string logCopy;
    std::vector<Column> columns;
    std::vector<Row> rows;
    // Per CPU: 0 other, 1 STM, 2 ITM.
    std::map<std::string, int> traceKinds;
    std::map<std::string, ConfigValue> configValues;
    bool nullConfigManager = false;
    bool overlayInfo = false;
    // The nth seek-read (from 1) throws a C text (kind 0) or an error
    // object (kind 1); 0 for none.
    int failSeekRead = 0;
    int failSeekReadKind = 0;
    int seekReads = 0;
};

DoubleState& State()
{
    static DoubleState& state = *new DoubleState;
    return state;
}

// Throws when the test asked for it.
void MaybeThrow(const std::string& call)
{
    DoubleState& state = State();
    const auto throwing = state.throwing.find(call);
    if (throwing == state.throwing.end()) {
        return;
    }
    if (throwing->second) {
        throw Qx::Kel::Lumen::lumenToolsError(call + " failed", Qx::Kel::Lumen::lumenToolsError::Error);
    }
    throw std::runtime_error(call + " failed");
}

// Logs the call and throws when the test asked for it.
void Enter(const std::string& call, const std::string& line)
{
    State().log += line + "\n";
    MaybeThrow(call);
}

void DoubleChannelDriver::StartRecording(std::uint8_t flag)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    Enter("StartRecording", std::string("StartRecording ") + CpuName() + " " + std::to_string(flag));
}

void DoubleChannelDriver::StopRecording()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    Enter("StopRecording", std::string("StopRecording ") + CpuName());
}

// The channel events and shutdowns a test queues, delivered on the double's
// own thread one at a time. A delivery holds the client list's lock while it
// calls the clients, and UnRegister takes the same lock, as the session's
// client list does: a client that unregisters waits for a delivery under way.
// A client registers into a waiting list, which the delivery thread moves into
// the client list before each delivery, so that a client may register while
// it holds a lock of its own that its event handler takes. The factory
// state's lock is never held while a client is called.
struct Delivery {
    bool shutdown = false;
    std::string cpu;
    std::int32_t status = 0;
};

class Deliveries {
public:
    void Register(ChannelClient* client)
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        registering_.push_back(client);
        for (const Delivery& delivery : onRegister_) {
            QueueHeld(delivery);
        }
        onRegister_.clear();
    }

    void Unregister(ChannelClient* client)
    {
        const std::lock_guard<std::mutex> hold(clientLock_);
        clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
        const std::lock_guard<std::mutex> holdQueue(queueLock_);
        registering_.erase(std::remove(registering_.begin(), registering_.end(), client), registering_.end());
    }

    void Queue(const Delivery& delivery)
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        QueueHeld(delivery);
    }

    void QueueOnRegister(const Delivery& delivery)
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        onRegister_.push_back(delivery);
    }

    bool WaitForDeliveries()
    {
        std::unique_lock<std::mutex> hold(queueLock_);
        return changed_.wait_for(hold, std::chrono::seconds(5), [this] { return queue_.empty() && !busy_; });
    }

    void Reset()
    {
        const std::lock_guard<std::mutex> hold(clientLock_);
        clients_.clear();
        const std::lock_guard<std::mutex> holdQueue(queueLock_);
        registering_.clear();
        queue_.clear();
        onRegister_.clear();
    }

private:
    // Under the queue's lock.
    void QueueHeld(const Delivery& delivery)
    {
        if (!started_) {
            // One thread, for the life of the process, as the state.
            std::thread([this] { Run(); }).detach();
            started_ = true;
        }
        queue_.push_back(delivery);
        changed_.notify_all();
    }

    void Run()
    {
        for (;;) {
            Delivery delivery;
            {
                std::unique_lock<std::mutex> hold(queueLock_);
                changed_.wait(hold, [this] { return !queue_.empty(); });
                delivery = queue_.front();
                queue_.pop_front();
                busy_ = true;
            }
            {
                const std::lock_guard<std::mutex> hold(clientLock_);
                {
                    const std::lock_guard<std::mutex> holdQueue(queueLock_);
                    clients_.insert(clients_.end(), registering_.begin(), registering_.end());
                    registering_.clear();
                }
                for (ChannelClient* client : clients_) {
                    if (delivery.shutdown) {
                        client->OnTraceSystemShutdown();
                    } else {
                        EvxTrace::channel_status_t status;
                        status.code = delivery.status;
                        status.text = Qx::Kel::Trace::ChannelStatusName(delivery.status);
                        client->OnChannelEvent(delivery.cpu, status);
                    }
                }
                if (delivery.shutdown) {
                    clients_.clear();
                }
            }
            const std::lock_guard<std::mutex> hold(queueLock_);
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex clientLock_;
    std::vector<ChannelClient*> clients_;
    // Guards what follows; never held while a client is called.
    std::mutex queueLock_;
    std::vector<ChannelClient*> registering_;
    std::condition_variable changed_;
    std::deque<Delivery> queue_;
    std::vector<Delivery> onRegister_;
    bool busy_ = false;
    bool started_ = false;
};

Deliveries& TheDeliveries()
{
    static Deliveries& deliveries = *new Deliveries;
    return deliveries;
}

class DoubleChannelServer : public CChannelServer {
public:
    void RegisterForEvents(ChannelClient* client) override
    {
        {
            const std::lock_guard<std::recursive_mutex> hold(State().lock);
            Enter("RegisterForEvents", "RegisterForEvents");
        }
        TheDeliveries().Register(client);
    }
    void UnRegister(ChannelClient* client) override
    {
        {
            const std::lock_guard<std::recursive_mutex> hold(State().lock);
            Enter("UnRegister", "UnRegister");
        }
        TheDeliveries().Unregister(client);
    }
    int GetNumRcvrs() override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("GetNumRcvrs");
        return static_cast<int>(State().receivers.size());
    }
    void GetRcvrInfo(int receiverIndex, std::string& name, std::string& secondText,
                     std::vector<std::string>& cpuNames) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        Enter("GetRcvrInfo", "GetRcvrInfo " + std::to_string(receiverIndex));
        if (receiverIndex < 0 || static_cast<std::size_t>(receiverIndex) >= state.receivers.size()) {
            return;
        }
        name = state.receivers[static_cast<std::size_t>(receiverIndex)];
        secondText.clear();
        cpuNames = state.cpuOrder;
    }
    void SelectRcvr(const char* cpuName, std::uint32_t receiverIndex) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("SelectRcvr", std::string("SelectRcvr ") + cpuName + " " + std::to_string(receiverIndex));
    }
    void ConfigureChannel(const char* cpuName, const char* settingsFile) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("ConfigureChannel", std::string("ConfigureChannel ") + cpuName + " " + settingsFile);
    }
    void GetOutFile(const char* cpuName, std::string& path) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetOutFile", std::string("GetOutFile ") + cpuName);
        const auto cpu = State().cpus.find(cpuName);
        if (cpu != State().cpus.end()) {
            path = cpu->second.outFile;
        }
    }
    void GetTracingCpuInfo(const char* cpuName, Qx::Kel::Trace::CpuDescriptor* record) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetTracingCpuInfo", std::string("GetTracingCpuInfo ") + cpuName);
        const auto cpu = State().cpus.find(cpuName);
        if (cpu != State().cpus.end() && record != nullptr) {
            *record = Qx::Kel::Trace::CpuDescriptor{};
            record->name = cpu->second.name.c_str();
            record->cpuId = cpu->second.cpuId;
            record->family = cpu->second.family;
            record->subfamily = cpu->second.subfamily;
            record->kind = cpu->second.siliconRevision;
        }
    }
    void GetChannelDriver(const char* cpuName, CChannelDriver** driver) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetChannelDriver", std::string("GetChannelDriver ") + cpuName);
        const auto cpu = State().cpus.find(cpuName);
        if (cpu != State().cpus.end() && driver != nullptr) {
            *driver = cpu->second.driver.get();
        }
    }
    void GetAttachedCores(std::vector<std::string>& cpuNames) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetAttachedCores", "GetAttachedCores");
        cpuNames.insert(cpuNames.end(), State().cpuOrder.begin(), State().cpuOrder.end());
    }
};

DoubleChannelServer& theServer = *new DoubleChannelServer;

// The one file channel driver the factory hands out: the saved file's data
// reaches the decoder through its LoadFile.
DoubleChannelDriver& theFileDriver = *new DoubleChannelDriver("file");

// The file companion a decoder with overlay information hands out.
class DoubleCompanion : public Qx::Kel::Trace::CFileCompanion {
public:
    void SaveToFile(int, const std::string&) override {}
    void LoadFromFile(int, const std::string&) override {}
    bool HasFileData() override { return false; }
    bool IsLoaded() override { return false; }
};

DoubleCompanion& theCompanion = *new DoubleCompanion;

void PutLittleEndian(std::uint8_t* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        at[i] = i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0;  // a cell wider than the value
    }
}

int ByteSize(int bits)
{
    return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 32 ? 4 : bits <= 64 ? 8 : (bits + 7) / 8;
}

// The section a decoder saves its columns and rows in: a line
// "<name>\t<kind>\t<bits>\t<0|1>" a column, an empty line, then a line a row
// of cells "index=value" between "|", numbers decimal.
constexpr const char* kRowsSection = "PipeFactoryDoubleRows";
constexpr std::uint32_t kRowsVersion = 1;

std::string RowsText(const std::vector<Column>& columns, const std::vector<Row>& rows)
{
    std::ostringstream text;
    for (const Column& column : columns) {
        text << column.name << '\t' << column.kind << '\t' << column.bits << '\t' << (column.isText ? 1 : 0) << '\n';
    }
    text << '\n';
    for (const Row& row : rows) {
        bool first = true;
        for (const auto& [index, value] : row.numbers) {
            text << (first ? "" : "|") << index << '=' << value;
            first = false;
        }
        for (const auto& [index, value] : row.texts) {
            text << (first ? "" : "|") << index << '=' << value;
            first = false;
        }
        text << '\n';
    }
    return text.str();
}

// Throws lumenToolsError on a line it cannot read.
void ParseRowsText(const std::string& text, std::vector<Column>& columns, std::vector<Row>& rows)
{
    std::istringstream lines(text);
    std::string line;
    try {
        while (std::getline(lines, line) && !line.empty()) {
            std::istringstream fields(line);
            Column column;
            std::string kind, bits, isText;
            if (!std::getline(fields, column.name, '\t') || !std::getline(fields, kind, '\t') ||
                !std::getline(fields, bits, '\t') || !std::getline(fields, isText)) {
                throw std::invalid_argument(line);
            }
            column.kind = std::stoi(kind);
            column.bits = std::stoi(bits);
            column.isText = isText == "1";
            columns.push_back(column);
        }
        while (std::getline(lines, line)) {
            Row row;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '|');) {
                const std::string::size_type equals = cell.find('=');
                const int index = std::stoi(cell.substr(0, equals));
                if (equals == std::string::npos || index < 0 || static_cast<std::size_t>(index) >= columns.size()) {
                    throw std::invalid_argument(cell);
                }
                if (columns[index].isText) {
                    row.texts[index] = cell.substr(equals + 1);
                } else {
                    row.numbers[index] = std::stoull(cell.substr(equals + 1));
                }
            }
            rows.push_back(std::move(row));
        }
    } catch (const std::logic_error& bad) {
        throw Qx::Kel::Lumen::lumenToolsError(std::string("Bad rows section: ") + bad.what(),
                                              Qx::Kel::Lumen::lumenToolsError::Error);
    }
}

// The decoder of the test's columns and rows; reads go on from where the
// previous one stopped, and see the rows appended meanwhile.
class DoubleDecoder : public Qx::Kel::Trace::CFmtrIn {
public:
    void PreprocessTraceData() override {}
    void PreprocessTraceDataGetTimeStampRange(std::uint64_t*, std::uint64_t*) override {}
    void GetNumberOfColumns(int* count) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        *count = static_cast<int>(Columns().size());
    }
    void GetColumnInfo(int column, int* kind, int* bits, bool* isText, std::string& name, std::string& shortName,
                       std::string& description) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        const Column& entry = Columns().at(static_cast<std::size_t>(column));
        *kind = entry.kind;
        *bits = entry.bits;
        *isText = entry.isText;
        name = entry.name;
        shortName = entry.name;
        description = entry.name + " column";
    }
    void GetColumnByteSize(unsigned bits, int* bytes) override { *bytes = ByteSize(static_cast<int>(bits)); }
    void AddColumn(int, bool) override {}
    void GetAddedColumnIndexes(int* count, int*) override { *count = 0; }
    void SeekRead(Qx::Kel::Trace::eTraceSeek seek, unsigned, const Qx::Kel::Trace::TracePosition*, unsigned samples,
                  unsigned* returned, std::uint8_t* data, Qx::Kel::Trace::TracePosition* positions,
                  std::uint8_t* valid, std::string& texts) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        ++state.seekReads;
        if (state.seekReads == state.failSeekRead) {
            if (state.failSeekReadKind == 0) {
                throw "the double's seek-read failed";
            }
            throw Qx::Kel::Lumen::lumenToolsError("SeekRead failed", Qx::Kel::Lumen::lumenToolsError::Error);
        }
        if (seek == Qx::Kel::Trace::eTraceSeekStart) {
            next_ = 0;
        }
        texts.clear();
        const std::vector<Column>& columns = Columns();
        const std::vector<Row>& rows = Rows();
        std::size_t rowBytes = 0;
        for (const Column& column : columns) {
            rowBytes += column.isText ? 6 : static_cast<std::size_t>(ByteSize(column.bits));
        }
        const std::size_t validBytes = (columns.size() + 7) / 8;
        unsigned count = 0;
        for (; count < samples && next_ < rows.size(); ++count, ++next_) {
            const Row& row = rows[next_];
            std::uint8_t* at = data + count * rowBytes;
            std::uint8_t* flags = valid + count * validBytes;
            std::fill(at, at + rowBytes, 0);
            std::fill(flags, flags + validBytes, 0);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const Column& column = columns[c];
                const int index = static_cast<int>(c);
                if (column.isText && row.texts.count(index) != 0) {
                    const std::string& text = row.texts.at(index);
                    PutLittleEndian(at, texts.size(), 4);
                    PutLittleEndian(at + 4, text.size(), 2);
                    texts += text;
                    flags[c / 8] = static_cast<std::uint8_t>(flags[c / 8] | (1u << (c % 8)));
                } else if (!column.isText && row.numbers.count(index) != 0) {
                    PutLittleEndian(at, row.numbers.at(index), ByteSize(column.bits));
                    flags[c / 8] = static_cast<std::uint8_t>(flags[c / 8] | (1u << (c % 8)));
                }
                at += column.isText ? 6 : ByteSize(column.bits);
            }
            positions[count] = Qx::Kel::Trace::TracePosition{};
            positions[count].sampleNumber = static_cast<std::uint32_t>(next_);
        }
        *returned = count;
    }
    void GetValueTextAndDescription(int, const void*, std::string&, std::string&) override {}
    void GetValueText(int, const void*, std::string&) override {}
    void GetValueDescription(int, const void*, std::string&) override {}
    void ForwardToSampleManager(std::string&) override {}
    void TposCompare(const Qx::Kel::Trace::TracePosition*, const Qx::Kel::Trace::TracePosition*, int* result) override
    {
        *result = 0;
    }
    void DataSourceReset() override {}
    // The columns and rows this decoder reads, as a section of the file.
    void SaveFile(const std::string& fileName, std::uint32_t fileType) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("SaveFile", "SaveFile " + fileName + " " + std::to_string(fileType));
        const std::string text = RowsText(Columns(), Rows());
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        TdfFile::AddSection(fileName.c_str(), kRowsSection, kRowsVersion, offset);
        TdfFile::WriteSectionData(fileName.c_str(), kRowsSection, offset, text.data(), 1, text.size(), size);
    }
    // From now on the columns and rows of the file's section.
    void LoadFile(const std::string& fileName, std::uint64_t argument, std::uint32_t fileType) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("LoadFile", "LoadFile " + fileName + " " + std::to_string(argument) + " " + std::to_string(fileType));
        std::uint32_t size = 0;
        TdfFile::GetSectionSize(fileName.c_str(), kRowsSection, kRowsVersion, size);
        std::string text(size, '\0');
        std::uint32_t read = 0;
        TdfFile::ReadSectionData(fileName.c_str(), kRowsSection, kRowsVersion, &text[0], size, read);
        text.resize(read);
        loaded_ = std::make_unique<Loaded>();
        ParseRowsText(text, loaded_->columns, loaded_->rows);
        next_ = 0;
    }
    Qx::Kel::Trace::CFileCompanion* GetOverlayInfo() override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        return State().overlayInfo ? &theCompanion : nullptr;
    }
    void GetProgress(int* progress) override { *progress = -1; }
    void* GetPreprocessedData() override { return nullptr; }
    void GetEventBitNames(std::string& names) override { names.clear(); }
    void ReservedOperation() override {}
    void GetColumnMask(int, bool* needsMask, std::uint64_t* mask) override
    {
        *needsMask = false;
        *mask = 0;
    }

private:
    struct Loaded {
        std::vector<Column> columns;
        std::vector<Row> rows;
    };

    // Under the state's lock.
    const std::vector<Column>& Columns() const { return loaded_ ? loaded_->columns : State().columns; }
    const std::vector<Row>& Rows() const { return loaded_ ? loaded_->rows : State().rows; }

    std::size_t next_ = 0;
    std::unique_ptr<Loaded> loaded_;
};

// The decoder's configuration manager: the test's values, the handler kept.
class DoubleConfigManager : public Qx::Kel::Trace::CDeviceConfigManager {
public:
    void SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents* events) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("SetDeviceConfigEvents", events == nullptr ? "SetDeviceConfigEvents null" : "SetDeviceConfigEvents");
        events_ = events;
    }
    bool GetCpuInfo(std::uint32_t*, std::uint32_t*, std::string&) override { return false; }
    bool LoadConfigurationLive() override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("LoadConfigurationLive", "LoadConfigurationLive");
        return true;
    }
    bool LoadConfiguration(const std::string& file, std::int32_t kind) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("LoadConfiguration", "LoadConfiguration " + file + " " + std::to_string(kind));
        return true;
    }
    bool SaveConfiguration(const std::string&, std::int32_t) override { return false; }
    bool GetProperty(const std::string& key, TracePropertyValue& value) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetProperty", "GetProperty " + key);
        const auto found = State().configValues.find(key);
        if (found == State().configValues.end()) {
            return false;
        }
        value.kind = found->second.kind;
        value.text = found->second.text;
        value.number = found->second.number;
        return true;
    }
    bool GetOutFile(const std::string&, std::string&) override { return false; }
    std::string GetLastError() override { return ""; }

    Qx::Kel::Trace::CDeviceConfigEvents* Events() const { return events_; }

private:
    Qx::Kel::Trace::CDeviceConfigEvents* events_ = nullptr;
};

struct DoubleDecoderSet {
    DoubleDecoder decoder;
    DoubleConfigManager manager;
};

std::map<Qx::Kel::Trace::CFmtrIn*, std::unique_ptr<DoubleDecoderSet>>& Decoders()
{
    static auto& decoders = *new std::map<Qx::Kel::Trace::CFmtrIn*, std::unique_ptr<DoubleDecoderSet>>;
    return decoders;
}

int TraceKind(const Qx::Kel::Trace::CpuDescriptor* cpu)
{
    if (cpu == nullptr || cpu->name == nullptr) {
        return 0;
    }
    const auto found = State().traceKinds.find(cpu->name);
    return found == State().traceKinds.end() ? 0 : found->second;
}

class DoublePipeFactory : public CPipeFactory {
public:
    void CreateDecoder(CChannelDriver* driver, const char* receiverName, Qx::Kel::Trace::CpuDescriptor* cpu,
                       const char* outFile, Qx::Kel::Trace::CFmtrIn** decoder) override
    {
        CreateDecoder2(driver, receiverName, cpu, outFile, decoder, nullptr);
    }
    void CreateDecoder2(CChannelDriver* driver, const char* receiverName, Qx::Kel::Trace::CpuDescriptor* cpu,
                        const char* outFile, Qx::Kel::Trace::CFmtrIn** decoder, const char* traceFile) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        std::string line = std::string("CreateDecoder ") +
                           (cpu != nullptr && cpu->name != nullptr ? cpu->name : "null") + " " +
                           (receiverName != nullptr ? receiverName : "null") + " " +
                           (outFile != nullptr ? outFile : "null");
        if (traceFile != nullptr) {
            line += std::string(" ") + traceFile + (driver == &theFileDriver ? " file-driver" : " other-driver");
        }
        Enter("CreateDecoder", line);
        auto set = std::make_unique<DoubleDecoderSet>();
        *decoder = &set->decoder;
        Decoders()[*decoder] = std::move(set);
    }
    void LookupProgramDataSource(Qx::Kel::Trace::CFmtrIn*, Qx::Kel::Trace::CProgramDataSource** source) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("LookupProgramDataSource");
        *source = nullptr;
    }
    void LookupDeviceConfigManager(Qx::Kel::Trace::CFmtrIn* decoder,
                                   Qx::Kel::Trace::CDeviceConfigManager** manager) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("LookupDeviceConfigManager");
        const auto found = Decoders().find(decoder);
        *manager = State().nullConfigManager || found == Decoders().end() ? nullptr : &found->second->manager;
    }
    void DestroyDecoder(Qx::Kel::Trace::CFmtrIn* decoder) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Decoders().erase(decoder);
        Enter("DestroyDecoder", "DestroyDecoder");
    }
    bool IsStmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char*, const char*) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("IsStmTrace");
        return TraceKind(cpu) == 1;
    }
    bool IsItmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char*, const char*) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("IsItmTrace");
        return TraceKind(cpu) == 2;
    }
    void CreateFileChannelDriver(CChannelDriver** driver) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("CreateFileChannelDriver", "CreateFileChannelDriver");
        *driver = &theFileDriver;
    }
    void DestroyFileChannelDriver(CChannelDriver* driver) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("DestroyFileChannelDriver",
              driver == &theFileDriver ? "DestroyFileChannelDriver" : "DestroyFileChannelDriver other");
    }
    void CreateChannelServer(CChannelServer** server, bool connectOnly) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        Enter("CreateChannelServer", connectOnly ? "CreateChannelServer connect-only" : "CreateChannelServer create");
        if (server == nullptr) {
            throw Qx::Kel::Lumen::lumenToolsError("Null return parameter", Qx::Kel::Lumen::lumenToolsError::Fatal);
        }
        if (!state.serverExists && connectOnly) {
            *server = nullptr;
            return;
        }
        state.serverExists = true;
        ++state.serverUsers;
        *server = &theServer;
    }
    void DestroyChannelServer(CChannelServer* server, bool forced) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        Enter("DestroyChannelServer", forced ? "DestroyChannelServer forced" : "DestroyChannelServer unforced");
        if (server == &theServer && state.serverUsers > 0) {
            state.serverUsers = forced ? 0 : state.serverUsers - 1;
        }
    }
};

}  // namespace

QX_EXPORT_C CPipeFactory* CreatePipeFactory()
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    Enter("CreatePipeFactory", "CreatePipeFactory");
    if (state.nullFactory) {
        return nullptr;
    }
    if (!state.factory) {
        state.factory = std::make_unique<DoublePipeFactory>();
    }
    ++state.factoryReferences;
    return state.factory.get();
}

QX_EXPORT_C void DestroyPipeFactory(CPipeFactory* factory)
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    Enter("DestroyPipeFactory", "DestroyPipeFactory");
    if (factory != nullptr && factory == state.factory.get() && --state.factoryReferences < 1) {
        state.factoryReferences = 0;
        state.factory.reset();
    }
}

QX_EXPORT_C void PipeFactoryDouble_Reset()
{
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        state.serverExists = true;
        state.nullFactory = false;
        state.throwing.clear();
        state.cpuOrder.clear();
        state.cpus.clear();
        state.receivers.clear();
        state.factory.reset();
        state.factoryReferences = 0;
        state.serverUsers = 0;
        state.log.clear();
        state.columns.clear();
        state.rows.clear();
        state.traceKinds.clear();
        state.configValues.clear();
        state.nullConfigManager = false;
        state.overlayInfo = false;
        state.failSeekRead = 0;
        state.seekReads = 0;
    }
    // Not under the state's lock: a client called under the client list's
    // lock may call the factory.
    TheDeliveries().Reset();
}

QX_EXPORT_C void PipeFactoryDouble_SetServerExists(bool exists)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().serverExists = exists;
}

QX_EXPORT_C void PipeFactoryDouble_SetNullFactory(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().nullFactory = on;
}

QX_EXPORT_C void PipeFactoryDouble_SetThrowing(const char* call, bool errorObject)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().throwing[call] = errorObject;
}

QX_EXPORT_C void PipeFactoryDouble_AddCpu(const char* name, const char* outFile)
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    if (state.cpus.count(name) == 0) {
        state.cpuOrder.push_back(name);
    }
    Cpu& cpu = state.cpus[name];
    cpu.name = name;
    cpu.outFile = outFile;
    if (!cpu.driver) {
        cpu.driver = std::make_unique<DoubleChannelDriver>(name);
    }
}

QX_EXPORT_C void PipeFactoryDouble_SetAttribute(const char* cpu, const char* name, std::int32_t type,
                                                const char* value, bool throws)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    PipeFactoryDouble_AddCpu(cpu, "");
    State().cpus[cpu].driver->SetAnswer(name, AttributeAnswer{type, value, throws});
}

QX_EXPORT_C void PipeFactoryDouble_SetCpuInfo(const char* cpu, std::uint32_t cpuId, std::uint32_t siliconRevision)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    PipeFactoryDouble_AddCpu(cpu, "");
    State().cpus[cpu].cpuId = cpuId;
    State().cpus[cpu].siliconRevision = siliconRevision;
}

QX_EXPORT_C void PipeFactoryDouble_SetCpuFamily(const char* cpu, std::uint32_t family, std::uint32_t subfamily)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    PipeFactoryDouble_AddCpu(cpu, "");
    State().cpus[cpu].family = family;
    State().cpus[cpu].subfamily = subfamily;
}

QX_EXPORT_C void PipeFactoryDouble_AddReceiver(const char* name)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().receivers.push_back(name);
}

QX_EXPORT_C void PipeFactoryDouble_QueueChannelEvent(const char* cpu, std::int32_t status)
{
    TheDeliveries().Queue(Delivery{false, cpu, status});
}

QX_EXPORT_C void PipeFactoryDouble_QueueShutdown()
{
    TheDeliveries().Queue(Delivery{true, "", 0});
}

QX_EXPORT_C void PipeFactoryDouble_QueueEventOnRegister(const char* cpu, std::int32_t status)
{
    TheDeliveries().QueueOnRegister(Delivery{false, cpu, status});
}

QX_EXPORT_C bool PipeFactoryDouble_WaitForDeliveries()
{
    return TheDeliveries().WaitForDeliveries();
}

QX_EXPORT_C int PipeFactoryDouble_ServerUsers()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    return State().serverUsers;
}

QX_EXPORT_C bool PipeFactoryDouble_FactoryAlive()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    return State().factory != nullptr;
}

QX_EXPORT_C const char* PipeFactoryDouble_CallLog()
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    state.logCopy = state.log;
    return state.logCopy.c_str();
}

QX_EXPORT_C void PipeFactoryDouble_AddColumn(const char* name, int kind, int bits, bool isText)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().columns.push_back(Column{name, kind, bits, isText});
}

namespace {

std::uint64_t ParseNumber(const std::string& text)
{
    return std::stoull(text, nullptr, text.rfind("0x", 0) == 0 ? 16 : 10);
}

}  // namespace

QX_EXPORT_C void PipeFactoryDouble_SetRows(const char* text)
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    state.rows.clear();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        Row row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '|');) {
            const std::string::size_type equals = cell.find('=');
            if (equals == std::string::npos) {
                continue;
            }
            const int index = std::stoi(cell.substr(0, equals));
            const std::string value = cell.substr(equals + 1);
            if (static_cast<std::size_t>(index) < state.columns.size() && state.columns[index].isText) {
                row.texts[index] = value;
            } else {
                row.numbers[index] = ParseNumber(value);
            }
        }
        state.rows.push_back(std::move(row));
    }
}

QX_EXPORT_C void PipeFactoryDouble_AppendRows(std::uint32_t count)
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t r = state.rows.size();
        Row row;
        for (std::size_t c = 0; c < state.columns.size(); ++c) {
            if (state.columns[c].isText) {
                row.texts[static_cast<int>(c)] = "row " + std::to_string(r);
            } else {
                row.numbers[static_cast<int>(c)] = r + c;
            }
        }
        state.rows.push_back(std::move(row));
    }
}

QX_EXPORT_C void PipeFactoryDouble_GenerateRows(std::uint32_t count)
{
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        State().rows.clear();
    }
    PipeFactoryDouble_AppendRows(count);
}

QX_EXPORT_C void PipeFactoryDouble_FailSeekRead(int nth, int kind)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().failSeekRead = nth;
    State().failSeekReadKind = kind;
}

QX_EXPORT_C void PipeFactoryDouble_SetTraceKind(const char* cpu, int kind)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().traceKinds[cpu] = kind;
}

QX_EXPORT_C void PipeFactoryDouble_SetConfigValue(const char* key, std::uint32_t kind, const char* text,
                                                  std::uint32_t number)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().configValues[key] = ConfigValue{kind, text, number};
}

QX_EXPORT_C void PipeFactoryDouble_SetNullConfigManager(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().nullConfigManager = on;
}

QX_EXPORT_C void PipeFactoryDouble_SetOverlayInfo(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().overlayInfo = on;
}

QX_EXPORT_C int PipeFactoryDouble_SeekReads()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    return State().seekReads;
}
