/*
 * Holds the words read from a trace buffer and hands them out as 64-bit samples. The order is
 * Reserve, fill the returned memory, Keep with the count read, then Samples.
 */
#include "soc_trace_buffer_cache.h"

#include <algorithm>
#include <new>

namespace EvxTrace {
namespace SocCommon {

const char* const kTraceBufferNoMemory = "Unable to allocate buffer.";

namespace {

constexpr const char* kPastTheEnd = "Attempt to read past the end of data";

}  // namespace

uint32_t* TraceBufferCache_t::Reserve(uint32_t bufferWords)
{
    // Dropping the old count first makes Samples refuse every read until Keep is called again.
    words_ = 0;
    if (bufferWords == 0) {
        return nullptr;
    }
    if (memory_ == nullptr || capacity_ != bufferWords) {
        // The spare word takes the padding that Keep adds: with capacity 5 and 5 words read, index
        // 5 is written and words_ becomes 6.
        memory_.reset(new (std::nothrow) uint32_t[std::size_t{bufferWords} + 1]);
        capacity_ = memory_ != nullptr ? bufferWords : 0;
    }
    return memory_.get();
}

void TraceBufferCache_t::Keep(uint32_t wordsRead)
{
    words_ = std::min(wordsRead, capacity_);
    if (words_ % 2 != 0) {
        memory_[words_++] = 0;
    }
}

bool TraceBufferCache_t::Samples(uint64_t first, uint64_t count, uint64_t* samples, uint64_t* samplesRead,
                                 std::string& error) const
{
    const uint64_t held = words_ / 2;
    if (first >= held) {
        error = kPastTheEnd;
        return false;
    }
    // With 3 samples held, first 2 and count 4, one sample is copied.
    const uint64_t copied = std::min(held - first, count);
    const uint32_t* words = memory_.get() + 2 * first;
    for (uint64_t sample = 0; sample < copied; ++sample) {
        // The lower-indexed word is the low half: words 1, 2 give 0x0000000200000001.
        samples[sample] = (uint64_t{words[2 * sample + 1]} << 32) | words[2 * sample];
    }
    *samplesRead = copied;
    return true;
}

}  // namespace SocCommon
}  // namespace EvxTrace
