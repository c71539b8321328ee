#include "gdb_packet_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "gdb_display.h"

namespace PYL_GDB_AGENT {

namespace {

constexpr uint8_t kEscape = '}';
constexpr uint8_t kEscapeXor = 0x20;
// The most bytes a trace shows of a received and of a sent buffer.
constexpr uint32_t kReceiveTraceBytes = 80;
constexpr uint32_t kSendTraceBytes = 200;

bool NeedsEscape(uint8_t byte)
{
    return byte == '#' || byte == '$' || byte == '*' || byte == kEscape;
}

uint8_t* ZeroedStorage(uint32_t n)
{
    return new (std::nothrow) uint8_t[n]();
}

}  // namespace

char HexDigit(uint32_t value)
{
    if (value < 16) {
        return "0123456789abcdef"[value];
    }
    if (CLIENTOut::OutputLevel() >= kErrorMessageLevel) {
        CLIENTOut().Stream() << "Internal error: invalid hex value: " << value;
    }
    return '\0';
}

GdbPacketBuffer::GdbPacketBuffer(uint32_t capacity)
{
    Allocate(capacity);
}

GdbPacketBuffer::~GdbPacketBuffer()
{
    delete[] data;
}

bool GdbPacketBuffer::Allocate(uint32_t n)
{
    if (data != nullptr) {
        return false;
    }
    data = ZeroedStorage(n);
    capacity = data != nullptr ? n : 0;
    offset = 0;
    length = 0;
    return data != nullptr;
}

bool GdbPacketBuffer::Reserve(uint32_t n)
{
    if (capacity - length < n) {
        if (n > std::numeric_limits<uint32_t>::max() - length - 1) {
            return false;
        }
        // At least twice the storage, so that a reply or a receive built up
        // in many appends is copied a bounded number of times, not once per
        // append; just what is needed when that much cannot be had.
        const uint32_t needed = length + n + 1;
        uint32_t grown = static_cast<uint32_t>(
            std::min<uint64_t>(std::max<uint64_t>(needed, 2 * static_cast<uint64_t>(capacity)),
                               std::numeric_limits<uint32_t>::max()));
        uint8_t* storage = ZeroedStorage(grown);
        if (storage == nullptr && grown != needed) {
            grown = needed;
            storage = ZeroedStorage(grown);
        }
        if (storage == nullptr) {
            return false;
        }
        if (length != 0) {
            std::memcpy(storage, data + offset, length);
        }
        delete[] data;
        data = storage;
        capacity = grown;
        offset = 0;
    } else if (capacity - length - offset < n) {
        std::memmove(data, data + offset, length);
        std::memset(data + length, 0, capacity - length);
        offset = 0;
    }
    return true;
}

void GdbPacketBuffer::Clear()
{
    offset = 0;
    length = 0;
    if (data != nullptr) {
        std::memset(data, 0, capacity);
    }
}

bool GdbPacketBuffer::MatchPrefix(const char* text, uint32_t n, bool consume)
{
    if (text == nullptr || length < n || std::memcmp(data + offset, text, n) != 0) {
        return false;
    }
    if (consume) {
        Consume(n);
    }
    return true;
}

void GdbPacketBuffer::Discard(uint32_t n)
{
    if (data == nullptr) {
        return;
    }
    const uint32_t kept = n >= length ? 0 : length - n;
    std::memmove(data, data + offset + (length - kept), kept);
    std::memset(data + kept, 0, capacity - kept);
    offset = 0;
    length = kept;
}

bool GdbPacketBuffer::Find(uint8_t byte, uint32_t* position) const
{
    return FindIn(byte, 0, length, position);
}

bool GdbPacketBuffer::FindIn(uint8_t byte, uint32_t from, uint32_t to, uint32_t* position) const
{
    const uint32_t end = std::min(to, length);
    if (from >= end) {
        return false;
    }
    const void* found = std::memchr(data + offset + from, byte, end - from);
    if (found == nullptr) {
        return false;
    }
    if (position != nullptr) {
        *position = static_cast<uint32_t>(static_cast<const uint8_t*>(found) - (data + offset));
    }
    return true;
}

uint32_t GdbPacketBuffer::GetBinary(void* buffer, uint32_t n, uint32_t* count)
{
    return GetBinaryWithin(buffer, n, length, count);
}

uint32_t GdbPacketBuffer::GetBinaryWithin(void* buffer, uint32_t n, uint32_t rawLimit, uint32_t* count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const uint8_t* in = data + offset;
    const uint32_t limit = std::min(rawLimit, length);
    uint32_t decoded = 0;
    uint32_t raw = 0;
    while (decoded < n && raw < limit) {
        uint8_t byte = in[raw];
        if (byte == kEscape) {
            if (raw + 1 == limit) {
                break;
            }
            byte = static_cast<uint8_t>(in[raw + 1] ^ kEscapeXor);
            raw += 2;
        } else {
            raw += 1;
        }
        out[decoded++] = byte;
    }
    Consume(raw);
    if (count != nullptr) {
        *count = decoded;
    }
    return raw;
}

bool GdbPacketBuffer::PeekChar(uint32_t index, uint8_t* byte) const
{
    if (index >= length) {
        return false;
    }
    *byte = data[offset + index];
    return true;
}

bool GdbPacketBuffer::GetChar(uint8_t* byte)
{
    if (length == 0) {
        *byte = 0;
        return true;
    }
    *byte = data[offset];
    Consume(1);
    return true;
}

uint8_t GdbPacketBuffer::Checksum(uint32_t index, uint32_t n) const
{
    if (index >= length) {
        return 0;
    }
    const uint32_t summed = std::min(n, length - index);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < summed; ++i) {
        sum += data[offset + index + i];
    }
    return static_cast<uint8_t>(sum);
}

bool GdbPacketBuffer::PutChar(uint8_t byte)
{
    if (!Reserve(2)) {
        return false;
    }
    Append(&byte, 1);
    return true;
}

bool GdbPacketBuffer::PutBinary(const void* bytes, uint32_t n)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint32_t escaped = 0;
    for (uint32_t i = 0; i < n; ++i) {
        escaped += NeedsEscape(in[i]) ? 1 : 0;
    }
    if (n > std::numeric_limits<uint32_t>::max() - escaped - 1 || !Reserve(n + escaped + 1)) {
        return false;
    }
    uint8_t* out = data + offset + length;
    for (uint32_t i = 0; i < n; ++i) {
        if (NeedsEscape(in[i])) {
            *out++ = kEscape;
            *out++ = static_cast<uint8_t>(in[i] ^ kEscapeXor);
        } else {
            *out++ = in[i];
        }
    }
    length += n + escaped;
    return true;
}

bool GdbPacketBuffer::PutHexByte(uint8_t value)
{
    if (!Reserve(3)) {
        return false;
    }
    const uint8_t digits[2] = {static_cast<uint8_t>(HexDigit(value >> 4)), static_cast<uint8_t>(HexDigit(value & 0x0F))};
    Append(digits, 2);
    return true;
}

bool GdbPacketBuffer::PutHexBytes(const void* bytes, uint32_t n)
{
    if (n > (std::numeric_limits<uint32_t>::max() - 1) / 2 || !Reserve(2 * n + 1)) {
        return false;
    }
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint8_t* out = data + offset + length;
    for (uint32_t i = 0; i < n; ++i) {
        *out++ = static_cast<uint8_t>(kDigits[in[i] >> 4]);
        *out++ = static_cast<uint8_t>(kDigits[in[i] & 0x0F]);
    }
    length += 2 * n;
    return true;
}

uint32_t GdbPacketBuffer::Receive(IGdbIo& io, uint32_t m, uint32_t* count, int32_t milliseconds)
{
    uint32_t received = 0;
    if (count != nullptr) {
        *count = 0;
    }
    if (m == std::numeric_limits<uint32_t>::max() || !Reserve(m + 1)) {
        return kGdbIoOk;
    }
    if (m != 0) {
        uint32_t result = io.WaitReadable(milliseconds);
        if (result == kGdbIoOk) {
            result = io.Read(data + offset + length, m, &received);
            length += received;
        }
        if (count != nullptr) {
            *count = received;
        }
        if (result != kGdbIoOk) {
            Terminate();
            return result;
        }
    }
    Terminate();
    if (CLIENTOut::OutputLevel() >= kPacketTraceLevel) {
        Trace(">>>> %", kReceiveTraceBytes);
    }
    return kGdbIoOk;
}

uint32_t GdbPacketBuffer::Send(IGdbIo& io)
{
    uint32_t written = 0;
    while (written < length) {
        uint32_t count = 0;
        const uint32_t result = io.Write(data + offset + written, length - written, &count);
        if (result != kGdbIoOk) {
            return result;
        }
        written += count;
    }
    Terminate();
    if (CLIENTOut::OutputLevel() >= kPacketTraceLevel) {
        Trace("<<<< ", kSendTraceBytes);
    }
    return kGdbIoOk;
}

void GdbPacketBuffer::Consume(uint32_t n)
{
    offset += n;
    length -= n;
}

void GdbPacketBuffer::Append(const uint8_t* bytes, uint32_t n)
{
    std::memcpy(data + offset + length, bytes, n);
    length += n;
}

void GdbPacketBuffer::Terminate()
{
    // Every operation that adds bytes leaves room for this one.
    if (data != nullptr && offset + length < capacity) {
        data[offset + length] = 0;
    }
}

void GdbPacketBuffer::Trace(const char* prefix, uint32_t shown) const
{
    CLIENTOut().Stream() << prefix;
    const uint32_t traced = std::min(length, shown);
    for (uint32_t i = 0; i < traced; ++i) {
        const uint8_t byte = data[offset + i];
        CLIENTOut line;
        if (byte >= 32 && byte <= 126) {
            line.Stream() << static_cast<char>(byte);
        } else {
            line.Stream() << HexDigit(byte >> 4) << HexDigit(byte & 0x0F);
        }
    }
    if (length > shown) {
        CLIENTOut().Stream() << "...";
    }
    CLIENTOut().Stream() << "\n";
}

}  // namespace PYL_GDB_AGENT
