/*
 * Checks the ATBREP register accessors against a simulated processor: which route an access takes,
 * what code it returns and what it leaves in the trace log. A record with a base sends the access
 * to memory at base plus offset; a record with base 0 sends it to a register found by name. The
 * tests plant and read back values through EmuTgtLinkTesting, so the accessors are not measured
 * against themselves. The two trace tests run their bodies through InFreshProcessWithPlatformLog,
 * report with ChildRequire, and bind the log before the accesses they check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "atbrep_access.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "platform/environment.h"
#include "qx_testing/platform_log_capture.h"

namespace {

using namespace IpDriverTesting;
using QxTesting::ChildRequire;

// DEVID at offset 0xFC8 lands at 0x9C004FC8, the address the memory route has to reach.
constexpr uint64_t kDevId = kCellBase + 0xFC8;
constexpr uint64_t kIdFilter0 = kCellBase + 0x000;

// The same accessors are called with two records that differ in their base alone. Memory holds 0x5
// and the register 0x7, so a read on the wrong route would return the other value; the writes of
// 0x99 and 0x87 tell the routes apart in the same way.
TEST(IpAccess, ABaseReachesMemoryAndBaseZeroTheRegisterByName)
{
    SimulatedCells cells;
    ASSERT_TRUE(cells.core.ready());
    const IpTargetAccess_t inMemory = cells.Record();
    const IpTargetAccess_t byName = cells.Record(0);
    EmuTgtLinkTesting::Poke(kProcessor, kPage, kDevId, 0x5);
    EmuTgtLinkTesting::SetRegister(kProcessor, "DEVID", 0x7);

    uint32_t value = 0;
    EXPECT_EQ(ATBREP_READ_DEVID(&inMemory, &value), kIpOk);
    EXPECT_EQ(value, 0x5u);
    EXPECT_EQ(ATBREP_READ_DEVID(&byName, &value), kIpOk);
    EXPECT_EQ(value, 0x7u);
    EXPECT_EQ(ATBREP_WRITE_IDFILTER0(&inMemory, 0x99), kIpOk);
    EXPECT_EQ(ATBREP_WRITE_IDFILTER0(&byName, 0x87), kIpOk);

    uint32_t word = 0;
    uint64_t reg = 0;
    EXPECT_TRUE(EmuTgtLinkTesting::Peek(kProcessor, kPage, kIdFilter0, &word));
    EXPECT_EQ(word, 0x99u);
    EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(kProcessor, "IDFILTER0", &reg));
    EXPECT_EQ(reg, 0x87u);
}

// Reads and writes have separate failure codes, whether the memory access, the register access or
// the lookup of the register's name fails. The adapter's own error, 28 here, is not the return
// value; it stays available from GetTaError.
TEST(IpAccess, FailedAccessesReadFourAndWriteFive)
{
    const struct {
        const char* what;
        int faultKind;
        uint64_t address;
        const char* reg;
        // Base 0 selects the register route, so those rows fault a register name instead of an
        // address.
        uint64_t base;
        bool write;
        int expected;
    } cases[] = {
        {"a memory read", kEmuTgtLinkFaultAddress, kDevId, nullptr, kCellBase, false, kIpReadFailure},
        {"a memory write", kEmuTgtLinkFaultAddress, kIdFilter0, nullptr, kCellBase, true, kIpWriteFailure},
        {"a register read", kEmuTgtLinkFaultRegister, 0, "DEVID", 0, false, kIpReadFailure},
        {"a register write", kEmuTgtLinkFaultRegister, 0, "IDFILTER0", 0, true, kIpWriteFailure},
        {"a lookup for a read", kEmuTgtLinkFaultRegisterLookup, 0, "DEVID", 0, false, kIpReadFailure},
        {"a lookup for a write", kEmuTgtLinkFaultRegisterLookup, 0, "IDFILTER0", 0, true, kIpWriteFailure},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, row.faultKind, row.address, row.reg, 28));
        const IpTargetAccess_t record = cells.Record(row.base);
        uint32_t value = 0;
        EXPECT_EQ(row.write ? ATBREP_WRITE_IDFILTER0(&record, 0x99) : ATBREP_READ_DEVID(&record, &value), row.expected)
            << row.what;
        EXPECT_EQ(cells.core.access().GetTaError(), 28) << row.what;
    }

    SimulatedCells cells;
    ASSERT_TRUE(cells.core.ready());
    const IpTargetAccess_t record = cells.Record();
    // A record without a bundle, or no output, reaches nothing.
    const IpTargetAccess_t noBundle = {nullptr, kCellBase};
    uint32_t value = 0;
    // Marked after the setup, so the empty log expected below covers just the four refused calls.
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(ATBREP_READ_DEVID(&noBundle, &value), kIpReadFailure);
    EXPECT_EQ(ATBREP_WRITE_IDFILTER0(&noBundle, 0x99), kIpWriteFailure);
    EXPECT_EQ(ATBREP_READ_DEVID(&record, nullptr), kIpReadFailure);
    EXPECT_EQ(ATBREP_READ_DEVID(nullptr, &value), kIpReadFailure);
    EXPECT_THAT(cells.Log(mark), ::testing::IsEmpty());
}

// Each access writes one line in the fixed form, from the accessor's unit
// under the accessor's name; a failed read shows what its output holds.
TEST(IpAccess, TraceLinesNameTheAccessorAndItsUnit)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        SimulatedCells cells;
        ChildRequire(cells.core.ready(), "the simulated processor");
        // LOCKSTAT sits at offset 0xFB4, which gives the 0x9c004fb4 of the first expected line.
        EmuTgtLinkTesting::Poke(kProcessor, kPage, kCellBase + 0xFB4, 0x3);
        EmuTgtLinkTesting::SetRegister(kProcessor, "DEVID", 0x2);
        // DEVTYPE at offset 0xFCC is the one access here meant to fail; its trace line carries
        // this 28 as mem.taerror.
        EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultAddress, kCellBase + 0xFCC, nullptr, 28);
        // In use a driver's entry record binds the log first.
        platform_log_bind();

        const IpTargetAccess_t inMemory = cells.Record();
        const IpTargetAccess_t byName = cells.Record(0);
        uint32_t value = 0;
        ATBREP_READ_LOCKSTAT(&inMemory, &value);
        // Takes no value: the accessor supplies the 0xc5acce55 of the expected line itself.
        ATBREP_WRITE_LOCKACC(&inMemory);
        // A stale value makes it visible that a failed read overwrites its output: the DEVTYPE
        // line has to say 0x0, not 0xdead.
        value = 0xDEAD;
        ATBREP_READ_DEVTYPE(&inMemory, &value);
        ATBREP_READ_DEVID(&byName, &value);
        ATBREP_WRITE_IDFILTER1(&byName, 0x87);

        // Compared whole and in order, so an extra, missing or swapped line fails as well.
        // Register accesses log reg. fields and an evaluated expression in place of an address and
        // a page.
        const std::vector<std::string> expected = {
            "atbrep_access.cpp ATBREP_READ_LOCKSTAT|READ_MEM_32: mem.taerror= 0  mem.name=LOCKSTAT  "
            "mem.address=0x9c004fb4  mem.page=1  mem.value=0x3  wkb.script=liveSess.mem.read(1,0x9c004fb4,32)",
            "atbrep_access.cpp ATBREP_WRITE_LOCKACC|WRITE_MEM_32: mem.taerror= 0  mem.name=LOCKACC  "
            "mem.address=0x9c004fb0  mem.page=1  mem.value=0xc5acce55  "
            "wkb.script=liveSess.mem.write(1,0x9c004fb0,0xc5acce55,32)",
            "atbrep_access.cpp ATBREP_READ_DEVTYPE|READ_MEM_32: mem.taerror= 28  mem.name=DEVTYPE  "
            "mem.address=0x9c004fcc  mem.page=1  mem.value=0x0  wkb.script=liveSess.mem.read(1,0x9c004fcc,32)",
            "atbrep_access.cpp ATBREP_READ_DEVID|READ_REG_32: reg.taerror= 0  reg.name=DEVID  reg.wkbname=DEVID  "
            "reg.value=0x2  wkb.script=liveSess.expr.eval(\"DEVID\")",
            "atbrep_access.cpp ATBREP_WRITE_IDFILTER1|WRITE_REG_32: reg.taerror= 0  reg.name=IDFILTER1  "
            "reg.wkbname=IDFILTER1  reg.value=0x87  wkb.script=liveSess.expr.eval(\"IDFILTER1=0x87\")",
        };
        const std::vector<std::string> lines = AccessTraceLines(logFile);
        ChildRequire(lines == expected, Joined(lines));
    });
}

// With QX_TRACE_LOGGING at 0 the accesses still work and return kIpOk, but leave no line with the
// MT tag.
TEST(IpAccess, NoTraceLineWhileTheLogIsOff)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        // Set ahead of the processor and the bind, so that both already run with the variable at
        // 0.
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "0");
        SimulatedCells cells;
        ChildRequire(cells.core.ready(), "the simulated processor");
        platform_log_bind();

        const IpTargetAccess_t record = cells.Record();
        uint32_t value = 0;
        // The results are checked before the log, because accesses that did not happen would leave
        // it empty too.
        ChildRequire(ATBREP_READ_LOCKSTAT(&record, &value) == kIpOk, "the read");
        ChildRequire(ATBREP_WRITE_LOCKACC(&record) == kIpOk, "the write");
        ChildRequire(AccessTraceLines(logFile).empty(), Joined(AccessTraceLines(logFile)));
    });
}

}  // namespace
