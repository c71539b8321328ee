// The access log of a simulated processor: a line per adapter call, the most
// recent kAccessLogLines of them kept. A memory call is kept as its fields
// and formatted only when the log is read, so that the read-out of a large
// trace buffer, a call a word, costs no formatting, and the log no more
// than its bound of small entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"

namespace EmuTgtLinkSimulation {

class CallLog {
public:
    void Add(std::string line);
    // "<operation> page=<p> address=0x<a> length=<n>[ data=...] result=<r>",
    // the data shown when given (the first 16 elements of count).
    template <typename Element>
    void AddMemory(const char* operation, uint16_t page, uint64_t address, uint32_t length, const Element* data,
                   std::size_t count, int result)
    {
        Entry& entry = Next();
        entry.text.reset();
        entry.operation = operation;
        entry.page = page;
        entry.address = address;
        entry.length = length;
        entry.result = result;
        entry.hasData = data != nullptr;
        entry.shown = static_cast<uint8_t>(data != nullptr ? (count < kShown ? count : kShown) : 0);
        entry.more = data != nullptr && count > kShown;
        entry.first = entry.shown > 0 ? data[0] : 0;
        entry.rest.reset(entry.shown > 1 ? new uint64_t[entry.shown - 1] : nullptr);
        for (std::size_t index = 1; index < entry.shown; ++index) {
            entry.rest[index - 1] = data[index];
        }
    }
    // Every line kept, oldest first, each ended by a line feed.
    std::string Text() const;
    // The lines added since the log began, kept or not.
    uint64_t Added() const { return added_; }

private:
    static constexpr std::size_t kShown = 16;

    // A line, or a memory call's fields: the first data element in place,
    // what follows it (rarely any: a block read is a call) apart.
    struct Entry {
        std::unique_ptr<std::string> text;
        const char* operation = nullptr;
        uint64_t address = 0;
        uint64_t first = 0;
        std::unique_ptr<uint64_t[]> rest;
        uint32_t length = 0;
        int result = 0;
        uint16_t page = 0;
        uint8_t shown = 0;
        bool hasData = false;
        bool more = false;

        void AppendTo(std::string& line) const;
    };

    Entry& Next();

    std::vector<Entry> entries_;
    uint64_t added_ = 0;
    // Where the next entry goes once the log holds its bound.
    std::size_t next_ = 0;
};

}  // namespace EmuTgtLinkSimulation
