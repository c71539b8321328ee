// The board firmware's side of the GDB remote protocol's framing: frames
// taken from the bytes the host writes, replies framed for the host, and a
// frame as a line of the request log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace RazorodiUsbSim {

// The value of a hex digit in either case, -1 for another character.
int HexDigit(int character);

// One frame as the board took it.
struct ReceivedFrame {
    // From '$' to the second checksum digit, exactly as written.
    std::string raw;
    // The bytes between '$' and '#' with the '}' escapes undone.
    std::string payload;
    // Whether the two digits after '#' are the sum of the bytes sent
    // between '$' and '#', modulo 256.
    bool checksumGood = false;
};

// Splits what the host writes into frames, across writes. Bytes outside a
// frame ('+', '-', noise) are ignored; a '$' inside a frame starts a new one,
// so that a frame cut short is dropped.
class FrameAssembler {
public:
    std::vector<ReceivedFrame> Take(const uint8_t* bytes, std::size_t count);
    void Reset() { *this = FrameAssembler{}; }

private:
    enum class Stage { Between, Payload, FirstDigit, SecondDigit };

    Stage stage_ = Stage::Between;
    ReceivedFrame frame_;
    bool escaped_ = false;
    uint8_t sum_ = 0;
};

// "$" + the payload with '#', '$', '}' and '*' sent as '}' and the byte XOR
// 0x20 + "#" + the checksum of the bytes as sent in two lower-case hex
// digits; a wrong checksum (one more) when asked.
std::string FrameReply(const std::string& payload, bool wrongChecksum = false);

// A frame as a line of the request log: bytes outside 0x20-0x7E and '\' as
// \xNN (two lower-case hex digits).
std::string RequestLine(const std::string& raw);

}  // namespace RazorodiUsbSim
