#include "device_channel_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "TdfFile.h"
#include "device_channel_server.h"
#include "lumenToolsError.h"
#include "platform_log.h"

namespace EvxTrace {

namespace {

using Qx::Kel::Lumen::lumenToolsError;

constexpr const char* kSectionName = "BinTraceData";
constexpr uint32_t kSectionVersion = 1;
constexpr int32_t kRawFile = 2;
constexpr const char* kSaveFunction = "EvxTrace::DeviceSupported_t::channel_driver_t::SaveFile";

[[noreturn]] void Throw(const std::string& text)
{
    throw lumenToolsError(text, lumenToolsError::Error);
}

// Logs the text at the platform-message level and throws it.
[[noreturn]] void Fail(const char* function, const std::string& text)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function, "%s", text.c_str());
    Throw(text);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

DeviceSupported_t::channel_driver_t::channel_driver_t(DeviceSupported_t* device, const std::string& cpuName,
                                                      const std::string& receiverName)
    : cpuName_(cpuName), receiverName_(receiverName), device_(device)
{
}

TraceRoute_t* DeviceSupported_t::channel_driver_t::GetTraceRoute(std::string& error)
{
    return device_->GetTraceRoute(cpuName_, receiverName_, error);
}

TraceRoute_t& DeviceSupported_t::channel_driver_t::Route(const char* function)
{
    std::string error;
    TraceRoute_t* route = GetTraceRoute(error);
    if (route == nullptr) {
        Fail(function, error);
    }
    return *route;
}

void DeviceSupported_t::channel_driver_t::GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute)
{
    if (name == nullptr) {
        throw lumenToolsError("Channel Driver", "No attributes available for NULL.", lumenToolsError::Error);
    }
    attributeValue_.clear();
    attributeName_ = name;
    attributeType_ = 7;
    std::string error;
    if (!device_->GetTraceAttribute(cpuName_, receiverName_, attributeName_, attributeValue_, attributeType_, error)) {
        Throw(error);
    }
    attribute.name = attributeName_.c_str();
    attribute.value = attributeValue_.c_str();
    if (attributeType_ >= 0 && attributeType_ <= 7) {
        attribute.type = attributeType_;
    }
}

bool DeviceSupported_t::channel_driver_t::GetUserConfiguration()
{
    return false;
}

void DeviceSupported_t::channel_driver_t::SetConfiguration(const char* settingsPath)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::channel_driver_t::SetConfiguration";
    if (settingsPath == nullptr) {
        Fail(kFunction, "Configuration file name is null");
    }
    std::string error;
    TraceRoute_t* route = GetTraceRoute(error);
    if (route == nullptr) {
        Fail(kFunction, "Trace route does not exist");
    }
    if (!route->SetConfiguration(settingsPath, error)) {
        Fail(kFunction, error);
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Configured %s:%s with %s", cpuName_.c_str(),
                 receiverName_.c_str(), settingsPath);
}

void DeviceSupported_t::channel_driver_t::StartRecording(uint8_t resetFirst)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::channel_driver_t::StartRecording";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "start recording %s:%s", cpuName_.c_str(), receiverName_.c_str());
    std::string error;
    TraceRoute_t* route = GetTraceRoute(error);
    if (route == nullptr) {
        Fail(kFunction, "Trace route not found.");
    }
    const bool started = (route->IsConnected() || route->Connect(error)) &&
                         (resetFirst == 0 || route->Reset(true, error)) && route->Enable(true, error);
    if (!started) {
        Fail(kFunction, error);
    }
}

void DeviceSupported_t::channel_driver_t::StopRecording()
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::channel_driver_t::StopRecording";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "stop recording %s:%s", cpuName_.c_str(), receiverName_.c_str());
    TraceRoute_t& route = Route(kFunction);
    std::string error;
    if (route.IsConnected() && !route.Disable(error)) {
        Fail(kFunction, error);
    }
}

void DeviceSupported_t::channel_driver_t::ResumeRecording()
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::channel_driver_t::ResumeRecording";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "resume recording %s:%s", cpuName_.c_str(),
                 receiverName_.c_str());
    TraceRoute_t& route = Route(kFunction);
    std::string error;
    if (!route.Enable(false, error)) {
        Fail(kFunction, error);
    }
}

void DeviceSupported_t::channel_driver_t::SaveFile(std::string fileName, int32_t fileType)
{
    SaveChannelSamples(cpuName_, fileName, fileType, [&]() -> TraceRoute_t& {
        return Route("EvxTrace::DeviceSupported_t::channel_driver_t::SaveFile");
    });
}

namespace {

// Every sample of the route to the open raw file, or appended to the
// section at sectionOffset, a page at a time. The route's own 64-bit count
// and reads, so that a capture beyond 2^32 samples is saved whole.
void WriteSamples(const std::string& cpuName, TraceRoute_t& route, std::FILE* rawFile, const std::string& path,
                  uint32_t sectionOffset)
{
    const uint64_t total = route.DataAvailable();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kSaveFunction, "Saving %llu samples of %s",
                 static_cast<unsigned long long>(total), cpuName.c_str());
    std::vector<uint64_t> page(kSavePageSamples);
    for (uint64_t start = 0; start < total; start += kSavePageSamples) {
        uint64_t read = 0;
        std::string error;
        if (!route.ReadData(start, kSavePageSamples, page.data(), read, error)) {
            read = 0;
        }
        if (read == 0 || read > kSavePageSamples) {
            Throw("Internal error saving file");
        }
        if (rawFile != nullptr) {
            if (std::fwrite(page.data(), sizeof(uint64_t), read, rawFile) != read) {
                Throw("Internal error saving file");
            }
        } else {
            uint32_t sectionSize = 0;
            TdfFile::WriteSectionData(path.c_str(), kSectionName, sectionOffset, page.data(), sizeof(uint64_t),
                                      read, sectionSize);
        }
    }
}

}  // namespace

void SaveChannelSamples(const std::string& cpuName, const std::string& fileName, int32_t fileType,
                        const std::function<TraceRoute_t&()>& route)
{
    if (fileName.empty()) {
        Throw("Cannot save to empty file name");
    }
    if (fileType == 1 || fileType == 3) {
        Throw("Internal error.  Cannot save uncompressed trace data format");
    }
    // The file must be writable before anything is written; a missing one
    // is made.
    std::FILE* probe = std::fopen(fileName.c_str(), "ab");
    if (probe == nullptr) {
        const std::string message = std::string("Could not open file") + std::strerror(errno);
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kSaveFunction, "%s : %s", message.c_str(), fileName.c_str());
        Throw(message);
    }
    std::fclose(probe);

    try {
        std::unique_ptr<std::FILE, FileCloser> rawFile;
        uint32_t sectionOffset = 0;
        if (fileType == kRawFile) {
            rawFile.reset(std::fopen(fileName.c_str(), "wb"));
            if (rawFile == nullptr) {
                Throw("Internal error saving file: could not open file for writing");
            }
        } else {
            TdfFile::AddSection(fileName.c_str(), kSectionName, kSectionVersion, sectionOffset);
        }
        WriteSamples(cpuName, route(), rawFile.get(), fileName, sectionOffset);
        if (rawFile != nullptr && std::fclose(rawFile.release()) != 0) {
            Throw("Internal error saving file");
        }
    } catch (...) {
        std::string text = "Internal software error while saving data for " + cpuName;
        try {
            throw;
        } catch (const lumenToolsError& failure) {
            text += std::string(" : ") + failure.GetErrorText();
        } catch (const std::exception& failure) {
            text += std::string(" : ") + failure.what();
        } catch (...) {
        }
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kSaveFunction, "%s", text.c_str());
        Throw(text);
    }
}

void DeviceSupported_t::channel_driver_t::LoadFile(std::string, uint32_t, int32_t)
{
    Throw("LoadFile not supported");
}

void DeviceSupported_t::channel_driver_t::SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount,
                                                            uint64_t* buffer, uint32_t* samplesRead)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::channel_driver_t::SeekReadTraceData";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Seek for %u samples starting at %u (%s)", sampleCount,
                 firstSample, cpuName_.c_str());
    TraceRoute_t& route = Route(kFunction);
    uint64_t read = 0;
    std::string error;
    if (buffer == nullptr || !route.ReadData(firstSample, sampleCount, buffer, read, error)) {
        read = 0;
    }
    if (samplesRead != nullptr) {
        *samplesRead = static_cast<uint32_t>(read);
    }
}

uint32_t DeviceSupported_t::channel_driver_t::GetNumSamples()
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::channel_driver_t::GetNumSamples";
    const auto samples = static_cast<uint32_t>(Route(kFunction).DataAvailable());
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Number samples %u", samples);
    return samples;
}

const char* DeviceSupported_t::channel_driver_t::CpuName()
{
    return cpuName_.c_str();
}

void DeviceSupported_t::channel_driver_t::GetChannelStatus(Qx::Kel::Trace::ChannelStatus& status)
{
    TraceStatus_t routeStatus;
    Route("EvxTrace::DeviceSupported_t::channel_driver_t::GetChannelStatus").GetStatus(routeStatus);
    status = convert_status(routeStatus);
}

std::string DeviceSupported_t::channel_driver_t::GetTODStamp(int32_t, uintptr_t)
{
    return "Not implemented";
}

void DeviceSupported_t::channel_driver_t::GetProgress(int32_t* kind, int32_t* percent, std::string& step)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::channel_driver_t::GetProgress";
    TraceRoute_t& route = Route(kFunction);
    if (route.IsConnected()) {
        TraceStatus_t status;
        route.GetStatus(status);
        const int32_t operation = operation_of_status(status);
        if (kind != nullptr) {
            *kind = operation;
        }
        step = status.text;
        if (operation != 0 && percent != nullptr) {
            *percent = status.progress;
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s : %d", step.c_str(), percent != nullptr ? *percent : 0);
}

}  // namespace EvxTrace
