// Stand-in for the default decode unit, which every decoder of decode units
// loads for master 255. It is the fallback unit (kind 5): it gets every
// record no other unit takes. It registers the system-trace decoder's
// standard columns first, so that they take the numbers 0 to 13 that the
// other units write by number, then "Trace Status". A status word (kind 4)
// fills "Trace Status"; a message (kinds 1, 7, 8 and 9) a row of "Master ID",
// "Channel" and "Data Message" (its payload in hexadecimal); any other
// record gives no row.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "decoder_records.h"
#include "decoder_unit.h"

namespace {

using namespace Qx::Kel::Trace;

constexpr std::uint32_t kFallbackUnitKind = 5;
constexpr std::int32_t kUnitInput = 140;
constexpr std::int32_t kTraceStatusInput = 80;

struct ColumnRow {
    const char* name;
    const char* description;
    std::int32_t inputCode;
    std::uint32_t bitSize;
    bool text;
};

enum Column : std::uint32_t {
    kMasterId = 0,
    kDataMessage = 4,
    kChannel = 12,
    kTraceStatus = 14,
    kColumnCount = 15,
};

// clang-format off
constexpr ColumnRow kColumns[kColumnCount] = {
    {"Master ID", "The system-trace master that sent the message.", kUnitInput, 8, false},
    {"Master Name", "The name of the master.", kUnitInput, 0, true},
    {"Description", "What the row describes.", kUnitInput, 0, true},
    {"Module", "The unit or module the row comes from.", kUnitInput, 0, true},
    {"Data Message", "The message, or the meaning of the data.", kUnitInput, 0, true},
    {"Data", "The value the row carries.", kUnitInput, 64, false},
    {"Domain", "The probe or domain of the master.", kUnitInput, 0, true},
    {"Slave ID", "The bus slave's id.", kUnitInput, 8, false},
    {"Class", "The class of the data.", kUnitInput, 0, true},
    {"Type", "The kind or unit of the data.", kUnitInput, 0, true},
    {"Size", "A one-byte size.", kUnitInput, 8, false},
    {"Address", "The address the row refers to.", kUnitInput, 64, false},
    {"Channel", "The channel of the message.", kUnitInput, 8, false},
    {"Overflow", "Overflow of a counter or a buffer.", kUnitInput, 0, true},
    {"Trace Status", "Information on the status of the trace.", kTraceStatusInput, 64, false},
};
// clang-format on

// Offsets in a routed message record.
constexpr std::size_t kMasterOffset = 1;
struct MessageLayout {
    std::size_t channel;
    std::size_t length;
    std::size_t payload;
};
constexpr MessageLayout kMessageLayout{2, 4, 8};
constexpr MessageLayout kFlaggedMessageLayout{3, 5, 9};

std::uint64_t ReadLittleEndian(const std::uint8_t* bytes, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

std::string Hex(const std::uint8_t* bytes, std::size_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

class StmDefaultUnit final : public CDecoderUnitIF {
public:
    void SetDeviceConfigManager(CDeviceConfigManager*) override {}
    void SetChipIdLookup(CChipIdLookup*) override {}
    void GetUnitKind(std::uint32_t* kind) override { *kind = kFallbackUnitKind; }
    void GetMasterIds(std::vector<std::uint32_t>& ids) override { ids = masters_; }
    void SetMasterIds(const std::vector<std::uint32_t>& ids) override { masters_ = ids; }
    void Reserved(std::uint32_t, std::uint32_t) override {}

    void RegisterColumns(std::vector<ColumnRef>& registry, std::uint32_t firstIndex, std::uint32_t* count) override
    {
        firstColumn_ = firstIndex;
        for (std::uint32_t k = 0; k < kColumnCount; ++k) {
            registry.push_back({kColumns[k].name, firstIndex + k});
        }
        *count = kColumnCount;
    }

    void GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize, bool* isText,
                       std::string& name, std::string& shortName, std::string& description) override
    {
        if (!Own(column)) {
            return;
        }
        const ColumnRow& row = kColumns[column - firstColumn_];
        *inputCode = row.inputCode;
        *bitSize = row.bitSize;
        *isText = row.text;
        name = row.name;
        shortName = row.name;
        description = row.description;
    }

    void AddColumn(std::uint32_t column, bool asText) override
    {
        if (Own(column)) {
            added_[column - firstColumn_] = asText ? Added::kText : Added::kValue;
        }
    }

    void Decode(std::uint32_t, const std::uint8_t* record, std::uint32_t room, std::uint8_t* out,
                std::uint32_t* written) override
    {
        std::vector<std::uint8_t> items;
        switch (record[0]) {
        case kRecordStatusWord: {
            const std::uint64_t word = ReadLittleEndian(record + 1, 8);
            char text[24];
            std::snprintf(text, sizeof(text), "0x%016llX", static_cast<unsigned long long>(word));
            AddItem(items, kTraceStatus, word, text);
            break;
        }
        case kRecordMessage:
        case kRecordMessageNoMaster:
            AddMessage(items, record, kMessageLayout);
            break;
        case kRecordFlaggedMessage:
        case kRecordFlaggedMessageNoMaster:
            AddMessage(items, record, kFlaggedMessageLayout);
            break;
        default:
            break;
        }
        items.push_back(items.empty() ? kOutputNoRow : kOutputEndOfRow);
        if (items.size() > room) {
            throw DecodeError{kDecodeErrorNoRoom, static_cast<std::uint32_t>(items.size())};
        }
        std::memcpy(out, items.data(), items.size());
        *written = static_cast<std::uint32_t>(items.size());
    }

    void Reset() override {}

private:
    enum class Added { kNo, kValue, kText };

    bool Own(std::uint32_t column) const { return column >= firstColumn_ && column - firstColumn_ < kColumnCount; }

    // The column's item when it was added: the value in the column's byte
    // size, or the text (an item of a text-only column added as a value has
    // nothing to carry and is left out).
    void AddItem(std::vector<std::uint8_t>& items, Column column, std::uint64_t value, const std::string& text) const
    {
        const Added added = added_[column];
        if (added == Added::kNo || (added == Added::kValue && kColumns[column].text)) {
            return;
        }
        items.push_back(static_cast<std::uint8_t>(firstColumn_ + column));
        if (added == Added::kText) {
            const auto length = static_cast<std::uint32_t>(text.size());
            for (int i = 0; i < 4; ++i) {
                items.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
            }
            items.insert(items.end(), text.begin(), text.end());
            return;
        }
        const std::uint32_t bytes = kColumns[column].bitSize / 8;
        for (std::uint32_t i = 0; i < bytes; ++i) {
            items.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }

    void AddMessage(std::vector<std::uint8_t>& items, const std::uint8_t* record, const MessageLayout& layout) const
    {
        const std::uint8_t master = record[kMasterOffset];
        AddItem(items, kMasterId, master, std::to_string(master));
        const std::uint8_t channel = record[layout.channel];
        AddItem(items, kChannel, channel, std::to_string(channel));
        const auto length = static_cast<std::uint32_t>(ReadLittleEndian(record + layout.length, 4));
        AddItem(items, kDataMessage, 0, Hex(record + layout.payload, length));
    }

    std::vector<std::uint32_t> masters_;
    std::uint32_t firstColumn_ = 0;
    Added added_[kColumnCount] = {};
};

}  // namespace

QX_EXPORT_C CDecoderUnitIF* CreateDecoderUnit()
{
    return new (std::nothrow) StmDefaultUnit();
}

QX_EXPORT_C void DestroyDecoderUnit(CDecoderUnitIF* unit)
{
    delete static_cast<StmDefaultUnit*>(unit);
}
