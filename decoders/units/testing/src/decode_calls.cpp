/*
 * Turns the calls on a decoder unit into functions that return plain values, so a test need not
 * handle out-parameters. DecodeInto decodes a record into a buffer of a given room; DecodeErrorOf
 * and the reference runs of the room sweep build on it. The sweep's short runs call Decode
 * directly, because they need guard bytes behind the room. A unit reports a failed decode by
 * throwing DecodeError.
 */
#include "decode_unit_testing/decode_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace DecodeUnitTesting {

std::vector<std::uint8_t> DecodeInto(Qx::Kel::Trace::CDecoderUnitIF& unit, const std::vector<std::uint8_t>& record,
                                     std::uint32_t room)
{
    // A buffer even for no room: the units refuse a null output.
    std::vector<std::uint8_t> out(std::max<std::uint32_t>(room, 1));
    std::uint32_t written = 0;
    // The unit is told the true room, even 0, and not the buffer's size, which is at least 1.
    unit.Decode(1, record.data(), room, out.data(), &written);
    out.resize(written);
    return out;
}

std::optional<Qx::Kel::Trace::DecodeError> DecodeErrorOf(Qx::Kel::Trace::CDecoderUnitIF& unit,
                                                         const std::vector<std::uint8_t>& record, std::uint32_t room)
{
    // Only DecodeError is turned into a value; another exception passes on to the test.
    try {
        DecodeInto(unit, record, room);
    } catch (const Qx::Kel::Trace::DecodeError& error) {
        return error;
    }
    return std::nullopt;
}

// Decodes once with ample room, then with each smaller room: an output of 5 bytes is tried with
// rooms 0 to 4. The result is indexed by room and holds each error's value, or 0 where no error
// came.
std::vector<std::uint32_t> ExpectEveryRoomBelowTheOutputRaisesCode0(Qx::Kel::Trace::CDecoderUnitIF& unit,
                                                                     const std::vector<std::uint8_t>& record,
                                                                     const std::function<void()>& beforeEach)
{
    constexpr std::uint32_t kLargeRoom = 1 << 16;
    constexpr std::size_t kGuardBytes = 16;
    constexpr std::uint8_t kGuard = 0xA5;
    if (beforeEach) {
        beforeEach();
    }
    const std::vector<std::uint8_t> full = DecodeInto(unit, record, kLargeRoom);
    std::vector<std::uint32_t> reported(full.size());
    for (std::uint32_t room = 0; room < full.size(); ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        // Runs before the short decodes as well as the full ones, so each starts from the state
        // the caller sets up.
        if (beforeEach) {
            beforeEach();
        }
        // The guard bytes lie inside the vector, so a write just past the room can be detected
        // without leaving the allocation.
        std::vector<std::uint8_t> out(room + kGuardBytes, kGuard);
        std::uint32_t written = 0;
        try {
            unit.Decode(1, record.data(), room, out.data(), &written);
            ADD_FAILURE() << "no error";
        } catch (const Qx::Kel::Trace::DecodeError& error) {
            EXPECT_EQ(error.code, 0u);
            reported[room] = error.value;
            // A value above the room counts bytes that were never written.
            if (error.value <= room) {
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + error.value, full.begin())) << "the bytes written";
            }
        }
        EXPECT_TRUE(std::all_of(out.begin() + room, out.end(), [](std::uint8_t b) { return b == kGuard; }))
            << "a byte past the room";
    }
    if (beforeEach) {
        beforeEach();
    }
    // A room of exactly the output's size must succeed, which fixes the boundary between error and
    // success.
    EXPECT_EQ(DecodeInto(unit, record, static_cast<std::uint32_t>(full.size())), full);
    return reported;
}

ColumnInfo ColumnInfoOf(Qx::Kel::Trace::CDecoderUnitIF& unit, std::uint32_t column, bool textBefore)
{
    ColumnInfo info;
    // The flag is handed in with a value chosen by the caller, so a test can tell whether the unit
    // sets it or leaves it.
    info.text = textBefore;
    unit.GetColumnInfo(column, &info.input, &info.bits, &info.text, info.name, info.shortName, info.description);
    return info;
}

std::uint32_t UnitKindOf(Qx::Kel::Trace::CDecoderUnitIF& unit)
{
    // Starts at 99, so a unit that writes no kind shows up as 99 instead of as kind 0.
    std::uint32_t kind = 99;
    unit.GetUnitKind(&kind);
    return kind;
}

std::vector<std::uint32_t> MasterIdsOf(Qx::Kel::Trace::CDecoderUnitIF& unit)
{
    std::vector<std::uint32_t> masters;
    unit.GetMasterIds(masters);
    return masters;
}

}  // namespace DecodeUnitTesting
