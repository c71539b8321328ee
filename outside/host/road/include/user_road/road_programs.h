// What the wrapped roads run, and what their rows must show: a program of
// an Arm core whose branches follow the bits of a counter, the vector-DSP
// core's loop, and numbered messages through the STM's stimulus ports. Each
// has a checker that sees the rows as they are read, holds none of them,
// and tells at the end what did not hold: no row before the first
// synchronisation in the capture, which lies within one synchronisation
// period of its start; every row after it the run's path in order, none
// missing, to the run's end; no other row but the start and end of trace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host_testing/host_rows.h"

namespace UserRoad {

// What did not hold; empty when all did.
using Findings = std::vector<std::string>;

// The bytes of a capture a check reads: its size and its first bytes.
struct CaptureView {
    std::uint64_t bytes = 0;
    const std::vector<std::uint8_t>& head;
};

// What the checks of the rows share: the rows counted, the first things
// that did not hold kept, each with its row, and the end of trace.
class RowCheck {
protected:
    void Find(const std::string& finding);
    // Counts the row; a row after the end of trace is a finding.
    void Count(const HostTesting::Row& row);

    std::uint64_t rows_ = 0;
    bool ended_ = false;
    Findings findings_;
};

// The checks of program rows: a row without a program address may be only
// the start of trace as the first row and the end of trace; a trace status
// on an instruction, only the one a capture's first synchronisation gives
// the first instruction.
class ProgramRowCheck : public RowCheck {
protected:
    explicit ProgramRowCheck(const char* firstInstructionStatus) : firstInstructionStatus_(firstInstructionStatus) {}

    // The row's program address, or nothing for a status row.
    std::optional<std::uint64_t> Address(const HostTesting::Row& row);

    std::uint64_t instructions_ = 0;
    bool started_ = false;

private:
    const char* firstInstructionStatus_;
    int addressColumn_ = -1;
    int statusColumn_ = -1;
};

// An A32 loop whose branches do not compress: each round adds 1 to r0,
// then for each bit k of its low byte tests the bit and branches over a NOP
// when it is clear, then branches back. From r0 = 0 it runs for as long as
// the core's instruction budget lets it.
//     0x1000        ADD r0, r0, #1
//     0x1004 + 12k  TST r0, #(1 << k)     k = 0 to 7
//     0x1008 + 12k  BEQ 0x1010 + 12k
//     0x100C + 12k  NOP
//     0x1064        B 0x1000
class BitTestLoop : public ProgramRowCheck {
public:
    static constexpr std::uint32_t kStart = 0x1000;
    static constexpr std::uint32_t kBack = 0x1064;

    // The core stopped at the loop with r0 clear, as a debugger leaves it,
    // and the core's instruction budget; the loop's image written to the
    // program file.
    static void Load(const std::string& cpu, const std::string& programFile, std::uint64_t budget);
    // The branches of a run of that many instructions: each is a byte of
    // ETMv4 trace at least.
    static std::uint64_t BranchesIn(std::uint64_t instructions);

    explicit BitTestLoop(std::uint64_t budget);

    // Each row of a read, in order.
    void Visit(const HostTesting::Row& row);
    // The ETMv4 capture the rows were read from, synchronised every
    // syncPeriod bytes.
    Findings Check(const CaptureView& capture, std::uint64_t syncPeriod) const;

private:
    std::uint64_t budget_;
    std::uint64_t branches_ = 0;
    std::uint64_t firstAddress_ = 0;
    std::uint64_t lastAddress_ = 0;
    // The round's low byte of r0 as its NOPs show it, and the last whole
    // round's; -1 before the first round that started in the rows.
    int round_ = -1;
    int lastRound_ = -1;
};

// The vector-DSP loop: a load through D1 beside a vector instruction, a
// relative branch back to it, and a vector instruction after the loop.
class VectorLoop : public ProgramRowCheck {
public:
    static constexpr std::uint32_t kStart = 0x1000;
    static constexpr std::uint32_t kBranch = 0x1008;

    // The core's PC at the loop, the loop in its memory and the rounds it
    // goes (0: the simulation's default); the image written to the program
    // file.
    static void Load(const std::string& cpu, const std::string& programFile, std::uint64_t rounds = 0);

    VectorLoop();

    void Visit(const HostTesting::Row& row);
    // The capture the rows were read from, synchronised every syncPeriod
    // bytes.
    Findings Check(const CaptureView& capture, std::uint64_t syncPeriod) const;
    std::uint64_t Rounds() const { return instructions_ / 2; }

private:
    std::uint64_t lastAddress_ = 0;
};

// Messages of one master on one channel through the STM's stimulus ports
// (on the simulated SoCs at 0x9DA00000 on the debug access port's page 1:
// master m's port c at + m * 0x10000 + c * 0x100, a byte written at + 0x18
// adds to the message, one at + 0x00 ends it), message n's payload n's four
// bytes, least significant first.
class NumberedMessages : public RowCheck {
public:
    static constexpr std::uint8_t kMaster = 0x41;
    static constexpr std::uint16_t kChannel = 1;

    explicit NumberedMessages(std::uint32_t count) : count_(count) {}

    // Writes them, as the master does, through the SoC's debug access port.
    void Write(const std::string& soc) const;

    void Visit(const HostTesting::Row& row);
    Findings Check(const CaptureView& capture, std::uint64_t syncPeriod) const;

private:
    std::uint32_t count_;
    int masterColumn_ = -1;
    int channelColumn_ = -1;
    int dataColumn_ = -1;
    int statusColumn_ = -1;
    std::uint64_t messages_ = 0;
    std::int64_t lastNumber_ = -1;
};

// The program images of the roads that a user loads by hand, as the roads
// load them: {file name, bytes}, "loop.bin" the A32 loop at 0x1000 and
// "vector_loop.bin" the vector-DSP loop at 0x1000 (the build writes them
// into build/bin/programs).
std::vector<std::pair<std::string, std::string>> ProgramImages();

}  // namespace UserRoad
