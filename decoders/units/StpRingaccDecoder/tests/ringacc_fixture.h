// The StpRingaccDecoder library as the decoder's host drives it: bound by
// name, one unit made, given a configuration manager over a map, a device
// database, its masters and its two columns from index 14, as behind the
// fallback unit's standard columns.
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

namespace RingaccTests {

using Bytes = std::vector<std::uint8_t>;
using DecodeUnitTesting::MessageRecord;
using DecodeUnitTesting::TestProfile;

constexpr std::uint32_t kOperationColumn = 14;
constexpr std::uint32_t kQueueColumn = 15;
constexpr std::uint8_t kMaster = 5;
constexpr const char* kCpu = "SYS_STM";
constexpr const char* kMasterSettings = "RA0;1;16;0;3;7";

// Operations: the record's channel.
constexpr std::uint8_t kPush = 1;
constexpr std::uint8_t kPop = 2;

inline DecodeUnitTesting::ItemLayout OutputLayout()
{
    return {{0, 1}, {1, 0}, {4, 0}, {kOperationColumn, 0}, {kQueueColumn, 2}};
}

// Public, so that the tables of cases can reach the unit and its settings.
class RingaccUnit : public ::testing::Test {
public:
    RingaccUnit() : library_("StpRingaccDecoder"), unit_(library_.Create())
    {
        manager_.SetCpu(0x21, 1, kCpu);
        manager_.SetText("RA_5", kMasterSettings);
    }

    // The host's set-up calls, in its order.
    void SetUp() override
    {
        ASSERT_NE(unit_, nullptr);
        unit_->SetDeviceConfigManager(&manager_);
        unit_->SetChipIdLookup(&database_);
        unit_->SetMasterIds({kMaster, 6});
        std::uint32_t count = 0;
        registry_.clear();
        unit_->RegisterColumns(registry_, kOperationColumn, &count);
        ASSERT_EQ(count, 2u);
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

}  // namespace RingaccTests
