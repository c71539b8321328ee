// Register access of the resources by register id and the direct operations
// under it, with their access lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "arm_debug_fixture.h"
#include "arm_debug_testing/recording_logger.h"
#include "arm_resource.h"
#include "platform_log.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace ArmDebugTesting;

// Map offsets are relative to this base: PMCR's 0x004 becomes the address 0x80400004 in the
// expected adapter calls.
constexpr uint64_t kBase = 0x80400000;

// A resource with both maps: PMCR and PMCCNTR have a name and an offset, id 3
// only an offset, id 4 only a name.
class mapped_resource : public arm_mapped_resource {
public:
    // register_mode picks the way of the by-id calls: false goes to memory at base plus offset,
    // true to the adapter's registers by name. The ids given to the maps are the resource's own
    // and can differ from the adapter's: PMSELR is 4 here and 3 in GetRegisterId.
    mapped_resource(TargetAccess_t* access, uint32_t type, bool register_mode)
        : arm_mapped_resource(access, type, register_mode, kBase)
    {
        map_register(1, "PMCR", 0x004);
        map_register(2, "PMCCNTR", 0x0F8);
        map_offset(3, 0x0FC);
        map_name(4, "PMSELR");
    }

    // Clears the inherited pointer so that the direct calls meet a null bundle. The fixture still
    // owns the bundle, so nothing is freed here.
    void drop_bundle() { target_access = nullptr; }
};

// A resource that keeps the base's mapping.
class unmapped_resource : public arm_resource_base {
public:
    // It overrides no mapping, so an access by id has nothing to turn the id into and throws.
    explicit unmapped_resource(TargetAccess_t* access) : arm_resource_base(access, 2, false, kBase) {}
};

class ArmResource : public ArmDebugTest {
protected:
    void SetUp() override
    {
        // An override replaces the base's SetUp, so it must be called by hand, and before the
        // target is filled.
        ArmDebugTest::SetUp();
        Poke(kBase + 0x004, 0x11);
        // Two neighbouring words with different digits show the word order of a 64-bit access:
        // read from 0x0F8 they give 0x3333333322222222.
        Poke(kBase + 0x0F8, 0x22222222);
        Poke(kBase + 0x0FC, 0x33333333);
        // Both values are wider than 32 bits, so a 32-bit access shows which half it touches: a
        // read of PMCR gives 0x41, and 0xA in the high half must survive a write.
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "PMCR", 0xA00000041));      // id 1
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "PMCCNTR", 0x123456789));  // id 2
    }
};

// One access by register id: what it answers and which adapter calls it
// made.
struct ByIdAccess {
    const char* description;
    bool register_mode;
    const char* operation;  // "read", "write", "read64" or "write64"
    uint32_t id;
    uint64_t value;         // read, or written
    // Complete adapter lines in call order; ElementsAreArray also fails on an extra or a missing
    // call. Left empty in the rows that throw.
    std::vector<std::string> calls;
    // Null marks a row that must succeed. When it is set, the result and the value are not looked
    // at, since the mapping throws before there are any.
    const char* exception;  // the mapping's text when the access throws
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing row instead of
// the struct's bytes.
void PrintTo(const ByIdAccess& access, std::ostream* out)
{
    *out << access.description;
}

class RegisterAccessById : public ArmResource, public ::testing::WithParamInterface<ByIdAccess> {};

TEST_P(RegisterAccessById, TurnsTheIdIntoANameOrAnOffset)
{
    const ByIdAccess& row = GetParam();
    mapped_resource resource(access.get(), 3, row.register_mode);
    const std::string operation = row.operation;
    const std::size_t mark = Mark();
    uint64_t read = 0;
    int result = -1;
    const auto run = [&] {
        if (operation == "read") {
            uint32_t word = 0;
            result = resource.read_register(row.id, &word);
            read = word;
        } else if (operation == "write") {
            result = resource.write_register(row.id, static_cast<uint32_t>(row.value));
        } else if (operation == "read64") {
            result = resource.read_register_64(row.id, &read);
        } else {
            result = resource.write_register_64(row.id, row.value);
        }
    };

    if (row.exception != nullptr) {
        try {
            run();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), row.exception);
        }
        // The id is mapped before the adapter is asked for anything, including the 64-bit
        // interface, so a bad id leaves no call.
        EXPECT_THAT(CallsSince(mark), IsEmpty()) << "nothing reaches the target";
        return;
    }
    run();
    EXPECT_EQ(result, 0);
    EXPECT_THAT(CallsSince(mark), ElementsAreArray(row.calls));
    // The prefix covers both "read" and "read64"; for writes the value was the input and the calls
    // above already show it.
    if (operation.rfind("read", 0) == 0) {
        EXPECT_EQ(read, row.value);
    }
}

// The throwing rows fix the lookup order. Memory mode asks for the name first and then the offset:
// id 3 has no name and fails in get_reg_name, id 4 passes that and fails in get_mem_offset.
// Register mode does not need an offset, so id 4 works there. The 64-bit rows ask for interface 3
// before the adapter resolves the name.
INSTANTIATE_TEST_SUITE_P(
    , RegisterAccessById,
    ::testing::Values(
        ByIdAccess{"memory read", false, "read", 1, 0x11,
                   {"ReadMemory page=2 address=0x80400004 length=4 data=0x11 result=0"}, nullptr},
        ByIdAccess{"memory write", false, "write", 2, 0xCAFE,
                   {"WriteMemory page=2 address=0x804000f8 length=4 data=0xcafe result=0"}, nullptr},
        ByIdAccess{"memory read, 64 bits: the word at address + 4 is the high half", false, "read64", 2,
                   0x3333333322222222,
                   {"GetInterface number=3 result=face",
                    "ReadMemory64 page=2 address=0x804000f8 length=8 data=0x22222222,0x33333333 result=0"},
                   nullptr},
        ByIdAccess{"memory write, 64 bits: one transfer, the low word first", false, "write64", 2,
                   0x1122334455667788,
                   {"GetInterface number=3 result=face",
                    "WriteMemory64 page=2 address=0x804000f8 length=8 data=0x55667788,0x11223344 result=0"},
                   nullptr},
        ByIdAccess{"register read", true, "read", 1, 0x41,
                   {"GetRegisterId name=PMCR id=1 result=0", "ReadRegister name=PMCR id=1 value=0x41 result=0"},
                   nullptr},
        ByIdAccess{"register write", true, "write", 2, 0xBEEF,
                   {"GetRegisterId name=PMCCNTR id=2 result=0",
                    "WriteRegister name=PMCCNTR id=2 value=0xbeef result=0"},
                   nullptr},
        ByIdAccess{"register read, 64 bits", true, "read64", 2, 0x123456789,
                   {"GetInterface number=3 result=face", "GetRegisterId64 name=PMCCNTR id=2 result=0",
                    "ReadRegister64 name=PMCCNTR id=2 value=0x123456789 result=0"},
                   nullptr},
        ByIdAccess{"register write, 64 bits", true, "write64", 1, 0xA0000000B,
                   {"GetInterface number=3 result=face", "GetRegisterId64 name=PMCR id=1 result=0",
                    "WriteRegister64 name=PMCR id=1 value=0xa0000000b result=0"},
                   nullptr},
        ByIdAccess{"register mode needs only the name", true, "read", 4, 0,
                   {"GetRegisterId name=PMSELR id=3 result=0", "ReadRegister name=PMSELR id=3 value=0x0 result=0"},
                   nullptr},
        ByIdAccess{"memory mode: an offset without a name", false, "read", 3, 0, {},
                   "get_reg_name::Unable to map register id #3"},
        ByIdAccess{"memory mode: a name without an offset", false, "write64", 4, 0, {},
                   "get_mem_offset::Unable to map register id #4"},
        ByIdAccess{"register mode: no name", true, "write", 3, 0, {}, "get_reg_name::Unable to map register id #3"},
        ByIdAccess{"an id of neither map", false, "read64", 17, 0, {},
                   "get_reg_name::Unable to map register id #17"}));

TEST_F(ArmResource, WritesByIdReachTheWordOrTheRegister)
{
    mapped_resource memory(access.get(), 3, false);
    mapped_resource registers(access.get(), 3, true);
    EXPECT_EQ(memory.write_register_64(2, 0x1122334455667788), 0);
    // The low word 0x55667788 lands at 0x0F8 and the high word 0x11223344 four bytes above.
    EXPECT_EQ(Word(kBase + 0x0F8), 0x55667788u);
    EXPECT_EQ(Word(kBase + 0x0FC), 0x11223344u);
    EXPECT_EQ(registers.write_register(1, 0x7), 0);
    uint64_t value = 0;
    ASSERT_TRUE(EmuTgtLinkTesting::GetRegister(kCpu, "PMCR", &value));
    EXPECT_EQ(value, 0xA00000007u) << "a 32-bit write keeps the high half";
}

TEST_F(ArmResource, NullRegisterNamesNeverReachTheAdapter)
{
    mapped_resource resource(access.get(), 3, true);
    const std::size_t mark = Mark();
    uint32_t word = 0;
    uint64_t wide = 0;
    // Null is refused with the code of a failed access, 4 for reads and 5 for writes. The wide
    // calls refuse it before they ask for the 64-bit interface, or the list below would hold
    // GetInterface lines.
    EXPECT_EQ(resource.direct_reg_read(nullptr, &word), 4);
    EXPECT_EQ(resource.direct_reg_write(nullptr, 1), 5);
    EXPECT_EQ(resource.direct_reg_read_64(nullptr, &wide), 4);
    EXPECT_EQ(resource.direct_reg_write_64(nullptr, 1), 5);
    EXPECT_THAT(CallsSince(mark), IsEmpty());
}

TEST_F(ArmResource, Without64BitFaceWideAccessesFailWithAdapterError2)
{
    // There is no fallback to two 32-bit transfers: each wide call stops at the null interface,
    // answers 4 or 5 and leaves adapter error 2. The unchanged word at the end confirms that the
    // write did not start.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kCpu, kEmuTgtLinkFeature64BitFace, false));
    mapped_resource memory(access.get(), 3, false);
    mapped_resource registers(access.get(), 3, true);
    uint64_t value = 0;
    const std::size_t mark = Mark();
    EXPECT_EQ(memory.read_register_64(2, &value), 4);
    EXPECT_EQ(access->GetTaError(), 2);
    EXPECT_EQ(memory.write_register_64(2, 1), 5);
    EXPECT_EQ(registers.read_register_64(1, &value), 4);
    EXPECT_EQ(registers.write_register_64(1, 1), 5);
    EXPECT_EQ(access->GetTaError(), 2);
    EXPECT_THAT(CallsSince(mark), ::testing::Each(std::string("GetInterface number=3 result=null")));
    EXPECT_EQ(Word(kBase + 0x0F8), 0x22222222u);
}

TEST_F(ArmResource, AdapterFailuresAnswer4Or5AndStayReadableAsTaError)
{
    // The address fault outlasts one call, failing the read and then the write of id 1. The lookup
    // fault is tied to the name PMCR, so register mode fails before WriteRegister, with 31 instead
    // of 28.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kBase + 0x004, nullptr, 28));
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultRegisterLookup, 0, "PMCR", 31));
    mapped_resource memory(access.get(), 3, false);
    mapped_resource registers(access.get(), 3, true);
    uint32_t value = 0;
    EXPECT_EQ(memory.read_register(1, &value), 4);
    EXPECT_EQ(access->GetTaError(), 28);
    EXPECT_EQ(memory.write_register(1, 1), 5);
    EXPECT_EQ(registers.write_register(1, 1), 5);
    EXPECT_EQ(access->GetTaError(), 31);
    EXPECT_EQ(memory.read_register(2, &value), 0);
    EXPECT_EQ(access->GetTaError(), 0) << "a successful access clears it";
}

TEST_F(ArmResource, TheBaseMappingRefusesIdsButNotDirectAccess)
{
    unmapped_resource resource(access.get());
    uint32_t value = 0;
    // EXPECT_THROW checks the type but not the text, so the inner catch compares the text and
    // rethrows for the outer check.
    EXPECT_THROW(
        {
            try {
                resource.read_register(1, &value);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Resource does not support direct_read, direct_write");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(resource.write_register_64(1, 0), std::runtime_error);
    // A direct access takes the offset itself and needs no map: it reads kBase + 0x0F8, with a
    // null name allowed.
    EXPECT_EQ(resource.direct_mem_read(0x0F8, &value, nullptr), 0);
    EXPECT_EQ(value, 0x22222222u);
}

TEST_F(ArmResource, OwnsTheIdsWhoseTopBitsAreItsType)
{
    for (uint32_t type = 0; type <= 6; ++type) {
        mapped_resource resource(access.get(), type, false);
        // The lowest, one inner and the highest id of type 3: the top four bits decide, as in
        // 0x3ABCDEF0 >> 28 = 3.
        for (const arm_debug_resource_t id : {0x30000000u, 0x3ABCDEF0u, 0x3FFFFFFFu}) {
            EXPECT_EQ(resource.owns_register_id(id), type == 3) << "type " << type << ", id " << std::hex << id;
        }
    }
}

// The lines of the platform log, recorded in a child process.
class ArmResourceLines : public ArmResource {
protected:
    static constexpr int32_t kAllLevels = 0x7FFFFFFF;
};

TEST_F(ArmResourceLines, EveryAccessWritesItsProgressAndAReplayableLine)
{
    mapped_resource memory(access.get(), 3, false);
    mapped_resource registers(access.get(), 3, true);
    // The lambda runs in the child, so what it changes stays there and the test sees just the
    // records.
    const std::vector<LogRecord> records = RecordPlatformLog(kAllLevels, [&] {
        uint32_t value = 0;
        memory.write_register(1, 0x1234);
        registers.read_register(1, &value);
        memory.write_register_64(2, 0x1122334455667788);
    });

    // Each access gives three lines: progress at level 16, the access line at 256, and the end at
    // 16. The progress line of a memory write shows the offset, 0x4, the access line the full
    // address, 0x80400004.
    EXPECT_THAT(
        LevelsAndMessages(records),
        ElementsAre(
            "16 ARM_RESOURCE_BASE memory write to PMCR: Address=0x4, Value=0x1234",
            "256 WRITE_MEM_32: mem.taerror= 0  mem.name=PMCR  mem.address=0x80400004  mem.page=2  mem.value=0x1234  "
            "wkb.script=liveSess.mem.write(2,0x80400004,0x1234,32)\n",
            "16 ARM_RESOURCE_BASE memory write done!",
            "16 ARM_RESOURCE_BASE PMCR register read",
            "256 READ_REG_32: reg.taerror= 0  reg.name=PMCR  reg.wkbname=PMCR  reg.value=0x41  "
            "wkb.script=liveSess.expr.eval(\"PMCR\")\n",
            "16 ARM_RESOURCE_BASE register read done!",
            // The progress line shows the low word of a 64-bit value.
            "16 ARM_RESOURCE_BASE memory write to PMCCNTR: Address=0xf8, Value=0x55667788",
            "256 WRITE_MEM_64: mem.taerror= 0  mem.name=PMCCNTR  mem.address=0x804000f8  mem.page=2  "
            "mem.value=0x1122334455667788  wkb.script=liveSess.mem.write(2,0x804000f8,0x1122334455667788,32)\n",
            "16 ARM_RESOURCE_BASE memory write done!"));
    std::vector<std::string> functions;
    // The by-id calls log nothing of their own: all nine lines come from the direct_ functions
    // they end in.
    for (const LogRecord& record : records) {
        functions.push_back(record.function);
        EXPECT_EQ(record.file, "source/arm_debug/src/arm_resource.cpp");
    }
    EXPECT_THAT(functions, ElementsAre("arm_resource_base::direct_mem_write", "arm_resource_base::direct_mem_write",
                                       "arm_resource_base::direct_mem_write", "arm_resource_base::direct_reg_read",
                                       "arm_resource_base::direct_reg_read", "arm_resource_base::direct_reg_read",
                                       "arm_resource_base::direct_mem_write_64",
                                       "arm_resource_base::direct_mem_write_64",
                                       "arm_resource_base::direct_mem_write_64"));
}

TEST_F(ArmResourceLines, UnnamedAccessesAndFailuresShowInTheirLines)
{
    mapped_resource memory(access.get(), 3, false);
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kBase + 0x004, nullptr, 28));
    const std::vector<LogRecord> records = RecordPlatformLog(kAllLevels, [&] {
        uint32_t value = 0;
        // Without a name the write is reported as UNKNOWN and gets no level 256 line at all.
        memory.direct_mem_write(0x10, 5, nullptr);
        // A failed access still gets its access line, here with taerror 28 and value 0x0, and a
        // level 1 line takes the place of the closing one.
        memory.read_register(1, &value);
    });
    EXPECT_THAT(LevelsAndMessages(records),
                ElementsAre("16 ARM_RESOURCE_BASE memory write to UNKNOWN: Address=0x10, Value=0x5",
                            "16 ARM_RESOURCE_BASE memory write done!",
                            "16 ARM_RESOURCE_BASE memory read from PMCR: Address=0x4",
                            "256 READ_MEM_32: mem.taerror= 28  mem.name=PMCR  mem.address=0x80400004  mem.page=2  "
                            "mem.value=0x0  wkb.script=liveSess.mem.read(2,0x80400004,32)\n",
                            "1 ARM_RESOURCE_BASE memory read failed!"));
}

TEST_F(ArmResourceLines, ARegisterReadSaysWhatItReadsBeforeItChecksTheBundle)
{
    mapped_resource resource(access.get(), 3, true);
    resource.drop_bundle();
    const std::vector<LogRecord> records = RecordPlatformLog(kAllLevels, [&] {
        uint32_t value = 0;
        // A failed expectation in the child would not count in the parent, so a wrong result ends
        // the child with code 2 instead. The order of the calls is the order of the expected
        // lines; the last one shows that a null name is reported ahead of the missing bundle and
        // without a progress line.
        if (resource.direct_reg_read("PMCR", &value) != 4 || resource.direct_reg_write("PMCR", 1) != 5 ||
            resource.direct_mem_write(0, 1, "PMCR") != 5 || resource.direct_reg_read(nullptr, &value) != 4) {
            std::exit(2);
        }
    });
    EXPECT_THAT(LevelsAndMessages(records), ElementsAre("16 ARM_RESOURCE_BASE PMCR register read",
                                   "1 ARM_RESOURCE_BASE register read failed: invalid target adapter!",
                                   "1 ARM_RESOURCE_BASE register write failed: invalid target adapter!",
                                   "1 ARM_RESOURCE_BASE memory write failed: invalid target adapter!",
                                   "1 ARM_RESOURCE_BASE register read failed: register name is NULL"));
}

TEST_F(ArmResourceLines, WithoutLevel256NoAccessLineIsWritten)
{
    mapped_resource memory(access.get(), 3, false);
    // Clearing one bit removes the access line; the progress and closing lines remain, which are
    // the two counted below.
    const std::vector<LogRecord> records = RecordPlatformLog(kAllLevels & ~PLATFORM_LOG_TARGET_ACCESS, [&] {
        memory.write_register(1, 0x1234);
    });
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_TARGET_ACCESS), IsEmpty());
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_COMMON), ::testing::SizeIs(2));
}

}  // namespace
}  // namespace ArmDebugTests
