#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bwt2.h"
#include "evx_testing/log_recorder.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_identity.h"
#include "ip_testing/ownership_model.h"
#include "ip_testing/system_trace_master_models.h"
#include "uString.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::Bwt2Model;
using IpTesting::OwnershipModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint64_t Register(uint32_t offset)
{
    return kCellBase + offset;
}

// A configuration that configure takes: mode 0, the shortest period, no
// filter.
Bwt2Config_t Accepted()
{
    Bwt2Config_t config{};
    config.sample_period = 4096;
    return config;
}

std::vector<std::string> Items(const Bwt2Config_t& config)
{
    char text[1024];
    EXPECT_EQ(BWT2_format_decode_info(&config, text, sizeof text), kIpOk);
    std::vector<std::string> items;
    QX_KEL::uString::Split(items, text, ";");
    return items;
}

class Bwt2 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    void TearDown() override { BWT2_close(handle); }

    void Open() { ASSERT_EQ(BWT2_open(&access, &handle), kIpOk); }

    SimulatedCells cells;
    Bwt2Model probe{kProcessor, kPage, kCellBase, kBwt2ModuleId};
    IpTargetAccess_t record = cells.Record();
    IpTargetAccess_t* access = &record;
    Bwt2Handle* handle = nullptr;
};

TEST_F(Bwt2, OpenVerifiesTheModuleBeforeItClaimsTheProbe)
{
    const struct {
        uint32_t owner;
        int result;
        uint32_t ownerAfter;
    } cases[] = {
        {OwnershipModel::kFree, kIpOk, OwnershipModel::kThisDebugger},
        {OwnershipModel::kThisDebugger, kIpOk, OwnershipModel::kThisDebugger},
    };
    for (const auto& row : cases) {
        probe.SetOwner(row.owner);
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(BWT2_open(&access, &handle), row.result) << row.owner;
        EXPECT_EQ(cells.Log(mark).front(), mem_read_line(kPage, Register(0), kBwt2ModuleId << 16));
        EXPECT_EQ(probe.Owner(), row.ownerAfter);
        EXPECT_EQ(BWT2_close(handle), kIpOk);
        handle = nullptr;
    }

    // Another owner keeps the probe after the one withdrawal and request.
    probe.SetOwner(OwnershipModel::kAnotherOwner);
    probe.Stick(Bwt2Model::kProbeOwn);
    EXPECT_EQ(BWT2_open(&access, &handle), kIpOwnership);
    EXPECT_EQ(handle, nullptr);

    // A probe of another module is not touched.
    probe.SetWord(Bwt2Model::kProbeId, (kBwt2ModuleId + 1) << 16 | 0xF000FFFF);
    probe.SetOwner(OwnershipModel::kFree);
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(BWT2_open(&access, &handle), kIpIdentityMismatch);
    EXPECT_THAT(cells.Writes(mark), IsEmpty());
    EXPECT_EQ(handle, nullptr);

    probe.FailReads(Bwt2Model::kProbeId);
    EXPECT_EQ(BWT2_open(&access, &handle), kIpReadFailure);
    IpTargetAccess_t* noRecord = nullptr;
    EXPECT_EQ(BWT2_open(&noRecord, &handle), kIpBadParameter);
    EXPECT_EQ(BWT2_open(&access, nullptr), kIpBadParameter);
}

// Sets one attribute's value or mask field, whatever its width.
using AttributeSetter = std::function<void(Bwt2Config_t&, uint16_t)>;
#define ATTRIBUTE(k)                                                                                              \
    [](Bwt2Config_t& c, uint16_t v) { c.attr##k##_value = static_cast<decltype(c.attr##k##_value)>(v); },      \
        [](Bwt2Config_t& c, uint16_t v) { c.attr##k##_mask = static_cast<decltype(c.attr##k##_mask)>(v); }

TEST_F(Bwt2, AttributesArePackedIntoTheQualifierAndMaskWordsAsTheHardwareLaysThemOut)
{
    const struct {
        const char* what;
        AttributeSetter value;
        AttributeSetter mask;
        uint16_t field;
        uint32_t words[4];
    } cases[] = {
        {"attribute 0 over words 0 and 1", ATTRIBUTE(0), 0xABC, {0xAE000000, 0x01400000, 0, 0}},
        {"attribute 2 over words 2 and 0", ATTRIBUTE(2), 0x3F, {0x01000000, 0, 0xF8000000, 0}},
        {"attribute 3 over words 2 and 0", ATTRIBUTE(3), 0xC5, {0x00300000, 0, 0x00500000, 0}},
        {"attribute 8, word 0", ATTRIBUTE(8), 0xFFF, {0x00000FFF, 0, 0, 0}},
        {"attribute 9, word 1", ATTRIBUTE(9), 0xF, {0, 0xF0000000, 0, 0}},
        {"attribute 15, word 1", ATTRIBUTE(15), 0x3FF, {0, 0x000003FF, 0, 0}},
        {"attribute 24, word 2", ATTRIBUTE(24), 1, {0, 0, 0x00000001, 0}},
        {"attribute 25, word 3", ATTRIBUTE(25), 1, {0, 0, 0, 0x10000000}},
        {"boolean attribute 1 takes bit 0 only", ATTRIBUTE(1), 0xFE, {0, 0, 0, 0}},
        {"attribute 29, word 3", ATTRIBUTE(29), 0xFF, {0, 0, 0, 0x000FF000}},
        {"attribute 30, word 3", ATTRIBUTE(30), 0xFFF, {0, 0, 0, 0x00000FFF}},
    };
    Open();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        for (const bool masks : {false, true}) {
            Bwt2Config_t config = Accepted();
            (masks ? row.mask : row.value)(config, row.field);
            ASSERT_EQ(BWT2_configure(handle, &config), kIpOk);
            const std::vector<std::string> items = Items(config);
            ASSERT_EQ(items.size(), 15u);
            for (int word = 0; word < 4; ++word) {
                const uint32_t qualifier = masks ? 0 : row.words[word];
                const uint32_t mask = masks ? row.words[word] : 0;
                EXPECT_EQ(probe.Qualifier(word), qualifier) << "FILT_QUAL" << word;
                EXPECT_EQ(probe.Mask(word), mask) << "FILT_MASK" << word;
                EXPECT_EQ(items[7 + word], std::to_string(qualifier));
                EXPECT_EQ(items[11 + word], std::to_string(mask));
            }
        }
    }
}

TEST_F(Bwt2, ConfigureWritesTheProbeInOrder)
{
    Open();
    Bwt2Config_t config = Accepted();
    config.sample_period = 0x12345;
    config.mode = 2;
    config.master_group = 0xD;
    config.addr_low_lsb = 0x89ABCDEF;
    config.addr_low_msb = 0x1234;
    config.addr_range_flag = 1;
    config.addr_high_lsb = 0xFFFF0000;
    config.addr_high_msb = 0xFFFF;
    config.attr4_value = 15;
    config.attr4_mask = 15;
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(BWT2_configure(handle, &config), kIpOk);

    std::vector<std::string> expected = {
        mem_write_line(kPage, Register(Bwt2Model::kProbeSampPeriod), 0x48),
        mem_write_line(kPage, Register(Bwt2Model::kProbeCntl), 0x5004),
        mem_write_line(kPage, Register(Bwt2Model::kFiltAddrLowLsb), 0x89ABCDEF),
        mem_write_line(kPage, Register(Bwt2Model::kFiltAddrLowMsb), 0x80001234),
        mem_write_line(kPage, Register(Bwt2Model::kFiltAddrHighLsb), 0xFFFF0000),
        mem_write_line(kPage, Register(Bwt2Model::kFiltAddrHighMsb), 0xFFFF),
    };
    // Attribute 4 in word 0 of the qualifiers and of the masks.
    for (uint32_t word = 0; word < 8; ++word) {
        expected.push_back(
            mem_write_line(kPage, Register(Bwt2Model::kFiltQual0 + 4 * word), word % 4 == 0 ? 0xF0000 : 0));
    }
    EXPECT_EQ(cells.Writes(mark), expected);
    EXPECT_EQ(cells.Log(mark).front(), mem_read_line(kPage, Register(Bwt2Model::kProbeStatus), 0));
}

TEST_F(Bwt2, ConfigureRefusesWhatIsOutOfRangeAtItsStep)
{
    Open();
    for (const uint32_t period : {4095u, 16777216u}) {
        Bwt2Config_t config = Accepted();
        config.sample_period = period;
        const std::size_t mark = cells.Mark();
        EXPECT_EQ(BWT2_configure(handle, &config), kIpBadParameter) << period;
        EXPECT_THAT(cells.Log(mark), IsEmpty()) << period;
    }
    EXPECT_EQ(BWT2_configure(handle, nullptr), kIpBadParameter);

    Bwt2Config_t config = Accepted();
    std::size_t mark = cells.Mark();
    ASSERT_EQ(BWT2_configure(handle, &config), kIpOk);
    EXPECT_EQ(cells.Writes(mark).front(), mem_write_line(kPage, Register(Bwt2Model::kProbeSampPeriod), 4));

    // Mode 3, not chosen: refused after the period was written.
    config.mode = 3;
    mark = cells.Mark();
    EXPECT_EQ(BWT2_configure(handle, &config), kIpBadParameter);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Register(Bwt2Model::kProbeSampPeriod), 4)));

    // An attribute over its limit: refused after the address registers.
    const struct {
        const char* what;
        AttributeSetter value;
        AttributeSetter mask;
        uint16_t field;
    } overLimit[] = {
        {"attribute 0 value 4096", ATTRIBUTE(0), 4096},
        {"attribute 4 value 16", ATTRIBUTE(4), 16},
        {"attribute 15 value 1024", ATTRIBUTE(15), 1024},
        {"attribute 28 value 4", ATTRIBUTE(28), 4},
    };
    for (const auto& row : overLimit) {
        for (const bool masks : {false, true}) {
            Bwt2Config_t limited = Accepted();
            (masks ? row.mask : row.value)(limited, row.field);
            mark = cells.Mark();
            EXPECT_EQ(BWT2_configure(handle, &limited), kIpBadParameter) << row.what << (masks ? " mask" : "");
            const std::vector<std::string> writes = cells.Writes(mark);
            ASSERT_EQ(writes.size(), 6u) << row.what;
            EXPECT_EQ(writes.back(), mem_write_line(kPage, Register(Bwt2Model::kFiltAddrHighMsb), 0));
        }
    }
}

TEST_F(Bwt2, ConfigureStopsARunningProbeFirst)
{
    Open();
    Bwt2Config_t config = Accepted();
    ASSERT_EQ(BWT2_configure(handle, &config), kIpOk);
    ASSERT_EQ(BWT2_enable(handle), kIpOk);
    ASSERT_TRUE(probe.Running());

    const std::size_t mark = cells.Mark();
    ASSERT_EQ(BWT2_configure(handle, &config), kIpOk);
    EXPECT_EQ(cells.Writes(mark).front(), mem_write_line(kPage, Register(Bwt2Model::kProbeCntl), 0x8));
    EXPECT_FALSE(probe.Running());
    EXPECT_EQ(probe.Control() & 0x9, 0u);

    ASSERT_EQ(BWT2_enable(handle), kIpOk);
    probe.StickStatus(true);
    EXPECT_EQ(BWT2_configure(handle, &config), kIpNotProgrammed);
}

TEST_F(Bwt2, EnableAndDisableCheckTheStatusUnlessTold)
{
    for (const uint8_t noStatusCheck : {0, 1}) {
        SCOPED_TRACE(noStatusCheck);
        Open();
        Bwt2Config_t config = Accepted();
        config.mode = 1;
        config.no_status_check = noStatusCheck;
        ASSERT_EQ(BWT2_configure(handle, &config), kIpOk);

        std::size_t mark = cells.Mark();
        EXPECT_EQ(BWT2_enable(handle), kIpOk);
        EXPECT_EQ(probe.Control(), 0xBu);
        EXPECT_EQ(cells.Log(mark).size(), noStatusCheck != 0 ? 1u : 3u);
        mark = cells.Mark();
        EXPECT_EQ(BWT2_disable(handle), kIpOk);
        EXPECT_EQ(probe.Control(), 0x2u);
        EXPECT_EQ(cells.Log(mark).size(), noStatusCheck != 0 ? 1u : 3u);

        // A probe whose status does not follow.
        probe.StickStatus(true);
        const int expected = noStatusCheck != 0 ? kIpOk : kIpNotProgrammed;
        EXPECT_EQ(BWT2_enable(handle), expected);
        probe.SetRunning(true);
        EXPECT_EQ(BWT2_disable(handle), expected);
        probe.StickStatus(false);
        probe.SetRunning(false);
        EXPECT_EQ(BWT2_close(handle), kIpOk);
        handle = nullptr;
    }
}

TEST_F(Bwt2, FailedAccessesAndANullHandleGiveTheirCodes)
{
    EXPECT_EQ(BWT2_enable(nullptr), kIpBadParameter);
    EXPECT_EQ(BWT2_disable(nullptr), kIpBadParameter);
    EXPECT_EQ(BWT2_close(nullptr), kIpBadParameter);
    Bwt2Config_t config = Accepted();
    EXPECT_EQ(BWT2_configure(nullptr, &config), kIpBadParameter);

    Open();
    probe.FailWrites(Bwt2Model::kFiltQual0 + 8);
    EXPECT_EQ(BWT2_configure(handle, &config), kIpWriteFailure);
    probe.FailWrites(Bwt2Model::kProbeCntl);
    EXPECT_EQ(BWT2_enable(handle), kIpWriteFailure);
    probe.FailReads(Bwt2Model::kProbeStatus);
    EXPECT_EQ(BWT2_configure(handle, &config), kIpReadFailure);
}

TEST(Bwt2Format, FifteenItemsWithTheUpperHalfOfEachAddressFirst)
{
    Bwt2Config_t config{};
    config.sample_period = 65535;
    char text[1024];
    ASSERT_EQ(BWT2_format_decode_info(&config, text, sizeof text), kIpOk);
    std::string expected = "MASTERNAME;0;65535";
    for (int item = 0; item < 12; ++item) {
        expected += ";0";
    }
    EXPECT_EQ(std::string(text), expected);

    // The target's default record: all addresses, mode not chosen.
    config.mode = 3;
    config.addr_high_lsb = 0xFFFFFFFF;
    config.addr_high_msb = 0xFFFF;
    config.addr_low_msb = 0x12;
    config.addr_low_lsb = 7;
    config.addr_range_flag = 1;
    const std::vector<std::string> items = Items(config);
    ASSERT_EQ(items.size(), 15u);
    EXPECT_THAT(std::vector<std::string>(items.begin(), items.begin() + 7),
                ElementsAre("MASTERNAME", "3", "65535", "2147483666", "7", "65535", "4294967295"));

    // A short buffer gets the text cut and terminated.
    char shortText[12];
    ASSERT_EQ(BWT2_format_decode_info(&config, shortText, sizeof shortText), kIpOk);
    EXPECT_EQ(std::string(shortText), "MASTERNAME;");
    EXPECT_EQ(BWT2_format_decode_info(nullptr, text, sizeof text), kIpBadParameter);
}

TEST_F(Bwt2, EveryOperationButTheFormatterWritesItsEntryRecord)
{
    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY);
    Open();
    Bwt2Config_t config = Accepted();
    ASSERT_EQ(BWT2_configure(handle, &config), kIpOk);
    ASSERT_EQ(BWT2_enable(handle), kIpOk);
    ASSERT_EQ(BWT2_disable(handle), kIpOk);
    char text[1024];
    ASSERT_EQ(BWT2_format_decode_info(&config, text, sizeof text), kIpOk);
    ASSERT_EQ(BWT2_close(handle), kIpOk);
    handle = nullptr;
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY),
                ElementsAre("4 BWT2_open: (none)", "4 verify_module_id: (none)", "4 claim_module: (none)",
                            "4 BWT2_configure: (none)", "4 BWT2_enable: (none)", "4 BWT2_disable: (none)",
                            "4 BWT2_close: (none)"));
}

}  // namespace
