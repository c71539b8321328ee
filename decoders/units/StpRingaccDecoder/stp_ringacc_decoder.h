// The decode unit of ring-accelerator trace over STP: each message of one of
// its masters is one queue operation (the channel tells push, pop or peek;
// the first word names the queue and flags its head or empty state; the
// other words are the data moved) and becomes one row, with the operation
// and the queue in the unit's two own columns.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decode_unit_frame.h"

namespace Qx {
namespace Kel {
namespace Trace {

// One master as "RA_<master>" of the configuration describes it.
struct RingAccMasterInfo_t {
    std::int32_t masterId = 0;
    std::string masterName;
    std::int32_t probeDomain = 1;
    // Fields 1 to 5 of the description, kept for the ring accelerator's
    // set-up and not used by the unit: [0] flag, [2..3] u16, [4] flag,
    // [6..7] u16, [8..9] u16, least significant byte first.
    std::array<std::uint8_t, 10> config{};
    // The description was read completely; else the rows say "Unknown".
    bool valid = false;
};

// One of the unit's own columns as the router numbered it.
struct UnitColumn {
    static constexpr std::uint32_t kUnregistered = 0xBAD0BAD0;

    const char* name;
    std::uint32_t index;
    bool asText;
};

class StpRingaccDecoder final : public DecodeUnitFrame {
public:
    StpRingaccDecoder();

    // "RA Operation" takes the first index, "RA Queue" the next.
    void RegisterColumns(std::vector<ColumnRef>& registry, std::uint32_t firstIndex, std::uint32_t* count) override;
    void GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize, bool* isText,
                       std::string& name, std::string& shortName, std::string& description) override;
    void AddColumn(std::uint32_t column, bool asText) override;
    // The masters are described again at the next Decode.
    void Reset() override;

    // The master's description, or an invalid one with an empty name for a
    // master that was not described.
    RingAccMasterInfo_t FindMasterInfo(std::int32_t master) const;

private:
    void PrepareDecode(std::uint32_t count, const std::uint8_t* record) override;
    void DecodeRecord(std::uint32_t count, const std::uint8_t* record, UnitOutput& output) override;

    // Describes every master of the list from the configuration and the
    // device database.
    void ConfigureMasters();
    RingAccMasterInfo_t DescribeMaster(std::uint32_t master) const;
    // False when the record gives no row.
    bool ProcessRaData(const std::uint8_t* record, std::uint8_t operation, const RingAccMasterInfo_t& master,
                       UnitOutput& output) const;
    void WriteMasterPrefix(const RingAccMasterInfo_t& master, UnitOutput& output) const;
    // The own column of the index, or null.
    UnitColumn* OwnColumn(std::uint32_t column);

    std::vector<RingAccMasterInfo_t> masters_;
    std::array<UnitColumn, 2> columns_;
    bool configured_ = false;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
