// The receive side of the GDB link: the reply packets the receive thread
// assembles from what the board sends, and the caller's wait for the next
// one. The thread feeds bytes; the caller resets the receiver before each
// request and then takes the reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "TetherLib.h"

namespace TetherLib {

class ReplyReceiver {
public:
    // The receive buffer: a reply's payload, unescaped, and the terminator
    // that takes the place of its '#'.
    static constexpr std::size_t kBufferBytes = 2088;

    // Makes the response semaphore (count 0) and the buffer: false, with
    // neither, when one cannot be made.
    bool Open();
    // Frees both; nothing when not open.
    void Close();

    // The receive thread's side: each byte through the parser (0 between
    // packets, 1 in the payload, 2 after '#', 3 after the first checksum
    // digit); the semaphore given once per complete reply. Checksums are
    // not verified.
    void Feed(const uint8_t* bytes, std::size_t count);

    // Before a request: the received length 0, the parser between packets
    // and the semaphore drained, so that only a reply that begins after
    // this answers the request.
    void Reset();
    // Waits up to the time-out for a complete reply and copies at most
    // `maximum` of its bytes (no terminator added): 0; TETHER_STATUS_TIMEOUT
    // with nothing copied; TETHER_STATUS_FAILED for a reply longer than the
    // buffer, which was stored up to its end only.
    uint32_t Take(uint8_t* destination, std::size_t maximum, std::size_t* length, uint32_t timeoutMs);

private:
    enum class Stage { Between, Payload, AfterHash, AfterFirstDigit };

    void TakeByte(uint8_t byte);

    // The stage, the buffer and what it holds: written by the thread,
    // reset and read by the caller.
    std::mutex lock_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::size_t length_ = 0;
    bool overflowed_ = false;
    Stage stage_ = Stage::Between;
    bool escaped_ = false;
    OSAL_HANDLE semaphore_ = OSAL_INVALID_HANDLE;
};

}  // namespace TetherLib
