#include "reply_receiver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "osal.h"

namespace TetherLib {

namespace {

// The last byte of the buffer is for the terminator.
constexpr std::size_t kLargestPayload = ReplyReceiver::kBufferBytes - 1;

}  // namespace

bool ReplyReceiver::Open()
{
    std::lock_guard<std::mutex> hold(lock_);
    OSAL_HANDLE semaphore = OSAL_INVALID_HANDLE;
    if (OSALSemInit(&semaphore, 0) != 0) {
        return false;
    }
    buffer_.reset(new (std::nothrow) uint8_t[kBufferBytes]);
    if (buffer_ == nullptr) {
        OSALSemDestroy(&semaphore);
        return false;
    }
    semaphore_ = semaphore;
    length_ = 0;
    overflowed_ = false;
    stage_ = Stage::Between;
    escaped_ = false;
    return true;
}

void ReplyReceiver::Close()
{
    std::lock_guard<std::mutex> hold(lock_);
    buffer_.reset();
    if (semaphore_ != OSAL_INVALID_HANDLE) {
        OSALSemDestroy(&semaphore_);
    }
}

void ReplyReceiver::Feed(const uint8_t* bytes, std::size_t count)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (buffer_ == nullptr) {
        return;
    }
    for (std::size_t index = 0; index < count; ++index) {
        TakeByte(bytes[index]);
    }
}

void ReplyReceiver::TakeByte(uint8_t byte)
{
    switch (stage_) {
    case Stage::Between:
        // '+', '-' and noise are ignored.
        if (byte == '$') {
            stage_ = Stage::Payload;
            length_ = 0;
            overflowed_ = false;
            escaped_ = false;
        }
        break;
    case Stage::Payload:
        if (byte == '#') {
            buffer_[length_] = 0;
            stage_ = Stage::AfterHash;
        } else if (byte == '}') {
            escaped_ = true;
        } else if (length_ < kLargestPayload) {
            buffer_[length_++] = escaped_ ? byte ^ 0x20 : byte;
            escaped_ = false;
        } else {
            // Nothing past the buffer's end: the reply counts as malformed.
            overflowed_ = true;
            escaped_ = false;
        }
        break;
    case Stage::AfterHash:
        stage_ = Stage::AfterFirstDigit;
        break;
    case Stage::AfterFirstDigit:
        stage_ = Stage::Between;
        OSALSemGive(&semaphore_);
        break;
    }
}

void ReplyReceiver::Reset()
{
    std::lock_guard<std::mutex> hold(lock_);
    length_ = 0;
    overflowed_ = false;
    stage_ = Stage::Between;
    escaped_ = false;
    // Replies completed under this lock only, so none slips in between.
    while (semaphore_ != OSAL_INVALID_HANDLE && OSALSemTake(&semaphore_, 0) == 0) {
    }
}

uint32_t ReplyReceiver::Take(uint8_t* destination, std::size_t maximum, std::size_t* length, uint32_t timeoutMs)
{
    OSAL_HANDLE semaphore = OSAL_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> hold(lock_);
        semaphore = semaphore_;
    }
    if (OSALSemTake(&semaphore, timeoutMs) != 0) {
        return TETHER_STATUS_TIMEOUT;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (buffer_ == nullptr) {
        return TETHER_STATUS_TIMEOUT;
    }
    if (overflowed_) {
        return TETHER_STATUS_FAILED;
    }
    const std::size_t copied = std::min(maximum, length_);
    if (copied > 0) {
        std::memcpy(destination, buffer_.get(), copied);
    }
    if (length != nullptr) {
        *length = copied;
    }
    return TETHER_STATUS_OK;
}

}  // namespace TetherLib
