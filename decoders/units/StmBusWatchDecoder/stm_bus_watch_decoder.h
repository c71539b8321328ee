// The decode unit of the bus-traffic monitors over system trace: each 32-bit
// monitor word of a record is handled by the monitor instance of its bus
// slave (SID), which writes status, access and counter rows, or statistics
// computed from the counters by the slave's use case.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "decode_unit_frame.h"

namespace Qx {
namespace Kel {
namespace Trace {

// The unit's copy of one bus-traffic use case of the configuration manager.
struct BusWatchUseCase {
    std::int32_t id = 0;  // SID of the monitored bus slave
    std::uint32_t slidingWindow = 0;
    std::uint32_t clockRate = 0;
    std::uint32_t divider = 1;
    std::uint32_t mode = 0;  // bits 3..0 statistics mode, bits 15..4 mode 1's selection mask
    bool zeroSuppression = false;
    bool hideAverageAccessSize = false;
    bool hideUtilisation = false;
    bool hideContention = false;
    bool hideLatency = false;
};

class StmBusWatchDecoder final : public DecodeUnitFrame {
public:
    class BusWatchUnit;
    static constexpr std::uint32_t kSidCount = 32;

    StmBusWatchDecoder();
    ~StmBusWatchDecoder() override;

    void RegisterColumns(std::vector<ColumnRef>&, std::uint32_t, std::uint32_t* count) override;
    void GetColumnInfo(std::uint32_t, std::int32_t*, std::uint32_t*, bool*, std::string&, std::string&,
                       std::string&) override
    {
    }
    void AddColumn(std::uint32_t, bool) override {}
    // Forgets the use cases and the monitor instances: the next Decode loads
    // the use cases again.
    void Reset() override;

    // False when the manager is not the system-trace manager or has no
    // bus-traffic use cases.
    static bool LoadUsecases(CDeviceConfigManager* manager, std::vector<BusWatchUseCase>& useCases);

private:
    void PrepareDecode(std::uint32_t count, const std::uint8_t* record) override;
    void DecodeRecord(std::uint32_t count, const std::uint8_t* record, UnitOutput& output) override;

    void ProcessBusWatchData(const std::uint8_t* record, UnitOutput& output);
    // False when the entry at the read offset is not a word.
    bool GetWordFromInputBuffer(const std::uint8_t* record, std::uint32_t total, std::uint32_t& offset,
                                std::uint32_t& word) const;
    BusWatchUnit& Instance(std::uint32_t sid, std::uint8_t master);

    // Instances keep pointers into this vector: it changes only when they go.
    std::vector<BusWatchUseCase> useCases_;
    std::array<std::unique_ptr<BusWatchUnit>, kSidCount> instances_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
