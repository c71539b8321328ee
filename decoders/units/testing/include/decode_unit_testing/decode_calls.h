// A unit's Decode as the router calls it, into a buffer of a given room, and
// the check every unit's output writer must pass: each room below a
// record's output raises DecodeError code 0 and writes nothing past it; what
// a unit answers of its columns, kind and masters.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decoder_unit.h"

namespace DecodeUnitTesting {

// The bytes the unit wrote for the record into `room` bytes; a DecodeError
// passes on.
std::vector<std::uint8_t> DecodeInto(Qx::Kel::Trace::CDecoderUnitIF& unit, const std::vector<std::uint8_t>& record,
                                     std::uint32_t room);

// The DecodeError the record raised in `room` bytes, or nothing when it
// decoded.
std::optional<Qx::Kel::Trace::DecodeError> DecodeErrorOf(Qx::Kel::Trace::CDecoderUnitIF& unit,
                                                         const std::vector<std::uint8_t>& record,
                                                         std::uint32_t room = 1024);

// Decodes the record into each room below its full output, after
// `beforeEach` (a Reset, say, for a unit that keeps state between records),
// and expects DecodeError code 0 every time, the bytes before a reported
// value within the room equal to the full output's, no byte past the room
// written (guard bytes), and the full output again in exactly its room.
// Returns the value each room reported, by room.
std::vector<std::uint32_t> ExpectEveryRoomBelowTheOutputRaisesCode0(Qx::Kel::Trace::CDecoderUnitIF& unit,
                                                                     const std::vector<std::uint8_t>& record,
                                                                     const std::function<void()>& beforeEach = nullptr);

// GetColumnInfo's answer. The fields start with values no unit answers (the
// text flag with the one given), so that a column the unit does not know
// shows them untouched.
struct ColumnInfo {
    std::int32_t input = -1;
    std::uint32_t bits = 77;
    bool text = false;
    std::string name = "n";
    std::string shortName = "s";
    std::string description = "d";
};

ColumnInfo ColumnInfoOf(Qx::Kel::Trace::CDecoderUnitIF& unit, std::uint32_t column, bool textBefore = false);

std::uint32_t UnitKindOf(Qx::Kel::Trace::CDecoderUnitIF& unit);
std::vector<std::uint32_t> MasterIdsOf(Qx::Kel::Trace::CDecoderUnitIF& unit);

}  // namespace DecodeUnitTesting
