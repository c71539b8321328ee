// The decode unit of the second-version bus-traffic monitors over STP: each
// message of one of its masters (two, four or six 32-bit words) becomes one
// row of throughput statistics, latency statistics or one logged
// transaction, in the standard columns and the unit's own 40.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bwt2_columns.h"
#include "bwt2_configuration.h"
#include "decode_unit_frame.h"

class StpBusWatch2Decoder final : public Qx::Kel::Trace::DecodeUnitFrame {
public:
    StpBusWatch2Decoder();

    void RegisterColumns(std::vector<Qx::Kel::Trace::ColumnRef>& registry, std::uint32_t firstIndex,
                         std::uint32_t* count) override;
    void GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize, bool* isText,
                       std::string& name, std::string& shortName, std::string& description) override;
    void AddColumn(std::uint32_t column, bool asText) override;
    // The configuration is read again at the next Decode.
    void Reset() override;

private:
    struct ColumnEntry {
        std::uint32_t index = 0;
        bool asNumber = true;
        bool asText = false;
    };
    // The words of one message: at most six are kept, all are counted.
    struct Message {
        std::uint32_t words[6] = {};
        std::size_t count = 0;
        bool AllZero() const;
    };

    void PrepareDecode(std::uint32_t count, const std::uint8_t* record) override;
    void DecodeRecord(std::uint32_t count, const std::uint8_t* record, Qx::Kel::Trace::UnitOutput& output) override;

    // The entry of the column, or null when the unit does not own it.
    ColumnEntry* Entry(std::uint32_t column);
    // False when an item is not a word: the message gives no row.
    bool ReadWords(const std::uint8_t* record, Message& message) const;
    void WriteHead(Qx::Kel::Trace::UnitOutput& output, std::uint8_t master, const Bwt2::Bwt2MasterInfo_t* info,
                   const std::string& description) const;
    void WriteColumn(Qx::Kel::Trace::UnitOutput& output, std::uint32_t row, std::uint64_t value) const;
    void WriteThroughput(Qx::Kel::Trace::UnitOutput& output, std::uint8_t master, const Bwt2::Bwt2MasterInfo_t* info,
                         const Message& message) const;
    void WriteLatency(Qx::Kel::Trace::UnitOutput& output, std::uint8_t master, const Bwt2::Bwt2MasterInfo_t* info,
                      const Message& message) const;
    void WriteTransaction(Qx::Kel::Trace::UnitOutput& output, std::uint8_t master,
                          const Bwt2::Bwt2MasterInfo_t* info, const Message& message) const;

    ColumnEntry columns_[Bwt2::kColumnCount];
    bool registered_ = false;
    std::uint32_t firstIndex_ = 0;
    Bwt2::Bwt2Configuration configuration_;
    bool configured_ = false;
};
