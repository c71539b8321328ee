// The decode unit of an ITM's hardware-source packets, which the data
// watchpoint and trace unit emits: event-counter overflows, exception trace,
// PC samples, sleep, and the data-trace packets of the four watchpoint
// comparators. Each packet gives one row (two for the data value of the CPU
// set up for combined data rows).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "itm_decode_unit.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CWatchEventDecodeUnit final : public ItmDecodeUnit {
public:
    CWatchEventDecodeUnit();

    // Also reads "ITM_Combined_Data_CpuId": the CPU whose data-value packets
    // give the address-offset row too, and whose comparator bases are taken
    // whole.
    void SetDeviceConfigManager(CDeviceConfigManager* manager) override;

private:
    void DecodeRecord(std::uint32_t count, const std::uint8_t* record, UnitOutput& output) override;

    void CounterOverflowRow(std::uint32_t payload, UnitOutput& output) const;
    void ExceptionRow(std::uint32_t payload, UnitOutput& output);
    void DataValueRow(std::uint32_t header, std::uint32_t payload, UnitOutput& output) const;
    void DataPcRow(std::uint32_t comparator, std::uint32_t payload, UnitOutput& output) const;
    void AddressOffsetRow(std::uint32_t comparator, std::uint32_t payload, UnitOutput& output) const;

    bool CombinedDataCpu() const;
    // The exception's name from the device description; empty when it has
    // none (not remembered, so the next packet asks again).
    std::string ExceptionName(std::uint32_t exception);

    std::optional<std::uint32_t> combinedDataCpuId_;
    std::map<std::uint32_t, std::string> exceptionNames_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
