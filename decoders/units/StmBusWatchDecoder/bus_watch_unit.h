// One monitor instance of the bus-traffic unit: the state of one monitored
// bus slave (its pending status message, its counter set) and the rows its
// words give.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "stm_bus_watch_decoder.h"

namespace Qx {
namespace Kel {
namespace Trace {

// The four counters of the last counter group: 0 and 1 throughput (bytes), 2
// accumulated wait time (cycles), 3 granted accesses.
struct CounterSet {
    struct Counter {
        std::uint32_t value = 0;
        bool valid = false;
    };
    std::uint32_t sid = 0;
    Counter counters[4];
    const BusWatchUseCase* useCase = nullptr;

    bool Complete() const;
};

class StmBusWatchDecoder::BusWatchUnit {
public:
    // The master, CPU, objects and use case (null for none) stay for the
    // instance's life.
    BusWatchUnit(std::uint8_t master, const std::string& cpuName, CDeviceConfigManager* manager,
                 CChipIdLookup* chipIdLookup, CChipCatalogAccess* catalog, const BusWatchUseCase* useCase);

    // Writes the rows of one monitor word.
    void HandleMessage(std::uint32_t word, UnitOutput& output);

private:
    // Name caches: masters, bus masters, bus slaves.
    enum CacheIndex { kMasters, kBusMasters, kBusSlaves, kCacheCount };

    void ProcessEventAMessage(std::uint32_t word);
    void ProcessNewRequestMessage(std::uint32_t word);
    void ProcessLastWriteMessage(std::uint32_t word);
    void ProcessLastReadMessage(std::uint32_t word);
    void ProcessCounterMessage(std::uint32_t word);

    void WriteRowPrefix();
    bool LookupName(std::uint32_t kind, std::uint32_t id, std::string& name);
    // The bus master's name, else its number.
    std::string BusMasterText(std::uint32_t mid);
    void WriteCounterRows();
    void WriteFullStatistics();
    void WriteThroughputStatistics();
    // A statistic's row, or 0xFD when it is hidden or zero suppressed.
    void WriteStatistic(const char* detail, std::uint32_t value, bool hidden);

    const std::uint8_t master_;
    const std::string cpuName_;
    CChipCatalogAccess* const catalog_;
    CounterSet counters_;
    bool hasStatus_ = false;
    std::uint32_t statusSid_ = 0xFFFFFFFFu;
    std::uint32_t status_ = 0;
    bool statusComplete_ = false;
    std::uint32_t sid_ = 0;
    std::map<std::uint32_t, std::string> names_[kCacheCount];
    UnitOutput* output_ = nullptr;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
