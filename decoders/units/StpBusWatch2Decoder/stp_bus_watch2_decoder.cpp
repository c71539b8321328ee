#include "stp_bus_watch2_decoder.h"

#include <cstdio>

#include "chip_catalog_access.h"
#include "decoder_records.h"
#include "little_endian.h"
#include "unit_log.h"

namespace {

using Qx::Kel::Trace::DecodeError;
using Qx::Kel::Trace::ReadU32;
using Qx::Kel::Trace::UnitLog::kError;
using Qx::Kel::Trace::UnitOutput;

constexpr std::int32_t kUnitInputCode = 140;

const Qx::Kel::Trace::DecodeUnitTexts kTexts = {
    "Create STM StpBusWatch2Decoder",
    "StpBusWatch2Decoder: output buffer size is low: %d",
    "StpBusWatch2Decoder: Decode error",
    "StpBusWatch2Decoder: unknown error",
    {"StmBusWatchDecoder::OutputDataToBuffer: \t\t\t\toutput datasize is too small. Need: %d, Avaiable: %d",
     "StmBusWatchDecoder::OutputDataToBuffer: dataSize has invalid value: %d", false, true},
};

// Offsets in the message record and its item layout.
constexpr std::size_t kMasterOffset = 1;
constexpr std::size_t kLengthOffset = 4;
constexpr std::size_t kDataOffset = 8;
constexpr std::uint8_t kWordItemSize = 4;

// The standard columns of the row head and the transaction's address.
constexpr std::uint8_t kMasterIdTag = 0;
constexpr std::uint8_t kMasterNameTag = 1;
constexpr std::uint8_t kDescriptionTag = 4;
constexpr std::uint8_t kKindTag = 9;
constexpr std::uint8_t kAddressTag = 11;

constexpr const char* kUnknownMaster = "Unknown";

bool IsValid(const Bwt2::Bwt2MasterInfo_t* info)
{
    return info != nullptr && info->valid;
}

// "<kind> statistics per 0x<period> clock cycles", or the period unknown.
std::string StatisticsDescription(const char* kind, const Bwt2::Bwt2MasterInfo_t* info)
{
    if (!IsValid(info)) {
        return std::string(kind) + " statistics: sampling period unknown";
    }
    char period[16];
    std::snprintf(period, sizeof(period), "%x", info->SamplingPeriod());
    return std::string(kind) + " statistics per 0x" + period + " clock cycles";
}

std::uint32_t Halved(std::uint32_t counter, bool halve)
{
    return halve ? counter / 2 : counter;
}

}  // namespace

StpBusWatch2Decoder::StpBusWatch2Decoder()
    : DecodeUnitFrame(0, kTexts, Qx::Kel::Trace::CatalogUse::kBoundAtConstruction)
{
}

void StpBusWatch2Decoder::RegisterColumns(std::vector<Qx::Kel::Trace::ColumnRef>& registry, std::uint32_t firstIndex,
                                          std::uint32_t* count)
{
    firstIndex_ = firstIndex;
    registered_ = true;
    for (std::uint32_t row = 0; row < Bwt2::kColumnCount; ++row) {
        columns_[row].index = firstIndex + row;
        registry.push_back({Bwt2::kColumns[row].name, firstIndex + row});
    }
    *count = Bwt2::kColumnCount;
}

StpBusWatch2Decoder::ColumnEntry* StpBusWatch2Decoder::Entry(std::uint32_t column)
{
    if (!registered_ || column < firstIndex_ || column - firstIndex_ >= Bwt2::kColumnCount) {
        return nullptr;
    }
    return &columns_[column - firstIndex_];
}

void StpBusWatch2Decoder::GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize,
                                        bool* isText, std::string& name, std::string& shortName,
                                        std::string& description)
{
    const ColumnEntry* entry = Entry(column);
    if (entry == nullptr) {
        return;
    }
    const Bwt2::ColumnRow& row = Bwt2::kColumns[column - firstIndex_];
    *inputCode = kUnitInputCode;
    *bitSize = row.size * 8;
    *isText = entry->asText;
    name = row.name;
    shortName = row.shortName;
    description = row.description;
}

void StpBusWatch2Decoder::AddColumn(std::uint32_t column, bool asText)
{
    if (ColumnEntry* entry = Entry(column)) {
        entry->asText = asText;
        entry->asNumber = !asText;
    }
}

void StpBusWatch2Decoder::Reset()
{
    configured_ = false;
}

void StpBusWatch2Decoder::PrepareDecode(std::uint32_t, const std::uint8_t*)
{
    if (configured_) {
        return;
    }
    // The catalogue gets the chip-identification object once per
    // configuration, set or not.
    if (Qx::Kel::Trace::CChipCatalogAccess* catalog = Catalog()) {
        catalog->SetChipIdLookup(ChipIdObject());
    }
    configuration_.Read(Manager(), ChipIdObject(), CpuName(), MasterIds());
    configured_ = true;
}

bool StpBusWatch2Decoder::Message::AllZero() const
{
    for (std::size_t i = 0; i < count && i < 6; ++i) {
        if (words[i] != 0) {
            return false;
        }
    }
    return true;
}

bool StpBusWatch2Decoder::ReadWords(const std::uint8_t* record, Message& message) const
{
    const std::uint32_t total = ReadU32(record + kLengthOffset);
    const std::uint8_t* data = record + kDataOffset;
    std::uint64_t consumed = 0;
    while (consumed < total) {
        const std::uint8_t size = data[consumed];
        if (consumed + 1 + size > total) {
            Qx::Kel::Trace::UnitLog::Line(kError, 3, "StmBusWatchDecoder: Input Buffer size is too small 0x%x", total);
            throw DecodeError{Qx::Kel::Trace::kDecodeErrorMalformed, 0};
        }
        if (size != kWordItemSize) {
            Qx::Kel::Trace::UnitLog::Line(kError, 3,
                                          "ProcessBusWatch2Data: GetWordFromInputBuffer Failed. index: %d, TotalBytes: %d",
                                          static_cast<int>(consumed), static_cast<int>(total));
            return false;
        }
        if (message.count < 6) {
            message.words[message.count] = ReadU32(data + consumed + 1);
        }
        ++message.count;
        consumed += 1 + kWordItemSize;
    }
    return true;
}

void StpBusWatch2Decoder::DecodeRecord(std::uint32_t, const std::uint8_t* record, UnitOutput& output)
{
    const std::uint8_t master = record[kMasterOffset];
    const Bwt2::Bwt2MasterInfo_t* info = configuration_.Find(master);
    Message message;
    if (!ReadWords(record, message)) {
        return;
    }
    if (message.AllZero() && configuration_.ZeroSuppression()) {
        return;
    }
    switch (message.count) {
    case 2:
        WriteThroughput(output, master, info, message);
        break;
    case 4:
        WriteLatency(output, master, info, message);
        break;
    case 6:
        WriteTransaction(output, master, info, message);
        break;
    default:
        break;
    }
}

void StpBusWatch2Decoder::WriteHead(UnitOutput& output, std::uint8_t master, const Bwt2::Bwt2MasterInfo_t* info,
                                    const std::string& description) const
{
    output.Number(kMasterIdTag, 1, master);
    output.Text(kMasterNameTag, IsValid(info) ? info->masterName : kUnknownMaster);
    output.Text(kKindTag, "Value");
    output.Text(kDescriptionTag, description);
}

void StpBusWatch2Decoder::WriteColumn(UnitOutput& output, std::uint32_t row, std::uint64_t value) const
{
    output.Number(static_cast<std::uint8_t>(columns_[row].index), Bwt2::kColumns[row].size, value);
}

void StpBusWatch2Decoder::WriteThroughput(UnitOutput& output, std::uint8_t master, const Bwt2::Bwt2MasterInfo_t* info,
                                          const Message& message) const
{
    const bool halve = configuration_.Halves(master);
    const std::uint32_t bytes = Halved(message.words[0], halve);
    const std::uint32_t matched = Halved(message.words[1] & 0xFFFFFF, halve);
    const std::uint32_t average = bytes == 0 || matched == 0 ? 0 : bytes / matched;
    WriteHead(output, master, info, StatisticsDescription("Throughput", info));
    WriteColumn(output, Bwt2::kByteTransactions, bytes);
    WriteColumn(output, Bwt2::kMatched, matched);
    WriteColumn(output, Bwt2::kAverageLength, average);
    output.EndRow();
}

void StpBusWatch2Decoder::WriteLatency(UnitOutput& output, std::uint8_t master, const Bwt2::Bwt2MasterInfo_t* info,
                                       const Message& message) const
{
    const std::uint32_t* w = message.words;
    const bool halve = configuration_.Halves(master);
    WriteHead(output, master, info, StatisticsDescription("Latency", info));
    WriteColumn(output, Bwt2::kTracked, Halved(((w[1] & 0xFFFF) << 8) | (w[0] >> 24), halve));
    WriteColumn(output, Bwt2::kMatchedTransactions, Halved(w[0] & 0xFFFFFF, halve));
    WriteColumn(output, Bwt2::kMaxWait, Halved(w[1] >> 16, halve));
    WriteColumn(output, Bwt2::kTotalWait, Halved(w[2], halve));
    WriteColumn(output, Bwt2::kCreditWait, Halved(w[3] & 0xFFFFFF, halve));
    output.EndRow();
}

void StpBusWatch2Decoder::WriteTransaction(UnitOutput& output, std::uint8_t master,
                                           const Bwt2::Bwt2MasterInfo_t* info, const Message& message) const
{
    const std::uint32_t* w = message.words;
    WriteHead(output, master, info, "Transaction logging");
    output.Number(kAddressTag, 8, std::uint64_t{w[0]} | std::uint64_t{w[1] & 0xFFFF} << 32);
    for (const Bwt2::TransactionField& field : Bwt2::kTransactionFields) {
        WriteColumn(output, field.column, (w[field.word] >> field.shift) & field.mask);
    }
    output.EndRow();
}
