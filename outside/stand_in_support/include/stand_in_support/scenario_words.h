// The words of a stand-in's scenario file: numbers as C's strtoull reads
// them with base 0 (decimal, 0x hexadecimal, 0 octal) and byte strings as
// pairs of hex digits. Each answers nothing for a word that is not whole.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace StandInSupport {

inline std::optional<uint64_t> Number(const std::string& word)
{
    if (word.empty() || word[0] == '-') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(word.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

inline std::optional<uint32_t> Word32(const std::string& word)
{
    const std::optional<uint64_t> value = Number(word);
    if (!value || *value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*value);
}

// "" is no bytes; an odd count of digits is no byte string.
inline std::optional<std::vector<unsigned char>> HexBytes(const std::string& word)
{
    if (word.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> bytes;
    for (std::size_t index = 0; index < word.size(); index += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(word[index])) ||
            !std::isxdigit(static_cast<unsigned char>(word[index + 1]))) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<unsigned char>(std::stoul(word.substr(index, 2), nullptr, 16)));
    }
    return bytes;
}

}  // namespace StandInSupport
