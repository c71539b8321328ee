// Making a server: the CPU id that keys the property database, the server
// kinds, the silicon version and the debug port's variant, and every way
// creation fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

using namespace EvxServerTesting;
using Outcome = TestTarget::Outcome;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint32_t kSecondVariantDpId = 0x1234567;

using ServerCreation = ServerTest;

TEST_F(ServerCreation, TheHostsCpuIdBecomesTheKeyOfTheDatabase)
{
    const struct {
        const char* rule;
        std::optional<std::uint32_t> idWord;  // none: no identification object
        std::uint32_t cpuId;
        std::uint32_t dpId;
        const char* device;
        std::optional<std::int32_t> key;  // none: no database asked for
    } rows[] = {
        {"no rule", IdWord(5, 1), 1234, 0, "Soc/Other", 1234},
        {"no identification object", std::nullopt, 1234, 0, "", 1234},
        {"five digits from 5", 0, 57654, 0, "Soc/Other", 5700},
        {"Arm debug family, eight digits", IdWord(5, 1), 32123456, 0, "Soc/Other", 32123},
        {"family 700", IdWord(700, 0x23), 42, 0, "Soc/Other", 70000 + 0x23},
        {"family 192: sub-family bit 8 dropped", IdWord(192, 0x1A5), 42, 0, "Soc/Other", 19200 + 0xA5},
        {"family 224", IdWord(224, 0xE01), 42, 0, "Soc/Other", 22400 + 0xE01},
        {"five digits from 5, then family 700", IdWord(700, 1), 51999, 0, "Soc/Other", 70001},
        {"first SMP partner", 0, 3211, 0, "Soc/Other", std::nullopt},
        {"first SMP partner, the other id", 0, 3210, 0, "Soc/Other", std::nullopt},
        {"GLAC block, second variant", 0, 6400, kSecondVariantDpId << 2 | 3, "Soc/Other", 64001},
        {"GLAC block, first variant", 0, 6400, 0x1234, "Soc/Other", 6400},
        {"hexmod type 2", 0, 6500, 0, "Soc/Hexmod2", 65002},
        {"hexmod type 0", 0, 0x19C8, 0, "Soc/Hexmod0", 6600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        EvxPropertyKitTest_ClearCalls();
        TestTarget target(row.idWord ? std::optional<std::string>(row.device) : std::nullopt, row.cpuId);
        target.SetIdWord(row.idWord.value_or(0));
        target.SetDebugWord(1542, row.dpId);
        Held<IOperationServer> server = Create(target);
        if (row.key) {
            EXPECT_THAT(DatabaseKeys(), ElementsAre(*row.key));
        } else {
            EXPECT_FALSE(server);
            EXPECT_THAT(KitCalls(), IsEmpty());
            EXPECT_EQ(TargetOperations::ServerSetupState().firstSmpPartner, &target);
            TargetOperations::ServerSetupState().firstSmpPartner = nullptr;
        }
    }
}

TEST_F(ServerCreation, OnlyTheFirstSmpPartnerIsRemembered)
{
    TestTarget first(std::string("Soc/Smp_1"), 3211);
    TestTarget second(std::string("Soc/Smp_0"), 3210);
    EXPECT_FALSE(Create(first));
    Held<IOperationServer> server = Create(second);
    ASSERT_TRUE(server);
    EXPECT_THAT(DatabaseKeys(), ElementsAre(3210));
    EXPECT_EQ(TargetOperations::ServerSetupState().firstSmpPartner, &first);
    Held<IOperationServer> again = Create(first);
    EXPECT_TRUE(again) << "the partner is served when asked again";
    again.reset();
    EXPECT_EQ(TargetOperations::ServerSetupState().firstSmpPartner, &first) << "until the last server goes";
    server.reset();
    EXPECT_EQ(TargetOperations::ServerSetupState().firstSmpPartner, nullptr);
}

TEST_F(ServerCreation, TheEntityNameLumenarmApiAloneMakesTheArmServer)
{
    const struct {
        std::uint32_t cpuId;
        bool arm;
    } rows[] = {{1001, true}, {1002, false}, {1000, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cpuId);
        TestTarget target(std::string("Soc/Other"), row.cpuId);
        Held<IOperationServer> server = Create(target);
        ASSERT_TRUE(server);
        EXPECT_EQ(dynamic_cast<TargetOperations::ARMOperationServer*>(server.get()) != nullptr, row.arm);
        EXPECT_STREQ(server->GetServerName(), "EVX");
        EXPECT_EQ(EvxPropertyKitTesting::References(server.get()), 1u) << "the host's reference alone";
    }
}

TEST_F(ServerCreation, TheSiliconVersionOfAnArmFamilyCore)
{
    const std::uint32_t armCore = IdWord(321, 1);
    const struct {
        const char* what;
        std::uint32_t idWord;
        std::uint32_t processorId;
        std::optional<std::uint32_t> glacVersion;  // none: no such register
        Outcome read;
        std::int32_t version;
        Texts calls;
    } rows[] = {
        {"family mismatch", IdWord(5, 1), 1000, 0x10000726, Outcome::kAnswer, -1, {}},
        {"sub-family 3", IdWord(321, 3), 1000, 0x10000726, Outcome::kAnswer, -1, {}},
        {"eight digits, sub-family 1", 0, 32101234, 0x10000726, Outcome::kAnswer, 0x07000000,
         {"FindRegister(GLAC_VERSION)", "ReadRegister(7)"}},
        {"eight digits, sub-family 3", 0, 32103234, 0x10000726, Outcome::kAnswer, -1, {}},
        {"0xFFFFFFFF", armCore, 1000, 0xFFFFFFFF, Outcome::kAnswer, 0,
         {"FindRegister(GLAC_VERSION)", "ReadRegister(7)"}},
        {"0x7nn with bits 28-30", armCore, 1000, 0x10000726, Outcome::kAnswer, 0x07000000,
         {"FindRegister(GLAC_VERSION)", "ReadRegister(7)"}},
        {"0x7nn without bits 28-30", armCore, 1000, 0x08000726, Outcome::kAnswer, 0,
         {"FindRegister(GLAC_VERSION)", "ReadRegister(7)"}},
        {"0x926", armCore, 1000, 0x08004926, Outcome::kAnswer, 0x09260011,
         {"FindRegister(GLAC_VERSION)", "ReadRegister(7)"}},
        {"0x968", armCore, 1000, 0x00000968, Outcome::kAnswer, 0x09680000,
         {"FindRegister(GLAC_VERSION)", "ReadRegister(7)"}},
        {"another value", armCore, 1000, 0x00000927, Outcome::kAnswer, 0,
         {"FindRegister(GLAC_VERSION)", "ReadRegister(7)"}},
        {"missing register", armCore, 1000, std::nullopt, Outcome::kAnswer, -1, {"FindRegister(GLAC_VERSION)"}},
        {"failing read", armCore, 1000, 0x10000726, Outcome::kFail, -1,
         {"FindRegister(GLAC_VERSION)", "ReadRegister(7)"}},
        {"throwing read", armCore, 1000, 0x10000726, Outcome::kThrow, -1,
         {"FindRegister(GLAC_VERSION)", "ReadRegister(7)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestTarget target(std::string("Soc/Arm"), row.processorId);
        target.SetIdWord(row.idWord);
        if (row.glacVersion) {
            target.AddRegister("GLAC_VERSION", 7, *row.glacVersion);
        }
        target.SetOutcome("ReadRegister", row.read);
        EXPECT_EQ(OperationServer::ReadGlacVersion(&target), row.version);
        EXPECT_EQ(target.Calls(), row.calls);
    }
    EXPECT_EQ(OperationServer::ReadGlacVersion(nullptr), -1);
    TestTarget withoutIdentification(std::nullopt, 1000);
    EXPECT_EQ(OperationServer::ReadGlacVersion(&withoutIdentification), -1);
}

TEST_F(ServerCreation, TheDatabaseIsAskedForWithTheVersion)
{
    TestTarget target(std::string("Soc/Arm"), 1000);
    target.SetIdWord(IdWord(321, 2));
    target.AddRegister("GLAC_VERSION", 7, 0x08004926);
    Held<IOperationServer> server = Create(target);
    EXPECT_TRUE(server);
    EXPECT_THAT(KitCalls(), Contains("CreatePropertyDB(1000, 128, 153485329)"));
}

TEST_F(ServerCreation, TheDebugPortTellsTheSecondVariant)
{
    const QxTesting::TraceLogCapture log;
    const Texts calls = {"PrepareDebugPort(1536, 1558)", "ReadDebug(1542, 1, 2)"};
    const struct {
        const char* what;
        std::uint32_t word;
        Outcome prepare;
        Outcome read;
        bool match;
        Texts calls;
    } rows[] = {
        {"second variant", kSecondVariantDpId << 2, Outcome::kAnswer, Outcome::kAnswer, true, calls},
        {"the low bits do not count", kSecondVariantDpId << 2 | 1, Outcome::kAnswer, Outcome::kAnswer, true, calls},
        {"first variant", 0x4, Outcome::kAnswer, Outcome::kAnswer, false, calls},
        {"the preparation's answer does not count", kSecondVariantDpId << 2, Outcome::kFail, Outcome::kAnswer, true,
         calls},
        {"failing read", kSecondVariantDpId << 2, Outcome::kAnswer, Outcome::kFail, false, calls},
        {"throwing read", kSecondVariantDpId << 2, Outcome::kAnswer, Outcome::kThrow, false, calls},
        {"throwing preparation", kSecondVariantDpId << 2, Outcome::kThrow, Outcome::kAnswer, false,
         {"PrepareDebugPort(1536, 1558)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestTarget target(std::string("Soc/Dsp"), 6400);
        target.SetDebugWord(1542, row.word);
        target.SetOutcome("PrepareDebugPort", row.prepare);
        target.SetOutcome("ReadDebug", row.read);
        EXPECT_EQ(OperationServer::IsDpIdMatch(&target), row.match);
        EXPECT_EQ(target.Calls(), row.calls);
    }
    EXPECT_THAT(LogRecords(log), ElementsAre("OperationServer: Read DP_ID failed"));
}

TEST_F(ServerCreation, ANullTargetOrACpuWithoutADatabaseGetsNoServer)
{
    const QxTesting::TraceLogCapture log;
    EXPECT_EQ(OperationServer::Create(nullptr, 1, &TestTarget::Released), nullptr);
    TestTarget target(std::string("Soc/Other"), 4321);
    EXPECT_FALSE(Create(target, 5));
    EXPECT_THAT(LogRecords(log), Contains("EVXOperationServer: Failed to get entity name for CPU 4321"));
    EXPECT_THAT(target.ReleasedCookies(), IsEmpty());

    EvxPropertyKitTest_ClearCalls();
    EvxPropertyKitTest_ThrowNext("CreatePropertyDB", "no database");
    TestTarget throwing(std::string("Soc/Other"), 1000);
    EXPECT_FALSE(Create(throwing, 5));
    EXPECT_THAT(KitCalls(), ElementsAre("CreatePropertyDB(1000, 128, -1)")) << "nothing to release";
    EXPECT_THAT(throwing.ReleasedCookies(), IsEmpty());
}

// A failure once the database exists releases it and calls the host back
// once: the job manager's binding throwing while the interface is made, and
// the interface's CPU query throwing while the server is made (the
// interface, registered with lumen by then, goes too).
TEST_F(ServerCreation, AFailedSetUpReleasesTheDatabaseAndCallsTheHostBack)
{
    const struct {
        const char* operation;
        int kind;
    } rows[] = {
        {"GetlumenToolsJobMgrIF", LumenTesting::kLumenError},
        {"GetlumenToolsJobMgrIF", LumenTesting::kOtherError},
        {"QueryCpu", LumenTesting::kLumenError},
        {"QueryCpu", LumenTesting::kOtherError},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.operation) + " " + std::to_string(row.kind));
        const QxTesting::TraceLogCapture log;
        LumenTest_Reset();
        LumenTest_AddCpu("Soc/Other", 12);
        LumenTest_Fail(row.operation, row.kind, "refused");
        EvxPropertyKitTest_ClearCalls();
        TestTarget target(std::string("Soc/Other"), 1000);
        EXPECT_FALSE(Create(target, 77));
        const Texts calls = KitCalls();
        ASSERT_EQ(calls.size(), 2u) << ::testing::PrintToString(calls);
        EXPECT_EQ(calls[0], "CreatePropertyDB(1000, 128, -1)");
        EXPECT_EQ(calls[1].rfind("ReleasePropertyDB(", 0), 0u) << calls[1];
        EXPECT_THAT(target.ReleasedCookies(), ElementsAre(77u));
        EXPECT_THAT(LogRecords(log), Contains("EVXOperationServer: Exception in initialize 1000"));
        EXPECT_EQ(LumenTest_ClientCount(12), 0u) << "no client left registered";
    }
}

TEST_F(ServerCreation, AFailedReleaseOfTheDatabaseStaysInside)
{
    LumenTest_Fail("GetlumenToolsJobMgrIF", LumenTesting::kLumenError, "refused");
    EvxPropertyKitTest_ThrowNext("ReleasePropertyDB", nullptr);
    TestTarget target(std::string("Soc/Other"), 1000);
    EXPECT_FALSE(Create(target, 3));
    EXPECT_THAT(target.ReleasedCookies(), ElementsAre(3u));

    LumenTest_Reset();
    Held<IOperationServer> server = Create(target, 4);
    ASSERT_TRUE(server);
    EvxPropertyKitTest_ThrowNext("ReleasePropertyDB", "refused");
    server.reset();
    EXPECT_THAT(target.ReleasedCookies(), ElementsAre(3u, 4u));
}

}  // namespace
