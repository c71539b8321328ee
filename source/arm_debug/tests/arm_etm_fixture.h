// A trace unit at its own base on the simulated processor, with the
// behaviour the unit relies on.
// - ETMv3.3 and PTM: ETMCCR and ETMIDR read as preset, ETMSR bit 1 follows
//   ETMCR bit 10 (the programming bit) unless frozen, only ETMSR bit 2 takes
//   a written value, and the CoreSight software lock.
// - ETMv4: TRCIDR4 and TRCIDR0 read as preset, the software lock, an OS lock
//   that 1 locks and 0 opens (locked at first), and TRCSTATR bit 1 (the
//   programmers' model is stable) set while TRCPRGCTLR bit 0 is clear, unless
//   frozen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "arm_debug_fixture.h"
#include "arm_debug_testing/id_register_presets.h"
#include "arm_debug_testing/unit_models.h"
#include "arm_etm_3p3.h"
#include "arm_etm_4.h"
#include "arm_etm_base.h"
#include "arm_ptm_1p1.h"

namespace ArmDebugTests {

constexpr uint64_t kEtmBase = 0x80030000;
constexpr uint32_t kEtmTraceId = 0x21;
constexpr uint32_t kEtmv3Type = 1;
constexpr uint32_t kPtmType = 4;

constexpr uint64_t kEtmcr = kEtmBase + 0x000;
constexpr uint64_t kEtmccr = kEtmBase + 0x004;
constexpr uint64_t kEtmsr = kEtmBase + 0x010;
constexpr uint64_t kEtmtssc = kEtmBase + 0x018;
constexpr uint64_t kEtmtecr2 = kEtmBase + 0x01C;
constexpr uint64_t kEtmtecr1 = kEtmBase + 0x024;
constexpr uint64_t kEtmidr = kEtmBase + 0x1E4;
constexpr uint64_t kEtmlar = kEtmBase + 0xFB0;
constexpr uint64_t kEtmlsr = kEtmBase + 0xFB4;
constexpr uint64_t kEtmoslar = kEtmBase + 0x300;
constexpr uint64_t kEtmoslsr = kEtmBase + 0x304;

constexpr uint32_t kProgrammingBit = 1u << 10;

inline uint64_t Etmacvr(uint32_t n)
{
    return kEtmBase + 0x040 + 4 * (n - 1);
}

inline uint64_t Etmactr(uint32_t n)
{
    return kEtmBase + 0x080 + 4 * (n - 1);
}

inline uint64_t Etmdcvr(uint32_t n)
{
    return kEtmBase + 0x0C0 + 8 * (n - 1);
}

inline uint64_t Etmdcmr(uint32_t n)
{
    return kEtmBase + 0x100 + 8 * (n - 1);
}

// What ETMCCR says the unit has.
struct EtmCounts {
    uint32_t pairs = 4;
    uint32_t dataComparators = 2;
    uint32_t counters = 2;
    bool sequencer = true;
    uint32_t externalInputs = 1;
    uint32_t externalOutputs = 2;
    uint32_t contextIdComparators = 2;
    bool startStop = true;

    uint32_t Word() const
    {
        return pairs | dataComparators << 4 | counters << 13 | (sequencer ? 1u : 0u) << 16 | externalInputs << 17 |
               externalOutputs << 20 | contextIdComparators << 24 | (startStop ? 1u : 0u) << 26;
    }
};

// The register names of the unit's addresses, for the lists of writes.
inline std::map<uint64_t, std::string> EtmNames()
{
    std::map<uint64_t, std::string> names = {
        {kEtmcr, "ETMCR"},           {kEtmBase + 0x008, "ETMTRIGGER"}, {kEtmsr, "ETMSR"},
        {kEtmtssc, "ETMTSSCR"},      {kEtmtecr2, "ETMTECR2"},          {kEtmBase + 0x020, "ETMTEEVR"},
        {kEtmtecr1, "ETMTECR1"},     {kEtmBase + 0x030, "ETMVDEVR"},   {kEtmBase + 0x034, "ETMVDCR1"},
        {kEtmBase + 0x038, "ETMVDCR2"}, {kEtmBase + 0x03C, "ETMVDCR3"}, {kEtmBase + 0x19C, "ETMSQR"},
        {kEtmBase + 0x1BC, "ETMCIDCMR"}, {kEtmBase + 0x1EC, "ETMEXTINSELR"}, {kEtmBase + 0x200, "ETMTRACEIDR"},
        {kEtmoslar, "ETMOSLAR"},     {kEtmlar, "ETMLAR"},
    };
    const char* const sequencer[] = {"ETMSQ12EVR", "ETMSQ21EVR", "ETMSQ23EVR",
                                     "ETMSQ31EVR", "ETMSQ32EVR", "ETMSQ13EVR"};
    for (uint32_t index = 0; index < 6; ++index) {
        names[kEtmBase + 0x180 + 4 * index] = sequencer[index];
    }
    for (uint32_t n = 1; n <= 16; ++n) {
        const std::string number = std::to_string(n);
        names[Etmacvr(n)] = "ETMACVR" + number;
        names[Etmactr(n)] = "ETMACTR" + number;
    }
    for (uint32_t n = 1; n <= 4; ++n) {
        const std::string number = std::to_string(n);
        names[Etmdcvr(n)] = "ETMDCVR" + number;
        names[Etmdcmr(n)] = "ETMDCMR" + number;
        names[kEtmBase + 0x140 + 4 * (n - 1)] = "ETMCNTRLDVR" + number;
        names[kEtmBase + 0x150 + 4 * (n - 1)] = "ETMCNTENR" + number;
        names[kEtmBase + 0x160 + 4 * (n - 1)] = "ETMCNTRLDEVR" + number;
        names[kEtmBase + 0x170 + 4 * (n - 1)] = "ETMCNTVR" + number;
        names[kEtmBase + 0x1A0 + 4 * (n - 1)] = "ETMEXTOUTEVR" + number;
    }
    for (uint32_t n = 1; n <= 3; ++n) {
        names[kEtmBase + 0x1B0 + 4 * (n - 1)] = "ETMCIDCVR" + std::to_string(n);
    }
    return names;
}

// ETMv4
constexpr uint32_t kEtmv4Type = 3;

constexpr uint64_t kTrcprgctlr = kEtmBase + 0x004;
constexpr uint64_t kTrcstatr = kEtmBase + 0x00C;
constexpr uint64_t kTrcconfigr = kEtmBase + 0x010;
constexpr uint64_t kTrceventctl0r = kEtmBase + 0x020;
constexpr uint64_t kTrcvictlr = kEtmBase + 0x080;
constexpr uint64_t kTrcidr0 = kEtmBase + 0x1E0;
constexpr uint64_t kTrcidr4 = kEtmBase + 0x1F0;
constexpr uint64_t kTrcoslar = kEtmBase + 0x300;
constexpr uint64_t kTrcoslsr = kEtmBase + 0x304;
constexpr uint64_t kTrclar = kEtmBase + 0xFB0;
constexpr uint64_t kTrclsr = kEtmBase + 0xFB4;

inline uint64_t Trcrsctlr(uint32_t n)
{
    return kEtmBase + 0x200 + 4 * n;
}

inline uint64_t Trcssccr(uint32_t n)
{
    return kEtmBase + 0x280 + 4 * n;
}

inline uint64_t Trcacvr(uint32_t n)
{
    return kEtmBase + 0x400 + 8 * n;
}

inline uint64_t Trcacatr(uint32_t n)
{
    return kEtmBase + 0x480 + 8 * n;
}

// The ETMv4 register names of the unit's addresses, for the lists of writes.
inline std::map<uint64_t, std::string> Etmv4Names()
{
    std::map<uint64_t, std::string> names = {
        {kTrcprgctlr, "TRCPRGCTLR"},          {kTrcconfigr, "TRCCONFIGR"},         {kTrceventctl0r, "TRCEVENTCTL0R"},
        {kEtmBase + 0x024, "TRCEVENTCTL1R"}, {kEtmBase + 0x02C, "TRCSTALLCTLR"}, {kEtmBase + 0x030, "TRCTSCTLR"},
        {kEtmBase + 0x034, "TRCSYNCPR"},     {kEtmBase + 0x040, "TRCTRACEIDR"},  {kTrcvictlr, "TRCVICTLR"},
        {kEtmBase + 0x084, "TRCVIIECTLR"},   {kEtmBase + 0x088, "TRCVISSCTLR"},  {kTrcoslar, "TRCOSLAR"},
        {kTrclar, "TRCLAR"},
    };
    for (uint32_t n = 0; n < 16; ++n) {
        const std::string number = std::to_string(n);
        names[Trcacvr(n)] = "TRCACVR" + number;
        names[Trcacatr(n)] = "TRCACATR" + number;
        names[kEtmBase + 0x500 + 8 * n] = "TRCDVCVR" + number;
        names[kEtmBase + 0x580 + 8 * n] = "TRCDVCMR" + number;
        names[kEtmBase + 0x600 + 8 * n] = "TRCCIDCVR" + number;
        names[kEtmBase + 0x640 + 8 * n] = "TRCVMIDCVR" + number;
    }
    for (uint32_t n = 0; n < 32; ++n) {
        names[Trcrsctlr(n)] = "TRCRSCTLRn" + std::to_string(n);
    }
    for (uint32_t n = 0; n < 8; ++n) {
        names[Trcssccr(n)] = "TRCSSCCRn" + std::to_string(n);
        names[kEtmBase + 0x2A0 + 4 * n] = "TRCSSCSRn" + std::to_string(n);
    }
    return names;
}

inline arm_debug_resource_t Id(uint32_t kind, uint32_t instance, uint32_t subSelector = 0)
{
    return arm_etm_base::rsc_id(kind, instance, subSelector);
}

// "<name>@0x<offset>=0x<value>" of each record, in table order.
inline std::vector<std::string> Records(const arm_etm_base& unit)
{
    std::vector<std::string> records;
    for (const etm_register_t& record : unit.register_table()) {
        char text[96];
        std::snprintf(text, sizeof(text), "%s@0x%llx=0x%llx", record.name.c_str(),
                      static_cast<unsigned long long>(record.offset), static_cast<unsigned long long>(record.value));
        records.push_back(text);
    }
    return records;
}

// A comparator set that a control refuses, and the answer.
struct RefusedSet {
    const char* what;
    arm_debug_resource_t control;
    arm_debug_etm_comparator_set_t set;
    int result;
};

inline void PrintTo(const RefusedSet& row, std::ostream* out)
{
    *out << row.what;
}

class EtmTest : public ArmDebugTest {
protected:
    // A unit of that class over the models, not yet discovered.
    template <typename Unit>
    std::unique_ptr<Unit> MakeUnit(uint32_t etmType, const EtmCounts& counts = {})
    {
        configuration_ = std::make_unique<ArmDebugTesting::ReadOnlyBits>(kCpu, kPage, kEtmccr, 0xFFFFFFFF,
                                                                         counts.Word());
        identification_ = std::make_unique<ArmDebugTesting::ReadOnlyBits>(kCpu, kPage, kEtmidr, 0xFFFFFFFF,
                                                                          0x4114F253);
        lock_ = std::make_unique<ArmDebugTesting::CoreSightLock>(kCpu, kPage, kEtmlar, kEtmlsr);
        programming_ = std::make_unique<ArmDebugTesting::StatusFollowsControl>(kCpu, kPage, kEtmcr, kProgrammingBit,
                                                                               kEtmsr, 1u << 1);
        statusBits_ = std::make_unique<ArmDebugTesting::WriteMask>(kCpu, kPage, kEtmsr, 1u << 2);
        names_ = EtmNames();
        return std::make_unique<Unit>(access.get(), etmType, kEtmTraceId, kEtmBase);
    }

    // An ETMv4 unit of that class over the ETMv4 models, not yet discovered.
    template <typename Unit = arm_etm_4>
    std::unique_ptr<Unit> MakeEtmv4Unit(const ArmDebugTesting::Etmv4Resources& resources = {}, uint32_t events = 4)
    {
        configuration_ = ArmDebugTesting::Etmv4IdRegister4(resources).InMemory(kCpu, kPage, kTrcidr4);
        identification_ = ArmDebugTesting::Etmv4IdRegister0(events).InMemory(kCpu, kPage, kTrcidr0);
        lock_ = std::make_unique<ArmDebugTesting::CoreSightLock>(kCpu, kPage, kTrclar, kTrclsr);
        osLock_ = std::make_unique<ArmDebugTesting::OsLock>(kCpu, kPage, kTrcoslar, kTrcoslsr,
                                                            ArmDebugTesting::OsLock::kLockedBit, 1);
        programming_ = std::make_unique<ArmDebugTesting::StatusFollowsControl>(
            kCpu, kPage, kTrcprgctlr, 1u << 0, kTrcstatr, 1u << 1,
            ArmDebugTesting::StatusFollowsControl::kSetWhileClear);
        names_ = Etmv4Names();
        return std::make_unique<Unit>(access.get(), kEtmv4Type, kEtmTraceId, kEtmBase);
    }

    // The same, discovered.
    std::unique_ptr<arm_etm_4> MakeEtmv4(const ArmDebugTesting::Etmv4Resources& resources = {}, uint32_t events = 4)
    {
        std::unique_ptr<arm_etm_4> unit = MakeEtmv4Unit(resources, events);
        EXPECT_EQ(unit->discover(), 0);
        return unit;
    }

    // The same, discovered.
    template <typename Unit>
    std::unique_ptr<Unit> MakeDiscovered(uint32_t etmType, const EtmCounts& counts = {})
    {
        std::unique_ptr<Unit> unit = MakeUnit<Unit>(etmType, counts);
        EXPECT_EQ(unit->discover(), 0);
        return unit;
    }

    std::unique_ptr<arm_etm_3p3> MakeEtm(const EtmCounts& counts = {})
    {
        return MakeDiscovered<arm_etm_3p3>(kEtmv3Type, counts);
    }

    std::unique_ptr<arm_ptm_1p1> MakePtm(const EtmCounts& counts = {})
    {
        return MakeDiscovered<arm_ptm_1p1>(kPtmType, counts);
    }

    // The status bit (ETMSR bit 1, TRCSTATR bit 1) no longer follows the
    // control word.
    void FreezeStatus() { programming_->Freeze(true); }

    // The id the unit hands out for that kind.
    template <typename Unit>
    static arm_debug_resource_t Acquire(Unit& unit, uint32_t kind)
    {
        arm_debug_resource_t id = 0;
        EXPECT_EQ(unit.acquire_rsc(kind, &id), 0) << "kind " << kind;
        return id;
    }

    // How many hold it; -1 without a pool entry.
    static int32_t UseCount(const arm_etm_base& unit, arm_debug_resource_t id)
    {
        const auto entry = unit.resource_pool().find(id);
        return entry != unit.resource_pool().end() ? entry->second : -1;
    }

    // The table's value of the first record of that name.
    static uint64_t TableValue(const arm_etm_base& unit, const std::string& name)
    {
        for (const etm_register_t& record : unit.register_table()) {
            if (record.name == name) {
                return record.value;
            }
        }
        ADD_FAILURE() << name << " is not in the table";
        return 0;
    }

    // Named by the registers of the version last made.
    std::vector<std::string> WritesSince(std::size_t mark) const { return ArmDebugTest::WritesSince(mark, names_); }

    // The reads of one word from the mark on.
    static int ReadsOf(std::size_t mark, uint64_t address)
    {
        char prefix[64];
        std::snprintf(prefix, sizeof(prefix), "ReadMemory page=%u address=0x%llx ", kPage,
                      static_cast<unsigned long long>(address));
        int reads = 0;
        for (const std::string& call : CallsSince(mark)) {
            reads += call.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return reads;
    }

private:
    std::unique_ptr<ArmDebugTesting::ReadOnlyBits> configuration_;
    std::unique_ptr<ArmDebugTesting::ReadOnlyBits> identification_;
    std::unique_ptr<ArmDebugTesting::CoreSightLock> lock_;
    std::unique_ptr<ArmDebugTesting::StatusFollowsControl> programming_;
    std::unique_ptr<ArmDebugTesting::WriteMask> statusBits_;
    std::unique_ptr<ArmDebugTesting::OsLock> osLock_;
    std::map<uint64_t, std::string> names_;
};

}  // namespace ArmDebugTests
