// The WatchEventDecodeUnit library as the decoder's host drives it: bound
// by name, one unit made, given a configuration manager over a map (a CPU
// with an exception map in the device database) and the chip-identification
// database. Rows are read with the ITM stream decoder's column numbers
// (ItmColumnsLayout).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "decode_unit_testing/decode_calls.h"
#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/test_profile.h"
#include "decode_unit_testing/unit_library.h"
#include "decoder_testing/map_config_manager.h"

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

class WatchEventUnit : public ::testing::Test {
public:
    WatchEventUnit() : library_("WatchEventDecodeUnit"), unit_(library_.Create())
    {
        manager_.SetCpu(kCpuId, 1, kCpu);
        ChipIdLookupTesting::DatabaseEntry& cpu = database_.AddDevice(kCpu);
        cpu.AddModule("MOD_EXCEPTIONMAP").SetValue("16", "IRQ0");
        cpu.AddModule("MOD_ARMV7M3_EXCEPTIONS").SetValue("16", "Timer");
    }

    void SetUp() override
    {
        ASSERT_NE(unit_, nullptr);
        unit_->SetDeviceConfigManager(&manager_);
        unit_->SetChipIdLookup(&database_);
    }

    // The rows of the record, each as its items by tag.
    std::vector<std::string> Rows(const Bytes& record)
    {
        return DecodeUnitTesting::RowsByTag(DecodeUnitTesting::DecodeInto(*unit_, record, 1024),
                                            DecodeUnitTesting::ItmColumnsLayout());
    }

protected:
    DecodeUnitTesting::TestProfile profile_;
    DecodeUnitTesting::UnitLibrary library_;
    DecodeUnitTesting::UnitLibrary::Unit unit_;
    DecoderTesting::MapConfigManager manager_;
    ChipIdLookupTesting::ChipIdDatabase database_;
};

}  // namespace WatchEventTests
