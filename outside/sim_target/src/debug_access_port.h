// The part's debug port as an ADIv5 SW-DP and JTAG-DP, with MEM-AP 0 in
// front of the bus: the DP registers (IDCODE, CTRL/STAT with its power-up
// handshake and sticky flags, SELECT, RDBUFF, ABORT), the AP's CSW, TAR,
// DRW, BASE and IDR, posted SWD reads, the JTAG-DP's capture of the previous
// transaction, and acknowledgements a test injects.
#pragma once

#include <cstdint>

#include "part_options.h"

namespace SimTargetModel {

// What the access port reaches: the part's bus. Values are right-aligned.
class Bus {
public:
    virtual bool Read(uint32_t address, uint32_t size, uint32_t& value) = 0;
    virtual bool Write(uint32_t address, uint32_t size, uint32_t value) = 0;

protected:
    ~Bus() = default;
};

class DebugAccessPort {
public:
    DebugAccessPort(Bus& bus, const PartOptions& options) : bus_(bus), options_(options) {}

    // Unpowered, every register and flag clear, nothing injected.
    void Reset();
    void InjectAck(uint32_t ack, uint32_t skip, uint32_t count);

    // SW-DP.
    uint32_t SwdRequest(uint8_t request, uint32_t& data);
    void SwdWriteData(uint32_t data);
    // JTAG-DP.
    uint64_t JtagCapture(uint32_t instruction);
    void JtagUpdate(uint32_t instruction, uint64_t value);

private:
    enum class Protocol { kSwd, kJtag };

    // The injected ack for this transfer; 0 when it is carried out.
    uint32_t TakeInjectedAck();
    uint32_t ReadDp(uint32_t address, Protocol protocol);
    void WriteDp(uint32_t address, uint32_t value, Protocol protocol);
    // False when the access failed on the bus (the sticky error is set).
    bool ReadAp(uint32_t address, uint32_t& value);
    void WriteAp(uint32_t address, uint32_t value);
    bool DataReadWrite(bool read, uint32_t& value);
    void Abort(uint32_t value);
    uint32_t ControlStatus() const;
    uint32_t ApRegister(uint32_t address) const { return (select_ & 0xF0) | address; }

    Bus& bus_;
    const PartOptions& options_;

    // DP.
    uint32_t controlStatus_ = 0;  // the bits the host writes
    bool stickyError_ = false;
    bool stickyCompare_ = false;
    bool readOk_ = false;
    uint32_t select_ = 0;
    uint32_t wireControl_ = 0;  // SW-DP's DLCR, behind CTRL/STAT when SELECT bit 0 is set
    uint32_t readBuffer_ = 0;   // SW-DP: the posted AP read's result
    uint32_t lastRead_ = 0;     // SW-DP: what the last read answered (RESEND)
    // SW-DP: the write an OK request announced.
    bool writePending_ = false;
    bool writeToAp_ = false;
    uint32_t writeAddress_ = 0;
    // JTAG-DP: the previous transaction's read data, and whether the scan
    // captured last must drop its request.
    uint32_t jtagResult_ = 0;
    bool dropUpdate_ = false;

    // MEM-AP 0.
    uint32_t csw_ = 0;
    uint32_t tar_ = 0;

    uint32_t injectedAck_ = 0;
    uint32_t injectSkip_ = 0;
    uint32_t injectCount_ = 0;
};

}  // namespace SimTargetModel
