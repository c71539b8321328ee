// The trace buffer router's registers, one accessor per register and
// direction, and the block read of its buffer. On the by-name path (base 0)
// the reads of DEVTYPE, PERIPHID0, PERIPHID1 and SICTRL answer what the
// open expects and the writes of the interrupt registers do nothing: the
// router known by name has no such registers.
#pragma once

#include <cstdint>

#include "target_access.h"

// The TBR's DEVTYPE: trace sink, buffer.
constexpr uint32_t kTbrDevType = 0x21;
constexpr uint32_t kTbrStatWrapped = 0x1;

// The buffer's size in words from RAMSZ's code n: (2 << n) << 8; 0 for code
// 0 and for a code whose size in bytes a 32-bit count cannot hold.
inline uint32_t TbrBufferWords(uint32_t ramsz)
{
    return ramsz == 0 || ramsz > 20 ? 0 : (2u << ramsz) << 8;
}

// The words between the read pointer r and the write pointer w of a buffer
// that has not wrapped.
inline uint32_t TbrWordsBetween(uint32_t w, uint32_t r, uint32_t size)
{
    return w >= r ? w - r : w + size - r;
}

int TBR_READ_RAMSZ(const IpTargetAccess_t* access, uint32_t* value);
int TBR_READ_STAT(const IpTargetAccess_t* access, uint32_t* value);
int TBR_READ_RAMRDAT(const IpTargetAccess_t* access, uint32_t* value);
int TBR_READ_RAMRPTR(const IpTargetAccess_t* access, uint32_t* value);
int TBR_WRITE_RAMRPTR(const IpTargetAccess_t* access, uint32_t value);
int TBR_READ_RAMWPTR(const IpTargetAccess_t* access, uint32_t* value);
int TBR_WRITE_RAMWPTR(const IpTargetAccess_t* access, uint32_t value);
int TBR_WRITE_TRGCNT(const IpTargetAccess_t* access, uint32_t value);
int TBR_READ_CTRL(const IpTargetAccess_t* access, uint32_t* value);
int TBR_WRITE_CTRL(const IpTargetAccess_t* access, uint32_t value);
int TBR_WRITE_OUTLVL(const IpTargetAccess_t* access, uint32_t value);
int TBR_READ_SICTRL(const IpTargetAccess_t* access, uint32_t* value);
int TBR_WRITE_IDPERIOD(const IpTargetAccess_t* access, uint32_t value);
int TBR_WRITE_SEQCNTL(const IpTargetAccess_t* access, uint32_t value);
// Writes 3, clearing both interrupts.
int TBR_WRITE_IRQSTATUS(const IpTargetAccess_t* access);
// Writes 1.
int TBR_WRITE_IRQENABLE_SET(const IpTargetAccess_t* access);
int TBR_WRITE_IRQENABLE_CLR(const IpTargetAccess_t* access, uint32_t value);
int TBR_READ_OPSTAT(const IpTargetAccess_t* access, uint32_t* value);
int TBR_READ_OPCTRL(const IpTargetAccess_t* access, uint32_t* value);
int TBR_WRITE_OPCTRL(const IpTargetAccess_t* access, uint32_t value);
int TBR_READ_CLAIMSET(const IpTargetAccess_t* access, uint32_t* value);
// Writes all four claim tags.
int TBR_WRITE_CLAIMSET(const IpTargetAccess_t* access);
int TBR_READ_CLAIMCLR(const IpTargetAccess_t* access, uint32_t* value);
int TBR_WRITE_CLAIMCLR(const IpTargetAccess_t* access, uint32_t value);
// Writes the CoreSight lock key.
int TBR_WRITE_LOCKACC(const IpTargetAccess_t* access);
int TBR_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value);
int TBR_READ_PERIPHID0(const IpTargetAccess_t* access, uint32_t* value);
int TBR_READ_PERIPHID1(const IpTargetAccess_t* access, uint32_t* value);

// The buffer's words from the oldest on, at most maxWords: in memory one
// RAMRPTR write and a RAMRDAT read per word; by name one block read of the
// router's memory, tried up to three times (kIpReadFailure when all fail).
// wordsRead is written only on success.
int TBR_READ_BUFFER(const IpTargetAccess_t* access, uint32_t maxWords, uint32_t* buffer, uint32_t* wordsRead);
