// The StpRingaccDecoder library as the decoder's host drives it
// (DecodeUnitTesting::UnitFixture): its masters and its two columns from
// index 14, as behind the fallback unit's standard columns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/unit_fixture.h"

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

class RingaccUnit : public DecodeUnitTesting::UnitFixture {
public:
    RingaccUnit() : UnitFixture("StpRingaccDecoder", 0x21, kCpu, {true, {kMaster, 6}, kOperationColumn, 2})
    {
        manager_.SetText("RA_5", kMasterSettings);
    }

    std::vector<DecodeUnitTesting::OutputRow> Rows(const Bytes& record)
    {
        return DecodeUnitTesting::ReadOutput(Decode(record), OutputLayout());
    }
};

}  // namespace RingaccTests
