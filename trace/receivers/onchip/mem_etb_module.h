// The buffer module of a trace buffer that no trace cell holds: the captured
// words lie in target memory, in a buffer that a trace-buffer library on the
// target keeps (described per core by four tables whose addresses the
// settings file "lumenToolsLibImport.ini" gives) or at an address and size
// the channel options give, or a remote receiver sends them over TCP on
// request. Nothing of the trace hardware is programmed.
//
// Remote protocol (client side; numbers are 32-bit little-endian): the
// module connects, sends the remote id (at most 7 characters, no
// terminator), receives the total number of buffer bytes, then chunks of a
// length and that many bytes until the total has arrived, and closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "etb_module.h"

namespace Qx {
namespace Kel {
namespace Trace {

class MemETBModule : public ETBModule {
public:
    static constexpr int kDefaultPort = 27015;
    // Far above the buffer of any cell that feeds such a receiver: a larger
    // total is refused rather than allocated.
    static constexpr uint32_t kDefaultRemoteLimit = 64u << 20;
    static constexpr std::chrono::milliseconds kDefaultReceiveTimeout{5000};

    // The address text is a dotted IPv4 address of a remote receiver (the
    // size text is then its id) or a number, as is the size text ("auto" and
    // other texts read as 0); with address and size 0 the buffer is
    // described by the settings file. Either may be null.
    MemETBModule(const char* address, const char* size, int port = kDefaultPort,
                 uint32_t remoteLimit = kDefaultRemoteLimit,
                 std::chrono::milliseconds receiveTimeout = kDefaultReceiveTimeout);
    /* 0 */ ~MemETBModule() override;

    // Marks capture running and drops the words fetched.
    /* 6 */ void Enable() override;
    // Marks capture ended and fetches the words (GetSamplesCount).
    /* 7 */ void Disable() override;
    /* 8 */ void IsETBEnable(bool& enabled) override;
    /* 9 */ void SetupETB() override {}
    /* 10 */ void Reset() override;
    // Every mode is accepted.
    /* 11 */ void SetCircularMode(bool) override {}
    // 0 while enabled; else 4, or 5 when the last memory read found the
    // buffer wrapped.
    /* 12 */ void ReadStatus(uint32_t& status) override;
    // Fetches again at every call (the remote read, the settings and the
    // target's buffer description), then gives the word count.
    /* 13 */ void GetSamplesCount(uint32_t& count) override;
    // Up to count words, the oldest first, from the remote words or from
    // target memory.
    /* 14 */ void ReadBuffer(uint32_t* destination, uint32_t count, uint32_t& returned) override;
    /* 15 */ void GetDepth(uint32_t& depth) override;
    /* 16 */ void SetTriggerPosition(const char*) override {}
    /* 17 */ void Flush() override {}

private:
    // Reads the settings file and, from target memory, the description of
    // the buffer of this core; only when the settings describe the buffer
    // and the module has an adapter.
    void ExtractLumenToolsLibParameters();
    // One word of target memory at address + 4 * index; throws "Unable to
    // read sym location automatically".
    uint32_t ReadSymbolLocation(uint32_t address, uint32_t index);
    // units address units from the address into the destination, in
    // transfers of 128 words; the adapter's last result.
    int ReadTargetMemory(uint32_t* destination, uint32_t units, uint32_t address);
    // The same for words; throws "Unable to read memory mapped ETB buffer"
    // when a transfer fails.
    void ReadTargetWords(uint32_t* destination, uint32_t words, uint32_t address);
    // The buffer from the remote receiver; true when it arrived (whole or
    // in part) or there was nothing to read.
    bool ReadRemoteBuffer();
    // Whether the CPU is a word-addressed one (the system trace CPU of the
    // Arm family), whose buffers lie on page 1 and are read one address unit
    // a word.
    bool IsWordAddressed();
    // Page and address units of the CPU's memory.
    void UseAddressing(bool wordAddressed);

    // The words of the last remote read; none before one delivered a buffer.
    std::optional<std::vector<uint32_t>> remoteBuffer_;
    uint32_t startAddress_ = 0;
    uint32_t dataStartAddress_ = 0;
    uint32_t size_ = 0;
    uint32_t wordCount_ = 0;
    std::string remoteAddress_;
    std::string remoteId_;
    const int port_;
    const uint32_t remoteLimit_;
    const std::chrono::milliseconds receiveTimeout_;
    uint16_t page_ = 0;
    uint16_t unitsPerWord_ = 1;
    bool enabled_ = false;
    bool wrapped_ = false;
    bool useSettings_ = false;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
