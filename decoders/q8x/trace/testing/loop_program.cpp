/*
 * Makes the bytes of the loop program and of a PC trace that runs round it. One packer takes the
 * whole trace, so bit positions carry on across syncs without byte alignment between them.
 */
#include "q8x_trace_testing/loop_program.h"

#include "q8x_trace_testing/opcode_packer.h"
#include "q8x_trace_testing/opcode_sequence.h"
#include "sync_page.h"

namespace q8xtesting {

std::vector<uint8_t> LoopProgramBytes()
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : {kLoopLoadWord, kLoopVectorWord, kLoopBranchWord, kLoopVectorWord}) {
        for (int shift = 0; shift < 32; shift += 8) {
            // The low byte goes first: 0x00000D4D becomes 4D 0D 00 00.
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return bytes;
}

std::vector<uint8_t> LoopTrace(std::size_t minimumBytes, int branchBytesPerSync)
{
    OpcodePacker packer;
    uint8_t id = 1;
    const auto addSync = [&packer, &id] {
        packer.AddAlignment();
        // PC stream only; branch decisions padded with 0 bits, so that a
        // byte of taken branches keeps all eight.
        OpcodeSequence sync;
        sync.PcSync(0x08A, 0x12, id, LowBytes(kLoopStart, 7));
        for (const uint16_t opcode : sync.Opcodes()) {
            packer.Add(opcode);
        }
        id = q8x::NextSyncId(id);
    };
    const std::vector<uint16_t> taken = OpcodeSequence().BranchBits(0xFF).Opcodes();
    // The size is tested only before a whole round, so the trace can overshoot the minimum, and a
    // minimum of 0 still gives the final alignment and sync.
    while (packer.BitCount() < 8 * minimumBytes) {
        addSync();
        for (int branchByte = 0; branchByte < branchBytesPerSync; ++branchByte) {
            for (const uint16_t opcode : taken) {
                packer.Add(opcode);
            }
        }
    }
    addSync();
    return packer.Bytes();
}

}  // namespace q8xtesting
