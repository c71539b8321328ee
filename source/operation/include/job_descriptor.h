// The records a job manager describes a job to its job driver with: the job
// descriptor, and the three conditions of a watermark count (the counter's,
// the one that starts the watermark and the one that stops it).
//
// The members start at the defaults InitJobDescriptor and
// InitWatermarkCondition restore; the conditions are the shared readers'
// (job_setting_readers.h).
#pragma once

#include <cstdint>
#include <vector>

#include "job_codes.h"
#include "job_setting_readers.h"

namespace TargetOperations {

struct JobDescriptor {
    // A program or data address, or the start of a range.
    std::uint64_t startAddress = 0;
    // The end of a range; the start again for a point.
    std::uint64_t endAddress = 0;
    // Memory jobs: 1 read, 2 read or write, 0 otherwise; 4 for a
    // macroblock-index location. Trace jobs: 1 when a program address triggers.
    std::uint32_t qualifier = 0;
    std::vector<std::uint32_t> events;
    // JobAction codes.
    std::vector<std::uint32_t> actions;
    // What a trace job records.
    std::vector<std::uint32_t> traceItems;
    // The EMU pin (0 or 1, or 57 for EMU0 and 58 for EMU1 named by the action
    // text) or the output trigger (0 or 1) of an action.
    std::vector<std::uint32_t> actionParameters;
    std::vector<std::uint32_t> secondActionParameters;
    // The program counter's width for program jobs, the data size for memory
    // jobs, in bits.
    std::uint32_t size = 32;
    bool withData = false;
    std::uint64_t dataValue = 0;
    // The bits compared: the complement of the job's "Data Mask".
    std::uint64_t dataMask = 0;
    // Bits 0 to 6: 8-, 16-, 32-, 64-, 128-, 256- and 512-bit accesses.
    std::uint32_t accessWidths = 15;
    // Skip count + 1, or the cycle count, or the expiration time, or all ones.
    std::uint32_t countSelection = 0;
    std::uint32_t counterSize = 32;
    bool byteMode = false;
    // The count selection is a cycle count.
    bool cycleCountSet = false;
    // Kept for the record's layout; nothing reads them.
    std::uint8_t reserved1 = 0;
    std::uint32_t reserved2[4] = {};
    // The macroblock index mask.
    std::uint32_t indexMask = 0;
    std::uint32_t reserved3 = 0;
    bool vmidMatch = false;
    std::uint32_t vmidReference = 0;
    bool processorModeMatch = false;
    // Bits 0 to 5: guest user, guest supervisor, root user, root supervisor,
    // secure user, secure supervisor.
    std::uint32_t processorModes = 0;
    bool debugContextMatch = false;
    std::uint32_t contextReferenceValue = 0;
    std::uint32_t contextReferenceMask = 0;
    bool locationPair = false;
    // 1 maximum, 2 minimum, 0 none.
    std::uint32_t watermarkMode = 0;
    std::uint64_t startWatermarkAddress = 0;
    std::uint64_t stopWatermarkAddress = 0;
};

void InitJobDescriptor(JobDescriptor& descriptor);
void InitWatermarkCondition(WatermarkCondition& condition);

}  // namespace TargetOperations
