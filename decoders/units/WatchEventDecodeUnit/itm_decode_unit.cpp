/*
 * Reads an ITM packet's fields from its routed record and writes the row made from them into the
 * unit's output. A unit takes the packet from Read, builds an ItmRow on its output, chains the
 * item calls and closes with End. ItmRow keeps only a reference, so the output must outlive it.
 */
#include "itm_decode_unit.h"

#include "little_endian.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr std::uint32_t kItmUnitKind = 10;

// Both units write only their creation line (the same text), and no line of
// the frame's in Decode.
const DecodeUnitTexts kItmTexts = {"Create WatchEventDecoderUnit", nullptr, nullptr, nullptr,
                                   {nullptr, nullptr, false, false}};

// Byte 3 is skipped. Both words are read in full whatever the payload's size, so a record needs at
// least 12 bytes.
constexpr std::size_t kHeaderOffset = 4;
constexpr std::size_t kPayloadOffset = 8;

}  // namespace

ItmPacket ItmPacket::Read(const std::uint8_t* record)
{
    return {record[0], record[1], record[2], ReadU32(record + kHeaderOffset), ReadU32(record + kPayloadOffset)};
}

std::uint32_t ItmAccessSize(std::uint32_t header)
{
    // Header 0x17 has code 3 and gives 4; 0x9D has code 1 and gives 1. Code 0 gives 0.
    const std::uint32_t code = header & 3;
    return code == 3 ? 4 : code;
}

ItmRow::ItmRow(UnitOutput& output, const char* source) : output_(output)
{
    output_.Text(ItmColumn::kItm, "ITM");
    output_.Text(ItmColumn::kSource, source);
}

ItmRow& ItmRow::Text(std::uint8_t column, const std::string& text)
{
    output_.Text(column, text);
    return *this;
}

ItmRow& ItmRow::Value(std::uint64_t value)
{
    output_.Number(ItmColumn::kValue, 8, value);
    return *this;
}

ItmRow& ItmRow::Port(std::uint8_t port)
{
    output_.Number(ItmColumn::kPort, 1, port);
    return *this;
}

ItmRow& ItmRow::Size(std::uint32_t size)
{
    output_.Number(ItmColumn::kSize, 1, size);
    return *this;
}

void ItmRow::End()
{
    // ItmRow has no destructor that would end the row, so each row needs this call.
    output_.EndRow();
}

ItmDecodeUnit::ItmDecodeUnit(std::uint32_t masterId)
    : DecodeUnitFrameBase(kItmUnitKind, kItmTexts, CatalogUse::kNone), masterId_(masterId)
{
}

void ItmDecodeUnit::GetMasterIds(std::vector<std::uint32_t>& ids)
{
    ids = {masterId_};
}

void ItmDecodeUnit::RegisterColumns(std::vector<ColumnRef>&, std::uint32_t, std::uint32_t* count)
{
    *count = 0;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
