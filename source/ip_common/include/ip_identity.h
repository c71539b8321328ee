// The maker's numbers that the cell drivers compare the hardware with or
// write to it. Each must match the silicon; the values below are
// placeholders until they are checked against it. The SoC identification
// codes are the platform's (corvane3_ids.h).
#pragma once

#include <cstdint>

// The trace buffer router's 12-bit part number (PIDR1 bits 3:0 above PIDR0
// bits 7:0); with the trace-buffer DEVTYPE 0x21 above it, the TBR driver's
// kind tag. Must match the silicon.
constexpr uint32_t kTbrPartNumber = 0x9E8;

// The DSP cores' embedded trace buffer's (XETB) 12-bit part number, made of
// the same PID0 and PID1 bits; its DEVTYPE reads 0x21 as the router's. Must
// match the silicon.
constexpr uint32_t kXetbPartNumber = 0x9E9;

// Module ids in bits 27:16 of each cell's id register; the ring
// accelerator's fills bits 31:16 of its REVISION. Must match the silicon.
constexpr uint32_t kTraceAggregatorModuleId = 0x0C5;
constexpr uint32_t kBwt2ModuleId = 0x0C6;
constexpr uint32_t kRingAccModuleId = 0x0C7;
// The second-generation SoC's debug resource manager (DRM_PID bits 27:16).
// Must match the silicon.
constexpr uint32_t kDrmModuleId = 0x0B8;

// The unlock values of the SoC register partitions, first lock register
// then second. Must match the silicon.
constexpr uint32_t kCv3PartitionUnlockValues[2] = {0x5A17C3E1, 0xA1E83C5D};

// Each partition's pair, by its lock registers: LOCK2 holds the moraine
// debug clock select, PLL2 the vell2 divider, LOCK7 the pad configuration
// of both SoCs. Must match the silicon.
constexpr uint32_t kLock2UnlockValues[2] = {kCv3PartitionUnlockValues[0], kCv3PartitionUnlockValues[1]};
constexpr uint32_t kPll2UnlockValues[2] = {0x3C9E5A17, 0xC361A5E8};
constexpr uint32_t kLock7UnlockValues[2] = {kCv3PartitionUnlockValues[0], kCv3PartitionUnlockValues[1]};
