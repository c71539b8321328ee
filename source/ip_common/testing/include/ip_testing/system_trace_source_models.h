// The system-trace sources that a trace route connects: the trace
// aggregator, which merges its masters' messages, and the STM-500 macrocell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ip_testing/cell_model.h"

namespace IpTesting {

// The aggregator: AGGREGATOR_ID with the module id in bits 27:16, the
// ownership register AGGREGATOR_OWN (as OwnershipModel), AGGREGATOR_CNTL
// reading back as written (Stick it for an enable that does not take), and
// the STP registers as plain memory.
class TraceAggrModel : public CellModel {
public:
    static constexpr uint32_t kAggregatorId = 0x000;
    static constexpr uint32_t kAggregatorCntl = 0x004;
    static constexpr uint32_t kAggregatorOwn = 0x008;
    static constexpr uint32_t kStpTraceControl = 0x100;
    static constexpr uint32_t kStpTraceId = 0x104;
    static constexpr uint32_t kStpSyncControl = 0x110;
    static constexpr uint32_t kStpFlushControl = 0x114;

    // A free, disabled aggregator of the module.
    TraceAggrModel(std::string processor, uint16_t page, uint64_t base, uint32_t moduleId);

    void SetOwner(uint32_t owner) { SetWord(kAggregatorOwn, owner << 1); }
    uint32_t Owner() const { return (Word(kAggregatorOwn) >> 1) & 0x3; }
    bool Enabled() const { return (Word(kAggregatorCntl) & 1) != 0; }

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override;
};

// The STM-500: STMPIDR0/1 of part number 0x963, STMFEAT1R whose bits 9:8
// the test sets, and STMTCSR whose BUSY bit (23) reads set for a number of
// reads after each write, or always. While STMTCSR.EN is set, the messages
// software masters write leave it as STP version 2 trace into whatever its
// trace output is connected to (a trace buffer router's capture).
class Stm500Model : public CellModel {
public:
    static constexpr uint32_t kStmSper = 0xE00;
    static constexpr uint32_t kStmSpter = 0xE20;
    static constexpr uint32_t kStmSpscr = 0xE60;
    static constexpr uint32_t kStmSpmscr = 0xE64;
    static constexpr uint32_t kStmTcsr = 0xE80;
    static constexpr uint32_t kStmSyncr = 0xE90;
    static constexpr uint32_t kStmFeat1r = 0xEA0;
    static constexpr uint32_t kStmFeat2r = 0xEA4;
    static constexpr uint32_t kStmFeat3r = 0xEA8;
    static constexpr uint32_t kStmPidr0 = 0xFE0;
    static constexpr uint32_t kStmPidr1 = 0xFE4;
    static constexpr uint32_t kBusy = 0x800000;
    static constexpr unsigned kBusyForever = ~0u;

    // An idle macrocell of the STM-500's part number, FEAT1R bits 9:8 clear.
    Stm500Model(std::string processor, uint16_t page, uint64_t base);

    // Bits 9:8 of STMFEAT1R.
    void SetSyncFeature(uint32_t bits) { SetWord(kStmFeat1r, (bits & 0x3) << 8); }
    // After every STMTCSR write, the next reads show BUSY set: this many, or
    // all of them (kBusyForever); until the next write also now.
    void SetBusyReads(unsigned reads);
    unsigned Reads(uint32_t offset) const;
    uint32_t Control() const { return Word(kStmTcsr); }

    // The trace output: the STP stream as bytes, two nibbles a byte, the
    // first in the low half.
    using TraceOutput = std::function<void(const std::vector<uint8_t>& bytes)>;
    void ConnectTrace(TraceOutput output) { output_ = std::move(output); }
    // A master's message on a channel, as the stimulus-port writes of its
    // bytes: one 8-bit data packet a byte, the last with a timestamp of the
    // model's clock (it ends the message); master and channel packets go
    // before it when they change. The first message after an enable starts
    // with a synchronisation and the version packet (timestamps of format 3),
    // and every message's stream is padded with null nibbles to whole 32-bit
    // words. False, and nothing leaves, when trace is disabled or goes
    // nowhere, or for an empty message.
    bool Message(uint8_t master, uint16_t channel, const std::vector<uint8_t>& payload);

protected:
    void OnRead(uint32_t offset, uint32_t& value) override;
    void OnWrite(uint32_t offset, uint32_t& value) override;

private:
    unsigned busyReads_ = 0;
    unsigned busyLeft_ = 0;
    unsigned tcsrReads_ = 0;
    TraceOutput output_;
    // Since the last enable: whether the stream was synchronised, and the
    // master and channel it last named.
    bool synchronised_ = false;
    int lastMaster_ = -1;
    int lastChannel_ = -1;
    uint64_t clock_ = 0;
};

}  // namespace IpTesting
