// The faces of the models of the system-trace sources that a trace route
// connects: the trace aggregator ("trace-aggregator"), which merges its
// masters' messages, and the STM-500 macrocell ("stm500").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ip_testing/cell_model.h"
#include "ip_testing/tbr_model.h"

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
    TraceAggrModel(std::string processor, uint16_t page, uint64_t base, uint32_t moduleId)
        : CellModel(std::move(processor), page, base, "trace-aggregator",
                    EmuTgtLinkTesting::ModelParameterText({{"moduleId", moduleId}}))
    {
    }

    void SetOwner(uint32_t owner) { SetValue("owner", owner); }
    uint32_t Owner() const { return static_cast<uint32_t>(Value("owner")); }
    bool Enabled() const { return (Word(kAggregatorCntl) & 1) != 0; }
};

// The STM-500: STMPIDR0/1 of part number 0x963, STMFEAT1R whose bits 9:8
// the test sets, and STMTCSR whose BUSY bit (23) reads set for a number of
// reads after each write, or always. While STMTCSR.EN is set, the messages
// software masters write leave it as STP version 2 trace into whatever its
// trace output is connected to (a trace buffer router's byte capture).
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
    Stm500Model(std::string processor, uint16_t page, uint64_t base)
        : CellModel(std::move(processor), page, base, "stm500", "")
    {
    }

    // Bits 9:8 of STMFEAT1R.
    void SetSyncFeature(uint32_t bits) { SetValue("syncFeature", bits & 0x3); }
    // After every STMTCSR write, the next reads show BUSY set: this many, or
    // all of them (kBusyForever); until the next write also now.
    void SetBusyReads(unsigned reads) { SetValue("busyReads", reads); }
    unsigned Reads(uint32_t offset) const
    {
        return offset == kStmTcsr ? static_cast<unsigned>(Value("tcsrReads")) : 0;
    }
    uint32_t Control() const { return Word(kStmTcsr); }

    // The trace output: the STP stream goes into the router's byte capture,
    // two nibbles a byte, the first in the low half.
    void ConnectTrace(const TbrModel& router) { SetValue("traceSink", static_cast<uint64_t>(router.Id())); }
    // A master's message on a channel, as the stimulus-port writes of its
    // bytes: one 8-bit data packet a byte, the last with a timestamp of the
    // model's clock (it ends the message); master and channel packets go
    // before it when they change. The first message after an enable starts
    // with a synchronisation and the version packet (timestamps of format 3),
    // and every message's stream is padded with null nibbles to whole 32-bit
    // words. False, and nothing leaves, when trace is disabled or goes
    // nowhere, or for an empty message.
    bool Message(uint8_t master, uint16_t channel, const std::vector<uint8_t>& payload)
    {
        SetValue("messageMaster", master);
        SetValue("messageChannel", channel);
        return EmuTgtLinkTesting::WriteModelData(Id(), "message", payload);
    }
};

}  // namespace IpTesting
