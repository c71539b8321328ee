// The faces of the models of the system-trace sources that a trace route
// connects: the trace aggregator ("trace-aggregator"), which merges its
// masters' messages, the STM-500 macrocell ("stm500") and the MIPI STM
// module ("mipi-stm").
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

// The MIPI STM module: REVISION as made (bits 10:8 choose the ATB output
// from 4 on, else the PTI), PID0 and PID1 as made, SYSSTAT whose FIFO-empty
// bit (8) reads clear for a number of reads, SWMCTRL0 whose bit 28 reads set
// while the application owns the module, and ATB_POINTER, which reads the
// head pointers the test sets while writes of the same word (ATB_SYNC) keep
// the synchronisation period. The other registers are plain words.
class MipiStmModel : public CellModel {
public:
    static constexpr uint32_t kRevision = 0x000;
    static constexpr uint32_t kSysStat = 0x014;
    static constexpr uint32_t kSwmCtrl0 = 0x024;
    static constexpr uint32_t kSwmCtrl1 = 0x028;
    static constexpr uint32_t kSwmCtrl2 = 0x02C;
    static constexpr uint32_t kSwmCtrl3 = 0x030;
    static constexpr uint32_t kSwmCtrl4 = 0x034;
    static constexpr uint32_t kHwmCtrl = 0x038;
    static constexpr uint32_t kPtiConfig = 0x03C;
    static constexpr uint32_t kPtiCountD = 0x040;
    static constexpr uint32_t kAtbConfig = 0x044;
    static constexpr uint32_t kAtbPointer = 0x048;
    static constexpr uint32_t kAtbId = 0x04C;
    static constexpr uint32_t kPid0 = 0xFE0;
    static constexpr uint32_t kPid1 = 0xFE4;
    static constexpr unsigned kBusyForever = ~0u;

    // A free module of the revision (the whole REVISION word) with the
    // identification words, its FIFO empty.
    MipiStmModel(std::string processor, uint16_t page, uint64_t base, uint32_t revision, uint32_t pid0,
                 uint32_t pid1)
        : CellModel(std::move(processor), page, base, "mipi-stm",
                    EmuTgtLinkTesting::ModelParameterText({{"revision", revision}, {"pid0", pid0}, {"pid1", pid1}}))
    {
    }

    void SetApplicationOwns(bool owns) { SetValue("applicationOwns", owns ? 1 : 0); }
    // The next this many SYSSTAT reads show the FIFO not empty, or all of
    // them (kBusyForever).
    void SetFifoBusyReads(unsigned reads) { SetValue("fifoBusyReads", reads); }
    unsigned SysStatReads() const { return static_cast<unsigned>(Value("sysstatReads")); }
    void SetAtbPointer(uint32_t pointer) { SetValue("atbPointer", pointer); }
    uint32_t AtbSync() const { return static_cast<uint32_t>(Value("atbSync")); }
};

}  // namespace IpTesting
