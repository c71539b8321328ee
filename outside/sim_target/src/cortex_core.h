// The part's Cortex-M core as its debugger sees it: the register file, the
// halting-debug registers (DHCSR, DCRSR, DCRDR, DEMCR, DFSR), the resets
// through AIRCR, HFSR, the flash patch and breakpoint unit (FP_CTRL,
// FP_REMAP, FP_COMP0-7) and the run control, which executes the Thumb-16
// interpreter when told how many instructions may pass.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "part_options.h"
#include "thumb_interpreter.h"

namespace SimTargetModel {

class CortexCore {
public:
    // The bus carries the core's loads and stores; the log takes the lines
    // of a halt the core cannot go on from; systemReset resets the rest of
    // the part and then the core, for AIRCR's SYSRESETREQ.
    CortexCore(CoreBus& bus, const PartOptions& options, std::string& log, std::function<void()> systemReset)
        : bus_(bus), options_(options), log_(log), systemReset_(std::move(systemReset))
    {
    }

    // Halted with debugging enabled, PC 0x20000000, SP 0x20010000, xPSR
    // 0x01000000, every other register and unit clear.
    void PowerOn();
    // A reset of the core (VECTRESET, and the last step of a system reset):
    // the registers cleared, SP and PC from the vector table at 0, S_RESET_ST
    // shown for `reset-reads` DHCSR reads. The debug registers and the
    // breakpoint unit keep what they hold; with debugging enabled the core
    // stops before its first instruction when DEMCR's VC_CORERESET (DFSR
    // VCATCH) or C_HALT (DFSR HALTED) asks it to, else it runs.
    void Reset();
    // nSRST held low: the core does not run and DHCSR shows S_RESET_ST.
    void HoldInReset(bool held) { heldInReset_ = held; }
    bool HeldInReset() const { return heldInReset_; }

    // Whether the address is one of the core's registers on the private
    // peripheral bus.
    static bool Claims(uint32_t address);
    // Word accesses only; false is a bus error.
    bool ReadRegister(uint32_t address, uint32_t size, uint32_t& value);
    bool WriteRegister(uint32_t address, uint32_t size, uint32_t value);

    bool Halted() const { return halted_; }
    // Executes up to `count` instructions while the core runs.
    void Advance(uint32_t count);

    // A register by its DCRSR selector (0-20, 33, 64-95); false for
    // another.
    bool GetRegister(uint32_t selector, uint32_t& value) const;
    bool SetRegister(uint32_t selector, uint32_t value);

private:
    void Halt(uint32_t reason);
    void Resume(bool step);
    // Whether an enabled code comparator matches a fetch at the address.
    bool BreakpointAt(uint32_t address) const;
    uint32_t ReadDhcsr();
    void WriteDhcsr(uint32_t value);
    void Transfer(uint32_t request);
    void WriteAircr(uint32_t value);
    // Where a selector's register is kept; null for none.
    uint32_t* RegisterOf(uint32_t selector);

    CoreBus& bus_;
    const PartOptions& options_;
    std::string& log_;
    const std::function<void()> systemReset_;

    ThumbState state_;
    // PSP, selector 19 and the special registers (18-20; MSP is SP), FPSCR
    // (33) and S0-S31 (64-95).
    std::array<uint32_t, 3> system_{};
    uint32_t fpscr_ = 0;
    std::array<uint32_t, 32> floating_{};

    // DHCSR: the control bits as written, the state.
    uint32_t control_ = 0;
    bool halted_ = false;
    bool stepping_ = false;
    bool retired_ = false;
    // DHCSR reads still to come before S_REGRDY shows; kEndlessCount:
    // never.
    uint32_t regrdyReadsLeft_ = 0;
    // DHCSR reads still to show S_RESET_ST; kEndlessCount: all.
    uint32_t resetReadsLeft_ = 0;
    bool heldInReset_ = false;
    uint32_t dcrdr_ = 0;
    uint32_t demcr_ = 0;
    uint32_t dfsr_ = 0;

    bool patchEnabled_ = false;
    uint32_t remap_ = 0;
    std::array<uint32_t, 8> comparators_{};
};

}  // namespace SimTargetModel
