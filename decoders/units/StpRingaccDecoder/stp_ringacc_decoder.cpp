#include "stp_ringacc_decoder.h"

#include <cstdio>

#include "chip_catalog_access.h"
#include "decoder_records.h"
#include "device_config_manager.h"
#include "little_endian.h"
#include "master_name_lookup.h"
#include "uString.h"
#include "unit_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using UnitLog::kError;

const DecodeUnitTexts kTexts = {
    "Create STM StpRingaccDecoder",
    "StpRingaccDecoder: output buffer size is low: %d",
    "StpRingaccDecoder: Decode error",
    "StpRingaccDecoder: unknown error",
    {"StpRingaccTraceDecoder::OutputDataToBuffer:             output datasize is too small. Need: %d, Available: %d",
     "StpRingaccTraceDecoder::OutputDataToBuffer: dataSize has invalid value: %d", true, true},
};

constexpr std::int32_t kUnitInputCode = 140;

// The unit's own columns, in the order they are numbered.
struct OwnColumnRow {
    const char* name;
    const char* shortName;
    const char* description;
    std::uint32_t valueBytes;  // 0: a text column
};
constexpr OwnColumnRow kOwnColumns[] = {
    {"RA Operation", "RA_OPERATION", "Ring Acclerator Op", 0},
    {"RA Queue", "RA_QUEUE", "Ring Accelerator Queue", 2},
};
constexpr std::size_t kOperationColumn = 0;
constexpr std::size_t kQueueColumn = 1;

// Offsets in the message record and its item layout.
constexpr std::size_t kMasterOffset = 1;
constexpr std::size_t kOperationOffset = 2;
constexpr std::uint32_t kLengthOffset = 4;
constexpr std::uint32_t kDataOffset = 8;
constexpr std::uint8_t kWordItemSize = 4;

// Columns of the system-trace decoder's table that the row uses.
constexpr std::uint8_t kMasterIdTag = 0;
constexpr std::uint8_t kMasterNameTag = 1;
constexpr std::uint8_t kDataTag = 4;

// "RA_<master>": name;flag;u16;flag;u16;u16.
constexpr const char* kMasterKeyPrefix = "RA_";
constexpr std::size_t kMasterFields = 6;
constexpr const char* kLookedUpName = "MASTERNAME";
constexpr MasterNameSource kNameSource{"MOD_PKTSS", "StpRingaccDecoder"};
constexpr const char* kUnknownMaster = "Unknown";

enum Operation : std::uint8_t { kPush = 1, kPop = 2, kPeek = 3 };
constexpr std::uint32_t kHeadOrEmptyBit = 1u << 31;

// The operation's text, or null for a channel that is no operation.
const char* OperationText(std::uint8_t operation, bool headOrEmpty)
{
    switch (operation) {
    case kPush:
        return headOrEmpty ? "Push (head)" : "Push (tail)";
    case kPop:
        return headOrEmpty ? "Pop (empty)" : "Pop";
    case kPeek:
        return headOrEmpty ? "Peek (empty)" : "Peek";
    default:
        return nullptr;
    }
}

void StoreU16(std::uint8_t* bytes, std::uint64_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Fields 1 to 5 into the description's set-up; false when one is not a
// number.
bool ReadSetUp(const std::vector<std::string>& fields, std::array<std::uint8_t, 10>& config)
{
    std::uint64_t numbers[kMasterFields - 1];
    for (std::size_t i = 1; i < kMasterFields; ++i) {
        const auto number = QX_KEL::uString::ToWholeNumber<std::uint64_t>(fields[i].c_str());
        if (!number) {
            return false;
        }
        numbers[i - 1] = *number;
    }
    config[0] = numbers[0] == 1;
    StoreU16(&config[2], numbers[1]);
    config[4] = numbers[2] == 1;
    StoreU16(&config[6], numbers[3]);
    StoreU16(&config[8], numbers[4]);
    return true;
}

}  // namespace

StpRingaccDecoder::StpRingaccDecoder()
    : DecodeUnitFrame(0, kTexts, CatalogUse::kBoundAtConstruction),
      columns_{{{kOwnColumns[kOperationColumn].name, UnitColumn::kUnregistered, true},
                {kOwnColumns[kQueueColumn].name, UnitColumn::kUnregistered, false}}}
{
}

void StpRingaccDecoder::RegisterColumns(std::vector<ColumnRef>& registry, std::uint32_t firstIndex,
                                        std::uint32_t* count)
{
    std::uint32_t numbered = 0;
    for (UnitColumn& column : columns_) {
        column.index = firstIndex + numbered++;
        registry.push_back({column.name, column.index});
    }
    *count = numbered;
}

UnitColumn* StpRingaccDecoder::OwnColumn(std::uint32_t column)
{
    for (UnitColumn& own : columns_) {
        if (own.index == column) {
            return &own;
        }
    }
    return nullptr;
}

void StpRingaccDecoder::GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize,
                                      bool* isText, std::string& name, std::string& shortName,
                                      std::string& description)
{
    const UnitColumn* own = OwnColumn(column);
    if (own == nullptr) {
        return;
    }
    const OwnColumnRow& row = kOwnColumns[own - columns_.data()];
    *inputCode = kUnitInputCode;
    *bitSize = row.valueBytes * 8;
    *isText = own->asText;
    name = own->name;
    shortName = row.shortName;
    description = row.description;
}

void StpRingaccDecoder::AddColumn(std::uint32_t column, bool asText)
{
    if (UnitColumn* own = OwnColumn(column)) {
        own->asText = asText;
    }
}

void StpRingaccDecoder::Reset()
{
    configured_ = false;
}

RingAccMasterInfo_t StpRingaccDecoder::FindMasterInfo(std::int32_t master) const
{
    for (const RingAccMasterInfo_t& info : masters_) {
        if (info.masterId == master) {
            return info;
        }
    }
    RingAccMasterInfo_t unknown;
    unknown.masterId = master;
    return unknown;
}

void StpRingaccDecoder::PrepareDecode(std::uint32_t, const std::uint8_t*)
{
    if (!configured_) {
        ConfigureMasters();
    }
}

void StpRingaccDecoder::ConfigureMasters()
{
    // The catalogue gets the chip-identification object once per
    // configuration, set or not.
    if (CChipCatalogAccess* catalog = Catalog()) {
        catalog->SetChipIdLookup(ChipIdObject());
    }
    masters_.clear();
    for (const std::uint32_t master : MasterIds()) {
        masters_.push_back(DescribeMaster(master));
    }
    configured_ = true;
}

RingAccMasterInfo_t StpRingaccDecoder::DescribeMaster(std::uint32_t master) const
{
    RingAccMasterInfo_t info;
    info.masterId = static_cast<std::int32_t>(master);
    TracePropertyValue value;
    if (Manager() == nullptr || !Manager()->GetProperty(kMasterKeyPrefix + std::to_string(master), value)) {
        return info;
    }
    std::vector<std::string> fields;
    QX_KEL::uString::Split(fields, value.text.c_str(), ";");
    if (fields.size() != kMasterFields) {
        return info;
    }
    info.masterName = fields[0];
    if (info.masterName == kLookedUpName) {
        LookUpMasterName(ChipIdObject(), Manager(), CpuName(), master, kNameSource, info.masterName);
    }
    info.valid = ReadSetUp(fields, info.config);
    return info;
}

void StpRingaccDecoder::DecodeRecord(std::uint32_t, const std::uint8_t* record, UnitOutput& output)
{
    const RingAccMasterInfo_t master = FindMasterInfo(record[kMasterOffset]);
    ProcessRaData(record, record[kOperationOffset], master, output);
}

bool StpRingaccDecoder::ProcessRaData(const std::uint8_t* record, std::uint8_t operation,
                                      const RingAccMasterInfo_t& master, UnitOutput& output) const
{
    const std::uint32_t total = ReadU32(record + kLengthOffset);
    std::uint64_t offset = kDataOffset;
    std::vector<std::uint32_t> words;
    for (std::uint64_t index = 0; index < total; index += 1 + kWordItemSize) {
        const std::uint8_t size = record[offset++];
        if (offset + size > std::uint64_t{total} + kDataOffset) {
            UnitLog::Line(kError, 3, "StpRingaccTraceDecoder: Input Buffer size is too small 0x%x", total);
            throw DecodeError{kDecodeErrorMalformed, 0};
        }
        if (size != kWordItemSize) {
            UnitLog::Line(kError, 3, "ProcessRaData: GetWordFromInputBuffer Failed. index: %d, TotalBytes: %d",
                                          static_cast<int>(index), static_cast<int>(total));
            return false;
        }
        words.push_back(ReadU32(record + offset));
        offset += kWordItemSize;
    }
    if (words.empty()) {
        return false;
    }
    const char* operationText = OperationText(operation, (words[0] & kHeadOrEmptyBit) != 0);
    if (operationText == nullptr) {
        return false;
    }
    std::string data;
    for (std::size_t i = 1; i < words.size(); ++i) {
        char item[16];
        std::snprintf(item, sizeof(item), "%s[0x%08x]", i == 1 ? "" : ",", words[i]);
        data += item;
    }
    WriteMasterPrefix(master, output);
    output.Text(kDataTag, data);
    output.Text(static_cast<std::uint8_t>(columns_[kOperationColumn].index), operationText);
    output.Number(static_cast<std::uint8_t>(columns_[kQueueColumn].index), kOwnColumns[kQueueColumn].valueBytes,
                  words[0] & 0xFFFF);
    output.EndRow();
    return true;
}

void StpRingaccDecoder::WriteMasterPrefix(const RingAccMasterInfo_t& master, UnitOutput& output) const
{
    output.Number(kMasterIdTag, 1, static_cast<std::uint8_t>(master.masterId));
    output.Text(kMasterNameTag, master.valid ? master.masterName : kUnknownMaster);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
