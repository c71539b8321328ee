// The trace buffer router: the CoreSight management registers (claim tags,
// identity) and a RAM buffer behind its pointers. RAMSZ gives the size;
// RAMRDAT reads the word at RAMRPTR and moves the pointer on, wrapping at the
// end; a capture writes words at RAMWPTR the way the router does and sets
// STAT bit 0 when the buffer wraps. STAT bits 0-6 are whatever is set in
// them, but a write of CTRL bit 2 (buffer reset) empties the buffer and
// clears bit 6. CTRL bit 0 follows a write after a number of reads (the
// enable delay); a stuck CTRL write keeps it. OPCTRL bits 6 and 16 (flush
// requests) read clear after the write unless the flush is stuck.
//
// Attached by name, the same model answers on a simulated processor named
// for the router: every register by its name, and the buffer as memory on
// page 0, word p at address 4p (and again past the end, so that a block
// from the write pointer reads on into the oldest words).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "models/coresight_cells.h"

namespace EmuTgtLinkSimulation {

class TraceBufferRouter final : public CoreSightCell {
public:
    // At rest: capture disabled, pointers 0, all claim tags clear, the lock
    // open.
    TraceBufferRouter(const ModelPlacement& placement, uint32_t partNumber, uint32_t ramSizeCode);

    // Writes the words at the write pointer, wrapping (and setting STAT bit
    // 0) at the end.
    void Capture(const std::vector<uint32_t>& words);
    // The same for a byte stream, four bytes a word, the first in the low
    // byte; a last part word is filled with zeros.
    void CaptureBytes(const std::vector<uint8_t>& bytes);

    // size, enableDelay, flushStuck.
    bool SetValue(const std::string& name, uint64_t value) override;
    bool GetValue(const std::string& name, uint64_t& value) override;
    // preload, capture, captureBytes, attachByName (the processor's name).
    bool WriteData(const std::string& name, const std::vector<uint8_t>& data) override;
    // ram.
    bool ReadData(const std::string& name, std::vector<uint8_t>& data) override;
    int ReadAttached(uint16_t page, uint64_t address, uint32_t& value) override;
    // A trace source's bytes reach the buffer while capture is enabled
    // (CTRL bit 0).
    bool ReceiveTrace(const std::vector<uint8_t>& bytes) override;

protected:
    void OnRead(uint32_t offset, uint32_t& value) override;
    void OnWrite(uint32_t offset, uint32_t& value) override;
    bool HasOwnWord(uint32_t offset) const override;

private:
    uint32_t Size() const { return static_cast<uint32_t>(ram_.size()); }
    bool AttachByName(const std::string& processor);

    std::vector<uint32_t> ram_;
    uint32_t enableDelay_ = 0;
    // CTRL bit 0 as last written, and the CTRL reads until it shows.
    uint32_t pendingEnable_ = 0;
    uint32_t readsUntilEnable_ = 0;
    bool flushStuck_ = false;
};

std::unique_ptr<Model> MakeTraceBufferRouter(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
