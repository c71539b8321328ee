#include "decoder_router.h"

#include "decoder_errors.h"
#include "decoder_records.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr std::uint32_t kFirstSpecialKind = 2;
constexpr std::uint32_t kLastSpecialKind = 9;
constexpr std::uint32_t kFallbackUnitKind = 5;

// The special unit kind that decodes each routed record kind; 0 where the
// record goes elsewhere (kind 1 by master id, kind 0 to the fallback unit).
constexpr std::uint8_t kSpecialUnitOfRecord[kLastRecordKind + 1] = {
    0,  // 0 nothing
    0,  // 1 message: by master id
    3,  // 2
    2,  // 3
    5,  // 4 status word: the fallback unit
    6,  // 5 time stamp
    4,  // 6
    8,  // 7 message without master
    9,  // 8 flagged message
    9,  // 9 flagged message without master
    7,  // 10 value
};

// A trailing "no row" marker sets the no-row flag only while the output is
// no longer than this.
constexpr std::uint32_t kNoRowOutputLimit = 15;

bool IsWordRecord(std::uint8_t kind)
{
    return kind == kRecordStatusWord || kind == kRecordTimestamp || kind == kRecordValue;
}

}  // namespace

void CDecoderRouter::SetDeviceConfigManager(CDeviceConfigManager* manager)
{
    configManager_ = manager;
}

void CDecoderRouter::SetChipIdLookup(CChipIdLookup* lookup)
{
    chipIdLookup_ = lookup;
}

void CDecoderRouter::SetUnits(const std::vector<CDecoderUnitIF*>& units, const DecoderConfiguration* configuration)
{
    units_ = units;
    configuration_ = configuration;
    totalColumns_ = 0;
    specialUnits_.fill(std::nullopt);
    entries_.assign(units_.size(), UnitEntry{});
    unitOfMaster_.clear();
    registry_.clear();

    for (std::size_t i = 0; i < units_.size(); ++i) {
        CDecoderUnitIF* unit = units_[i];
        if (unit == nullptr) {
            continue;
        }
        UnitEntry& entry = entries_[i];
        std::uint32_t count = 0;
        unit->RegisterColumns(registry_, totalColumns_, &count);
        entry.firstColumn = totalColumns_;
        entry.columnCount = count;
        totalColumns_ += count;

        std::uint32_t kind = 0;
        unit->GetUnitKind(&kind);
        if (kind >= kFirstSpecialKind && kind <= kLastSpecialKind) {
            // A later unit of the same kind replaces the earlier one.
            specialUnits_[kind - kFirstSpecialKind] = i;
            continue;
        }
        unit->GetMasterIds(entry.masterIds);
        unit->HasTimestampCorrection(&entry.timestampCorrection);
        for (std::uint32_t master : entry.masterIds) {
            // The first unit that lists a master keeps it.
            unitOfMaster_.emplace(master, i);
        }
    }
}

void CDecoderRouter::GetColumnCount(std::uint32_t* count)
{
    *count = totalColumns_;
}

CDecoderUnitIF* CDecoderRouter::ColumnOwner(std::uint32_t column) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const UnitEntry& entry = entries_[i];
        if (column >= entry.firstColumn && column - entry.firstColumn < entry.columnCount) {
            return units_[i];
        }
    }
    return nullptr;
}

void CDecoderRouter::GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize,
                                   bool* isText, std::string& name, std::string& shortName,
                                   std::string& description)
{
    if (column >= totalColumns_) {
        return;
    }
    if (CDecoderUnitIF* owner = ColumnOwner(column)) {
        owner->GetColumnInfo(column, inputCode, bitSize, isText, name, shortName, description);
    }
}

void CDecoderRouter::AddColumn(std::uint32_t column, bool asText)
{
    if (column >= totalColumns_) {
        return;
    }
    for (const ColumnRef& shared : registry_) {
        if (shared.index == column) {
            for (CDecoderUnitIF* unit : units_) {
                if (unit != nullptr) {
                    unit->AddColumn(column, asText);
                }
            }
            return;
        }
    }
    if (CDecoderUnitIF* owner = ColumnOwner(column)) {
        owner->AddColumn(column, asText);
    }
}

void CDecoderRouter::Reset()
{
    for (CDecoderUnitIF* unit : units_) {
        if (unit != nullptr) {
            unit->Reset();
        }
    }
}

void CDecoderRouter::GetTimestampCorrection(const std::uint8_t* record, std::int32_t* correction)
{
    *correction = 0;
    const auto found = unitOfMaster_.find(record[1]);
    if (found != unitOfMaster_.end() && entries_[found->second].timestampCorrection) {
        units_[found->second]->GetTimestampCorrection(record, correction);
    }
}

CDecoderUnitIF* CDecoderRouter::SpecialUnit(std::uint32_t kind) const
{
    const std::optional<std::size_t>& slot = specialUnits_[kind - kFirstSpecialKind];
    return slot ? units_[*slot] : nullptr;
}

std::uint32_t CDecoderRouter::DecodeInto(CDecoderUnitIF* unit, std::uint32_t count, const std::uint8_t* record,
                                         std::uint32_t space, std::uint8_t* out, std::uint32_t* written)
{
    // Each unit gets only the room left behind the output so far; one that
    // needs more raises DecodeError code 0 and the caller routes again.
    const std::uint32_t room = space - *written;
    std::uint32_t bytes = 0;
    unit->Decode(count, record, room, out + *written, &bytes);
    if (bytes > room) {
        RaiseDecoderError(kErrorRouterOutput);
    }
    *written += bytes;
    return bytes;
}

void CDecoderRouter::RouteStatusWord(std::uint64_t word, std::uint32_t space, std::uint8_t* out,
                                     std::uint32_t* written)
{
    CDecoderUnitIF* fallback = SpecialUnit(kFallbackUnitKind);
    if (fallback == nullptr) {
        return;
    }
    std::uint8_t record[kWordRecordBytes] = {kRecordStatusWord};
    for (std::uint32_t i = 0; i < 8; ++i) {
        record[1 + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    DecodeInto(fallback, 1, record, space, out, written);
}

bool CDecoderRouter::RouteMessage(std::uint32_t count, const std::uint8_t* record, std::uint32_t space,
                                  std::uint8_t* out, std::uint32_t* written, bool* noRow, std::uint32_t time)
{
    const auto found = unitOfMaster_.find(record[1]);
    if (found == unitOfMaster_.end()) {
        return false;
    }
    CDecoderUnitIF* unit = units_[found->second];
    unit->SetMessageTimestamp(time);
    if (DecodeInto(unit, count, record, space, out, written) == 0) {
        LogDecoderError("Trace Decoder: Decoder unit added no ouput.");
        RouteStatusWord(kStatusBadTraceInformation, space, out, written);
        return true;
    }
    const std::uint8_t last = out[*written - 1];
    if (last != kOutputEndOfRow && last != kOutputNoRow) {
        LogDecoderError("Trace Decoder: Decoder unit did not terminate buffer correctly");
        RouteStatusWord(kStatusBadTraceInformation, space, out, written);
    } else if (last == kOutputNoRow && *written <= kNoRowOutputLimit) {
        *noRow = true;
    }
    return true;
}

std::uint32_t CDecoderRouter::Route(std::uint32_t count, const std::uint8_t* records, std::uint32_t space,
                                    std::uint8_t* out, std::uint32_t* written, bool* noRow, std::uint32_t time)
{
    *written = 0;
    *noRow = false;
    if (configuration_ != nullptr && configuration_->startMarker != 0) {
        RouteStatusWord(kStatusStartOfTrace, space, out, written);
    }

    // Only the 9-byte kinds have a length the router knows: the offset moves
    // on by 9 once one of them has been seen.
    std::uint32_t offset = 0;
    std::uint32_t step = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* record = records + offset;
        const std::uint8_t kind = record[0];
        if (kind > kLastRecordKind) {
            RaiseDecoderError(kErrorRouterOutput);
        }
        if (IsWordRecord(kind)) {
            step = kWordRecordBytes;
        }

        bool handled = false;
        if (kind == kRecordMessage) {
            handled = RouteMessage(count, record, space, out, written, noRow, time);
        } else if (const std::uint8_t special = kSpecialUnitOfRecord[kind]; special != 0) {
            CDecoderUnitIF* unit = SpecialUnit(special);
            if (unit != nullptr) {
                if (kind == kRecordTimestamp || kind == kRecordValue) {
                    unit->SetMessageTimestamp(time);
                }
                DecodeInto(unit, count, record, space, out, written);
            }
            // A status word without a fallback unit is dropped, not retried.
            handled = unit != nullptr || kind == kRecordStatusWord;
        }
        if (!handled) {
            if (CDecoderUnitIF* fallback = SpecialUnit(kFallbackUnitKind)) {
                DecodeInto(fallback, count, record, space, out, written);
            }
        }
        offset += step;
    }
    return count;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
