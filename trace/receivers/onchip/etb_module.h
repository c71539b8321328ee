// The module of an Arm embedded trace buffer of the ETB11 kind, and the base
// of every buffer module: capture is started and stopped through CTL with a
// handshake, the words are counted from STS and RWP and read back through
// RRP and RRD (or, for an Arm-family CPU whose read pointer is a debugger
// register, in one block transfer) into a cache that later reads are served
// from until the next Enable.
//
// Slots 8 to 17 follow those of BaseModule, in this order, for every buffer
// module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base_module.h"

namespace Qx {
namespace Kel {
namespace Trace {

class ETBModule : public BaseModule {
public:
    ETBModule() : ETBModule(kEtbRegisters) {}
    /* 0 */ ~ETBModule() override;

    // Reads the depth (RDP) at the first call, programs TRG from the trigger
    // position, empties the cache and sets CTL; throws "Unable to enable
    // ETB." when CTL does not show it within 5 reads 10 ms apart.
    /* 6 */ void Enable() override;
    // Clears CTL; throws "Unable to disable ETB." when it stays set.
    /* 7 */ void Disable() override;
    /* 8 */ virtual void IsETBEnable(bool& enabled);
    // Once per module: TRG = 0.
    /* 9 */ virtual void SetupETB();
    // Stops capture and, when it stopped, sets RWP back to 0.
    /* 10 */ virtual void Reset();
    // Capture is circular only; false throws.
    /* 11 */ virtual void SetCircularMode(bool circular);
    /* 12 */ virtual void ReadStatus(uint32_t& status);
    /* 13 */ virtual void GetSamplesCount(uint32_t& count);
    // Up to count captured words, the oldest first; a failed transfer gives
    // 0 words and is tried again at the next call.
    /* 14 */ virtual void ReadBuffer(uint32_t* destination, uint32_t count, uint32_t& returned);
    /* 15 */ virtual void GetDepth(uint32_t& depth);
    // "Before", "After" or "About" (or empty), used at the next Enable.
    /* 16 */ virtual void SetTriggerPosition(const char* position);
    /* 17 */ virtual void Flush() {}

protected:
    static constexpr uint32_t kAccessSize = 4;

    // The registers the buffer is counted and read through, and the texts
    // their reads are logged with.
    struct BufferRegisters {
        const char* status;  // bit 0: the buffer is full
        const char* statusFormat;
        const char* writePointer;
        const char* readPointer;
        const char* readData;
        const char* afterReadFormat;
    };
    static constexpr BufferRegisters kEtbRegisters = {"STS", "ETB receiver: Read STS=0x%x.", "RWP", "RRP", "RRD",
                                                      "ETB receiver: After Reading buffer ETB RRP =0x%x."};

    explicit ETBModule(const BufferRegisters& registers) : BaseModule(kAccessSize), bufferRegisters_(registers) {}

    // CTL bit 0 cleared, polled until it shows; the last value read.
    uint32_t StopCapture(const char* readBackFormat);
    // The trigger count of the trigger position, when one is set, from the
    // depth.
    void ApplyTriggerPosition();
    // Marks the cache not valid and clears it.
    void EmptyCache();
    // What every read does first: refuses an empty request ("Invalid buffer
    // to fill in trace") and a running capture, sets returned to 0, and
    // gives the status read and the number of words to read, at most the
    // depth.
    uint32_t BeginRead(uint32_t* destination, uint32_t count, uint32_t& returned, uint32_t& status);
    // Copies min(n, count) cached words and logs their number.
    void DeliverCached(uint32_t* destination, uint32_t n, uint32_t count, uint32_t& returned,
                       const char* countFormat);
    // Reads the flush status register, without pause, up to that many times
    // while its bit 0 (flush in progress) is set, logging each value with
    // the format when there is one; whether the flush ended.
    bool FlushEnded(const char* statusRegister, int maxReads, const char* readFormat);
    // Whether the connected CPU belongs to the Arm core family.
    bool IsArmCpu();

    std::unique_ptr<uint32_t[]> cache_;
    uint32_t cachedCount_ = 0;
    bool cacheValid_ = false;
    bool setupDone_ = false;
    uint32_t m_depth = 0;
    uint32_t lastStatus_ = 0;
    std::string triggerPosition_;
    uint32_t triggerCount_ = 0;
    const BufferRegisters& bufferRegisters_;

    // Whether the buffer is moved in one block transfer from its read
    // pointer rather than word by word.
    virtual bool BlockReadable();

private:
    // Transfers n words from the read pointer p into the cache.
    void TransferWords(uint32_t p, uint32_t n);
    // For a CoreSight buffer: the 0x01 that ends the captured data becomes
    // 0x00.
    void RepairEndMarker(uint32_t n);
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
