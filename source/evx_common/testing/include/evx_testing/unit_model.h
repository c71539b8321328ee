// The face of the simulated target's model of an event-triggering unit's
// registers ("evx-unit" in EmuTgtLinkTesting.h), for the driver tests: it
// places the model on a processor of the simulated target-access library
// and removes it when it goes. Everything else of the processor stays the
// simulation's own: plain memory, CPU registers by name, faults (which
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
// The face reaches BRKEN, the CPU register of the precise breakpoints'
// enable bits, as the simulation keeps it; so too the other CPU registers
// the system reads by name (DBGSTAT, PC) and the plain memory words of the
// unit (DP_EVT, DP_PC, TR_CNTL on the DSP core; EVX_EVT, EVX_PC_0/1,
// TRC_CNTL and DBG_STAT on the vector DSP), through cpu_register and
// memory_word.
//
// Make a face after the processor is reset (a reset removes its models):
//
//     ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpu));
//     evx_testing::unit_model unit(cpu, page, evx_testing::unit_model::q5_words());
//
// One model per unit. Used on the test's thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkModels.h"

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
    static unit_words q5_words(std::uint64_t base = 0)
    {
        return {base + 0x01BC0020, base + 0x01BC0024, base + 0x01BC002C, false};
    }
    // The vector-DSP core's unit at its block base: EVX_OWN + 0x04, IAR_ADD
    // + 0x20, IAR_DAT + 0x24.
    static unit_words q9_words(std::uint64_t unit_base)
    {
        return {unit_base + 0x20, unit_base + 0x24, unit_base + 0x04, true};
    }

    // Places the model over the words of the simulated processor on that
    // page; the answer of attached() tells whether it was placed.
    unit_model(std::string processor, std::uint16_t page, const unit_words& words)
        : processor_(std::move(processor)), page_(page),
          model_(processor_.c_str(), "evx-unit", page, first_word(words),
                 EmuTgtLinkTesting::ModelParameterText({{"iarAdd", words.iar_add - first_word(words)},
                                                        {"iarDat", words.iar_dat - first_word(words)},
                                                        {"ownership", words.ownership - first_word(words)},
                                                        {"stateInBits21", words.ownership_state_in_bits_2_1}}))
    {
    }
    unit_model(const unit_model&) = delete;
    unit_model& operator=(const unit_model&) = delete;

    bool attached() const { return model_.Placed(); }

    // Internal registers.
    std::uint32_t unit_register(std::uint32_t index) const
    {
        const std::map<std::uint32_t, std::uint32_t> registers = snapshot();
        const auto found = registers.find(index);
        return found != registers.end() ? found->second : 0;
    }
    // The internal register file as it is now: every index ever written.
    std::map<std::uint32_t, std::uint32_t> snapshot() const
    {
        std::map<std::uint32_t, std::uint32_t> registers;
        for (const auto& [index, value] : pairs("registers")) {
            registers[index] = value;
        }
        return registers;
    }
    void set_unit_register(std::uint32_t index, std::uint32_t value)
    {
        EmuTgtLinkTesting::WriteModelWords(model_.Id(), "registers", {index, value});
    }
    // Every write through IAR_DAT, in order: (index, value).
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& indirect_writes() const
    {
        indirectWrites_ = pairs("indirectWrites");
        return indirectWrites_;
    }
    // The control writes to IAR_ADD, in order, and how many were resets.
    const std::vector<std::uint32_t>& control_writes() const
    {
        controlWrites_ = EmuTgtLinkTesting::ReadModelWords(model_.Id(), "controlWrites");
        return controlWrites_;
    }
    int resets() const { return static_cast<int>(model_.Value("resets")); }

    // Counter n's status flag in IAR_ADD reads.
    void set_counter_status(int counter, bool set)
    {
        const std::uint64_t bit = std::uint64_t{1} << (24 + 2 * counter);
        const std::uint64_t flags = model_.Value("counterStatus");
        model_.SetValue("counterStatus", set ? flags | bit : flags & ~bit);
    }

    // The ownership register as it reads now.
    std::uint32_t ownership() const { return static_cast<std::uint32_t>(model_.Value("ownership")); }
    // The value it answers from now on, whatever is written; none returns it
    // to answering the last request.
    void script_ownership(std::optional<std::uint32_t> value)
    {
        if (value) {
            model_.SetValue("scriptedOwnership", *value);
        } else {
            model_.SetValue("ownershipScripted", 0);
        }
    }

    std::uint32_t brken() const { return static_cast<std::uint32_t>(cpu_register("BRKEN")); }
    void set_brken(std::uint32_t value) { set_cpu_register("BRKEN", value); }
    std::uint64_t cpu_register(const char* name) const
    {
        std::uint64_t value = 0;
        EmuTgtLinkTesting::GetRegister(processor_.c_str(), name, &value);
        return value;
    }
    void set_cpu_register(const char* name, std::uint64_t value)
    {
        EmuTgtLinkTesting::SetRegister(processor_.c_str(), name, value);
    }
    // A plain memory word of the unit's page, as the simulation keeps it.
    std::uint32_t memory_word(std::uint64_t address) const
    {
        std::uint32_t value = 0;
        EmuTgtLinkTesting::Peek(processor_.c_str(), page_, address, &value);
        return value;
    }
    void set_memory_word(std::uint64_t address, std::uint32_t value)
    {
        EmuTgtLinkTesting::Poke(processor_.c_str(), page_, address, value);
    }

private:
    // The model sits at the first of the unit's words.
    static std::uint64_t first_word(const unit_words& words)
    {
        return std::min({words.iar_add, words.iar_dat, words.ownership});
    }

    // The model's data of that name as (first, second) word pairs.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(const char* name) const
    {
        const std::vector<std::uint32_t> words = EmuTgtLinkTesting::ReadModelWords(model_.Id(), name);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> result;
        for (std::size_t index = 0; index + 1 < words.size(); index += 2) {
            result.emplace_back(words[index], words[index + 1]);
        }
        return result;
    }

    const std::string processor_;
    const std::uint16_t page_;
    const EmuTgtLinkTesting::PlacedModel model_;
    // What indirect_writes and control_writes answered last.
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> indirectWrites_;
    mutable std::vector<std::uint32_t> controlWrites_;
};

}  // namespace evx_testing
