#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_trace.h"
#include "platform_log.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kFunction = "EvxTrace::Corvane3::TargetQ5_t::_JobAdd";

// Stands in for the platform logger: keeps every record.
class RecordingLogger : public platform_logger_t {
public:
    void Log(uint32_t level, const char* file, int, const char* function, const char* message) override
    {
        levels.push_back(level);
        files.push_back(file);
        functions.push_back(function);
        messages.push_back(message != nullptr ? message : "(none)");
    }
    int32_t GetLevelMask() override { return 0; }

    std::vector<uint32_t> levels;
    std::vector<std::string> files;
    std::vector<std::string> functions;
    std::vector<std::string> messages;
};

// Binds this program's platform log to the recorder with the given mask.
class AccessTrace : public ::testing::Test {
protected:
    void Bind(int32_t mask)
    {
        platform_log_logger = &logger;
        platform_log_mask = mask;
        platform_log_bound.store(true);
    }

    void TearDown() override
    {
        platform_log_bound.store(false);
        platform_log_logger = nullptr;
        platform_log_mask = 0;
    }

    RecordingLogger logger;
    TargetAccess_t access{nullptr, 3};
};

TEST_F(AccessTrace, EachFormWritesItsLine)
{
    Bind(PLATFORM_LOG_TARGET_ACCESS);
    access.taerror = 28;
    TA_TRACE(ReadMem32, kFunction, &access, "EVX_CNTL", 0x1F0000, 0xAB);
    TA_TRACE(WriteMem32, kFunction, &access, "EVX_CNTL", 0x1F0004, 0xCD);
    TA_TRACE(ReadReg32, kFunction, &access, "DNUM", 0x2);
    TA_TRACE(WriteReg32, kFunction, &access, "EVX_SEL", 0x10);
    TA_TRACE(ReadMem64, kFunction, &access, "PBP_ADDR", 0x100000000ull, 0x123456789ull);
    TA_TRACE(WriteMem64, kFunction, &access, "PBP_ADDR", 0x100000008ull, 0xFFFFFFFF00000001ull);
    TA_TRACE(ReadReg64, kFunction, &access, "DBGBVR0_EL1", 0xFFFF000000001000ull);
    TA_TRACE(WriteReg64, kFunction, &access, "DBGBVR0_EL1", 0x80001000ull);
    TA_TRACE(ReadBuffer32, kFunction, &access, "TBR_BUFFER", 0x3000, 64);

    EXPECT_THAT(
        logger.messages,
        ElementsAre(
            "READ_MEM_32: mem.taerror= 28  mem.name=EVX_CNTL  mem.address=0x1f0000  mem.page=3  mem.value=0xab  "
            "wkb.script=liveSess.mem.read(3,0x1f0000,32)\n",
            "WRITE_MEM_32: mem.taerror= 28  mem.name=EVX_CNTL  mem.address=0x1f0004  mem.page=3  mem.value=0xcd  "
            "wkb.script=liveSess.mem.write(3,0x1f0004,0xcd,32)\n",
            "READ_REG_32: reg.taerror= 28  reg.name=DNUM  reg.wkbname=DNUM  reg.value=0x2  "
            "wkb.script=liveSess.expr.eval(\"DNUM\")\n",
            "WRITE_REG_32: reg.taerror= 28  reg.name=EVX_SEL  reg.wkbname=EVX_SEL  reg.value=0x10  "
            "wkb.script=liveSess.expr.eval(\"EVX_SEL=0x10\")\n",
            "READ_MEM_64: mem.taerror= 28  mem.name=PBP_ADDR  mem.address=0x100000000  mem.page=3  "
            "mem.value=0x123456789  wkb.script=liveSess.mem.read(3,0x100000000,32)\n",
            "WRITE_MEM_64: mem.taerror= 28  mem.name=PBP_ADDR  mem.address=0x100000008  mem.page=3  "
            "mem.value=0xffffffff00000001  wkb.script=liveSess.mem.write(3,0x100000008,0xffffffff00000001,32)\n",
            "READ_REG_64: reg.taerror= 28  reg.name=DBGBVR0_EL1  reg.wkbname=DBGBVR0_EL1  "
            "reg.value=0xffff000000001000  wkb.script=liveSess.expr.eval(\"DBGBVR0_EL1\")\n",
            "WRITE_REG_64: reg.taerror= 28  reg.name=DBGBVR0_EL1  reg.wkbname=DBGBVR0_EL1  reg.value=0x80001000  "
            "wkb.script=liveSess.expr.eval(\"DBGBVR0_EL1=0x80001000\")\n",
            "READ_BUFFER_32: mem.taerror= 28  mem.name=TBR_BUFFER  mem.address=0x3000  mem.page=3  "
            "mem.count=0x64  wkb.script=liveSess.mem.read(3,0x3000,256)\n"));
    EXPECT_THAT(logger.levels, ::testing::Each(uint32_t{PLATFORM_LOG_TARGET_ACCESS}));
    EXPECT_THAT(logger.functions, ::testing::Each(std::string(kFunction)));
    EXPECT_THAT(logger.files, ::testing::Each(::testing::EndsWith("access_trace_test.cpp")))
        << "the caller's file";
}

TEST_F(AccessTrace, NothingIsFormattedUnlessLevel256IsOnAndTheLoggerBound)
{
    int evaluated = 0;
    const auto value = [&evaluated] { return static_cast<uint32_t>(++evaluated); };

    TA_TRACE(ReadMem32, kFunction, &access, "EVX_CNTL", 0x10, value());  // not bound
    Bind(0x7FFFFFFF & ~PLATFORM_LOG_TARGET_ACCESS);
    TA_TRACE(WriteReg32, kFunction, &access, "EVX_CNTL", value());
    EXPECT_EQ(evaluated, 0) << "the arguments are not even evaluated";

    // A line needs a name and a bundle.
    Bind(PLATFORM_LOG_TARGET_ACCESS);
    TA_TRACE(ReadMem32, kFunction, &access, nullptr, 0x10, 1);
    TA_TRACE(ReadReg64, kFunction, nullptr, "PC", 1);
    EXPECT_THAT(logger.messages, IsEmpty());
}

}  // namespace
