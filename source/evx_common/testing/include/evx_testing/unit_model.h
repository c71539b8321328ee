// A model of an event-triggering unit's registers for the driver tests,
// attached to a processor of the simulated target-access library through its
// memory hooks (EmuTgtLinkTesting.h). Everything else of the processor stays
// the simulation's own: plain memory, CPU registers by name, faults (which
// strike before the model sees an access) and the access log.
//
// The model keeps
// - the unit's internal registers behind IAR_ADD/IAR_DAT: a write to IAR_ADD
//   selects an index, IAR_DAT reads and writes the selected register (0 when
//   never written). A write of a value with any of bits 31..16 set is a
//   control write, kept in order and selecting nothing; 0x80000000 among
//   them resets the indirect access (the selection returns to 0).
// - the counters' status flags, which IAR_ADD reads answer in bits 24 + 2n.
// - the ownership register (DP_PID on the DSP core, EVX_OWN on the vector
//   DSP), which reads back the state of the last request written to it
//   unless a test scripts the value it answers. DP_PID reads the request
//   itself (1 claimed, 2 enabled, 0 released); EVX_OWN carries the request
//   in its state bits 2..1 and echoes bit 0, so a claim (1) reads 0b011 and
//   a release (0) reads 0.
// - BRKEN, the CPU register of the precise breakpoints' enable bits, as the
//   simulation keeps it; so too the other CPU registers the system reads by
//   name (DBGSTAT, PC) and the plain memory words of the unit (DP_EVT, DP_PC,
//   TR_CNTL on the DSP core; EVX_EVT, EVX_PC_0/1, TRC_CNTL and DBG_STAT on
//   the vector DSP), reached through cpu_register and memory_word.
//
// Attach a model after the processor is reset (a reset drops its hooks):
//
//     ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpu));
//     evx_testing::unit_model unit(cpu, page, evx_testing::unit_model::q5_words());
//
// One model per unit; it detaches when it goes. Used on the test's thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace evx_testing {

// The addresses of the modelled words and the ownership register's form.
struct unit_words {
    std::uint64_t iar_add;
    std::uint64_t iar_dat;
    std::uint64_t ownership;
    bool ownership_state_in_bits_2_1;  // EVX_OWN
};

class unit_model {
public:
    // The DSP core's unit: IAR_ADD 0x01BC0020, IAR_DAT 0x01BC0024, DP_PID
    // 0x01BC002C, past the base its driver is opened with.
    static unit_words q5_words(std::uint64_t base = 0);
    // The vector-DSP core's unit at its block base: EVX_OWN + 0x04, IAR_ADD
    // + 0x20, IAR_DAT + 0x24.
    static unit_words q9_words(std::uint64_t unit_base);

    // Attaches to the words of the simulated processor on that page; the
    // answer of attached() tells whether the hooks took.
    unit_model(std::string processor, std::uint16_t page, const unit_words& words);
    ~unit_model();
    unit_model(const unit_model&) = delete;
    unit_model& operator=(const unit_model&) = delete;

    bool attached() const;

    // Internal registers.
    std::uint32_t unit_register(std::uint32_t index) const;
    // The internal register file as it is now: every index ever written.
    std::map<std::uint32_t, std::uint32_t> snapshot() const { return registers_; }
    void set_unit_register(std::uint32_t index, std::uint32_t value);
    // Every write through IAR_DAT, in order: (index, value).
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& indirect_writes() const { return indirectWrites_; }
    // The control writes to IAR_ADD, in order, and how many were resets.
    const std::vector<std::uint32_t>& control_writes() const { return controlWrites_; }
    int resets() const;

    // Counter n's status flag in IAR_ADD reads.
    void set_counter_status(int counter, bool set);

    // The ownership register as it reads now.
    std::uint32_t ownership() const;
    // The value it answers from now on, whatever is written; none returns it
    // to answering the last request.
    void script_ownership(std::optional<std::uint32_t> value);

    std::uint32_t brken() const;
    void set_brken(std::uint32_t value);
    std::uint64_t cpu_register(const char* name) const;
    void set_cpu_register(const char* name, std::uint64_t value);
    // A plain memory word of the unit's page, as the simulation keeps it.
    std::uint32_t memory_word(std::uint64_t address) const;
    void set_memory_word(std::uint64_t address, std::uint32_t value);

private:
    static int on_read(void* context, std::uint16_t page, std::uint64_t address, std::uint32_t* value);
    static int on_write(void* context, std::uint16_t page, std::uint64_t address, std::uint32_t* value);

    const std::string processor_;
    const std::uint16_t page_;
    const unit_words words_;
    std::vector<int> hooks_;
    std::map<std::uint32_t, std::uint32_t> registers_;
    std::uint32_t selected_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> indirectWrites_;
    std::vector<std::uint32_t> controlWrites_;
    std::uint32_t counterStatus_ = 0;
    std::uint32_t ownershipRequest_ = 0;
    std::optional<std::uint32_t> scriptedOwnership_;
};

}  // namespace evx_testing
