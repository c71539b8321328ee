// The WatchEventDecodeUnit library as the decoder's host drives it
// (DecodeUnitTesting::UnitFixture), its CPU with an exception map in the
// device database. Rows are read with the ITM stream decoder's column
// numbers (ItmColumnsLayout).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/unit_fixture.h"

namespace WatchEventTests {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kHardwareMaster = 1;
constexpr std::uint32_t kCpuId = 0x4009;
constexpr const char* kCpu = "Armv7m3_0";

inline Bytes Packet(std::uint32_t header, std::uint32_t payload)
{
    return DecodeUnitTesting::ItmPacketRecord(0, header, payload, kHardwareMaster);
}

inline TracePropertyValue Number(std::uint32_t value)
{
    return {TracePropertyValue::kNumber, "", value};
}

class WatchEventUnit : public DecodeUnitTesting::UnitFixture {
public:
    WatchEventUnit() : UnitFixture("WatchEventDecodeUnit", kCpuId, kCpu)
    {
        ChipIdLookupTesting::DatabaseEntry& cpu = database_.AddDevice(kCpu);
        cpu.AddModule("MOD_EXCEPTIONMAP").SetValue("16", "IRQ0");
        cpu.AddModule("MOD_ARMV7M3_EXCEPTIONS").SetValue("16", "Timer");
    }

    // The rows of the record, each as its items by tag.
    std::vector<std::string> Rows(const Bytes& record)
    {
        return DecodeUnitTesting::RowsByTag(Decode(record), DecodeUnitTesting::ItmColumnsLayout());
    }
};

}  // namespace WatchEventTests
