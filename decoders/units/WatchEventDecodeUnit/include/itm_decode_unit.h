// What the two ITM decode units share: the interface answers of a unit that
// serves one fixed master and has no columns of its own, and the writer of
// their rows into the ITM stream decoder's columns. A row starts with "ITM"
// and the packet source ("DWT" for hardware events, "SW" for stimulus-port
// writes) and ends with 0xFE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode_unit_frame.h"

namespace Qx {
namespace Kel {
namespace Trace {

// The columns of the ITM stream decoder's table that the rows fill.
namespace ItmColumn {
constexpr std::uint8_t kItm = 0;          // text "ITM"
constexpr std::uint8_t kPort = 1;         // 1-byte stimulus port
constexpr std::uint8_t kDescription = 2;  // text
constexpr std::uint8_t kValue = 3;        // 8-byte value
constexpr std::uint8_t kSource = 4;       // text "DWT" or "SW"
constexpr std::uint8_t kEventName = 5;    // text
constexpr std::uint8_t kValueKind = 6;    // text
constexpr std::uint8_t kSize = 7;         // 1-byte access size
constexpr std::uint8_t kError = 10;       // text
}  // namespace ItmColumn

// The routed record of one ITM packet: kind, master, channel (the stimulus
// port), a byte not read, the packet's header byte as a 32-bit word, then
// its payload (up to 4 bytes) as a 32-bit word.
struct ItmPacket {
    std::uint8_t kind;
    std::uint8_t master;
    std::uint8_t port;
    std::uint32_t header;
    std::uint32_t payload;

    static ItmPacket Read(const std::uint8_t* record);
};

// The access size in bytes of a header's size code (the low two bits): 1,
// 2, or 4 for code 3.
std::uint32_t ItmAccessSize(std::uint32_t header);

// One row of output: the leading "ITM" and source items at construction,
// then the row's items, then End.
class ItmRow {
public:
    ItmRow(UnitOutput& output, const char* source);

    ItmRow& Text(std::uint8_t column, const std::string& text);
    ItmRow& Value(std::uint64_t value);
    ItmRow& Port(std::uint8_t port);
    ItmRow& Size(std::uint32_t size);
    void End();

private:
    UnitOutput& output_;
};

// The interface answers of both ITM units: kind 10, the fixed master list
// (SetMasterIds leaves it), no columns, and nothing to forget at Reset.
class ItmDecodeUnit : public DecodeUnitFrameBase {
public:
    void GetMasterIds(std::vector<std::uint32_t>& ids) override;
    void SetMasterIds(const std::vector<std::uint32_t>&) override {}
    void RegisterColumns(std::vector<ColumnRef>&, std::uint32_t, std::uint32_t* count) override;
    void GetColumnInfo(std::uint32_t, std::int32_t*, std::uint32_t*, bool*, std::string&, std::string&,
                       std::string&) override
    {
    }
    void AddColumn(std::uint32_t, bool) override {}
    void Reset() override {}

protected:
    explicit ItmDecodeUnit(std::uint32_t masterId);

private:
    const std::uint32_t masterId_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
