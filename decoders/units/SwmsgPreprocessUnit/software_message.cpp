#include "software_message.h"

#include <limits>
#include <stdexcept>

#include "little_endian.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr std::uint32_t kLengthOffset = 4;
constexpr std::uint32_t kDataOffset = 8;
// A length byte of 0xFF announces a length word after the header.
constexpr std::uint32_t kLengthWordFollows = 0xFF;

// The items of the record's data, read one after another; each read fails
// (false) rather than pass the announced length.
class ItemReader {
public:
    explicit ItemReader(const std::uint8_t* record)
        : data_(record + kDataOffset), length_(ReadU32(record + kLengthOffset))
    {
    }

    bool AtEnd() const { return position_ >= length_; }

    // The next item's size (low four bits of its size byte; 1, 2 or 4) and
    // value bytes.
    bool Next(std::uint32_t& size, const std::uint8_t*& bytes)
    {
        if (AtEnd()) {
            return false;
        }
        size = data_[position_] & 0x0F;
        if (size != 1 && size != 2 && size != 4) {
            return false;
        }
        if (std::uint64_t{position_} + 1 + size > length_) {
            return false;
        }
        bytes = data_ + position_ + 1;
        position_ += 1 + size;
        return true;
    }

    // A 32-bit word from one item of 4 bytes, two of 2 or four of 1.
    bool Word(std::uint32_t& word)
    {
        std::uint32_t size = 0;
        const std::uint8_t* bytes = nullptr;
        if (!Next(size, bytes)) {
            return false;
        }
        word = 0;
        std::uint32_t filled = 0;
        for (;;) {
            for (std::uint32_t i = 0; i < size; ++i) {
                word |= std::uint32_t{bytes[i]} << (8 * (filled + i));
            }
            filled += size;
            if (filled == 4) {
                return true;
            }
            const std::uint32_t partSize = size;
            if (!Next(size, bytes) || size != partSize) {
                return false;
            }
        }
    }

private:
    const std::uint8_t* data_;
    std::uint32_t length_;
    std::uint32_t position_ = 0;
};

// Cuts the text at its first NUL.
std::string UpToNul(const std::string& text)
{
    return text.substr(0, text.find('\0'));
}

}  // namespace

std::vector<std::string> MessageSegments(const std::uint8_t* record)
{
    std::vector<std::string> segments;
    ItemReader items(record);
    std::uint32_t header = 0;
    if (!items.Word(header)) {
        return segments;
    }
    if ((header & 0xFF) == kLengthWordFollows) {
        std::uint32_t length = 0;
        if (!items.Word(length)) {
            return segments;
        }
    }
    if (((header >> 8) & 0xFF) != kPutMessageKind) {
        return segments;
    }
    std::string text;
    std::size_t segmentStart = 0;
    while (!items.AtEnd()) {
        std::uint32_t size = 0;
        const std::uint8_t* bytes = nullptr;
        if (!items.Next(size, bytes)) {
            return segments;
        }
        for (std::uint32_t i = 0; i < size; ++i) {
            const char byte = static_cast<char>(bytes[i]);
            text.push_back(byte);
            const std::size_t at = text.size() - 1;
            if ((byte == '\n' || byte == '\r') && at > 0 && text[at - 1] == '}') {
                segments.push_back(UpToNul(text.substr(segmentStart)));
                segmentStart = text.size();
            }
        }
    }
    if (segmentStart < text.size()) {
        segments.push_back(UpToNul(text.substr(segmentStart)));
    }
    return segments;
}

std::string FieldValue(const std::string& segment, const std::string& key)
{
    const std::size_t at = segment.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t start = at + key.size() + 1;
    if (start > segment.size()) {
        throw std::out_of_range("the key ends the segment: no value follows");
    }
    const std::size_t end = segment.find_first_of(",}", at);
    if (end == std::string::npos) {
        return segment.substr(start);
    }
    return end > start ? segment.substr(start, end - start) : std::string();
}

std::int32_t FieldNumber(const std::string& value)
{
    std::size_t at = value.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string::npos) {
        return 0;
    }
    bool negative = false;
    if (value[at] == '+' || value[at] == '-') {
        negative = value[at] == '-';
        ++at;
    }
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (value[at] - '0');
        }
    }
    const std::int64_t number = negative ? -magnitude : magnitude;
    if (number > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (number < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(number);
}

std::string StatisticsLines(const std::string& segment)
{
    if (segment.empty() || segment[0] != '{' || segment.find('}') == std::string::npos) {
        return std::string();
    }
    std::string lines = "{\n";
    std::size_t at = 1;
    for (;;) {
        if (segment.compare(at, 2, "/$") == 0) {
            lines += "/$\n";
            at += 2;
        }
        if (segment.compare(at, 2, "$/") == 0) {
            lines += "$/\n";
            at += 2;
        }
        const std::size_t comma = segment.find(',', at);
        if (comma == std::string::npos) {
            break;
        }
        // An empty field (the comma after "$/" between two results) gives no
        // line: the manager's reader ends its text at an empty line.
        if (comma > at) {
            lines += segment.substr(at, comma - at) + "\n";
        }
        at = comma + 1;
    }
    return lines + "}\n";
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
