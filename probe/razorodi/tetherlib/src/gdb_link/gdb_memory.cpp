// The GDB back end's memory and flash: single accesses through the block
// transfers, the block reads and writes in chunks of at most 2048 data
// bytes, the flash erase and programming.
#include <algorithm>
#include <cstring>
#include <vector>

#include "TetherLib.h"
#include "gdb_backend.h"
#include "gdb_link.h"

namespace TetherLib {

namespace {

constexpr uint32_t kLargestChunk = 2048;
// The step a chunk shrinks by; a chunk of that size always fits a frame,
// however many of its bytes need escaping.
constexpr uint32_t kChunkStep = 1024;
// A read reply: "OK", a separator and the data, or "E07:" and the bytes
// read before the fault.
constexpr std::size_t kLargestReadReply = 2148;
constexpr std::size_t kReadReplyHead = 3;
constexpr std::size_t kFaultReplyHead = 4;

bool KnownSize(int32_t size)
{
    return size == TETHER_ACCESS_BYTE || size == TETHER_ACCESS_HALFWORD || size == TETHER_ACCESS_WORD;
}

// A block's transfer may begin: connected (else 3), a count of 0 or more
// and bytes for it (else 2).
uint32_t BlockMayBegin(const void* bytes, int32_t count)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    return count >= 0 && (bytes != nullptr || count == 0) ? TETHER_STATUS_OK : TETHER_STATUS_BAD_ARGUMENT;
}

bool Begins(const uint8_t* reply, std::size_t length, const char* text)
{
    const std::size_t size = std::strlen(text);
    return length >= size && std::memcmp(reply, text, size) == 0;
}

// Writes in chunks, each request the header for its address and size
// followed by the chunk's raw bytes: a chunk whose frame would be too long
// is sent again 1024 bytes smaller; an 'E' as the first reply byte is 1.
template <typename Header>
uint32_t WriteInChunks(uint32_t address, const uint8_t* bytes, int32_t count, std::size_t replyBytes, Header header)
{
    if (const uint32_t status = BlockMayBegin(bytes, count); status != TETHER_STATUS_OK) {
        return status;
    }
    uint32_t limit = kLargestChunk;
    uint32_t remaining = static_cast<uint32_t>(count);
    std::vector<uint8_t> payload;
    while (remaining > 0) {
        const uint32_t chunk = std::min(limit, remaining);
        const std::string head = header(address, chunk);
        payload.assign(head.begin(), head.end());
        payload.insert(payload.end(), bytes, bytes + chunk);
        uint8_t reply[3] = {};
        const Transaction transaction = Transact(payload.data(), payload.size(), reply, replyBytes);
        if (transaction.sent == TETHER_STATUS_NO_MEMORY && limit > kChunkStep) {
            limit -= kChunkStep;
            continue;
        }
        if (transaction.sent != TETHER_STATUS_OK) {
            return TETHER_STATUS_NOT_OPEN;
        }
        if (transaction.replied != TETHER_STATUS_OK) {
            return transaction.replied;
        }
        if (transaction.length > 0 && reply[0] == 'E') {
            return TETHER_STATUS_FAILED;
        }
        address += chunk;
        bytes += chunk;
        remaining -= chunk;
        limit = kLargestChunk;
    }
    return TETHER_STATUS_OK;
}

}  // namespace

uint32_t GDBReadBlock(uint32_t address, uint8_t* bytes, int32_t count)
{
    if (const uint32_t status = BlockMayBegin(bytes, count); status != TETHER_STATUS_OK) {
        return status;
    }
    uint32_t limit = kLargestChunk;
    uint32_t remaining = static_cast<uint32_t>(count);
    std::vector<uint8_t> reply(kLargestReadReply);
    while (remaining > 0) {
        const uint32_t chunk = std::min(limit, remaining);
        const std::string request = Formatted("x%x,%x", address, chunk);
        const Transaction transaction = Transact(reinterpret_cast<const uint8_t*>(request.data()), request.size(),
                                                 reply.data(), reply.size());
        if (transaction.sent != TETHER_STATUS_OK) {
            return TETHER_STATUS_NOT_OPEN;
        }
        if (transaction.replied != TETHER_STATUS_OK) {
            return transaction.replied;
        }
        const uint8_t* data = reply.data();
        const std::size_t length = transaction.length;
        if (Begins(data, length, "E99")) {
            // The firmware cannot send that much at once: 1024 bytes less,
            // then a byte at a time; a single byte refused is a failure.
            if (limit > kChunkStep) {
                limit -= kChunkStep;
            } else if (limit > 1) {
                limit = 1;
            } else {
                return TETHER_STATUS_FAILED;
            }
            continue;
        }
        if (Begins(data, length, "E07")) {
            // The bytes read before the fault, never more than were asked.
            if (length > kFaultReplyHead) {
                std::memcpy(bytes, data + kFaultReplyHead, std::min<std::size_t>(length - kFaultReplyHead, chunk));
            }
            return TETHER_STATUS_ACCESS_FAULT;
        }
        if (!Begins(data, length, "OK") || length != chunk + kReadReplyHead) {
            return TETHER_STATUS_FAILED;
        }
        std::memcpy(bytes, data + kReadReplyHead, chunk);
        address += chunk;
        bytes += chunk;
        remaining -= chunk;
        limit = kLargestChunk;
    }
    return TETHER_STATUS_OK;
}

uint32_t GDBWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count)
{
    return WriteInChunks(address, bytes, count, 1,
                         [](uint32_t at, uint32_t chunk) { return Formatted("X%x,%x:", at, chunk); });
}

uint32_t GDBReadMem(uint32_t address, uint32_t* value, int32_t size)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (value == nullptr || !KnownSize(size)) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    const int32_t count = 1 << size;
    uint8_t bytes[4] = {};
    if (const uint32_t status = GDBReadBlock(address, bytes, count); status != TETHER_STATUS_OK) {
        return status;
    }
    uint32_t read = 0;
    for (int32_t index = count - 1; index >= 0; --index) {
        read = (read << 8) | bytes[index];
    }
    *value = read;
    return TETHER_STATUS_OK;
}

uint32_t GDBWriteMem(uint32_t address, uint32_t value, int32_t size)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (!KnownSize(size)) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    // The value's bytes, least significant first.
    const int32_t count = 1 << size;
    uint8_t bytes[4];
    for (int32_t index = 0; index < count; ++index) {
        bytes[index] = static_cast<uint8_t>(value >> (8 * index));
    }
    return GDBWriteBlock(address, bytes, count);
}

uint32_t GDBEraseBlock(uint32_t address, uint32_t length)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    return ExchangeExpecting(Formatted("vFlashErase:%08x,%08x", address, length), {"OK"},
                             {TETHER_STATUS_NOT_OPEN, TETHER_STATUS_TIMEOUT});
}

uint32_t GDBProgramBlock(uint32_t address, const uint8_t* bytes, int32_t count)
{
    return WriteInChunks(address, bytes, count, 3,
                         [](uint32_t at, uint32_t) { return Formatted("vFlashWrite:%08x:", at); });
}

}  // namespace TetherLib
