/*
 * Takes one CPU through a whole trace recording: it records into the on-chip buffer, copies the
 * buffer to a raw file, decodes the rows live, saves them, then decodes the saved file again.
 * RunRoad drives the steps in that order and gathers rows, times and memory figures in its result.
 * The session, the pipe factory and the closing hook are held by objects whose destructors let
 * them go, so a step that throws still cleans up. Failures raised here are runtime errors that
 * begin with the step's name.
 */
#include "user_road/road_session.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel_server.h"
#include "cpu_descriptor.h"
#include "fmtr_in.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/session_library.h"
#include "session_testing/trace_header_writer.h"
#include "TargetOperationsHost.h"

namespace UserRoad {

namespace {

using Clock = std::chrono::steady_clock;

// OnChipDriver looks for a receiver of this name, and the same string goes to both decoders and
// into the saved file's header.
constexpr const char* kEtb = "ETB";
// Samples a read of the capture takes, 64 KiB: the read-out of the buffer
// and the raw file it is written to never hold the capture twice.
constexpr uint32_t kCapturePageSamples = 0x2000;
// The first bytes of the capture the road keeps.
constexpr std::size_t kHeadBytes = 0x10000;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& step, const std::string& reason)
{
    throw std::runtime_error(step + ": " + reason);
}

// The cast checks nothing, so Function has to match the exported symbol's real signature.
template <typename Function>
Function Bound(const char* library, const char* name)
{
    return reinterpret_cast<Function>(Platform::FindSymbol(Platform::OpenLibrary(library), name));
}

// A value of /proc/self/status in bytes ("VmHWM", "VmRSS"); 0 where the
// kernel does not give it.
uint64_t StatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The colon is part of the comparison, so a key matches only a whole field name, not the
        // start of a longer one.
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            // The kernel gives the value in kB. stoull skips the blanks before the digits and
            // stops at the unit, so "VmRSS:   2048 kB" gives 2048 * 1024 = 2097152.
            return std::stoull(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

// Sets the process's peak resident memory back to its present size.
bool ResetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Without the flush the write would wait for the destructor, and a refusal by the kernel would
    // not show in the state returned below.
    clear.flush();
    return static_cast<bool>(clear);
}

std::string Attribute(Qx::Kel::Trace::CChannelDriver& driver, const char* name)
{
    // Value-initialised, so an attribute the driver does not fill in keeps a null value and comes
    // back as an empty string.
    Qx::Kel::Trace::TraceAttribute attribute{};
    driver.GetAttribute(name, attribute);
    return attribute.value != nullptr ? attribute.value : "";
}

// The driver's samples into the raw file a page at a time; the bytes, the
// first ones kept, and the seconds the driver's reads took.
uint64_t ReadOut(Qx::Kel::Trace::CChannelDriver& driver, const std::string& file, std::vector<uint8_t>& head,
                 double& seconds)
{
    std::ofstream raw(file, std::ios::binary | std::ios::trunc);
    const uint32_t total = driver.GetNumSamples();
    std::vector<uint64_t> page(kCapturePageSamples);
    uint64_t bytes = 0;
    // The step is what the driver delivered, not the page size, so a short read leaves no gap.
    // With a total of 0 the loop does not run and the raw file stays empty.
    for (uint32_t first = 0; first < total;) {
        uint32_t read = 0;
        const Clock::time_point start = Clock::now();
        driver.SeekReadTraceData(first, kCapturePageSamples, page.data(), &read);
        // Adds to the caller's figure, and leaves out the time spent writing the file.
        seconds += SecondsSince(start);
        // A read of nothing would leave `first` where it is and the loop would never end.
        if (read == 0) {
            Fail("read-out", "no samples from " + std::to_string(first) + " of " + std::to_string(total));
        }
        const auto* pageBytes = reinterpret_cast<const uint8_t*>(page.data());
        const std::size_t count = std::size_t{read} * sizeof(uint64_t);
        raw.write(reinterpret_cast<const char*>(pageBytes), static_cast<std::streamsize>(count));
        // One full page, 0x2000 samples of 8 bytes, is exactly kHeadBytes. After shorter reads the
        // next pages top it up: 49152 bytes from the first leave room for 16384 from the second.
        if (head.size() < kHeadBytes) {
            head.insert(head.end(), pageBytes, pageBytes + std::min(count, kHeadBytes - head.size()));
        }
        bytes += count;
        first += read;
    }
    if (!raw) {
        Fail("read-out", "cannot write " + file);
    }
    return bytes;
}

// The CPU's channel driver of the on-chip buffer.
Qx::Kel::Trace::CChannelDriver* OnChipDriver(Qx::Kel::Trace::CChannelServer& server, const std::string& cpu)
{
    int etb = -1;
    for (int index = 0; index < server.GetNumRcvrs(); ++index) {
        std::string name, second;
        std::vector<std::string> cpus;
        server.GetRcvrInfo(index, name, second, cpus);
        // Keeps the index found so far when the name differs; if several receivers have the name,
        // the last one wins.
        etb = name == kEtb ? index : etb;
    }
    if (etb < 0) {
        Fail("receivers", "the installation offers no on-chip buffer");
    }
    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    // The receiver is selected before the driver is asked for, as the request itself names only
    // the CPU.
    server.SelectRcvr(cpu.c_str(), static_cast<uint32_t>(etb));
    server.GetChannelDriver(cpu.c_str(), &driver);
    if (driver == nullptr) {
        Fail("receivers", "no channel driver for " + cpu);
    }
    return driver;
}

// The live session of a road, connected while it lives.
class LiveSession {
public:
    LiveSession()
    {
        manager_ = SessionTesting::BindSessionManager();
        if (manager_ == nullptr) {
            Fail("connect", "no session manager");
        }
        std::string error;
        session_ = manager_->ConnectToSession(error);
        if (session_ == nullptr) {
            Fail("connect", error);
        }
    }
    // Does not run when the constructor throws, but by then there is no session to disconnect.
    ~LiveSession() { Disconnect(); }
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    EvxTrace::ISession_t& Session() { return *session_; }

    // The core's event triggering, enabled as the debugger enables it.
    void EnableOperation(const std::string& cpu)
    {
        std::string error;
        // Both pointers are stored in members before they are checked or used, so Disconnect
        // releases whatever was obtained even if a later call here fails.
        operations_ = session_->GetEvxOperationServer(cpu, error);
        if (operations_ == nullptr) {
            Fail("event triggering", error);
        }
        operation_ = operations_->CreateOperation();
        if (operation_ == nullptr || !operation_->Enable(true)) {
            Fail("event triggering", "the operation is not enabled");
        }
    }

    // Lets go in the reverse order of acquisition: the operation, its server, then the session.
    // Each pointer is cleared once released, so RunRoad can call this early and the destructor's
    // second call does nothing.
    void Disconnect()
    {
        if (operation_ != nullptr) {
            operation_->Enable(false);
            operation_->Release();
            operation_ = nullptr;
        }
        if (operations_ != nullptr) {
            operations_->Release();
            operations_ = nullptr;
        }
        if (session_ != nullptr) {
            manager_->DisconnectSession(session_);
            session_ = nullptr;
        }
    }

private:
    EvxTrace::ISessionManager_t* manager_ = nullptr;
    EvxTrace::ISession_t* session_ = nullptr;
    TargetOperations::IOperationServer* operations_ = nullptr;
    TargetOperations::IOperation* operation_ = nullptr;
};

// PipeFactory.so's factory, while it lives.
class Factory {
public:
    Factory()
        : destroy_(Bound<Qx::Kel::Trace::DestroyPipeFactoryFunction>(Qx::Kel::Trace::kPipeFactoryLibrary,
                                                                    "DestroyPipeFactory"))
    {
        const auto create = Bound<Qx::Kel::Trace::CreatePipeFactoryFunction>(Qx::Kel::Trace::kPipeFactoryLibrary,
                                                                             Qx::Kel::Trace::kCreatePipeFactory);
        // The factory is made only if it can also be destroyed. When either symbol is missing the
        // constructor throws, so the destructor never sees a null function or factory.
        factory_ = create != nullptr && destroy_ != nullptr ? create() : nullptr;
        if (factory_ == nullptr) {
            Fail("pipe factory", "PipeFactory makes no factory");
        }
    }
    ~Factory() { destroy_(factory_); }
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    Qx::Kel::Trace::CPipeFactory* operator->() { return factory_; }

private:
    Qx::Kel::Trace::DestroyPipeFactoryFunction destroy_;
    Qx::Kel::Trace::CPipeFactory* factory_ = nullptr;
};

// Runs a road's afterRoad as it goes.
struct PutBack {
    std::function<void(const std::string& cpu)> hook;
    std::string cpu;

    // Runs on the way out of a failed road too. A destructor is noexcept by default, so a hook
    // that throws would end the process.
    ~PutBack()
    {
        if (hook) {
            hook(cpu);
        }
    }
};

// What a step throws as its reason.
template <typename Step>
void RunStep(const char* name, Step step)
{
    // Only the library's own error is reworded. What Fail throws inside a step passes through as
    // it is and does not get a second step name.
    try {
        step();
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        Fail(name, failure.GetErrorText());
    }
}

}  // namespace

// An unset and an empty variable both mean the caller's folder, which is returned without being
// created.
std::string FilesFolder(const std::string& otherwise)
{
    const std::optional<std::string> kept = Platform::GetEnvironmentVariable("QX_USER_ROAD_FOLDER");
    if (!kept || kept->empty()) {
        return otherwise;
    }
    std::filesystem::create_directories(*kept);
    return *kept;
}

// The road is taken by value because its program file is rewritten below to a path inside the
// folder.
RoadResult RunRoad(Road road, const std::string& folder)
{
    RoadResult result;
    QxTesting::ScopedEnvironment environment;
    environment.Set("WKB_CONNECTION_FILE", std::string(QX_BIN_DIR "/targets/") + road.soc + ".xml");
    const std::string cpuName = std::string(road.soc) + "/" + road.cpu;
    // Joined by an underscore, since the slash used in cpuName would name a subfolder.
    const std::string stem = folder + "/" + road.soc + "_" + road.cpu + road.fileSuffix;
    result.captureFile = stem + ".bin";
    result.traceDataFile = stem + ".tdf";
    if (!road.programFile.empty()) {
        road.programFile = folder + "/" + road.programFile;
    }

    // Declared outside the session's block, so it outlives the session and every decoder made from
    // it.
    Factory factory;
    Qx::Kel::Trace::CpuDescriptor& cpu = result.cpu;
    result.cpuName = cpuName;
    {
        LiveSession live;
        std::string error;
        // The cast of a null pointer is null, so the one check below covers both a missing device
        // and one without this interface.
        auto* device = dynamic_cast<EvxTrace::IDeviceSession_t*>(live.Session().GetDeviceForCpu(cpuName, error));
        if (device == nullptr) {
            Fail("device", error);
        }
        // Set up before beforeRecording, so afterRoad runs even if that hook throws. On a failure
        // it runs before `live` is destroyed; on a full run the session has already been
        // disconnected by then.
        const PutBack putBack{road.afterRoad, cpuName};
        if (road.beforeRecording) {
            road.beforeRecording(cpuName, folder);
        }
        if (road.withOperation) {
            live.EnableOperation(cpuName);
        }
        if (!road.programFile.empty()) {
            device->SetProgramFile(cpuName, road.programFile);
        }

        // The CPU's trace into the on-chip buffer through the channel server.
        Qx::Kel::Trace::CChannelServer* server = device->GetChannelServer();
        Qx::Kel::Trace::CChannelDriver* driver = nullptr;
        RunStep("recording", [&] {
            driver = OnChipDriver(*server, cpuName);
            driver->StartRecording(true);
            if (road.whileRecording) {
                road.whileRecording(cpuName);
            }
            driver->StopRecording();
        });

        // The peak is reset after the recording, so the rise covers the read-out, both decodings
        // and the save. A 0 marks that there is no baseline.
        const uint64_t restingMemory = ResetPeakMemory() ? StatusBytes("VmRSS") : 0;
        RunStep("read-out", [&] {
            result.wrappedAfterStop = Attribute(*driver, "Buffer Wrapped");
            result.captureBytes = ReadOut(*driver, result.captureFile, result.head, result.times.readOut);
            result.wrappedAfterReadOut = Attribute(*driver, "Buffer Wrapped");
            result.bufferBytes = std::stoull(Attribute(*driver, "ETB Size")) * 4;
        });

        // The rows live, then the capture saved with its decoder.
        server->GetTracingCpuInfo(cpuName.c_str(), &cpu);
        // The descriptor only points at the characters of result.cpuName, so that string must not
        // change while the descriptor is in use.
        cpu.name = result.cpuName.c_str();
        RunStep("live rows", [&] {
            Qx::Kel::Trace::CFmtrIn* decoder = nullptr;
            factory->CreateDecoder2(driver, kEtb, &cpu, nullptr, &decoder, nullptr);
            Clock::time_point start = Clock::now();
            result.live = HostTesting::ReadRows(*decoder, road.liveRow, road.pageRows, 0, road.digest);
            result.times.liveRows = SecondsSince(start);
            // The header is written first and the decoder then saves to the same path. It falls
            // between the two timings, so neither counts it.
            QxTesting::WriteFile(result.traceDataFile,
                                 SessionTesting::TraceDataFileWithHeader(SessionTesting::CaptureHeader(
                                     cpu, cpuName, kEtb, road.programFile)));
            start = Clock::now();
            decoder->SaveFile(result.traceDataFile, Qx::Kel::Trace::kTraceFileFormattedCompressed);
            result.times.save = SecondsSince(start);
            factory->DestroyDecoder(decoder);
        });
        // The device, server and driver came from this session and must not be used from here on;
        // the saved file is decoded without it.
        live.Disconnect();

        // The saved file, through the factory's file channel driver.
        RunStep("saved rows", [&] {
            Clock::time_point start = Clock::now();
            Qx::Kel::Trace::CChannelDriver* fileDriver = nullptr;
            factory->CreateFileChannelDriver(&fileDriver);
            fileDriver->LoadFile(result.traceDataFile, 0, Qx::Kel::Trace::kTraceFileFormattedCompressed);
            Qx::Kel::Trace::CFmtrIn* decoder = nullptr;
            factory->CreateDecoder2(fileDriver, kEtb, &cpu, nullptr, &decoder, result.traceDataFile.c_str());
            decoder->LoadFile(result.traceDataFile, 0, Qx::Kel::Trace::kTraceFileFormattedCompressed);
            // Reopening counts the file driver, the decoder and both loads, while the live time
            // counts only the reading of rows.
            result.times.reopen = SecondsSince(start);
            start = Clock::now();
            result.saved = HostTesting::ReadRows(*decoder, road.savedRow, road.pageRows, 0, road.digest);
            result.times.savedRows = SecondsSince(start);
            // The decoder was created on the file driver, so it goes first.
            factory->DestroyDecoder(decoder);
            factory->DestroyFileChannelDriver(fileDriver);
        });
        const uint64_t peak = StatusBytes("VmHWM");
        // The comparison keeps the unsigned subtraction from wrapping: a baseline of 100 MiB and a
        // peak of 130 MiB give 30 MiB, a peak below the baseline gives 0.
        result.peakRise = restingMemory != 0 && peak > restingMemory ? peak - restingMemory : 0;
    }
    return result;
}

}  // namespace UserRoad
