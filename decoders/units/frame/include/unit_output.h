// The writer of a decode unit's output items into the host's buffer (tag
// byte, then a number of 1, 2, 4 or 8 bytes least significant first, or a
// text as a 32-bit length and its bytes; 0xFE ends a row, 0xFD stands for no
// row). Nothing is ever written past the room: an item that does not fit
// throws DecodeError {0, ...} before any of its bytes is written, so the host
// can enlarge its buffer and give the same record again.
#pragma once

#include <cstdint>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

// What differs between the units: their lines and the value an error
// reports.
struct UnitOutputTexts {
    // Error line (level 1) of an item that does not fit: two %d, the bytes
    // the buffer would need with the item and the room.
    const char* overflowLine;
    // Warning line (level 3) of a value size other than 1, 2, 4 or 8: %d.
    const char* invalidSizeLine;
    // The invalid size's DecodeError carries the size (else the bytes
    // written).
    bool invalidSizeReportsSize;
    // A text that does not fit reports the bytes written plus its length
    // (else the bytes written).
    bool textRoomCountsText;
};

class UnitOutput {
public:
    UnitOutput(std::uint8_t* out, std::uint32_t room, const UnitOutputTexts& texts);

    // An item of the column: the tag byte and the value in `size` bytes.
    void Number(std::uint8_t tag, std::uint32_t size, std::uint64_t value);
    // An item of the column: the tag byte, the text's length and its bytes.
    void Text(std::uint8_t tag, const std::string& text);
    // 0xFE: the row is complete.
    void EndRow();
    // 0xFD: a row that is not shown.
    void NoRow();

    std::uint32_t Written() const { return written_; }
    std::uint32_t Room() const { return room_; }

private:
    [[noreturn]] void NoRoom(std::uint32_t reported) const;
    void Byte(std::uint8_t byte);

    std::uint8_t* out_;
    std::uint32_t room_;
    std::uint32_t written_ = 0;
    const UnitOutputTexts& texts_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
