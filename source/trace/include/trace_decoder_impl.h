// The session's assembly of a trace decoder (trace_decoder.h) and the data
// source it reads.
//
// TraceDecoderImpl_t assembles the decoder: the decoder library the route
// names, a data source chosen by the receiver's data format and bound to the
// channel driver, a configuration manager chosen by the trace data type, the
// device identifier and, for program-flow trace, the CPU's program data
// source. A decoder exists only fully assembled; while it lives it holds a
// reference of its device's session. Decoder and data-source libraries are
// loaded by name and never unloaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cpu_descriptor.h"
#include "data_source.h"
#include "program_data_source.h"
#include "trace_decoder.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CChannelDriver;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace EvxTrace {

class DecoderDevice_t;
class DeviceConfigManager_t;

// A data source of a receiver type: the data-source library of the format,
// loaded by name, and the source its CreateDataSource made; every operation
// goes to that source. Final, so that a source deleted through its own type
// is destroyed whole.
class TraceDataSource_t final : public Qx::Kel::Trace::CDataSourceBillow {
public:
    // The library name of a data format, null for an unsupported one.
    static const char* LibraryOf(std::int32_t dataFormat);
    // Null with "Unsupported receiver type" or the reason the library gave.
    static TraceDataSource_t* Create(std::int32_t dataFormat, std::string& error);

    // The library's DestroyDataSource gets the source, when it has one.
    ~TraceDataSource_t();

    TraceDataSource_t(const TraceDataSource_t&) = delete;
    TraceDataSource_t& operator=(const TraceDataSource_t&) = delete;

    void Init(std::uint32_t packetBits, std::uint32_t decoderValue) override;
    bool GetProperty(const std::string& name, TracePropertyValue& value) override;
    void SeekReadTraceData(std::uint32_t seekType, std::uint32_t seekValue, std::uint8_t* buffer,
                           std::uint32_t bufferSize, std::uint32_t* bytesWritten, std::uint32_t streamSelector,
                           std::uint32_t traceId) override;
    void GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name, char* description,
                        char* thirdText) override;
    void GetRawDataText(const void* rawValue, char* text) override;
    void GetNumSamples(std::uint64_t* count) override;
    void SetChannelDriver(Qx::Kel::Trace::CChannelDriver* driver) override;
    void LoadFile(std::string fileName, std::uint64_t value, std::uint32_t fileType) override;
    void SaveFile(std::string fileName, std::uint32_t fileType) override;

private:
    // Throws std::runtime_error "Failed to load <library>: <reason>".
    explicit TraceDataSource_t(const std::string& library);

    QX_KEL::uDll library_;
    Qx::Kel::Trace::CDataSourceBillow* source_ = nullptr;
    Qx::Kel::Trace::DestroyDataSourceFunction destroy_ = nullptr;
};

class TraceDecoderImpl_t : public TraceDecoder_t {
public:
    // The decoder of the CPU's capture through the receiver, read through
    // the channel driver; null with the reason (also logged) when it cannot
    // be assembled, every part made so far released.
    static TraceDecoderImpl_t* Construct(DecoderDevice_t* device, const std::string& cpuName,
                                         const std::string& receiverName,
                                         Qx::Kel::Trace::CChannelDriver* channelDriver,
                                         const std::string& programFile, std::string& error);

    // Releases the parts, then the session reference.
    ~TraceDecoderImpl_t() override;

    TraceDecoderImpl_t(const TraceDecoderImpl_t&) = delete;
    TraceDecoderImpl_t& operator=(const TraceDecoderImpl_t&) = delete;

    void PreprocessTraceData() override;
    void PreprocessTraceDataGetTimeStampRange(std::uint64_t* first, std::uint64_t* last) override;
    void GetNumberOfColumns(int* count) override;
    void GetColumnInfo(int column, int* inputCode, int* bitSize, bool* isText, std::string& name,
                       std::string& shortName, std::string& description) override;
    void GetColumnByteSize(unsigned bitSize, int* bytes) override;
    void AddColumn(int column, bool asText) override;
    void GetAddedColumnIndexes(int* count, int* columns) override;
    void SeekRead(Qx::Kel::Trace::eTraceSeek seekPosition, unsigned percentage,
                  const Qx::Kel::Trace::TracePosition* position, unsigned numberOfSamples, unsigned* returned,
                  std::uint8_t* dataBuffer, Qx::Kel::Trace::TracePosition* tracePositionBuffer,
                  std::uint8_t* validBuffer, std::string& textBuffer) override;
    void GetValueTextAndDescription(int key, const void* value, std::string& text,
                                    std::string& description) override;
    void GetValueText(int key, const void* value, std::string& text) override;
    void GetValueDescription(int key, const void* value, std::string& description) override;
    void ForwardToSampleManager(std::string& text) override;
    void TposCompare(const Qx::Kel::Trace::TracePosition* a, const Qx::Kel::Trace::TracePosition* b,
                     int* result) override;
    void DataSourceReset() override;
    void LoadFile(const std::string& fileName, std::uint64_t argument, std::uint32_t fileType) override;
    // Type 2: the raw capture, then the settings into "<path>.dcm". Other
    // types: the device identification, the decoder settings ("QXDecode"),
    // then the decoder's own save (its settings and the capture).
    void SaveFile(const std::string& fileName, std::uint32_t fileType) override;
    Qx::Kel::Trace::CFileCompanion* GetOverlayInfo() override;
    void GetProgress(int* progress) override;
    void* GetPreprocessedData() override;
    void GetEventBitNames(std::string& names) override;
    void ReservedOperation() override;
    void GetColumnMask(int column, bool* needsMask, std::uint64_t* mask) override;

    // The decoder is set up when it is made: these change nothing.
    void Init(const Qx::Kel::Trace::CpuDescriptor*, Qx::Kel::Trace::CDataSourceBillow*,
              Qx::Kel::Trace::CProgramDataSource*, bool) override
    {
    }
    void InitConfiguration(const unsigned*) override {}
    void InitDeviceConfigManager(Qx::Kel::Trace::CDeviceConfigManager*) override {}
    void SetChipIdLookup(Qx::Kel::Trace::CChipIdLookup*) override {}

    void Release() override;
    Qx::Kel::Trace::CDeviceConfigManager* GetDeviceConfigManager() override;
    Qx::Kel::Trace::CProgramDataSource* GetProgramDataSource() override;

    // The resolve option for a CPU's program image, and the file to give the
    // program data source ("" for none): from a trace file the given file,
    // else the device's; live the given file, matched against the
    // device's.
    static Qx::Kel::Trace::ResolveOption ChooseResolveOption(bool fromFile, const std::string& programFile,
                                                             const std::string& deviceProgramFile,
                                                             std::string& fileName);

private:
    // Throws std::runtime_error with the reason.
    TraceDecoderImpl_t(DecoderDevice_t* device, const std::string& cpuName, const std::string& receiverName,
                       Qx::Kel::Trace::CChannelDriver* channelDriver, const std::string& programFile);
    // Ends the data source, the manager and the decoder; the library stays.
    void ReleaseParts();
    void SaveSections(const std::string& fileName, std::uint32_t fileType);

    QX_KEL::uDll decoderLibrary_;
    Qx::Kel::Trace::CFmtrInInit* decoder_ = nullptr;
    std::unique_ptr<DeviceConfigManager_t> configManager_;
    CpuInfo_t cpuInfo_;
    // The CPU record's name, kept here for as long as the record.
    std::string cpuInfoName_;
    Qx::Kel::Trace::CProgramDataSourceCoffIF* programDataSource_ = nullptr;
    std::unique_ptr<TraceDataSource_t> dataSource_;
    Qx::Kel::Trace::CChipIdLookup* chipIdLookup_ = nullptr;
    Qx::Kel::Trace::CChannelDriver* channelDriver_;
    DecoderDevice_t* device_;
    std::string programFile_;
    std::string cpuName_;
    std::string receiverName_;
    bool fromFile_ = false;
};

}  // namespace EvxTrace
