// The decode unit: a small library, loaded by name, that turns the routed
// records of its trace masters (decoder_records.h) into output records for
// the decoder's rows. The library exports CreateDecoderUnit and
// DestroyDecoderUnit; the decoder drives the unit only through
// CDecoderUnitIF.
//
// The interface crosses library boundaries: its operations are virtual slots
// in declaration order, so never reorder, insert or remove one. It has no
// destructor slot: a unit is destroyed only through its own library's
// DestroyDecoderUnit (a unit class may declare a virtual destructor after
// the fifteen operations).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CDeviceConfigManager;
class CDataSourceBillow;
// The host's chip-identification object; units only hand it on.
class CChipIdLookup;

// Thrown by value by Decode. Code 0: the output room is used up; value is
// the number of output bytes the unit had reached or needed, and the caller
// may enlarge its output and give the same record again. Any other code: the
// record cannot be decoded (units use 2 for malformed input).
struct QX_EXPORT DecodeError {
    std::uint32_t code = 0;
    std::uint32_t value = 0;
};

constexpr std::uint32_t kDecodeErrorNoRoom = 0;
constexpr std::uint32_t kDecodeErrorMalformed = 2;

// One column defined by name in the router's shared registry: a unit that
// defines a column of a name another unit registered reuses its number.
struct ColumnRef {
    std::string name;
    std::uint32_t index = 0;
};

class QX_EXPORT CDecoderUnitIF {
public:
    // 0: the decoder's configuration manager (null allowed).
    virtual void SetDeviceConfigManager(CDeviceConfigManager* manager) = 0;
    // 1: the host's chip-identification object.
    virtual void SetChipIdLookup(CChipIdLookup* lookup) = 0;
    // 2: 2 to 9 make a special unit (the router feeds it records by kind,
    // 5 being the fallback unit); any other kind is routed by master id.
    virtual void GetUnitKind(std::uint32_t* kind) = 0;
    // 3: copies the unit's master ids out.
    virtual void GetMasterIds(std::vector<std::uint32_t>& ids) = 0;
    // 4: the master ids the unit was registered for.
    virtual void SetMasterIds(const std::vector<std::uint32_t>& ids) = 0;
    // 5: holds its place; no unit acts on it.
    virtual void Reserved(std::uint32_t first, std::uint32_t second) = 0;
    // 6: numbers the unit's own columns from firstIndex on (a column whose
    // name is in the registry may take that entry's number instead);
    // *count = how many new numbers it took.
    virtual void RegisterColumns(std::vector<ColumnRef>& registry, std::uint32_t firstIndex,
                                 std::uint32_t* count) = 0;
    // 7: describes one of the unit's columns by global number; leaves every
    // output untouched for a column it does not own.
    virtual void GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize,
                               bool* isText, std::string& name, std::string& shortName,
                               std::string& description) = 0;
    // 8: the reader added the column, as text or as a value. A unit writes
    // only added columns.
    virtual void AddColumn(std::uint32_t column, bool asText) = 0;
    // 9: decodes the routed record at `record` into output records at `out`,
    // at most `room` bytes, ended by 0xFE or 0xFD; *written = the bytes
    // written, never 0. `count` is the number of records of the router's
    // batch. Throws DecodeError.
    virtual void Decode(std::uint32_t count, const std::uint8_t* record, std::uint32_t room, std::uint8_t* out,
                        std::uint32_t* written) = 0;
    // 10: forgets the decoding state (a new read from the start).
    virtual void Reset() = 0;
    // 11: the decoder's data source.
    virtual void SetDataSource(CDataSourceBillow*) {}
    // 12: whether the router asks GetTimestampCorrection for this unit.
    virtual void HasTimestampCorrection(bool* flag) { *flag = false; }
    // 13: a value the sample manager adds to the time stamp of the message
    // record.
    virtual void GetTimestampCorrection(const std::uint8_t*, std::int32_t* correction) { *correction = 0; }
    // 14: the low 32 bits of the message's time stamp, given before Decode.
    virtual void SetMessageTimestamp(std::uint32_t) {}

protected:
    ~CDecoderUnitIF() = default;
};

// The exports of a decode-unit library, bound by name. CreateDecoderUnit
// answers null when no unit can be made; DestroyDecoderUnit ignores null.
using CreateDecoderUnitFunction = CDecoderUnitIF* (*)();
using DestroyDecoderUnitFunction = void (*)(CDecoderUnitIF* unit);

constexpr const char* kCreateDecoderUnit = "CreateDecoderUnit";
constexpr const char* kDestroyDecoderUnit = "DestroyDecoderUnit";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
