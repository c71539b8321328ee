#include "stm_bus_watch_decoder.h"

#include "bus_watch_unit.h"
#include "chip_catalog_access.h"
#include "decoder_records.h"
#include "little_endian.h"
#include "systrace_device_config_manager.h"
#include "unit_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

const DecodeUnitTexts kTexts = {
    "Create STM StmBusWatchDecoder",
    "StmBusWatchDecoder: output buffer size is low: %d",
    "StmBusWatchDecoder: Decode error",
    "StmBusWatchDecoder: unknown error",
    {"StmBusWatchDecoder::OutputDataToBuffer: \t\t\t\toutput datasize is too small. Need: %d, Avaiable: %d",
     "StmBusWatchDecoder::OutputDataToBuffer: dataSize has invalid value: %d", false, false},
};

// Offsets in the message record and its item layout.
constexpr std::size_t kKindOffset = 0;
constexpr std::size_t kMasterOffset = 1;
constexpr std::uint32_t kLengthOffset = 4;
constexpr std::uint32_t kDataOffset = 8;
constexpr std::uint8_t kWordItemSize = 4;
constexpr std::uint32_t kItemBytes = 1 + kWordItemSize;

// Display-option bits of a use case.
constexpr std::uint32_t kZeroSuppressionBit = 0;
constexpr std::uint32_t kShowAverageAccessSizeBit = 2;
constexpr std::uint32_t kShowUtilisationBit = 3;
constexpr std::uint32_t kShowContentionBit = 4;
constexpr std::uint32_t kShowLatencyBit = 5;

BusWatchUseCase CopyUseCase(const BWUsecaseInfoIF& info)
{
    BusWatchUseCase useCase;
    useCase.id = info.GetId();
    useCase.slidingWindow = static_cast<std::uint32_t>(info.GetSw());
    useCase.clockRate = static_cast<std::uint32_t>(info.GetCr());
    useCase.divider = static_cast<std::uint32_t>(info.GetDf());
    if (useCase.divider == 0) {
        useCase.divider = 1;
    }
    useCase.mode = static_cast<std::uint32_t>(info.GetMode());
    useCase.zeroSuppression = info.GetDoBit(kZeroSuppressionBit);
    useCase.hideAverageAccessSize = !info.GetDoBit(kShowAverageAccessSizeBit);
    useCase.hideUtilisation = !info.GetDoBit(kShowUtilisationBit);
    useCase.hideContention = !info.GetDoBit(kShowContentionBit);
    useCase.hideLatency = !info.GetDoBit(kShowLatencyBit);
    return useCase;
}

}  // namespace

StmBusWatchDecoder::StmBusWatchDecoder() : DecodeUnitFrame(0, kTexts, CatalogUse::kBoundAndGivenTheChipIdObject) {}

StmBusWatchDecoder::~StmBusWatchDecoder() = default;

void StmBusWatchDecoder::RegisterColumns(std::vector<ColumnRef>&, std::uint32_t, std::uint32_t* count)
{
    *count = 0;
}

void StmBusWatchDecoder::Reset()
{
    for (std::unique_ptr<BusWatchUnit>& instance : instances_) {
        instance.reset();
    }
    useCases_.clear();
}

bool StmBusWatchDecoder::LoadUsecases(CDeviceConfigManager* manager, std::vector<BusWatchUseCase>& useCases)
{
    auto* systrace = dynamic_cast<SystraceDeviceConfigManager*>(manager);
    if (systrace == nullptr) {
        return false;
    }
    BWUsecaseRecord* list = systrace->GetBusWatchUsecases();
    if (list == nullptr) {
        return false;
    }
    systrace->ReloadLiveConfiguration();
    const std::uint32_t count = list->GetCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        const BWUsecaseInfo* info = list->Get(index);
        useCases.push_back(info != nullptr ? CopyUseCase(*info) : BusWatchUseCase{0, 0, 0, 0, 0});
    }
    return true;
}

void StmBusWatchDecoder::PrepareDecode(std::uint32_t, const std::uint8_t*)
{
    if (!useCases_.empty() || Manager() == nullptr) {
        return;
    }
    bool loaded = false;
    try {
        loaded = LoadUsecases(Manager(), useCases_);
    } catch (...) {
        // A manager that fails while it lists its use cases gives none.
    }
    if (!loaded) {
        UnitLog::Line(UnitLog::kWarning, 3, "StmBusWatchDecoder::SetDeviceConfigManager(), LoadUsecases() call failed");
        useCases_.clear();
    }
}

void StmBusWatchDecoder::DecodeRecord(std::uint32_t, const std::uint8_t* record, UnitOutput& output)
{
    if (record[kKindOffset] == kRecordMessage) {
        ProcessBusWatchData(record, output);
    }
}

bool StmBusWatchDecoder::GetWordFromInputBuffer(const std::uint8_t* record, std::uint32_t total,
                                                std::uint32_t& offset, std::uint32_t& word) const
{
    const std::uint8_t size = record[offset++];
    if (size != kWordItemSize) {
        return false;
    }
    if (std::uint64_t{offset} + kWordItemSize > std::uint64_t{total} + kDataOffset) {
        UnitLog::Line(UnitLog::kError, 3, "StmBusWatchDecoder: Input Buffer size is too small 0x%x", total);
        throw DecodeError{kDecodeErrorMalformed, 0};
    }
    word = ReadU32(record + offset);
    offset += kWordItemSize;
    return true;
}

void StmBusWatchDecoder::ProcessBusWatchData(const std::uint8_t* record, UnitOutput& output)
{
    const std::uint8_t master = record[kMasterOffset];
    const std::uint32_t total = ReadU32(record + kLengthOffset);
    std::uint32_t offset = kDataOffset;
    for (std::uint32_t index = 0; index < total; index += kItemBytes) {
        std::uint32_t word = 0;
        if (!GetWordFromInputBuffer(record, total, offset, word)) {
            UnitLog::Line(UnitLog::kError, 3, "ProcessBusWatchData: GetWordFromInputBuffer Failed. index: %d, TotalBytes: %d",
                          static_cast<int>(index), static_cast<int>(total));
            return;
        }
        Instance((word >> 24) & 0x1F, master).HandleMessage(word, output);
    }
}

StmBusWatchDecoder::BusWatchUnit& StmBusWatchDecoder::Instance(std::uint32_t sid, std::uint8_t master)
{
    std::unique_ptr<BusWatchUnit>& slot = instances_[sid];
    if (!slot) {
        // The last use case of the SID configures its instance.
        const BusWatchUseCase* useCase = nullptr;
        for (const BusWatchUseCase& candidate : useCases_) {
            if (candidate.id == static_cast<std::int32_t>(sid)) {
                useCase = &candidate;
            }
        }
        slot = std::make_unique<BusWatchUnit>(master, CpuName(), Manager(), ChipIdObject(), Catalog(), useCase);
    }
    return *slot;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
