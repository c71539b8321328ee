// The read cache of an on-chip trace buffer's target: the buffer read once
// after capture stopped, handed out as 64-bit samples until the next
// capture. Sample k is the cached words 2k (the low half) and 2k + 1; an odd
// word count is padded with a zero word.
//
//     uint32_t* words = cache.Reserve(bufferWords);    // null: no memory
//     ... read up to bufferWords words into it ...
//     cache.Keep(wordsRead);
//     cache.Samples(first, count, samples, &read, error);
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace EvxTrace {
namespace SocCommon {

// "Unable to allocate buffer."
extern const char* const kTraceBufferNoMemory;

class TraceBufferCache_t {
public:
    // Nothing read since the last Clear, or the buffer held no words.
    bool Empty() const { return words_ == 0; }
    // The words held, the padding word included.
    uint32_t Words() const { return words_; }
    // Empties the cache; the memory stays for the next read.
    void Clear() { words_ = 0; }

    // Room for a buffer of that many words and the padding word, made once
    // (again for another size) and emptied; null when there is no memory or
    // no buffer (0 words).
    uint32_t* Reserve(uint32_t bufferWords);
    // The reserved room now holds that many words, at most the buffer's.
    void Keep(uint32_t wordsRead);

    // At most count samples from the first on into samples; false with
    // "Attempt to read past the end of data" when the first is not held.
    bool Samples(uint64_t first, uint64_t count, uint64_t* samples, uint64_t* samplesRead, std::string& error) const;

private:
    std::unique_ptr<uint32_t[]> memory_;
    uint32_t capacity_ = 0;
    uint32_t words_ = 0;
};

}  // namespace SocCommon
}  // namespace EvxTrace
