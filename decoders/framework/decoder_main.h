// The decoder object of every decoder library, handed out by CreateFmtrIn:
// it owns the CPU info, the decoder configuration, the column table, the
// library's sample manager and, for CPUs decoded through decode units, the
// protocol decoder manager. It checks the call order, configures itself from
// the CPU's configuration manager (or, for saved trace, at LoadFile) and
// forwards reading to the sample manager and the column table.
//
// State bits: initialised (Init ran), configured, at least one column added.
// An operation that needs a bit that is missing raises the decoder error of
// the first missing bit from bit 0 up: 9, 11, 10; a decoder of saved trace
// whose LoadFile failed answers that failure again instead of 11. A decoder
// has no lock; its owner calls it from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bin_fmtr_table.h"
#include "cpu_descriptor.h"
#include "cpu_info.h"
#include "decoder_configuration.h"
#include "fmtr_in.h"
#include "lumenToolsError.h"
#include "protocol_decoder_manager.h"
#include "sample_manager.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {

class Main : public CFmtrInInit {
public:
    Main();
    ~Main() override;

    Main(const Main&) = delete;
    Main& operator=(const Main&) = delete;

    void PreprocessTraceData() override;
    void PreprocessTraceDataGetTimeStampRange(std::uint64_t* first, std::uint64_t* last) override;
    void GetNumberOfColumns(int* count) override;
    void GetColumnInfo(int column, int* inputCode, int* bitSize, bool* isText, std::string& name,
                       std::string& shortName, std::string& description) override;
    void GetColumnByteSize(unsigned bitSize, int* bytes) override;
    void AddColumn(int column, bool asText) override;
    void GetAddedColumnIndexes(int* count, int* columns) override;
    void SeekRead(eTraceSeek seekPosition, unsigned percentage, const TracePosition* position,
                  unsigned numberOfSamples, unsigned* returned, std::uint8_t* dataBuffer,
                  TracePosition* tracePositionBuffer, std::uint8_t* validBuffer, std::string& textBuffer) override;
    void GetValueTextAndDescription(int key, const void* value, std::string& text,
                                    std::string& description) override;
    void GetValueText(int key, const void* value, std::string& text) override;
    void GetValueDescription(int key, const void* value, std::string& description) override;
    void ForwardToSampleManager(std::string& text) override;
    void TposCompare(const TracePosition* a, const TracePosition* b, int* result) override;
    void DataSourceReset() override;
    void LoadFile(const std::string& fileName, std::uint64_t argument, std::uint32_t fileType) override;
    void SaveFile(const std::string& fileName, std::uint32_t fileType) override;
    CFileCompanion* GetOverlayInfo() override;
    void GetProgress(int* progress) override;
    void* GetPreprocessedData() override;
    void GetEventBitNames(std::string& names) override;
    void ReservedOperation() override {}
    void GetColumnMask(int column, bool* needsMask, std::uint64_t* mask) override;

    void Init(const CpuDescriptor* cpu, CDataSourceBillow* dataSource, CProgramDataSource* programData,
              bool savedFileMode) override;
    void InitConfiguration(const unsigned* code) override;
    void InitDeviceConfigManager(CDeviceConfigManager* manager) override;
    void SetChipIdLookup(CChipIdLookup* lookup) override;

    // A trace position's sample offset above this is refused (error 14).
    static constexpr std::uint32_t kLargestSampleOffset = 10000000;
    static constexpr int kEventBits = 4;

private:
    enum StateBit : std::uint32_t {
        kInitialized = 1u << 0,
        kConfigured = 1u << 1,
        kColumnsAdded = 1u << 2,
    };

    void RequireState(std::uint32_t bits) const;
    // The sample manager of a configured decoder; errors 9 and 11 otherwise.
    Decoder& ConfiguredSampleManager();

    // Configuration (decoder_configure.cpp).
    void Configure();
    void ConfigureSteps();
    void LoadIsaInfo();
    void ReleaseIsaInfo();
    void FreeSampleManager();
    // What a configuration made, dropped when it fails: everything that
    // refers to the CPU info it replaced.
    void DropConfiguration();

    // The configuration manager's text of event bit 0 to 3 ("Event Bit<n>"),
    // when it has one.
    std::optional<std::string> EventBitText(int bit) const;

    CChipIdLookup* chipIdLookup_ = nullptr;
    CDataSourceBillow* dataSource_ = nullptr;
    DecoderIsaInfo* isaInfo_ = nullptr;
    // Holds the ISA library as long as its object lives.
    QX_KEL::uDll isaLibrary_;
    CProgramDataSource* programData_ = nullptr;
    std::unique_ptr<BinFmtrTable> columnTable_;
    Decoder* sampleManager_ = nullptr;
    std::unique_ptr<DecoderConfiguration> configuration_;
    std::unique_ptr<CpuInfo> cpuInfo_;
    CDeviceConfigManager* configManager_ = nullptr;
    std::unique_ptr<CProtocolDecoderManager> protocolManager_;
    std::uint32_t lastPosition_ = 0;
    std::uint64_t totalSamples_ = 0;
    bool positionSet_ = false;
    CpuDescriptor cpu_;
    bool savedFileMode_ = false;
    std::uint32_t state_ = 0;
    // What made the last LoadFile fail, until a load succeeds or Init runs
    // again.
    struct LoadFailure {
        std::string text;
        Lumen::lumenToolsErrorIF::Severity_Type severity;
    };
    std::optional<LoadFailure> loadFailure_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
