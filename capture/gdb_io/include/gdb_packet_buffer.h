// A growable buffer of remote-protocol bytes: it frames, escapes and
// hex-encodes packets and moves them through an I/O object. The unread bytes
// are data[offset] to data[offset + length - 1]; after Receive and Send a
// zero byte follows them, so that they can be read as text. Storage that
// cannot be had makes the growing operations answer false and leaves the
// buffer as it was.
#pragma once

#include <cstdint>

#include "gdb_io.h"

namespace PYL_GDB_AGENT {

// The lower-case hex digit of 0 to 15; the zero character for any other
// value, with an error message.
char HexDigit(uint32_t value);

class GdbPacketBuffer {
public:
    explicit GdbPacketBuffer(uint32_t capacity);
    GdbPacketBuffer(const GdbPacketBuffer&) = delete;
    GdbPacketBuffer& operator=(const GdbPacketBuffer&) = delete;
    ~GdbPacketBuffer();

    // False when there is storage already.
    bool Allocate(uint32_t n);
    // Makes room for n more bytes behind the unread bytes: compacts when
    // that is enough, else grows to at least twice the storage.
    bool Reserve(uint32_t n);
    void Clear();
    bool MatchPrefix(const char* text, uint32_t n, bool consume);
    // Drops the first n unread bytes (all when n is at least the length) and
    // moves the rest to the front.
    void Discard(uint32_t n);
    // The position of the first unread byte equal to it, from the first
    // unread byte.
    bool Find(uint8_t byte, uint32_t* position) const;
    // As Find, among the unread bytes from index `from` up to (not
    // including) index `to`, so that a caller that has looked at some of
    // them already does not look again.
    bool FindIn(uint8_t byte, uint32_t from, uint32_t to, uint32_t* position) const;
    // Whether the unread bytes hold a whole packet: a "#" and the two
    // checksum characters after it; the "#"'s position when they do.
    bool HoldsWholePacket(uint32_t* end) const { return Find('#', end) && length >= *end + 3; }
    // Decodes up to n bytes into the buffer, storing how many; the number of
    // raw bytes consumed. An escape byte that is the last unread byte stays
    // unread, for the rest of it to arrive.
    uint32_t GetBinary(void* buffer, uint32_t n, uint32_t* count);
    // As GetBinary, from no more than the first rawLimit unread bytes (a
    // field or a payload): an escape byte that is the last of them stays
    // unread.
    uint32_t GetBinaryWithin(void* buffer, uint32_t n, uint32_t rawLimit, uint32_t* count);
    bool PeekChar(uint32_t index, uint8_t* byte) const;
    // The next unread byte, consumed; 0 when there is none.
    bool GetChar(uint8_t* byte);
    uint32_t Length() const { return length; }
    // The size of the storage.
    uint32_t Capacity() const { return capacity; }
    // Sum modulo 256 of n unread bytes from the index, as far as there are
    // unread bytes.
    uint8_t Checksum(uint32_t index, uint32_t n) const;
    bool PutChar(uint8_t byte);
    // Appends the bytes with "#", "$", "*" and "}" escaped as "}" and the
    // byte XOR 0x20.
    bool PutBinary(const void* bytes, uint32_t n);
    bool PutHexByte(uint8_t value);
    // As PutHexByte for each of n bytes, with one Reserve for all of them:
    // a memory read's reply is thousands of bytes.
    bool PutHexBytes(const void* bytes, uint32_t n);
    // Reads at most m bytes behind the unread bytes once the I/O object is
    // readable within the time-out; the I/O object's code on failure.
    uint32_t Receive(IGdbIo& io, uint32_t m, uint32_t* count, int32_t milliseconds);
    // Writes all unread bytes, which stay unread.
    uint32_t Send(IGdbIo& io);

private:
    void Consume(uint32_t n);
    // Appends bytes after a Reserve that made room for them and the zero
    // byte behind.
    void Append(const uint8_t* bytes, uint32_t n);
    void Terminate();
    void Trace(const char* prefix, uint32_t shown) const;

    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

}  // namespace PYL_GDB_AGENT
