// The CoreSight STM the trace export programs: the words of its registers
// for the transmitter's settings, in order, from the simulated processor's
// access log; a failed write; and the trace id OpenCSD's STM decoder reads
// from the STMTCSR written.
#include <opencsd/c_api/opencsd_c_api.h>

#include <cstring>

#include "cs_stm_operation.h"
#include "xmtr_operation.h"
#include "module_fixture.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using ModuleTesting::Part;
using ModuleTesting::Writes;
using PropertyParts::Flag;
using PropertyParts::Number;
using ReferenceCounting::Held;
using TargetOperations::CS_STMOperation;
using TargetOperations::IProperty;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct StmParts {
    static constexpr const char* kDatabase = "cs_stm_parts.xml";
    static constexpr std::uint32_t kBase = 0x54000000;
};

class CsStmOperationTest : public ModuleTesting::ModuleTest<CS_STMOperation, StmParts> {
protected:
    // The transmitter's tree of these parts given to the STM, which then
    // exports under the trace id.
    bool Export(std::vector<Part> parts, std::uint32_t traceId, std::string& error)
    {
        Held<IProperty> tree = Tree(std::move(parts));
        module_->SetRootProperty(tree.get());
        return module_->InitialXmtrCore(true, nullptr, traceId, error);
    }
};

TEST_F(CsStmOperationTest, TheSettingsBecomeTheRegistersInOrder)
{
    const Writes unlock = {{0xFB0, 0xC5ACCE55}};
    const auto after = [&](Writes writes) {
        writes.insert(writes.begin(), unlock.begin(), unlock.end());
        return writes;
    };
    const struct {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t traceId;
        Writes writes;
    } rows[] = {
        {"nothing selected", {}, 0x25, after({{0xE20, 0}, {0xE70, 0}, {0xE00, 0}, {0xE90, 0}, {0xE80, 0x250001}})},
        {"timestamps at frequency F before any port register",
         {{"timestamps"}, {"frequency", Number(50000000)}},
         0x25,
         after({{0xE8C, 50000000}, {0xE20, 0}, {0xE70, 0}, {0xE00, 0}, {0xE90, 0}, {0xE80, 0x250003}})},
        {"compression, triggers and the synchronisation value alone",
         {{"compression"}, {"trigger on write"}, {"trigger multi"}, {"sync value", Number(3)}},
         0x01,
         after({{0xE20, 0}, {0xE70, 0x11}, {0xE00, 0}, {0xE90, 3}, {0xE80, 0x10021}})},
        {"the synchronisation mode with V = 3",
         {{"sync value", Number(3)}, {"sync mode"}},
         0x25,
         after({{0xE20, 0}, {0xE70, 0}, {0xE00, 0}, {0xE90, 0x1180}, {0xE80, 0x250001}})},
        {"ports 0 and 5", {{"port 0"}, {"port 5"}}, 0x25,
         after({{0xE20, 0x21}, {0xE70, 0}, {0xE00, 0x21}, {0xE90, 0}, {0xE80, 0x250001}})},
        {"ports 0 and 5 without port enables",
         {{"port 0"}, {"port 5"}, {"no port enables"}},
         0x25,
         after({{0xE20, 0x21}, {0xE70, 0}, {0xE00, 0}, {0xE90, 0}, {0xE80, 0x250001}})},
        {"ports 0 and 5 without port triggers",
         {{"port 0"}, {"port 5"}, {"no port triggers"}},
         0x25,
         after({{0xE20, 0}, {0xE70, 0}, {0xE00, 0x21}, {0xE90, 0}, {0xE80, 0x250001}})},
        {"a clear timestamp flag", {{"timestamps", Flag(false)}, {"trigger multi", Flag(false)}}, 0x25,
         after({{0xE20, 0}, {0xE70, 0}, {0xE00, 0}, {0xE90, 0}, {0xE80, 0x250001}})},
        {"trace id 0xA5 masked to its seven bits", {}, 0xA5,
         after({{0xE20, 0}, {0xE70, 0}, {0xE00, 0}, {0xE90, 0}, {0xE80, 0x250001}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ForgetWrites();
        std::string error;
        EXPECT_TRUE(Export(row.parts, row.traceId, error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(Written(), row.writes);
    }
}

TEST_F(CsStmOperationTest, AFailedWriteStopsTheExportWithItsText)
{
    const struct {
        std::uint32_t failing;
        std::size_t writtenBefore;
        const char* message;
    } rows[] = {
        {0xFB0, 0, "ExportCS_STMTrace: Error 0-0 in InitialXmtrCore() - Memory write failed"},
        {0xE8C, 1, "CS_STMOperation: Error 0 in Enable() - Memory write failed"},
        {0xE00, 4, "CS_STMOperation: Error in InitialXmtrCore() - Memory write failed"},
        {0xE80, 6, "CS_STMOperation: Error in InitialXmtrCore() - Memory write failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        SetUp();
        const QxTesting::TraceLogCapture trace;
        FailWritesTo(row.failing);
        std::string error;
        EXPECT_FALSE(Export({{"timestamps"}, {"port 0"}}, 0x25, error));
        EXPECT_EQ(error, "Memory write failed");
        EXPECT_EQ(Written().size(), row.writtenBefore);
        EXPECT_THAT(trace.Lines(), Contains(HasSubstr(row.message)));
    }
}

TEST_F(CsStmOperationTest, WithoutATreeOrAnInterfaceNothingIsWritten)
{
    Held<CS_STMOperation> bare(new CS_STMOperation());
    std::string error;
    EXPECT_FALSE(bare->InitialXmtrCore(true, nullptr, 0x25, error)) << "no tree, no interface";
    Held<CS_STMOperation> rootless(new CS_STMOperation());
    rootless->AttachAdapter(&target_);
    EXPECT_FALSE(rootless->InitialXmtrCore(true, nullptr, 0x25, error)) << "no tree";
    EXPECT_THAT(Written(), IsEmpty());
    EXPECT_EQ(error, "");
}

TEST_F(CsStmOperationTest, SetUpReadsTheBaseAndTheRegistersAreNamed)
{
    EXPECT_EQ(module_->BaseAddress(), kBase);
    EXPECT_EQ(module_->GetRegisterName(kBase + 0xE8C), "STMTSFREQR");
    EXPECT_EQ(module_->GetRegisterName(kBase + 0xE84), "Unknown register");
    EXPECT_EQ(module_->GetRegisterName(kBase + 0xFB0), "CS_STM_LOCK_CONTROL");
    EXPECT_FALSE(module_->IsEnabled(0x8000000F));
    module_->SetActive(true);
    EXPECT_TRUE(module_->IsEnabled(0));
}

// The trace id OpenCSD's STM decoder takes from an STMTCSR.
std::uint32_t DecodersTraceId(std::uint32_t tcsr)
{
    dcd_tree_handle_t tree = ocsd_create_dcd_tree(OCSD_TRC_SRC_SINGLE, 0);
    EXPECT_NE(tree, C_API_INVALID_TREE_HANDLE);
    ocsd_stm_cfg config;
    std::memset(&config, 0, sizeof config);
    config.reg_tcsr = tcsr;
    unsigned char id = 0;
    EXPECT_EQ(ocsd_dt_create_decoder(tree, OCSD_BUILTIN_DCD_STM, OCSD_CREATE_FLG_PACKET_PROC, &config, &id), OCSD_OK);
    ocsd_destroy_dcd_tree(tree);
    return id;
}

TEST_F(CsStmOperationTest, OpenCsdReadsTheTraceIdOfTheWrittenControlWord)
{
    const struct {
        std::uint32_t given;
        std::uint32_t decoded;
    } rows[] = {{0x01, 0x01}, {0x25, 0x25}, {0x6F, 0x6F}, {0xA5, 0x25}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        ForgetWrites();
        std::string error;
        ASSERT_TRUE(Export({{"timestamps"}}, row.given, error));
        const Writes written = Written();
        ASSERT_FALSE(written.empty());
        ASSERT_EQ(written.back().first, 0xE80u);
        EXPECT_EQ(DecodersTraceId(written.back().second), row.decoded);
    }
}

// A transmitter as the factory makes it, before its database is read: no
// CoreSight STM sub-operation and no source of either STM kind.
TEST(XmtrConstruction, AFreshTransmitterHoldsNoStmAndNoSource)
{
    Held<TargetOperations::XMTROperation> transmitter(new TargetOperations::XMTROperation());
    EXPECT_TRUE(transmitter->CsStmOperations().empty());
    EXPECT_TRUE(transmitter->StmPorts().empty());
    EXPECT_TRUE(transmitter->CsStmPorts().empty());
    Held<TargetOperations::IOperation> copy(transmitter->Clone());
    auto* copied = dynamic_cast<TargetOperations::XMTROperation*>(copy.get());
    ASSERT_NE(copied, nullptr) << "a copy keeps the class";
    EXPECT_TRUE(copied->CsStmOperations().empty());
}

}  // namespace
