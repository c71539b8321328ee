/*
 * Checks the register access, memory map and block read that the buffer module takes from its
 * base, against an emulated target. The tests follow one order: describe the buffer in the
 * database, initialise a module from it, inject a fault where one is wanted, then compare the
 * thrown text, the log records and the accesses the emulator noted. Tests that go through several
 * cases empty the database and call SetUp again between them, so that each case starts from its
 * own device.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EmuTgtLinkTesting.h"
#include "onchip_fixture.h"

namespace OnchipTesting {
namespace {

using Qx::Kel::Trace::ETBModule;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class BaseModuleTest : public OnchipTest {};

// Each failure of a register access has its own texts, checked in the order
// of the rows: name, adapter, connection, definition, then the access.
TEST_F(BaseModuleTest, RegisterAccessFailuresKeepTheirOrderAndTexts)
{
    struct Row {
        const char* what;
        // True describes registers that the debugger reaches by name, false registers that lie in
        // memory; the two take different paths and so fail in different ways.
        bool byName;
        std::function<void()> arrange;
        const char* name;
        bool write;
        const char* thrown;
        const char* logged;
    };
    const auto disconnect = [] { EmuTgtLinkTesting::SimulateProcessor(kCpu, false, false); };
    // The fault sits on the address of CTL, the register these rows access, so the access itself
    // fails and not the search for its name.
    const auto badAddress = [] {
        EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kEtbBase + 0x20, nullptr, -1);
    };
    // Here the debugger cannot turn the name into an id, while in the next fault the id is found
    // and the access through it fails.
    const auto badLookup = [] {
        EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultRegisterLookup, 0, "CTL", -1);
    };
    const auto badRegister = [] { EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultRegister, 0, "CTL", -1); };
    // CTRL is unknown here because this buffer calls its control register CTL. The thrown texts
    // leave the register name out; the logged ones carry it for some failures only, and the
    // unknown name is logged for the read but not for the write.
    const Row rows[] = {
        {"null name", false, [] {}, nullptr, false, "Cannot program trace. NULL register name for read.",
         "E ETB receiver: Cannot program trace. NULL register name for read."},
        {"null name", false, [] {}, nullptr, true, "Cannot program trace. NULL register name for write.",
         "E ETB receiver: Cannot program trace. NULL register name for write."},
        {"disconnected", false, disconnect, "CTL", false, "Cannot program trace. Target is disconnected.",
         "E ETB receiver: Cannot program trace. Target is disconnected."},
        {"disconnected", false, disconnect, "CTL", true, "Cannot program trace. Target is disconnected.",
         "E ETB receiver: Cannot program trace. Target is disconnected."},
        {"unknown name", false, [] {}, "CTRL", false, "Cannot program trace. Invalid register name for read.",
         "E ETB receiver: Cannot program trace. Invalid register name for read CTRL."},
        {"unknown name", false, [] {}, "CTRL", true, "Cannot program trace. Invalid register name for write.",
         "E ETB receiver: Cannot program trace. Invalid register name for write."},
        {"bad address", false, badAddress, "CTL", false, "Cannot program trace. Bad memory read address.",
         "E ETB receiver: Cannot program trace. Bad memory read address."},
        {"bad address", false, badAddress, "CTL", true, "Cannot program trace. Bad memory write address.",
         "E ETB receiver: Cannot program trace. Bad memory write address."},
        {"bad lookup", true, badLookup, "CTL", false, "Cannot program trace. Invalid register Id for read.",
         "E ETB receiver: Cannot program trace. Invalid read register Id for CTL."},
        {"bad lookup", true, badLookup, "CTL", true, "Cannot program trace. Invalid register Id for write.",
         "E ETB receiver: Cannot program trace. Invalid write register Id for CTL."},
        {"bad register", true, badRegister, "CTL", false, "Cannot program trace. Register not accessible to read.",
         "E ETB receiver: Cannot program trace. Register CTL not accessible to read."},
        {"bad register", true, badRegister, "CTL", true, "Cannot program trace. Register not accessible to write.",
         "E ETB receiver: Cannot program trace. Register CTL not accessible to write."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + (row.write ? " (write)" : " (read)"));
        database_ = {};
        SetUp();
        // The module is initialised before the row's fault is arranged; in the other order the
        // fault could strike Init, and the row would not reach its register access.
        AddBuffer("ETB11", row.byName, 1, kCpu);
        auto module = Initialised<ETBModule>();
        row.arrange();
        uint32_t value = 0;
        EXPECT_EQ(Thrown([&] {
                      if (row.write) {
                          module->WriteRegister(row.name, 1, 4);
                      } else {
                          module->ReadRegister(row.name, &value, 4);
                      }
                  }),
                  row.thrown);
        EXPECT_THAT(Records(), Contains(row.logged));
    }

    // A module that was never initialised has no adapter to go through, which is reported even
    // though CTL would be a valid name.
    ETBModule uninitialised;
    uint32_t value = 0;
    EXPECT_EQ(Thrown([&] { uninitialised.ReadRegister("CTL", &value); }),
              "Cannot program trace. No target access available.");
    EXPECT_EQ(Thrown([&] { uninitialised.WriteRegister("CTL", 0, 4); }),
              "Cannot program trace. No target access available.");
}

// The access size is divided by the unit size into the adapter's length.
TEST_F(BaseModuleTest, MemoryLengthsCountAddressUnits)
{
    // Four bytes are 4 units of size 1 but only 1 unit of size 4.
    for (const auto& [unitSize, length] : {std::pair<uint32_t, const char*>{1, "length=4"}, {4, "length=1"}}) {
        database_ = {};
        SetUp();
        AddBuffer("ETB11", false, unitSize);
        auto module = Initialised<ETBModule>();
        // The emulated target must count addresses in words as well, or a length of 1 would not
        // stand for the whole register.
        if (unitSize == 4) {
            ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kCpu, kEmuTgtLinkFeatureWordAddressed, true));
        }
        uint32_t value = 0;
        module->ReadRegister("STS", &value);
        // The address is the same in both passes; only the length follows the unit size.
        EXPECT_THAT(AccessesOf("address=0xe000100c"), ElementsAre(HasSubstr("ReadMemory page=0 address=0xe000100c " +
                                                                            std::string(length))));
    }
}

// Ids of debugger registers are asked once; a lookup that failed is asked
// again.
TEST_F(BaseModuleTest, RegisterIdsAreCachedOnlyWhenResolved)
{
    AddBuffer("ETB11", true);
    auto module = Initialised<ETBModule>();
    uint32_t value = 0;
    module->ReadRegister("CTL", &value);
    module->ReadRegister("CTL", &value);
    // Two reads, one lookup: the second read uses the id kept from the first.
    EXPECT_THAT(AccessesOf("GetRegisterId name=CTL"), SizeIs(1));

    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultRegisterLookup, 0, "STS", -1));
    EXPECT_EQ(module->GetRegisterId("STS"), ETBModule::kInvalidRegisterId);
    EXPECT_EQ(module->GetRegisterId("STS"), ETBModule::kInvalidRegisterId);
    // Both calls reached the debugger, so the invalid id was not kept as an answer.
    EXPECT_THAT(AccessesOf("GetRegisterId name=STS"), SizeIs(2));
    // A null name gives the invalid id here, whereas ReadRegister and WriteRegister throw for it.
    EXPECT_EQ(module->GetRegisterId(nullptr), ETBModule::kInvalidRegisterId);
}

// The memory map is widened over the registers only when the first one lies
// in memory.
TEST_F(BaseModuleTest, InitAdmitsTheRegistersMemoryWindow)
{
    AddBuffer("ETB11");
    Initialised<ETBModule>();
    // The window runs from 0xe0001004 to 0xe0001fb8; STS at 0xe000100c, read in an earlier test,
    // lies inside it.
    EXPECT_THAT(AccessesOf("ModifyMemoryMap"), ElementsAre("ModifyMemoryMap start=0xe0001004 endOrSize=0xe0001fb8 result=0"));
    EXPECT_THAT(Records(), Contains("M ETB receiver: Modified memory map for programming module."));

    database_ = {};
    SetUp();
    auto& buffer = AddBuffer("ETB11", true);
    // A memory register added behind the named ones does not bring the window back, since the
    // first register alone decides.
    buffer.AddRegister(ChipIdLookupTesting::DatabaseRegister::Memory("EXTRA", kEtbBase));
    Initialised<ETBModule>();
    EXPECT_THAT(AccessesOf("ModifyMemoryMap"), IsEmpty()) << "the first register is reached by name";

    database_ = {};
    SetUp();
    // With an empty register list there is no first register to look at, and Init must still
    // succeed.
    buffer_ = &database_.AddDevice(kCpu).AddModule("Empty");
    Initialised<ETBModule>();
    EXPECT_THAT(AccessesOf("ModifyMemoryMap"), IsEmpty()) << "no registers";

    database_ = {};
    SetUp();
    AddBuffer("ETB11");
    // The fault is set for the first call, which is the memory map change of Init, so the module
    // is never ready and the error reaches the caller.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, -1));
    EXPECT_EQ(Thrown([&] { Initialised<ETBModule>(); }), "Cannot modify memory map.");
    EXPECT_THAT(Records(), Contains("E ETB receiver: Cannot modify memory map."));

    ETBModule module;
    // The null argument stands where the adapter is expected; Init refuses it with a longer text
    // than the register accesses use.
    EXPECT_EQ(Thrown([&] { module.Init(kCpu, buffer_, nullptr, &database_); }),
              "Cannot program trace. No target access is available.\nEither target is not connected or bad "
              "installation.");
}

// Three failed transfers: the read pointer is put back before each retry.
TEST_F(BaseModuleTest, ReadMemoryBlockTriesThreeTimes)
{
    AddBuffer("ETB11", true, 1, kNamedCpu);
    PlaceBuffer(0x40);
    auto module = Initialised<ETBModule>(kNamedCpu);
    // The block is read at address 0, while the registers are reached by name. The fault therefore
    // stops the transfer but lets the writes of RRP succeed.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kNamedCpu, kEmuTgtLinkFaultAddress, 0, nullptr, -1));
    std::vector<uint32_t> words(16);
    EXPECT_EQ(Thrown([&] { module->ReadMemoryBlock(words.data(), 0, 16, nullptr); }),
              "Cannot program trace. Cannot Read from ETB memory.");
    EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0x0", kNamedCpu), SizeIs(3));
    // No register name was passed to the call, so these writes also show that the module falls
    // back on its own read pointer, RRP.
    EXPECT_THAT(AccessesOf("WriteRegister name=RRP", kNamedCpu), SizeIs(3));
    const std::vector<std::string> records = Records();
    for (const char* retry : {"E ETB receiver: Memory read retry 0.", "E ETB receiver: Memory read retry 1.",
                              "E ETB receiver: Memory read retry 2."}) {
        EXPECT_THAT(records, Contains(retry));
    }
    // The last two checks cover the arguments: a missing destination, then a read pointer name
    // that the buffer does not have.
    EXPECT_EQ(Thrown([&] { module->ReadMemoryBlock(nullptr, 0, 16, nullptr); }),
              "Cannot do memory read. NULL memory buffer pointer.");
    EXPECT_EQ(Thrown([&] { module->ReadMemoryBlock(words.data(), 0, 16, "NOPE"); }),
              "Cannot program trace. Read Pointer register unknown.");
}

}  // namespace
}  // namespace OnchipTesting
