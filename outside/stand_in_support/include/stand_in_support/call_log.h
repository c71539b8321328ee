// What the stand-ins' call logs share: the bytes of a call written into its
// line, the C control that copies a log into the caller's buffer, and the
// test side that reads it back as lines.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace StandInSupport {

// Each byte as two lower-case hex digits after a blank (" 86 05 00").
inline std::string HexBytes(const uint8_t* bytes, std::size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 3);
    for (std::size_t index = 0; index < count; ++index) {
        text += ' ';
        text += kDigits[bytes[index] >> 4];
        text += kDigits[bytes[index] & 0xF];
    }
    return text;
}

// Copies the log, cut to fit the capacity with its terminator (nothing for
// a null buffer); the whole log's length.
inline uint32_t CopyLog(const std::string& log, char* buffer, uint32_t capacity)
{
    if (buffer != nullptr && capacity > 0) {
        const std::size_t copied = log.size() < capacity - 1 ? log.size() : capacity - 1;
        std::memcpy(buffer, log.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<uint32_t>(log.size());
}

// The lines of a log that a control of CopyLog's form gives.
template <typename CopyControl>
std::vector<std::string> LogLines(CopyControl copy)
{
    std::string text(copy(nullptr, 0), '\0');
    copy(text.data(), static_cast<uint32_t>(text.size() + 1));
    std::vector<std::string> lines;
    std::istringstream log(text);
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace StandInSupport
