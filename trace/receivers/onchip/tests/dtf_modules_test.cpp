/*
 * Runs three formatter drivers against register models placed at kEtbBase and compares the
 * register writes, the values left in the model and the log records with the expected ones. A test
 * builds the model first, then the module through Formatter, which adds the device definition and
 * initialises the module on it. Written and AccessesOf look the module's accesses up afterwards.
 * The table tests run several rows in one fixture, so a row begins with Restart, before its own
 * model and module exist.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "dtf_modules.h"
#include "ip_testing/trace_formatter_models.h"
#include "onchip_fixture.h"

namespace OnchipTesting {
namespace {

using ChipIdLookupTesting::DatabaseEntry;
using IpTesting::DtfModel;
using IpTesting::RadtfModel;
using IpTesting::Vell5DtfModel;
using Lock = IpTesting::CoreSightCellModel::Lock;
using Qx::Kel::Trace::DTFModule;
using Qx::Kel::Trace::RADTFModule;
using Qx::Kel::Trace::VELL5DTFModule;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// The only register sits at offset 0, so its accesses land on kEtbBase itself.
constexpr EtbRegister kDtfRegisters[] = {{"DTFCR", 0x000, "DTFCR"}};
constexpr EtbRegister kVell5Registers[] = {{"IP_SYS_CNTL", 0x000, "IP_SYS_CNTL"}};
// The offsets come from the model's own constants, so the definition and the model cannot disagree
// about where a register is.
constexpr EtbRegister kRadtfRegisters[] = {
    {"DTFCR", RadtfModel::kDtfcr, "DTFCR"},
    {"ATBID", RadtfModel::kAtbId, "ATBID"},
    {"ID", RadtfModel::kId, "ID"},
    {"TAGSET", RadtfModel::kTagSet, "TAGSET"},
    {"TAGCLR", RadtfModel::kTagClr, "TAGCLR"},
    {"LOCK", RadtfModel::kLockAccess, "LOCK"},
    {"LOCK_STATUS", RadtfModel::kLockStatus, "LOCK_STATUS"},
};

class DtfModulesTest : public OnchipTest {
protected:
    // A fresh target and database for the next row of a table.
    void Restart()
    {
        // Replacing the database drops the device of the row before, so the row can define kCpu
        // again. The earlier module and model are locals of the loop body and already gone, so
        // nothing still uses the old entries.
        database_ = {};
        SetUp();
    }

    // The device kCpu with the formatter's definition of the type at
    // kEtbBase, and a module of the class on it.
    template <typename Module, std::size_t N>
    std::unique_ptr<Module> Formatter(const EtbRegister (&registers)[N], const char* type)
    {
        // The definition has to be in the database before the module is initialised. Callers name
        // Module themselves, as no argument lets it be deduced; N follows from the register array.
        AddBuffer(registers, type, false, 1, kCpu);
        return Initialised<Module>();
    }

    // Call this after Formatter, which puts kCpu into the database. The static_cast does not check
    // that the entry really is a DatabaseEntry.
    DatabaseEntry& Device() { return static_cast<DatabaseEntry&>(*database_.FindEntry(kCpu)); }
};

// The formatter's ownership handshake: bit 0 of DTFCR must show within 5
// reads of the request; Flush adds 0x10 to the value the Enable read back.
TEST_F(DtfModulesTest, OwnershipEnableAndFlushOfTheFormatter)
{
    struct Row {
        const char* what;
        // How many reads of DTFCR still show no grant. With 4 the fifth read shows it, the last
        // one the module makes; with 5 the module has given up before the grant would appear.
        unsigned grantReads;
        bool enable;  // Enable, then Flush; else only Flush
        const char* thrown;
        // A successful Enable reads once more after the grant: 1 + 1 = 2 when granted at once, 5 +
        // 1 = 6 at the fifth read. A failing one stops after its 5 polls. Flush reads nothing, as
        // the first row shows.
        unsigned dtfcrReads;
        std::vector<uint32_t> writes;
    };
    // 0x1 is the request for ownership, and a refused Enable writes nothing after it. A granted
    // one goes on with 0x2 and 0xE, and the flush then writes 0xE + 0x10 = 0x1E. Without an Enable
    // the kept value is 0, so the flush writes 0x10.
    const Row rows[] = {
        {"flush before enable", 0, false, "", 0, {0x10}},
        {"granted at once", 0, true, "", 2, {0x1, 0x2, 0xE, 0x1E}},
        {"granted at the fifth read", 4, true, "", 6, {0x1, 0x2, 0xE, 0x1E}},
        {"granted too late", 5, true, "DTF ownership failed.", 5, {0x1}},
        {"never granted", DtfModel::kNever, true, "DTF ownership failed.", 5, {0x1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Restart();
        DtfModel model(kCpu, 0, kEtbBase);
        model.SetGrantReads(row.grantReads);
        auto module = Formatter<DTFModule>(kDtfRegisters, "dtf");
        std::string thrown;
        if (row.enable) {
            thrown = Thrown([&] { module->Enable(); });
        }
        EXPECT_EQ(thrown, row.thrown);
        // Rows without an Enable come here with an empty text and flush too. After a failed Enable
        // the flush is left out, so the writes show what the failure alone did.
        if (thrown.empty()) {
            module->Flush();
        }
        EXPECT_EQ(model.DtfcrReads(), row.dtfcrReads);
        EXPECT_THAT(Written(DtfModel::kDtfcr), ElementsAreArray(row.writes));
        if (*row.thrown != '\0') {
            EXPECT_THAT(Records(), Contains("M ETB receiver: DTF cannot be owned."));
        }
    }
}

TEST_F(DtfModulesTest, DisableClearsTheControl)
{
    DtfModel model(kCpu, 0, kEtbBase);
    auto module = Formatter<DTFModule>(kDtfRegisters, "dtf");
    module->Enable();
    module->Disable();
    // Disable writes plain 0 instead of taking single bits out of 0xE, so nothing the Enable set
    // remains.
    EXPECT_THAT(Written(DtfModel::kDtfcr), ElementsAre(0x1u, 0x2u, 0xEu, 0x0u));
    EXPECT_EQ(model.Dtfcr(), 0u);
}

// Each operation changes its one bit of the 16-bit IP_SYS_CNTL with 2-byte
// accesses, so the next halfword register is never written.
TEST_F(DtfModulesTest, TheVell5FormatterChangesOneBitInHalfwords)
{
    struct Row {
        const char* what;
        uint16_t before;
        std::function<void(VELL5DTFModule&)> operation;
        uint16_t after;
        const char* record;
    };
    // Enable sets bit 8 (0x0001 becomes 0x0101), disable clears it (0x0500 becomes 0x0400) and
    // flush sets bit 10 (0x0100 becomes 0x0500). The start values hold another bit as well, which
    // has to survive where the operation does not own it.
    const Row rows[] = {
        {"enable", 0x0001, [](VELL5DTFModule& m) { m.Enable(); }, 0x0101,
         "M ETB receiver: Write IP_SYS_CNTL for enable VELL5 DTF=0x101."},
        {"disable", 0x0500, [](VELL5DTFModule& m) { m.Disable(); }, 0x0400,
         "M ETB receiver: Write IP_SYS_CNTL for disable VELL5 DTF=0x400."},
        {"flush", 0x0100, [](VELL5DTFModule& m) { m.Flush(); }, 0x0500,
         "M ETB receiver: Write IP_SYS_CNTL for flush VELL5 DTF=0x500."},
    };
    // The halfword after the register starts with a value that no row writes, so a stray write
    // there shows.
    constexpr uint16_t kNext = 0xA5C3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Restart();
        Vell5DtfModel model(kCpu, 0, kEtbBase, row.before, kNext);
        auto module = Formatter<VELL5DTFModule>(kVell5Registers, "vell5dtf");
        row.operation(*module);
        EXPECT_EQ(model.IpSysCntl(), row.after);
        EXPECT_EQ(model.Next(), kNext);
        EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001000 length=2 "), SizeIs(1));
        EXPECT_THAT(AccessesOf("WriteMemory page=0 address=0xe0001000 length=2 "), SizeIs(1));
        // A 4-byte read and write back would leave kNext unchanged, so the width is checked in the
        // access log as well. Without Read or Write in front, the text covers both directions.
        EXPECT_THAT(AccessesOf("Memory page=0 address=0xe0001000 length=4 "), IsEmpty());
        EXPECT_THAT(Written(Vell5DtfModel::kIpSysCntl), ElementsAre(row.after));
        EXPECT_THAT(Records(), Contains(row.record));
    }
}

// The ADTF: the lock, the claim, the ATB id from the device's
// characteristic, the reset and enable through DTFCR; flush and discard on
// the second version only.
TEST_F(DtfModulesTest, TheAdtfSequences)
{
    enum class Operation { Enable, Disable, Flush, Discard, Keep };
    struct Row {
        const char* what;
        uint32_t id;
        Lock lock;
        uint32_t dtfcr;
        const char* atbIdCharacteristic;  // null: none
        // A failed ATBID write does not stop the Enable: it is logged, nothing is thrown and both
        // DTFCR writes still follow.
        bool atbIdWriteFails;
        Operation operation;
        const char* thrown;
        std::vector<uint32_t> dtfcrWrites;
        std::vector<uint32_t> atbIdWrites;
        const char* record;  // null: none to look for
    };
    // Bits of DTFCR an operation does not own are kept. Enable on 0x100 sets bit 6 (0x140), then
    // clears it and sets bits 0 and 1 (0x103). Disable clears bit 0, so 0x103 becomes 0x102. Flush
    // raises bit 7 and drops it again: 0x83, 0x3. Discard turns 0x1 into 0x13, keep turns 0x3 into
    // 0x11: both set bit 4, and bit 1 tells them apart. The ATB id is read as hexadecimal; "2z" is
    // refused as a whole and gives the default 0x60, not 2.
    const Row rows[] = {
        {"enable", 0x21, Lock::LockedUntilKey, 0x100, nullptr, false, Operation::Enable, "", {0x140, 0x103}, {0x60},
         "M ETB receiver: Set the ATDF ATB ID - Write ATBID=0x60."},
        {"ATB id of the device", 0x21, Lock::Open, 0, "2a", false, Operation::Enable, "", {0x40, 0x3}, {0x2A},
         nullptr},
        {"ATB id that is no number", 0x21, Lock::Open, 0, "2z", false, Operation::Enable, "", {0x40, 0x3}, {0x60},
         nullptr},
        {"ATBID write fails", 0x21, Lock::Open, 0, nullptr, true, Operation::Enable, "", {0x40, 0x3}, {},
         "M ETB receiver: Write to ATBID failed."},
        {"stays locked", 0x21, Lock::StaysLocked, 0, nullptr, false, Operation::Enable,
         "Cannot unlock ADTF Module. Please check for connection.", {}, {}, "E ETB receiver: Unlock ADTF Module fail."},
        {"disable", 0x21, Lock::Open, 0x103, nullptr, false, Operation::Disable, "", {0x102}, {},
         "M ETB receiver: Disable ADTF = Write DTFCR=0x102."},
        {"flush v2", 0x21, Lock::Open, 0x3, nullptr, false, Operation::Flush, "", {0x83, 0x3}, {},
         "M ETB receiver: In Flush ADTF After with ID=0x21."},
        {"flush v1", 0x11, Lock::Open, 0x3, nullptr, false, Operation::Flush, "", {}, {},
         "M ETB receiver: In Flush ADTF After with ID=0x11."},
        {"discard v2", 0x21, Lock::Open, 0x1, nullptr, false, Operation::Discard, "", {0x13}, {},
         "M ETB receiver : Discard Nop - Write DTFCR=0x13."},
        {"keep v2", 0x21, Lock::Open, 0x3, nullptr, false, Operation::Keep, "", {0x11}, {}, nullptr},
        {"discard v1", 0x11, Lock::Open, 0x1, nullptr, false, Operation::Discard, "", {}, {},
         "W ETB receiver DISCARD_NOP() is not support by ADTFv1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Restart();
        RadtfModel model(kCpu, 0, kEtbBase, row.id);
        model.SetLock(row.lock);
        model.SetDtfcr(row.dtfcr);
        if (row.atbIdWriteFails) {
            model.FailWrites(RadtfModel::kAtbId);
        }
        auto module = Formatter<RADTFModule>(kRadtfRegisters, "radtf");
        if (row.atbIdCharacteristic != nullptr) {
            // Set after the module was initialised and still used, because Enable looks the
            // characteristic up itself.
            Device().SetCharacteristic("DEV_CHAR_ATB_ID", row.atbIdCharacteristic);
        }
        const std::string thrown = Thrown([&] {
            switch (row.operation) {
            case Operation::Enable:
                module->Enable();
                break;
            case Operation::Disable:
                module->Disable();
                break;
            case Operation::Flush:
                module->Flush();
                break;
            case Operation::Discard:
                module->DISCARD_NOP(true);
                break;
            case Operation::Keep:
                module->DISCARD_NOP(false);
                break;
            }
        });
        EXPECT_EQ(thrown, row.thrown);
        EXPECT_THAT(Written(RadtfModel::kDtfcr), ElementsAreArray(row.dtfcrWrites));
        // The row with the failing write is judged by its log record instead of the list of
        // writes.
        if (!row.atbIdWriteFails) {
            EXPECT_THAT(Written(RadtfModel::kAtbId), ElementsAreArray(row.atbIdWrites));
        }
        if (row.record != nullptr) {
            EXPECT_THAT(Records(), Contains(row.record));
        }
        const std::vector<uint32_t> keyWrites = Written(RadtfModel::kLockAccess);
        if (row.operation == Operation::Enable) {
            // An open lock gets no key. Otherwise the key is written exactly once, even when the
            // lock does not give way, and the claim is taken only after the unlock succeeded.
            EXPECT_THAT(keyWrites, ElementsAreArray(row.lock == Lock::Open ? std::vector<uint32_t>{}
                                                                           : std::vector<uint32_t>{0xC5ACCE55}));
            EXPECT_EQ(model.ClaimTags(), *row.thrown == '\0' ? 1u : 0u);
        } else if (row.operation == Operation::Disable) {
            // Disable gives back what Enable took: 0 to the lock register, and claim tag 1 cleared
            // through TAGCLR.
            EXPECT_THAT(keyWrites, ElementsAre(0u));
            EXPECT_THAT(Written(RadtfModel::kTagClr), ElementsAre(1u));
        } else {
            EXPECT_THAT(keyWrites, IsEmpty());
        }
    }
}

// The cell id is read once; the ATB id follows the characteristic at every
// Enable and keeps its value while there is none.
TEST_F(DtfModulesTest, TheAdtfKeepsItsIdsAcrossCalls)
{
    RadtfModel model(kCpu, 0, kEtbBase, 0x21);
    model.SetLock(Lock::Open);
    auto module = Formatter<RADTFModule>(kRadtfRegisters, "radtf");
    module->Flush();
    module->DISCARD_NOP(true);
    module->Flush();
    // Three operations that depend on the version cause one read of the id register, at offset 8.
    EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001008"), SizeIs(1));

    Device().SetCharacteristic("DEV_CHAR_ATB_ID", "0x11");
    module->Enable();
    Device().SetCharacteristic("DEV_CHAR_ATB_ID", "");
    module->Enable();
    // "0x11" is accepted with its prefix, as "2a" is without one. The second Enable repeats 0x11
    // and does not fall back to 0x60.
    EXPECT_THAT(Written(RadtfModel::kAtbId), ElementsAre(0x11u, 0x11u));
    module->Disable();
    // One Disable ends the claim after two Enables, so claims are not counted.
    EXPECT_EQ(model.ClaimTags(), 0u);
    EXPECT_THAT(Records(), Not(Contains(testing::StartsWith("E "))));
}

}  // namespace
}  // namespace OnchipTesting
