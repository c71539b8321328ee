// The StmBusWatchDecoder library as the decoder's host drives it
// (DecodeUnitTesting::UnitHost), and the monitor words it reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "decode_unit_testing/decode_calls.h"
#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/unit_host.h"

namespace BusWatchTests {

using Bytes = std::vector<std::uint8_t>;
using DecodeUnitTesting::MessageRecord;
using DecodeUnitTesting::OutputRow;

constexpr std::uint8_t kMaster = 0x30;
constexpr const char* kCpu = "SYS_STM";

// Monitor words.
constexpr std::uint32_t Word(std::uint32_t type, std::uint32_t sid, std::uint32_t low)
{
    return type << 29 | sid << 24 | low;
}
constexpr std::uint32_t StatusFirst(std::uint32_t sid, std::uint32_t bits) { return Word(0, sid, bits); }
constexpr std::uint32_t StatusSecond(std::uint32_t sid, std::uint32_t bits) { return Word(0, sid, 1u << 23 | bits); }
constexpr std::uint32_t Access(std::uint32_t type, std::uint32_t sid, std::uint32_t mid, std::uint32_t xid,
                               std::uint32_t low)
{
    return Word(type, sid, mid << 16 | xid << 12 | low);
}
constexpr std::uint32_t Counter(std::uint32_t index, std::uint32_t sid, std::uint32_t value)
{
    return Word(4 + index, sid, value);
}

struct UseCase {
    std::int32_t sid, sw, cr, df, mode;
    std::uint32_t displayOptions;
};

// Tags of the output: number columns with their widths, text columns 0.
inline DecodeUnitTesting::ItemLayout OutputLayout()
{
    return {{0, 1}, {1, 0}, {3, 0}, {4, 0}, {5, 8}, {6, 0}, {7, 1}, {8, 0}, {9, 0}, {10, 1}, {11, 8}, {13, 0}};
}

// One row in short: "-" for a row not shown, else the detail text, the
// message text after " | " and the value after " = ".
inline std::string Summary(const OutputRow& row)
{
    if (!row.shown) {
        return "-";
    }
    std::string text = row.Item(8).text;
    if (row.Has(4)) {
        text += " | " + row.Item(4).text;
    }
    if (row.Has(5)) {
        text += " = " + std::to_string(row.Item(5).number);
    }
    return text;
}

struct BusWatchHost : DecodeUnitTesting::UnitHost {
    // traceLogging: as TestProfile's.
    explicit BusWatchHost(const char* traceLogging = nullptr) : UnitHost("StmBusWatchDecoder", kCpu, traceLogging) {}

    void Connect(Qx::Kel::Trace::CDeviceConfigManager* configManager) { UnitHost::Connect(configManager, {kMaster}); }
    Bytes Decode(const Bytes& record, std::uint32_t room = 2048) { return UnitHost::Decode(record, room); }
    std::vector<OutputRow> Rows(const Bytes& record)
    {
        return DecodeUnitTesting::ReadOutput(Decode(record), OutputLayout());
    }
    std::vector<std::string> Summaries(const Bytes& record)
    {
        std::vector<std::string> summaries;
        for (const OutputRow& row : Rows(record)) {
            summaries.push_back(Summary(row));
        }
        return summaries;
    }
};

}  // namespace BusWatchTests
