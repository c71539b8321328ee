#include "capture_buffer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace RivoSim {

void CaptureBuffer::SetBytes(std::vector<unsigned char> pattern, uint64_t total)
{
    if (pattern.empty()) {
        pattern.push_back(0);
    }
    auto tile = std::make_shared<std::vector<unsigned char>>();
    tile->reserve(kDeliveryBlock + 2 * pattern.size());
    while (tile->size() < kDeliveryBlock + pattern.size()) {
        tile->insert(tile->end(), pattern.begin(), pattern.end());
    }
    testBytes_ = true;
    pattern_ = std::move(pattern);
    tile_ = std::move(tile);
    total_ = total;
    ring_.clear();
    started_ = false;
    recording_ = false;
    wrap_ = false;
    size_ = UINT64_MAX;
    produced_ = total;
    next_ = 0;
}

void CaptureBuffer::Start(uint32_t size, bool wrap, Clock::time_point now)
{
    started_ = true;
    recording_ = true;
    wrap_ = wrap;
    fullTold_ = false;
    size_ = size;
    startedAt_ = now;
    produced_ = 0;
    next_ = 0;
    ring_.clear();
    packetsSet_ = false;
    packets_.clear();
}

void CaptureBuffer::UsePackets(std::vector<unsigned char> packets)
{
    packetsSet_ = true;
    packets_ = std::move(packets);
}

bool CaptureBuffer::Fill(const ProbeModel& model, const RegisterMap& registers, Clock::time_point now)
{
    if (!recording_) {
        return false;
    }
    // The stream never ends: at once it fills the buffer once.
    const uint64_t limit = packetsSet_ ? packets_.size() : testBytes_ ? total_ : rate_ > 0 ? UINT64_MAX : size_;
    uint64_t target = limit;
    if (rate_ > 0) {
        const double seconds = std::chrono::duration<double>(now - startedAt_).count();
        const double bytes = std::floor(rate_ * seconds);
        target = bytes < static_cast<double>(limit) ? static_cast<uint64_t>(bytes) : limit;
    }
    if (!wrap_) {
        target = std::min(target, size_);
    }
    if (target > produced_ && (packetsSet_ || !testBytes_)) {
        // Only the last size bytes stay.
        const uint64_t first = std::max(produced_, target > size_ ? target - size_ : 0);
        ring_.resize(static_cast<std::size_t>(std::min<uint64_t>(size_, std::max<uint64_t>(ring_.size(), target))));
        for (uint64_t offset = first; offset < target;) {
            const uint64_t slot = offset % size_;
            const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(target - offset, size_ - slot));
            if (packetsSet_) {
                std::copy_n(packets_.begin() + static_cast<std::ptrdiff_t>(offset), count,
                            ring_.begin() + static_cast<std::ptrdiff_t>(slot));
            } else {
                model.CaptureBytes(registers, offset, count, ring_.data() + slot);
            }
            offset += count;
        }
    }
    produced_ = std::max(produced_, target);
    if (!wrap_ && produced_ >= size_ && !fullTold_) {
        fullTold_ = true;
        return true;
    }
    return false;
}

uint64_t CaptureBuffer::Ready() const
{
    return produced_ - std::max(next_, Oldest());
}

CaptureBuffer::Block CaptureBuffer::Take(uint32_t maximum)
{
    Block block;
    const uint64_t first = std::max(next_, Oldest());
    block.length = static_cast<uint32_t>(std::min<uint64_t>({maximum, produced_ - first, kDeliveryBlock}));
    if (block.length == 0) {
        return block;
    }
    if (testBytes_ && !packetsSet_) {
        block.storage = tile_;
        block.offset = static_cast<std::size_t>(first % pattern_.size());
    } else {
        auto bytes = std::make_shared<std::vector<unsigned char>>(block.length);
        for (uint32_t index = 0; index < block.length; ++index) {
            (*bytes)[index] = ring_[static_cast<std::size_t>((first + index) % size_)];
        }
        block.storage = std::move(bytes);
    }
    next_ = first + block.length;
    return block;
}

}  // namespace RivoSim
