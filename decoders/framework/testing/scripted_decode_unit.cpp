#include "decoder_testing/scripted_decode_unit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decoder_records.h"

namespace DecoderTesting {

using namespace Qx::Kel::Trace;

ScriptedDecodeUnit::ScriptedDecodeUnit(std::vector<std::uint32_t> masters, std::uint32_t kind)
    : masters_(std::move(masters)), kind_(kind)
{
}

void ScriptedDecodeUnit::SetOutput(std::vector<std::uint8_t> bytes)
{
    output_ = std::move(bytes);
}

void ScriptedDecodeUnit::QueueOutput(std::vector<std::uint8_t> bytes)
{
    queued_.push_back({std::move(bytes), false, std::nullopt});
}

void ScriptedDecodeUnit::QueueFillRoom()
{
    queued_.push_back({{}, true, std::nullopt});
}

void ScriptedDecodeUnit::QueueError(DecodeError error)
{
    queued_.push_back({{}, false, error});
}

void ScriptedDecodeUnit::ClearCalls()
{
    calls_.clear();
    rooms_.clear();
}

void ScriptedDecodeUnit::RegisterColumns(std::vector<ColumnRef>& registry, std::uint32_t firstIndex,
                                         std::uint32_t* count)
{
    numbers_.clear();
    std::uint32_t taken = 0;
    for (const ScriptedColumn& column : columns_) {
        if (column.lookedUp) {
            const auto known = std::find_if(registry.begin(), registry.end(),
                                            [&](const ColumnRef& entry) { return entry.name == column.name; });
            numbers_.push_back(known != registry.end() ? known->index : firstIndex + taken++);
            continue;
        }
        const std::uint32_t number = firstIndex + taken++;
        numbers_.push_back(number);
        registry.push_back({column.name, number});
    }
    *count = taken;
}

std::optional<std::size_t> ScriptedDecodeUnit::OwnColumn(std::uint32_t column) const
{
    const auto found = std::find(numbers_.begin(), numbers_.end(), column);
    if (found == numbers_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - numbers_.begin());
}

void ScriptedDecodeUnit::GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize,
                                       bool* isText, std::string& name, std::string& shortName,
                                       std::string& description)
{
    calls_.push_back("GetColumnInfo " + std::to_string(column));
    const std::optional<std::size_t> own = OwnColumn(column);
    if (!own) {
        return;
    }
    const ScriptedColumn& info = columns_[*own];
    *inputCode = info.inputCode;
    *bitSize = info.bitSize;
    *isText = info.text;
    name = info.name;
    shortName = info.name;
    description = "scripted " + info.name;
}

void ScriptedDecodeUnit::AddColumn(std::uint32_t column, bool asText)
{
    calls_.push_back("AddColumn " + std::to_string(column) + (asText ? " text" : " value"));
}

void ScriptedDecodeUnit::Decode(std::uint32_t, const std::uint8_t* record, std::uint32_t room, std::uint8_t* out,
                                std::uint32_t* written)
{
    if (recordStreamCalls_) {
        std::string call = "Decode " + std::to_string(record[0]);
        if (record[0] == kRecordStatusWord || record[0] == kRecordTimestamp || record[0] == kRecordValue) {
            std::uint64_t value = 0;
            for (int i = 8; i >= 1; --i) {
                value = (value << 8) | record[i];
            }
            char hex[24];
            std::snprintf(hex, sizeof(hex), " 0x%llx", static_cast<unsigned long long>(value));
            call += hex;
        }
        calls_.push_back(call);
        rooms_.push_back(room);
    }

    Step step{output_, false, std::nullopt};
    if (!queued_.empty()) {
        step = queued_.front();
        queued_.pop_front();
    }
    if (step.error) {
        throw *step.error;
    }
    if (step.fillRoom) {
        step.bytes.assign(room, 0x00);
        if (room != 0) {
            step.bytes.back() = kOutputEndOfRow;
        }
    }
    if (step.bytes.size() > room) {
        throw DecodeError{kDecodeErrorNoRoom, static_cast<std::uint32_t>(step.bytes.size())};
    }
    if (!step.bytes.empty()) {
        std::memcpy(out, step.bytes.data(), step.bytes.size());
    }
    *written = reportedWritten_.value_or(static_cast<std::uint32_t>(step.bytes.size()));
}

void ScriptedDecodeUnit::Reset()
{
    calls_.push_back("Reset");
}

void ScriptedDecodeUnit::RecordPointer(const char* call, const void* pointer)
{
    calls_.push_back(std::string(call) + (pointer == nullptr ? " null" : ""));
}

void ScriptedDecodeUnit::SetDataSource(CDataSourceBillow* dataSource)
{
    RecordPointer("SetDataSource", dataSource);
}

void ScriptedDecodeUnit::SetDeviceConfigManager(CDeviceConfigManager* manager)
{
    RecordPointer("SetDeviceConfigManager", manager);
}

void ScriptedDecodeUnit::SetChipIdLookup(CChipIdLookup* lookup)
{
    RecordPointer("SetChipIdLookup", lookup);
}

void ScriptedDecodeUnit::SetMasterIds(const std::vector<std::uint32_t>& ids)
{
    masters_ = ids;
    std::string call = "SetMasterIds ";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        call += (i == 0 ? "" : ",") + std::to_string(ids[i]);
    }
    calls_.push_back(call);
}

void ScriptedDecodeUnit::GetTimestampCorrection(const std::uint8_t*, std::int32_t* correction)
{
    calls_.push_back("GetTimestampCorrection");
    *correction = correction_.value_or(0);
}

void ScriptedDecodeUnit::SetMessageTimestamp(std::uint32_t time)
{
    if (recordStreamCalls_) {
        calls_.push_back("SetMessageTimestamp " + std::to_string(time));
    }
}

}  // namespace DecoderTesting
