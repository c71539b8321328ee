// The channel driver of one traced CPU of a live device: the channel
// operations (record, stop, read samples, status, progress, attributes)
// become operations of the device's route for the CPU and its receiver,
// looked up again at every call, and the captured samples are saved to a raw
// file or a "BinTraceData" section of a trace data file.
//
// Failures throw Qx::Kel::Lumen::lumenToolsError with severity Error. The
// driver holds only names; the route's state is the route's. One thread at a
// time: GetAttribute answers pointers into the driver's buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device_supported.h"
#include "trace_route.h"

namespace EvxTrace {

// Samples read and written per page when saving.
constexpr uint64_t kSavePageSamples = 8192;

// Saves every sample of the route a channel reads (asked for once the file
// is known to be writable): file type 2 writes a raw file of 64-bit samples,
// types 1 and 3 are refused before the file is touched, any other appends a
// "BinTraceData" section to the trace data file. One page buffer, whatever
// the capture's length. Throws lumenToolsError with the reason.
void SaveChannelSamples(const std::string& cpuName, const std::string& fileName, int32_t fileType,
                        const std::function<TraceRoute_t&()>& route);

class DeviceSupported_t::channel_driver_t : public ChannelDriver_t {
public:
    channel_driver_t(DeviceSupported_t* device, const std::string& cpuName, const std::string& receiverName);

    // The name and value stay valid until the next GetAttribute; the type is
    // set only when the route's is one of 0 to 7.
    void GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute) override;
    bool GetUserConfiguration() override;
    void SetConfiguration(const char* settingsPath) override;
    // Connects the route unless connected, resets it when asked, enables it.
    void StartRecording(uint8_t resetFirst) override;
    // Nothing on a route that is not connected.
    void StopRecording() override;
    void ResumeRecording() override;
    // SaveChannelSamples over the CPU's route.
    void SaveFile(std::string fileName, int32_t fileType) override;
    void LoadFile(std::string fileName, uint32_t reserved, int32_t fileType) override;
    // A failed read reads 0 samples; the count is stored when the pointer is
    // not null.
    void SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                           uint32_t* samplesRead) override;
    // The low 32 bits of the samples captured.
    uint32_t GetNumSamples() override;
    const char* CpuName() override;
    void GetChannelStatus(Qx::Kel::Trace::ChannelStatus& status) override;
    std::string GetTODStamp(int32_t value, uintptr_t reserved) override;
    // The route's trace operation, its text and (during an operation) its
    // progress; untouched while the route is not connected.
    void GetProgress(int32_t* kind, int32_t* percent, std::string& step) override;

    // The device's route of the CPU and receiver, null with the reason.
    TraceRoute_t* GetTraceRoute(std::string& error);

private:
    // The route; throws the device's text (logged) when there is none.
    TraceRoute_t& Route(const char* function);

    std::string cpuName_;
    std::string receiverName_;
    DeviceSupported_t* device_;
    std::string attributeValue_;
    std::string attributeName_;
    int32_t attributeType_ = 0;
};

}  // namespace EvxTrace
