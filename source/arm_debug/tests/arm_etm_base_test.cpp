// The trace-unit model every version shares, seen through an ETMv3.3 unit:
// discovery, the register table and its updates, the resource pool, the
// bounded status wait and the identification reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arm_etm_3p3.h"
#include "arm_etm_fixture.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using EtmModel = EtmTest;

TEST_F(EtmModel, ResourceIdsCarryTypeKindInstanceAndSubSelector)
{
    // The kind starts at bit 22, the instance at bit 16 and the sub-selector at bit 12, below a
    // fixed 0x20000000: 3 << 22 is 0xC00000, 5 << 16 is 0x50000 and 2 << 12 is 0x2000, which adds
    // up to 0x20C52000.
    const arm_debug_resource_t id = arm_etm_base::rsc_id(3, 5, 2);
    EXPECT_EQ(id, 0x20C52000u);
    EXPECT_EQ(arm_etm_base::rsc_kind(id), 3u);
    EXPECT_EQ(arm_etm_base::rsc_instance(id), 5u);
    EXPECT_EQ(arm_etm_base::rsc_sub_selector(id), 2u);
    // Both fields are 6 bits wide, so 63 is the largest value of each and the two must not
    // overlap. Without a third argument the sub-selector is 0.
    EXPECT_EQ(arm_etm_base::rsc_id(63, 63), 0x2FFF0000u);
}

TEST_F(EtmModel, DiscoveryReadsTheConfigurationOnlyOnce)
{
    // MakeUnit returns the unit undiscovered, while the tests that use MakeEtm start from a table
    // and a pool that are already filled.
    const auto etm = MakeUnit<arm_etm_3p3>(kEtmv3Type);
    EXPECT_FALSE(etm->is_discovered());
    std::size_t mark = Mark();
    EXPECT_EQ(etm->discover(), 0);
    EXPECT_TRUE(etm->is_discovered());
    EXPECT_EQ(ReadsOf(mark, kEtmccr), 1);

    mark = Mark();
    // The answer comes from the remembered state; no call of any sort reaches the target.
    EXPECT_EQ(etm->discover(), 0);
    EXPECT_THAT(CallsSince(mark), IsEmpty());
}

TEST_F(EtmModel, ThePoolHoldsOneFreeEntryPerCountedResource)
{
    const auto etm = MakeEtm();
    // The resources that exist once carry instance 0. The counted ones below start at 1 on this
    // version, unlike those of ETMv4, which start at 0.
    std::set<std::pair<uint32_t, uint32_t>> expected = {{13, 0}, {12, 0}, {14, 0}, {10, 0}, {9, 0}};
    for (uint32_t n = 1; n <= 8; ++n) {
        expected.insert({1, n});
    }
    for (uint32_t n = 1; n <= 2; ++n) {
        expected.insert({4, n});  // data value comparators
        expected.insert({6, n});
        expected.insert({8, n});  // external outputs
        expected.insert({7, n});
    }
    std::set<std::pair<uint32_t, uint32_t>> entries;
    for (const auto& [id, count] : etm->resource_pool()) {
        EXPECT_EQ(count, 0);
        EXPECT_EQ(arm_etm_base::rsc_sub_selector(id), 0u);
        entries.insert({arm_etm_base::rsc_kind(id), arm_etm_base::rsc_instance(id)});
    }
    // The set has to match exactly, so an instance 0 of a counted kind or one beyond its count
    // would fail.
    EXPECT_EQ(entries, expected);
}

TEST_F(EtmModel, TheLockIsOpenedWithTheKeyOnlyWhenLocked)
{
    auto etm = MakeUnit<arm_etm_3p3>(kEtmv3Type);
    std::size_t mark = Mark();
    EXPECT_EQ(etm->discover(), 0);
    // The key is the only write of this discovery: unlike on ETMv4, no disabling write to the
    // control register follows.
    EXPECT_THAT(WritesSince(mark), ElementsAre("ETMLAR=0xc5acce55"));
    EXPECT_EQ(Word(kEtmlsr), ArmDebugTesting::CoreSightLock::kUnlocked);

    // Replaces the object but not the emulated target, whose lock is still open from the first
    // discovery. The new unit reads the lock state and leaves out the key.
    etm = std::make_unique<arm_etm_3p3>(access.get(), kEtmv3Type, kEtmTraceId, kEtmBase);
    mark = Mark();
    EXPECT_EQ(etm->discover(), 0);
    EXPECT_THAT(WritesSince(mark), IsEmpty()) << "already open";
}

TEST_F(EtmModel, AFailedDiscoveryLeavesTheUnitUndiscoveredAndTheRetryBuildsOneTable)
{
    EtmCounts counts;
    counts.externalOutputs = 1;  // else ETMEXTOUTEVRn is there once per output
    const auto etm = MakeUnit<arm_etm_3p3>(kEtmv3Type, counts);
    // ETMCCR, ETMLSR, then the key: the last step of discovery fails.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 3, nullptr, 9));
    // The failing step is a write, hence 5. Table and pool are already built at that point, which
    // is what makes the retry interesting.
    EXPECT_EQ(etm->discover(), 5);
    EXPECT_FALSE(etm->is_discovered());
    const std::size_t firstAttempt = etm->register_table().size();

    EXPECT_EQ(etm->discover(), 0);
    EXPECT_TRUE(etm->is_discovered());
    EXPECT_EQ(etm->register_table().size(), firstAttempt);
    // Counts by name, since a second set of records appended by the retry would give each name
    // twice.
    std::map<std::string, int> occurrences;
    for (const etm_register_t& record : etm->register_table()) {
        ++occurrences[record.name];
    }
    for (const auto& [name, count] : occurrences) {
        EXPECT_EQ(count, 1) << name;
    }
    // The pool, too, must come out of the retry with every resource free.
    for (const auto& [id, count] : etm->resource_pool()) {
        EXPECT_EQ(count, 0) << std::hex << id;
    }
}

TEST_F(EtmModel, AFailedConfigurationReadBuildsNothing)
{
    const auto etm = MakeUnit<arm_etm_3p3>(kEtmv3Type);
    // The first call is the ETMCCR read. The resource counts come from it, so after its failure
    // there is nothing to build a table or a pool from.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    EXPECT_EQ(etm->discover(), 4);
    EXPECT_THAT(etm->register_table(), IsEmpty());
    EXPECT_THAT(etm->resource_pool(), IsEmpty());
}

TEST_F(EtmModel, ModifyRegisterChangesOnlyTheMaskedBitsOfTheNamedRecord)
{
    const auto etm = MakeEtm();
    EXPECT_EQ(etm->modify_register("ETMACVR1", 0x12345678, 0xFFFFFFFF), 0);
    // Only the top byte is in the mask: the old 0x00345678 is kept and 0xAB000000 is put in,
    // giving 0xAB345678. The value's bits outside the mask are ignored.
    EXPECT_EQ(etm->modify_register("ETMACVR1", 0xABCD0000, 0xFF000000), 0);
    EXPECT_EQ(TableValue(*etm, "ETMACVR1"), 0xAB345678u);
    EXPECT_EQ(TableValue(*etm, "ETMACVR2"), 0u);

    // An empty mask changes nothing but still answers 0, so the code tells whether the record
    // exists and not whether it was altered.
    EXPECT_EQ(etm->modify_register("ETMACVR1", 0xFFFFFFFF, 0), 0) << "mask 0 still finds the record";
    EXPECT_EQ(TableValue(*etm, "ETMACVR1"), 0xAB345678u);

    EXPECT_EQ(etm->modify_register("etmacvr1", 1, 1), 69) << "names compare exactly";
    EXPECT_EQ(etm->modify_register("ETMCR", 1, 1), 69) << "the control register is not in the table";
    // A null name is treated as not found, whereas read_mmr throws on one.
    EXPECT_EQ(etm->modify_register(nullptr, 1, 1), 69);
}

TEST_F(EtmModel, ModifyRegisterWorksOn32BitsAndSetRegister64OnAllBits)
{
    const auto etm = MakeEtm();
    EXPECT_EQ(etm->set_register_64("ETMACVR3", 0x1122334455667788), 0);
    EXPECT_EQ(TableValue(*etm, "ETMACVR3"), 0x1122334455667788u);
    // The low word 0x55667788 gets its last digit replaced by 9. The upper word 0x11223344 is
    // lost, so a 64-bit value must not be adjusted with modify_register after it has been set.
    EXPECT_EQ(etm->modify_register("ETMACVR3", 0x9, 0xF), 0);
    EXPECT_EQ(TableValue(*etm, "ETMACVR3"), 0x55667789u) << "stored zero-extended";
    EXPECT_EQ(etm->set_register_64("TRCACVR0", 1), 69);
}

TEST_F(EtmModel, EveryRecordIsWrittenByEveryPassAndTheStatusRegardlessOfChange)
{
    const auto etm = MakeEtm();
    for (const etm_register_t& record : etm->register_table()) {
        EXPECT_TRUE(record.changed) << record.name;
        // ETMSR is the one record without the restriction to changed values, so it is written
        // whatever its changed flag says.
        EXPECT_EQ(record.write_only_when_changed, record.name != "ETMSR") << record.name;
        EXPECT_EQ(record.width, etm_register_t::kWidth32) << record.name;
    }
    EXPECT_EQ(etm->control_register().name, "ETMCR");
    EXPECT_FALSE(etm->control_register().changed);
    EXPECT_FALSE(etm->control_register().write_only_when_changed);
    // The control record lives outside the table and starts from this value, not from 0 like the
    // comparator records.
    EXPECT_EQ(etm->control_register().value, 0x840u);
}

// The status wait of a programming pass.
struct StatusWait {
    const char* what;
    std::vector<uint32_t> statusReads;  // what ETMSR answers, in order (then its stored value)
    int failingRead;                    // the n-th ETMSR read fails (0: none)
    // What program_etm answers: 3 both when the state never shows and when a status read fails.
    int result;
    // The number of ETMSR reads expected, a failing one included.
    int reads;
};

void PrintTo(const StatusWait& row, std::ostream* out)
{
    *out << row.what;
}

class EtmStatusWait : public EtmModel, public ::testing::WithParamInterface<StatusWait> {};

TEST_P(EtmStatusWait, ReadsAtMostElevenTimesBackToBack)
{
    const StatusWait& row = GetParam();
    const auto etm = MakeEtm();
    // Keeps the emulated status from following the ETMCR write, so that the queued answers and the
    // stored value alone decide what the wait sees.
    FreezeStatus();
    // A row without queued answers leaves the wait with the stored value at every read.
    if (!row.statusReads.empty()) {
        ASSERT_TRUE(EmuTgtLinkTesting::QueueReads(kCpu, kPage, kEtmsr, row.statusReads.data(),
                                                  static_cast<uint32_t>(row.statusReads.size())));
    }
    // The fault counts all target calls, so the control write shifts the numbers by one: failing
    // read 2 is call 3.
    if (row.failingRead != 0) {
        // The ETMCR write comes first, then the status reads.
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1 + row.failingRead, nullptr, 9));
    }
    const std::size_t mark = Mark();
    EXPECT_EQ(etm->program_etm({false, false, 0}), row.result);
    EXPECT_EQ(ReadsOf(mark, kEtmsr), row.reads);
    // The ETMCR write before the wait is always there, so a single write means that the pass
    // stopped before the table.
    EXPECT_EQ(WritesSince(mark).size() > 1, row.result == 0) << "the table is written only once the state shows";
}

// The wait ends at the answer 2. Ten zeros followed by a 2 still succeed, because the eleventh
// read is the last one allowed; with no 2 by then the pass gives up. A failed read is not
// repeated: with failing read 2 the queued 2 in third place is never fetched.
INSTANTIATE_TEST_SUITE_P(
    , EtmStatusWait,
    ::testing::Values(StatusWait{"never shows", {}, 0, 3, 11},
                      StatusWait{"shows at the third read", {0, 0, 2}, 0, 0, 3},
                      StatusWait{"shows at the eleventh read", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 0, 0, 11},
                      StatusWait{"a failed read ends the wait", {0, 0, 2}, 2, 3, 2},
                      StatusWait{"the first read fails", {2}, 1, 3, 1}));

TEST_F(EtmModel, AFailingTableWriteEndsThePass)
{
    const auto etm = MakeEtm();
    // The fault is tied to an address and not to a call number, so the test does not depend on how
    // many writes come before ETMACVR2.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, Etmacvr(2), nullptr, 9));
    const std::size_t mark = Mark();
    EXPECT_EQ(etm->program_etm({false, false, 0}), 5);
    const std::vector<std::string> writes = WritesSince(mark);
    ASSERT_FALSE(writes.empty());
    // The failed write is recorded as well, and being the last entry it proves that no later
    // record was attempted.
    EXPECT_EQ(writes.back(), "ETMACVR2=0x0 failed");
}

TEST_F(EtmModel, ReadMmrReadsTheUnitAndKeepsTheUpperHalf)
{
    const auto etm = MakeUnit<arm_etm_3p3>(kEtmv3Type);
    // The filled upper half shows that only the low 32 bits are replaced. The ETMv4 unit clears
    // the upper half instead.
    uint64_t value = 0xAAAAAAAA00000000;
    const std::size_t mark = Mark();
    EXPECT_EQ(etm->read_mmr("ETMIDR", &value), 0) << "no discovery needed";
    EXPECT_EQ(value, 0xAAAAAAAA4114F253u);
    // The whole call list is compared: one 4-byte read at offset 0x1E4 of the unit, with no lock
    // access before it.
    EXPECT_THAT(CallsSince(mark),
                ElementsAre("ReadMemory page=2 address=0x800301e4 length=4 data=0x4114f253 result=0"));
}

TEST_F(EtmModel, ReadMmrAcceptsOnlyTheIdentificationRegisters)
{
    const auto etm = MakeEtm();
    const std::map<std::string, uint64_t> readable = {
        {"ETMCR", kEtmcr},
        {"ETMCCR", kEtmccr},
        {"ETMCCER", kEtmBase + 0x1E8},
        {"ETMSYNCFR", kEtmBase + 0x1E0},
        {"ETMIDR", kEtmidr},
    };
    for (const auto& [name, address] : readable) {
        uint64_t value = 0;
        const std::size_t mark = Mark();
        EXPECT_EQ(etm->read_mmr(name.c_str(), &value), 0) << name;
        EXPECT_EQ(ReadsOf(mark, address), 1) << name;
    }
    // ETMLSR is a register discovery itself reads, yet it is refused here by name. The refusal
    // comes before any target access and does not touch the output.
    for (const char* name : {"ETMTECR1", "ETMLSR", "etmidr", "TRCIDR0", ""}) {
        uint64_t value = 7;
        const std::size_t mark = Mark();
        EXPECT_EQ(etm->read_mmr(name, &value), 2) << name;
        EXPECT_EQ(value, 7u);
        EXPECT_THAT(CallsSince(mark), IsEmpty()) << name;
    }
}

TEST_F(EtmModel, ReadMmrRefusesNullArgumentsAndReportsAFailedRead)
{
    const auto etm = MakeEtm();
    uint64_t value = 7;
    const std::vector<std::pair<const char*, uint64_t*>> nullArguments = {{nullptr, &value}, {"ETMIDR", nullptr}};
    for (const auto& [name, out] : nullArguments) {
        // Written out instead of using EXPECT_THROW because the message is checked too. If the
        // call returns normally, ADD_FAILURE reports it.
        try {
            etm->read_mmr(name, out);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "mmr_name or mmr_value was NULL");
        }
    }
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kEtmidr, nullptr, 9));
    // A failed target read answers 4, in contrast to the 2 of an unknown name, and the output
    // keeps its old value.
    EXPECT_EQ(etm->read_mmr("ETMIDR", &value), 4);
    EXPECT_EQ(value, 7u);
}

}  // namespace
}  // namespace ArmDebugTests
