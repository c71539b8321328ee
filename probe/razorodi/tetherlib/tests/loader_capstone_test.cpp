// The two flash loaders' code decoded by Debian's Capstone, a disassembler
// this package did not write: Thumb from the first byte to the BKPT with no
// instruction it does not know, each a 16-bit one the simulated core runs,
// and every literal load reaching the word its listing names.
#include <capstone/capstone.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "flash_loaders.h"

namespace {

// The Thumb-16 instructions of outside/sim_target/README.md, as Capstone
// names them.
const std::set<std::string> kSimulatedMnemonics = {
    "movs", "cmp",  "adds", "subs", "lsls", "lsrs", "asrs", "ands", "eors", "orrs", "bics", "mvns",
    "tst",  "cmn",  "rsbs", "adcs", "sbcs", "muls", "mov",  "add",  "ldr",  "str",  "ldrb", "strb",
    "ldrh", "strh", "b",    "beq",  "bne",  "bhs",  "blo",  "bmi",  "bpl",  "bvs",  "bvc",  "bhi",
    "bls",  "bge",  "blt",  "bgt",  "ble",  "nop",  "bkpt"};

struct Decoded {
    std::vector<std::string> mnemonics;
    std::vector<uint32_t> literals;  // the words the literal loads reach
    bool endsOnBreakpoint = false;
};

template <std::size_t Size>
Decoded Decode(const std::array<uint8_t, Size>& loader)
{
    Decoded decoded;
    csh handle = 0;
    EXPECT_EQ(CS_ERR_OK, cs_open(CS_ARCH_ARM, CS_MODE_THUMB, &handle));
    cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);
    cs_insn* instructions = nullptr;
    // Capstone stops at the first instruction it does not know.
    const std::size_t count = cs_disasm(handle, loader.data(), loader.size(), TetherLib::kLoaderAddress, 0,
                                        &instructions);
    for (std::size_t index = 0; index < count && !decoded.endsOnBreakpoint; ++index) {
        const cs_insn& instruction = instructions[index];
        EXPECT_EQ(2u, instruction.size) << instruction.mnemonic << " at " << std::hex << instruction.address;
        decoded.mnemonics.push_back(instruction.mnemonic);
        decoded.endsOnBreakpoint = std::string(instruction.mnemonic) == "bkpt";
        const cs_arm& arm = instruction.detail->arm;
        if (arm.op_count == 2 && arm.operands[1].type == ARM_OP_MEM && arm.operands[1].mem.base == ARM_REG_PC) {
            const uint32_t address =
                ((static_cast<uint32_t>(instruction.address) + 4) & ~3u) + arm.operands[1].mem.disp;
            uint32_t word = 0;
            std::memcpy(&word, loader.data() + (address - TetherLib::kLoaderAddress), sizeof word);
            decoded.literals.push_back(word);
        }
    }
    cs_free(instructions, count);
    cs_close(&handle);
    return decoded;
}

template <std::size_t Size>
void ExpectSimulatedCode(const std::array<uint8_t, Size>& loader, const std::vector<uint32_t>& literals)
{
    const Decoded decoded = Decode(loader);
    EXPECT_TRUE(decoded.endsOnBreakpoint) << "decoded up to the BKPT";
    for (const std::string& mnemonic : decoded.mnemonics) {
        EXPECT_EQ(1u, kSimulatedMnemonics.count(mnemonic)) << mnemonic;
    }
    EXPECT_EQ(literals, decoded.literals);
}

TEST(LoaderCode, TheWordLoaderIsThumbTheSimulatedCoreRuns)
{
    ExpectSimulatedCode(TetherLib::kWordLoader, {0x400FD000, 0xA4420001});
}

TEST(LoaderCode, TheBufferedLoaderIsThumbTheSimulatedCoreRuns)
{
    ExpectSimulatedCode(TetherLib::kBufferedLoader, {0x400FD000, 0xA4420001, 0x400FD100});
}

}  // namespace
