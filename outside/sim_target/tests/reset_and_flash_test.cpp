// The simulated part's resets and flash controller through its C controls
// and its bus: AIRCR's core and system resets with the vector table, the
// reset vector catch and S_RESET_ST, the reset pin, and the controller's word
// programming, page and mass erases, buffered row and busy reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimTarget.h"
#include "a_part.h"

namespace {

constexpr uint32_t kAircr = 0xE000ED0C;
constexpr uint32_t kDfsr = 0xE000ED30;
constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDemcr = 0xE000EDFC;
// S_RESET_ST, which a reset sets and reads of DHCSR clear.
constexpr uint32_t kResetStatus = 1u << 25;
constexpr uint32_t kSram = 0x20000000;
constexpr uint32_t kSp = 13;
constexpr uint32_t kPc = 15;

constexpr uint32_t kFma = 0x400FD000;
constexpr uint32_t kFmd = 0x400FD004;
constexpr uint32_t kFmc = 0x400FD008;
constexpr uint32_t kFmc2 = 0x400FD020;
constexpr uint32_t kFwbval = 0x400FD030;
// The buffer's first word. Its 32 words run up to offset 0x7C, and each has its own bit in FWBVAL.
constexpr uint32_t kFwb = 0x400FD100;
constexpr uint32_t kProperties = 0x400FDFC0;
constexpr uint32_t kLoaderSelection = 0x400FE1A0;

class PartTest : public SimTargetTesting::APart {
protected:
    PartTest() : APart("sim_target_resets") {}

    void PokeWord(uint32_t address, uint32_t value) const
    {
        // Least significant byte first, as the core reads words. The raw poke sets flash to any
        // value, whereas programming through the controller can only clear bits.
        const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        ASSERT_EQ(0, SimTarget_Poke(target_, address, bytes, sizeof bytes));
    }

    uint32_t PeekWord(uint32_t address) const
    {
        // Peeking leaves the controller's busy count alone and gives a running core no
        // instructions, so checks made with it do not disturb what the test measures.
        uint8_t bytes[4] = {};
        EXPECT_EQ(0, SimTarget_Peek(target_, address, bytes, sizeof bytes));
        // The top byte is widened to unsigned before the shift, because as an int it could run
        // into the sign bit.
        return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    }

    // DHCSR reads until S_RESET_ST clears, at most 10.
    uint32_t ResetReads() const
    {
        // The read that finds the bit clear is not counted. A result of 3 thus means three reads
        // that showed it, and 10 means that it did not clear within the limit.
        uint32_t reads = 0;
        while (reads < 10 && (Read(kDhcsr) & kResetStatus) != 0) {
            ++reads;
        }
        return reads;
    }

};

TEST_F(PartTest, ACoreResetTakesTheVectorTableAndStopsWhereDebuggingAsksIt)
{
    PokeWord(0, 0x20008000);  // SP
    PokeWord(4, 0x00000101);  // PC, Thumb bit set
    const uint8_t loop[] = {0xFE, 0xE7};  // b .
    // The handler must be a loop: later the core runs from here, and a branch to itself keeps PC
    // at 0x100 however many instructions the bus accesses bring.
    ASSERT_EQ(0, SimTarget_Poke(target_, 0x100, loop, sizeof loop));
    // This word and R3 are markers: a core reset must clear R3 and leave the system control's word
    // as it is.
    PokeWord(0x400FE100, 0x11);
    SimTarget_SetCoreRegister(target_, 3, 0x33);

    // Halted at power-on with C_HALT: a core reset keeps it halted.
    Write(kAircr, 0x05FA0001);
    // AIRCR takes the write because of the key 0x05FA in its upper halfword; bit 0 asks for the
    // core alone. SP comes from the word at 0 and PC from the word at 4.
    EXPECT_EQ(0x20008000u, SimTarget_GetCoreRegister(target_, kSp));
    // The vector's lowest bit marks Thumb code and is no part of the address, so 0x101 becomes
    // 0x100.
    EXPECT_EQ(0x100u, SimTarget_GetCoreRegister(target_, kPc));
    EXPECT_EQ(0u, SimTarget_GetCoreRegister(target_, 3));
    EXPECT_EQ(1, SimTarget_IsHalted(target_));
    EXPECT_EQ(0x02030003u, Read(kDhcsr)) << "S_RESET_ST at the first read";
    EXPECT_EQ(0x00030003u, Read(kDhcsr)) << "and not after it";
    EXPECT_EQ(0x11u, Read(0x400FE100)) << "a core reset leaves the system control alone";

    // Running, the reset vector caught: halted with VCATCH.
    Write(kDhcsr, 0xA05F0001);
    // Bit 0 is VC_CORERESET, which halts the core on its reset vector. Bit 24 is TRCENA.
    Write(kDemcr, 0x01000001);
    // Flags left from earlier halts are cleared, so that the 8 read below can only be VCATCH.
    Write(kDfsr, 0xF);
    ASSERT_EQ(0, SimTarget_SetOption(target_, "reset-reads", 3));
    Write(kAircr, 0x05FA0001);
    EXPECT_EQ(1, SimTarget_IsHalted(target_));
    EXPECT_EQ(0x8u, Read(kDfsr));
    // The DFSR read just before does not use up the count; it goes by reads of DHCSR.
    EXPECT_EQ(3u, ResetReads());

    // Neither caught nor asked to halt: it runs from the vector.
    Write(kDemcr, 0);
    // The vector catch left the core halted, so C_HALT has to be cleared before this reset can
    // show a core that runs on.
    Write(kDhcsr, 0xA05F0001);
    Write(kAircr, 0x05FA0001);
    EXPECT_EQ(0, SimTarget_IsHalted(target_));
    EXPECT_EQ(0x100u, SimTarget_GetCoreRegister(target_, kPc));

    // Without the key nothing happens; AIRCR reads VECTKEYSTAT.
    SimTarget_SetCoreRegister(target_, 3, 0x33);
    // The core is halted so that it executes nothing and the marker in R3 can only change through
    // a reset.
    Write(kDhcsr, 0xA05F0003);
    Write(kAircr, 0x00000001);
    EXPECT_EQ(0x33u, SimTarget_GetCoreRegister(target_, 3));
    // The key reads back as 0xFA05, not as the 0x05FA that is written.
    EXPECT_EQ(0xFA050000u, Read(kAircr));
    EXPECT_EQ(0u, Read(0xE000ED2C)) << "HFSR";
}

TEST_F(PartTest, ASystemResetAlsoResetsTheSystemControlAndTheFlashController)
{
    ASSERT_EQ(0, SimTarget_SetOption(target_, "did0", 0x00050003));
    ASSERT_EQ(0, SimTarget_SetOption(target_, "loader-select", 1));
    // A refused value leaves the option as it was: the register still shows 1 after the reset.
    EXPECT_EQ(-1, SimTarget_SetOption(target_, "loader-select", 2));
    Write(0x400FE100, 0x40);
    // The identification word takes bus writes like other system control words, so only the reset
    // can bring back the option's value.
    Write(0x400FE000, 0x12345678);
    Write(0x400FD0FC, 3);
    Write(kFma, 0x400);
    // Storing into the buffer also sets its valid bit in FWBVAL, so the reset has both the word
    // and the bit to undo.
    Write(kFwb, 0x1234);
    PokeWord(kSram, 0xCAFEF00D);
    Write(kDemcr, 0x01000001);

    Write(kAircr, 0x05FA0004);
    // Bit 2 of AIRCR, SYSRESETREQ, asked for this reset. Unlike bit 0 above, it reaches the
    // peripherals.
    EXPECT_EQ(0u, Read(0x400FE100));
    EXPECT_EQ(0x00050003u, Read(0x400FE000)) << "the identification words as the options give them";
    EXPECT_EQ(1u, Read(kLoaderSelection));
    EXPECT_EQ(0u, Read(0x400FD0FC));
    EXPECT_EQ(0u, Read(kFma));
    EXPECT_EQ(0u, Read(kFwbval));
    EXPECT_EQ(0xCAFEF00Du, PeekWord(kSram)) << "SRAM keeps what it holds";
    EXPECT_EQ(0x01000001u, Read(kDemcr)) << "and so do the debug registers";
    // One read is the count when reset-reads has not been set.
    EXPECT_EQ(1u, ResetReads());
    EXPECT_EQ(1, SimTarget_IsHalted(target_));
}

TEST_F(PartTest, TheResetPinHoldsThePartAndItsRisingEdgeResetsTheSystem)
{
    const uint8_t loop[] = {0xFE, 0xE7};
    ASSERT_EQ(0, SimTarget_Poke(target_, kSram, loop, sizeof loop));
    // The vector table sends the core to the loop in SRAM, so it has valid code to run once the
    // pin rises.
    PokeWord(0, 0x20004000);
    PokeWord(4, 0x20000001);
    Write(kDhcsr, 0xA05F0001);
    Write(0x400FE100, 0x40);

    SimTarget_ResetPin(target_, 0);
    EXPECT_NE(0u, Read(kDhcsr) & kResetStatus);
    // After a reset through AIRCR the first read would have cleared the bit; with the pin low the
    // reads use nothing up.
    EXPECT_NE(0u, Read(kDhcsr) & kResetStatus) << "all the while it is held";
    SimTarget_SetCoreRegister(target_, kPc, 0x30000000);
    SimTarget_Advance(target_, 10);
    EXPECT_EQ(0x30000000u, SimTarget_GetCoreRegister(target_, kPc)) << "the core does not run";
    // Pulling the pin low stops the core but resets no register yet. The value goes only at the
    // rising edge.
    EXPECT_EQ(0x40u, Read(0x400FE100));

    SimTarget_ResetPin(target_, 1);
    EXPECT_EQ(0u, Read(0x400FE100));
    EXPECT_EQ(0x20004000u, SimTarget_GetCoreRegister(target_, kSp));
    // C_HALT was cleared and no vector catch is set, so the core leaves the reset running.
    EXPECT_EQ(0, SimTarget_IsHalted(target_));
    EXPECT_EQ(1u, ResetReads());
    SimTarget_ResetPin(target_, 1);
    EXPECT_EQ(0u, ResetReads()) << "high again is no edge";
}

TEST_F(PartTest, TheFlashControllerProgramsAndErasesWithItsKeyAndBusyReads)
{
    EXPECT_EQ(0xFFFFFFFFu, PeekWord(0x404));
    EXPECT_EQ(0u, Read(kProperties));

    // A word: new = old AND data; the bit reads 1 twice.
    Write(kFmd, 0x12345678);
    Write(kFma, 0x404);
    // FMC needs the key 0xA442 in its upper halfword. Bit 0 programs the word in FMD at the
    // address in FMA, so both must be written first.
    Write(kFmc, 0xA4420001);
    EXPECT_EQ(0x12345678u, PeekWord(0x404));
    // The braces matter: a braced list evaluates its elements from left to right, so the three
    // reads keep their order. Peeking before them does not use up a busy read.
    EXPECT_EQ(std::vector<uint32_t>({1, 1, 0}), (std::vector<uint32_t>{Read(kFmc), Read(kFmc), Read(kFmc)}));
    Write(kFmd, 0);
    Write(kFmc, 0x00000001);
    EXPECT_EQ(0x12345678u, PeekWord(0x404)) << "no key, nothing done";
    EXPECT_EQ(0u, Read(kFmc));
    // Programming only clears bits: 0x12345678 AND 0xFFFF00FF is 0x12340078.
    Write(kFmd, 0xFFFF00FF);
    Write(kFmc, 0xA4420001);
    EXPECT_EQ(0x12340078u, PeekWord(0x404));

    // A page of 2 KiB (code 1) around the address.
    ASSERT_EQ(0, SimTarget_SetOption(target_, "flash-page-code", 1));
    EXPECT_EQ(-1, SimTarget_SetOption(target_, "flash-page-code", 8));
    EXPECT_EQ(0x10000u, Read(kProperties));
    // One word just inside the page and one just past it show where the erase ends. FMA need not
    // be aligned: 0x7F0 lies in the page from 0 to 0x7FF.
    PokeWord(0x7FC, 0);
    PokeWord(0x800, 0);
    Write(kFma, 0x7F0);
    Write(kFmc, 0xA4420002);
    EXPECT_EQ(0xFFFFFFFFu, PeekWord(0x404));
    EXPECT_EQ(0xFFFFFFFFu, PeekWord(0x7FC));
    EXPECT_EQ(0u, PeekWord(0x800)) << "the next page";
    // Bit 1 is the page erase, and its busy reads show that bit. The flash had changed at once,
    // before any of them.
    EXPECT_EQ(2u, Read(kFmc));

    // The whole flash; never ending.
    ASSERT_EQ(0, SimTarget_SetOption(target_, "flash-busy-reads", 0xFFFFFFFF));
    Write(kFmc, 0xA4420004);
    EXPECT_EQ(0xFFFFFFFFu, PeekWord(0x800));
    // Bit 2 is the mass erase. The contents are already erased above, although the bit stays set:
    // the delay affects only what FMC shows.
    for (int read = 0; read < 100; ++read) {
        ASSERT_EQ(4u, Read(kFmc));
    }
    ASSERT_EQ(0, SimTarget_SetOption(target_, "flash-busy-reads", 0));
    Write(kFmc, 0xA4420004);
    EXPECT_EQ(0u, Read(kFmc)) << "done at once";
}

TEST_F(PartTest, TheWriteBufferProgramsItsValidWordsIntoTheRowOfTheAddress)
{
    Write(kFwb + 0, 0x11111111);
    Write(kFwb + 8, 0x33333333);
    Write(kFwb + 0x7C, 0x0000FFFF);
    // The offsets 0, 8 and 0x7C are words 0, 2 and 31, so the valid bits make 1 + 4 + 0x80000000.
    EXPECT_EQ(0x80000005u, Read(kFwbval));
    Write(kFma, 0x1090);  // in the row at 0x1080
    // A row has 128 bytes, so the low seven bits of 0x1090 are dropped and word n of the buffer
    // goes to 0x1080 + 4n.
    Write(kFmc2, 0xA4420001);
    EXPECT_EQ(0x11111111u, PeekWord(0x1080));
    EXPECT_EQ(0xFFFFFFFFu, PeekWord(0x1084)) << "not valid";
    EXPECT_EQ(0x33333333u, PeekWord(0x1088));
    EXPECT_EQ(0x0000FFFFu, PeekWord(0x10FC));
    // Programming uses the buffer up: its valid bits are clear afterwards.
    EXPECT_EQ(0u, Read(kFwbval));
    EXPECT_EQ(std::vector<uint32_t>({1, 1, 0}), (std::vector<uint32_t>{Read(kFmc2), Read(kFmc2), Read(kFmc2)}));

    // FWBVAL takes what is written; the core's stores reach the controller
    // as the debugger's do.
    Write(kFwbval, 0);
    const uint8_t store[] = {0x01, 0x60, 0xFE, 0xE7};  // str r1, [r0]; b .
    ASSERT_EQ(0, SimTarget_Poke(target_, kSram, store, sizeof store));
    // R0 addresses word 1 of the buffer, so the store must set bit 1 of FWBVAL, which reads as 2.
    SimTarget_SetCoreRegister(target_, 0, kFwb + 4);
    SimTarget_SetCoreRegister(target_, 1, 0xABCD);
    SimTarget_SetCoreRegister(target_, kPc, kSram);
    Write(kDhcsr, 0xA05F0001);
    // Two instructions: the store and the first round of the loop, which keeps the core harmlessly
    // busy during the reads that follow.
    SimTarget_Advance(target_, 2);
    EXPECT_EQ(2u, Read(kFwbval));
    EXPECT_EQ(0xABCDu, Read(kFwb + 4));
}

}  // namespace
