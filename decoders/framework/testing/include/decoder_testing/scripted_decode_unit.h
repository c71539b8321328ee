// A decode unit that writes what a test scripts and logs every call it
// gets, for tests of the router, the column table and the sample managers.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "decoder_unit.h"

namespace DecoderTesting {

// One column of a scripted unit.
struct ScriptedColumn {
    std::string name;
    std::int32_t inputCode = 140;
    std::uint32_t bitSize = 32;
    bool text = false;
    // False: numbered in turn and entered in the router's registry, as a
    // unit with a fixed column table does. True: looked up by name in the
    // registry, taking an entry's number when the name is there and the
    // next number otherwise, without entering it.
    bool lookedUp = false;
};

class ScriptedDecodeUnit : public Qx::Kel::Trace::CDecoderUnitIF {
public:
    // A master-routed unit (kind 0) of these masters, or a special unit of
    // kind 2 to 9 when given one.
    explicit ScriptedDecodeUnit(std::vector<std::uint32_t> masters = {}, std::uint32_t kind = 0);
    // After the unit's fifteen slots, as a unit's own destructor stands.
    virtual ~ScriptedDecodeUnit() = default;

    // What every Decode writes unless a one-time output is queued. At first
    // the single byte 0xFD.
    void SetOutput(std::vector<std::uint8_t> bytes);
    // Written by the next Decode calls, one each, before SetOutput's.
    void QueueOutput(std::vector<std::uint8_t> bytes);
    // The next Decode writes exactly the room it is given: 0x00 bytes ended
    // by 0xFE (one byte 0xFE for a room of 1).
    void QueueFillRoom();
    // The next Decode throws this instead of writing.
    void QueueError(Qx::Kel::Trace::DecodeError error);
    // The output counts as that many bytes written, whatever was written.
    void ReportWritten(std::uint32_t bytes) { reportedWritten_ = bytes; }
    // False: the calls made for each routed record (Decode,
    // SetMessageTimestamp) are not recorded, for long streams.
    void RecordStreamCalls(bool record) { recordStreamCalls_ = record; }

    void SetColumns(std::vector<ScriptedColumn> columns) { columns_ = std::move(columns); }
    void SetTimestampCorrection(std::int32_t correction) { correction_ = correction; }

    // Every call, one line each: "SetMessageTimestamp 7", "Decode 1",
    // "Decode 4 0x4000" (a 9-byte record with its value), "AddColumn 3 text",
    // "GetColumnInfo 3", "Reset", "GetTimestampCorrection", and the set-up
    // calls "SetDataSource", "SetDeviceConfigManager", "SetChipIdLookup",
    // "SetMasterIds 1,26" (null pointers add " null").
    const std::vector<std::string>& Calls() const { return calls_; }
    // The room of each Decode call.
    const std::vector<std::uint32_t>& Rooms() const { return rooms_; }
    // The global numbers the router gave the columns, in column order.
    const std::vector<std::uint32_t>& ColumnNumbers() const { return numbers_; }
    void ClearCalls();

    void SetDeviceConfigManager(Qx::Kel::Trace::CDeviceConfigManager* manager) override;
    void SetChipIdLookup(Qx::Kel::Trace::CChipIdLookup* lookup) override;
    void GetUnitKind(std::uint32_t* kind) override { *kind = kind_; }
    void GetMasterIds(std::vector<std::uint32_t>& ids) override { ids = masters_; }
    void SetMasterIds(const std::vector<std::uint32_t>& ids) override;
    void Reserved(std::uint32_t, std::uint32_t) override {}
    void RegisterColumns(std::vector<Qx::Kel::Trace::ColumnRef>& registry, std::uint32_t firstIndex,
                         std::uint32_t* count) override;
    void GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize, bool* isText,
                       std::string& name, std::string& shortName, std::string& description) override;
    void AddColumn(std::uint32_t column, bool asText) override;
    void Decode(std::uint32_t count, const std::uint8_t* record, std::uint32_t room, std::uint8_t* out,
                std::uint32_t* written) override;
    void Reset() override;
    void SetDataSource(Qx::Kel::Trace::CDataSourceBillow* dataSource) override;
    void HasTimestampCorrection(bool* flag) override { *flag = correction_.has_value(); }
    void GetTimestampCorrection(const std::uint8_t* record, std::int32_t* correction) override;
    void SetMessageTimestamp(std::uint32_t time) override;

private:
    struct Step {
        std::vector<std::uint8_t> bytes;
        bool fillRoom = false;
        std::optional<Qx::Kel::Trace::DecodeError> error;
    };

    std::optional<std::size_t> OwnColumn(std::uint32_t column) const;
    void RecordPointer(const char* call, const void* pointer);

    std::vector<std::uint32_t> masters_;
    std::uint32_t kind_;
    std::vector<std::uint8_t> output_{0xFD};
    std::deque<Step> queued_;
    std::optional<std::uint32_t> reportedWritten_;
    std::vector<ScriptedColumn> columns_;
    std::vector<std::uint32_t> numbers_;
    std::optional<std::int32_t> correction_;
    std::vector<std::string> calls_;
    std::vector<std::uint32_t> rooms_;
    bool recordStreamCalls_ = true;
};

}  // namespace DecoderTesting
