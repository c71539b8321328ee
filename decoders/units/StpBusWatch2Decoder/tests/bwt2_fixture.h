// The StpBusWatch2Decoder library as the decoder's host drives it
// (DecodeUnitTesting::UnitFixture): its masters and its columns from index
// 14, as behind the fallback unit's standard columns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bwt2_columns.h"
#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/unit_fixture.h"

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

class Bwt2Unit : public DecodeUnitTesting::UnitFixture {
public:
    Bwt2Unit()
        : UnitFixture("StpBusWatch2Decoder", 0x21, kCpu, {true, {kMaster, 0x10}, kFirstColumn, Bwt2::kColumnCount})
    {
        manager_.SetText("BWT2_224", kMasterSettings);
    }

    void SetNumber(const std::string& key, std::uint32_t number)
    {
        manager_.SetTraceProperty(key, TracePropertyValue{2, "", number});
    }

    std::vector<DecodeUnitTesting::OutputRow> Rows(const Bytes& record)
    {
        return DecodeUnitTesting::ReadOutput(Decode(record), OutputLayout());
    }
};

}  // namespace Bwt2Tests
