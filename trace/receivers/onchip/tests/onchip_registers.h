// The registers of the buffers' definitions, at kEtbBase: the XETB model's,
// which follow the Arm ETB register set, and the trace buffer router's.
#pragma once

#include <cstdint>

namespace OnchipTesting {

constexpr uint32_t kEtbBase = 0xE0001000;
constexpr uint32_t kPartNumber = 0x907;

// The buffer's registers in the definition, by address.
struct EtbRegister {
    const char* name;
    uint32_t offset;
    const char* debuggerName;
};
constexpr EtbRegister kEtbRegisters[] = {
    {"RDP", 0x004, "RDP"},   {"STS", 0x00C, "STS"},   {"RRD", 0x010, "RRD"},
    {"RRP", 0x014, "RRP"},   {"RWP", 0x018, "RWP"},   {"TRG", 0x01C, "TRG"},
    {"CTL", 0x020, "CTL"},   {"QXETB_CNTL", 0x024, "QXETB_CNTL"}, {"FFSR", 0x300, "FFSR"},
    {"FFCR", 0x304, "FFCR"}, {"LOCK", 0xFB0, "LAR"},             {"LOCK_STATUS", 0xFB4, "LSR"},
};

// The router's registers in the definition, by address.
constexpr EtbRegister kTbrRegisters[] = {
    {"RAMSZ", 0x004, "RAMSZ"},     {"STAT", 0x00C, "STAT"},       {"RAMRDAT", 0x010, "RAMRDAT"},
    {"RAMRPTR", 0x014, "RAMRPTR"}, {"RAMWPTR", 0x018, "RAMWPTR"}, {"TRGCNT", 0x01C, "TRGCNT"},
    {"CTRL", 0x020, "CTRL"},       {"IDPERIOD", 0x108, "IDPERIOD"}, {"SEQCNTL", 0x10C, "SEQCNTL"},
    {"OPSTAT", 0x300, "OPSTAT"},   {"OPCTRL", 0x304, "OPCTRL"},   {"LOCKACC", 0xFB0, "LOCKACC"},
    {"LOCKSTAT", 0xFB4, "LOCKSTAT"},
};

}  // namespace OnchipTesting
