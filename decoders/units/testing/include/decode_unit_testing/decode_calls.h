// A unit's Decode as the router calls it, into a buffer of a given room, and
// the check every unit's output writer must pass: each room below a
// record's output raises DecodeError code 0 and writes nothing past it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

}  // namespace DecodeUnitTesting
