// The StpBusWatch2Decoder library as the decoder's host drives it: bound by
// name, one unit made, given a configuration manager over a map, a device
// database, its masters and its columns from index 14, as behind the
// fallback unit's standard columns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bwt2_columns.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "decode_unit_testing/decode_calls.h"
#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/test_profile.h"
#include "decode_unit_testing/unit_library.h"
#include "decoder_testing/map_config_manager.h"

namespace Bwt2Tests {

using Bytes = std::vector<std::uint8_t>;
using DecodeUnitTesting::MessageRecord;
using DecodeUnitTesting::TestProfile;

constexpr std::uint32_t kFirstColumn = 14;
constexpr std::uint8_t kMaster = 0xE0;
constexpr const char* kCpu = "SYS_STM";
// A valid "BWT2_224": the name, then 14 numbers, the second one the
// sampling period (1000).
constexpr const char* kMasterSettings = "CPU0;1;1000;0;0;0;0;0;0;0;0;0;0;0;0";

// Tags of the output: the standard columns a row head uses, then the unit's.
inline DecodeUnitTesting::ItemLayout OutputLayout()
{
    DecodeUnitTesting::ItemLayout layout{{0, 1}, {1, 0}, {4, 0}, {9, 0}, {11, 8}};
    for (std::uint32_t row = 0; row < Bwt2::kColumnCount; ++row) {
        layout[static_cast<std::uint8_t>(kFirstColumn + row)] = Bwt2::kColumns[row].size;
    }
    return layout;
}

// The tag of the unit's column row.
constexpr std::uint8_t Column(std::uint32_t row)
{
    return static_cast<std::uint8_t>(kFirstColumn + row);
}

// Public, so that the tables of cases can reach the unit and its settings.
class Bwt2Unit : public ::testing::Test {
public:
    Bwt2Unit() : library_("StpBusWatch2Decoder"), unit_(library_.Create())
    {
        manager_.SetCpu(0x21, 1, kCpu);
        manager_.SetText("BWT2_224", kMasterSettings);
    }

    // The host's set-up calls, in its order.
    void SetUp() override
    {
        ASSERT_NE(unit_, nullptr);
        unit_->SetDeviceConfigManager(&manager_);
        unit_->SetChipIdLookup(&database_);
        unit_->SetMasterIds({kMaster, 0x10});
        std::uint32_t count = 0;
        unit_->RegisterColumns(registry_, kFirstColumn, &count);
        ASSERT_EQ(count, Bwt2::kColumnCount);
    }

    void SetNumber(const std::string& key, std::uint32_t number)
    {
        manager_.SetTraceProperty(key, TracePropertyValue{2, "", number});
    }

    Bytes Decode(const Bytes& record, std::uint32_t room = 1024)
    {
        return DecodeUnitTesting::DecodeInto(*unit_, record, room);
    }

    std::vector<DecodeUnitTesting::OutputRow> Rows(const Bytes& record)
    {
        return DecodeUnitTesting::ReadOutput(Decode(record), OutputLayout());
    }

    TestProfile profile_;
    DecodeUnitTesting::UnitLibrary library_;
    DecodeUnitTesting::UnitLibrary::Unit unit_;
    DecoderTesting::MapConfigManager manager_;
    ChipIdLookupTesting::ChipIdDatabase database_;
    std::vector<Qx::Kel::Trace::ColumnRef> registry_;
};

}  // namespace Bwt2Tests
