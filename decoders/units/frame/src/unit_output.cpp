#include "unit_output.h"

#include <cstring>

#include "decoder_records.h"
#include "decoder_unit.h"
#include "unit_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

UnitOutput::UnitOutput(std::uint8_t* out, std::uint32_t room, const UnitOutputTexts& texts)
    : out_(out), room_(room), texts_(texts)
{
}

void UnitOutput::NoRoom(std::uint32_t reported) const
{
    throw DecodeError{kDecodeErrorNoRoom, reported};
}

void UnitOutput::Number(std::uint8_t tag, std::uint32_t size, std::uint64_t value)
{
    if (size != 1 && size != 2 && size != 4 && size != 8) {
        UnitLog::Line(UnitLog::kWarning, 3, texts_.invalidSizeLine, static_cast<int>(size));
        NoRoom(texts_.invalidSizeReportsSize ? size : written_);
    }
    const std::uint64_t need = std::uint64_t{written_} + 1 + size;
    if (need > room_) {
        UnitLog::Line(UnitLog::kError, 1, texts_.overflowLine, static_cast<int>(need), static_cast<int>(room_));
        NoRoom(written_);
    }
    out_[written_++] = tag;
    for (std::uint32_t i = 0; i < size; ++i) {
        out_[written_++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void UnitOutput::Text(std::uint8_t tag, const std::string& text)
{
    const std::uint64_t withText = std::uint64_t{written_} + text.size();
    if (withText > room_) {
        NoRoom(texts_.textRoomCountsText ? static_cast<std::uint32_t>(withText) : written_);
    }
    Number(tag, 4, text.size());
    if (written_ + text.size() > room_) {
        NoRoom(written_);
    }
    std::memcpy(out_ + written_, text.data(), text.size());
    written_ += static_cast<std::uint32_t>(text.size());
}

void UnitOutput::Byte(std::uint8_t byte)
{
    if (written_ >= room_) {
        NoRoom(written_);
    }
    out_[written_++] = byte;
}

void UnitOutput::EndRow()
{
    Byte(kOutputEndOfRow);
}

void UnitOutput::NoRow()
{
    Byte(kOutputNoRow);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
