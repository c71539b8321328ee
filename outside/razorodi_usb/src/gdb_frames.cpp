/*
 * Turns the host's byte stream into checked frames and frames the replies going back.
 * FrameAssembler keeps its stage, running sum and half-built frame between calls, so a frame may
 * arrive spread over several writes. A frame with a bad checksum is still handed out, marked only
 * by its flag. FrameReply and RequestLine keep no state.
 */
#include "gdb_frames.h"

#include <cstdio>

namespace RazorodiUsbSim {

int HexDigit(int character)
{
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

namespace {

bool Escaped(uint8_t byte)
{
    return byte == '#' || byte == '$' || byte == '}' || byte == '*';
}

}  // namespace

std::vector<ReceivedFrame> FrameAssembler::Take(const uint8_t* bytes, std::size_t count)
{
    std::vector<ReceivedFrame> frames;
    for (std::size_t index = 0; index < count; ++index) {
        const uint8_t byte = bytes[index];
        // Tested before the stage, so it restarts the frame even while checksum digits are
        // awaited; a '$' in the payload must therefore arrive escaped.
        if (byte == '$') {
            frame_ = ReceivedFrame{};
            frame_.raw = "$";
            escaped_ = false;
            sum_ = 0;
            stage_ = Stage::Payload;
            continue;
        }
        if (stage_ == Stage::Between) {
            continue;
        }
        frame_.raw += static_cast<char>(byte);
        switch (stage_) {
        case Stage::Payload:
            if (byte == '#') {
                stage_ = Stage::FirstDigit;
                break;
            }
            // The sum covers the bytes as sent: the '}' and the altered byte after it count, not
            // the restored one.
            sum_ = static_cast<uint8_t>(sum_ + byte);
            if (escaped_) {
                frame_.payload += static_cast<char>(byte ^ 0x20);
                escaped_ = false;
            } else if (byte == '}') {
                escaped_ = true;
            } else {
                frame_.payload += static_cast<char>(byte);
            }
            break;
        case Stage::FirstDigit:
            stage_ = Stage::SecondDigit;
            break;
        case Stage::SecondDigit: {
            // The current byte is already in raw, which puts the first digit second from the end.
            const int high = HexDigit(static_cast<uint8_t>(frame_.raw[frame_.raw.size() - 2]));
            const int low = HexDigit(byte);
            frame_.checksumGood = high >= 0 && low >= 0 && ((high << 4) | low) == sum_;
            frames.push_back(std::move(frame_));
            frame_ = ReceivedFrame{};
            stage_ = Stage::Between;
            break;
        }
        case Stage::Between:
            break;
        }
    }
    return frames;
}

std::string FrameReply(const std::string& payload, bool wrongChecksum)
{
    // For example, "OK" sums to 0x4F + 0x4B = 0x9A and becomes "$OK#9a".
    std::string frame = "$";
    uint8_t sum = 0;
    const auto send = [&](uint8_t byte) {
        frame += static_cast<char>(byte);
        sum = static_cast<uint8_t>(sum + byte);
    };
    for (const char character : payload) {
        const auto byte = static_cast<uint8_t>(character);
        if (Escaped(byte)) {
            send('}');
            send(byte ^ 0x20);
        } else {
            send(byte);
        }
    }
    char checksum[4];
    // The cast wraps 0xFF + 1 to 00, which keeps the text at two digits and within the four-byte
    // buffer.
    std::snprintf(checksum, sizeof checksum, "#%02x", static_cast<uint8_t>(sum + (wrongChecksum ? 1 : 0)));
    return frame + checksum;
}

std::string RequestLine(const std::string& raw)
{
    std::string line;
    line.reserve(raw.size());
    for (const char character : raw) {
        const auto byte = static_cast<uint8_t>(character);
        // The backslash is escaped as well, so that a literal \x41 in a frame cannot be mistaken
        // for an escaped byte.
        if (byte < 0x20 || byte > 0x7E || byte == '\\') {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            line += escape;
        } else {
            line += character;
        }
    }
    return line;
}

}  // namespace RazorodiUsbSim
