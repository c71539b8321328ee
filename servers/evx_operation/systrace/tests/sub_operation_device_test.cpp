// The sub-operations' device data: their function's base address and master
// ids from the device identifier's MOD_CONFIGINFO, and the characteristics
// of the target's processor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ReferenceCounting.h"
#include "host_testing/test_target.h"
#include "qx_testing/scoped_environment.h"
#include "cpu_descriptor.h"
#include "evx_job_manager_interface.h"
#include "setup_services.h"
#include "sub_operation.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using HostTesting::TestTarget;
using ReferenceCounting::Held;
using TargetOperations::ServerSetupState;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The registered id that has a record in the test's device data. 0x90006000, used further down,
// has none.
constexpr std::uint32_t kFunction = 0x90005000;
// Logged when no function table can be had at all, not when the table merely lacks the id.
constexpr const char* kNoConfiguration = "SubOperation: Failed to get MOD_CONFIGINFO information from device database";

// A bare sub-operation with its server, registered id and target already in place. Either pointer
// may be null, which is how the tests reach the paths without a target or a server.
class Function : public TargetOperations::SubOperation {
public:
    Function(TargetOperations::IHostTarget* target, TargetOperations::OperationServer* server)
    {
        SetOperationServer(server);
        SetRegisteredId(kFunction);
        // Set directly, without AttachAdapter(), so the job manager that AttachAdapter() provides
        // is not part of this setup.
        adapter_ = target;
    }

private:
    // The private destructor keeps the object off the stack and away from a plain delete; it goes
    // when its last reference is released, so the tests keep it in a Held.
    ~Function() override = default;
};

class SubOperationDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable names the file of device data, so it is set before the lookup is first
        // asked for.
        environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(EVX_SYSTRACE_TEST_DATA) + "/sub_operation_devices.txt");
        ASSERT_NE(TargetOperations::GetChipIdLookup(), nullptr);
        // The table belongs to the whole process. Emptying it makes each test work from records
        // selected through its own target_ instead of those an earlier test left.
        ServerSetupState().functionTable.clear();
        ServerSetupState().systemProfilingTarget = &target_;
    }

    void TearDown() override
    {
        ServerSetupState().functionTable.clear();
        // target_ dies with the fixture, so the process-wide pointer to it must not outlive the
        // test.
        ServerSetupState().systemProfilingTarget = nullptr;
    }

    TestTarget target_{std::string("Subop/Device")};
    // A made-up address that only has to differ from null; nothing may dereference it.
    TargetOperations::OperationServer* const server_ = reinterpret_cast<TargetOperations::OperationServer*>(0x10);
    QxTesting::ScopedEnvironment environment_;
};

TEST_F(SubOperationDeviceTest, TheBaseAddressIsThatOfTheRegisteredFunction)
{
    const QxTesting::TraceLogCapture trace;
    Held<Function> function(new Function(&target_, server_));
    // SetUp() left the table empty, so this first call also has it filled through the
    // system-profiling target.
    EXPECT_EQ(function->GetModuleBaseAddress(), 0x4A005000u);
    function->SetRegisteredId(0x90006000);
    EXPECT_EQ(function->GetModuleBaseAddress(), 0u);
    EXPECT_THAT(trace.Lines(), Not(Contains(HasSubstr(kNoConfiguration)))) << "no match is silent";

    // Without a system-profiling target the table stays empty: logged on
    // every call.
    ServerSetupState().functionTable.clear();
    ServerSetupState().systemProfilingTarget = nullptr;
    EXPECT_EQ(function->GetModuleBaseAddress(), 0u);
    EXPECT_EQ(function->GetModuleBaseAddress(), 0u);
    std::size_t logged = 0;
    for (const std::string& line : trace.Lines()) {
        // The capture covers the whole test, and the check above found no such line, so the two
        // counted here come from the last two calls. A failed attempt is not remembered: the next
        // call tries again.
        logged += line.find(kNoConfiguration) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(logged, 2u);
}

TEST_F(SubOperationDeviceTest, MasterIdsComeFromTheFunctionsModuleWhileActive)
{
    // Master ids are found through the function's record, so the table is filled before they are
    // asked for.
    ASSERT_TRUE(TargetOperations::SelectFunctionTable());
    Held<Function> function(new Function(&target_, server_));
    EXPECT_EQ(function->GetFirstMasterId(), 0xFFFFFFFFu) << "inactive";
    function->SetActive(true);
    EXPECT_EQ(function->GetFirstMasterId(), 0x3Au);
    const struct {
        std::uint32_t index;
        std::uint32_t id;
    } rows[] = {{0, 0x3A}, {1, 0xFFFFFFFF}, {2, 0xFFFFFFFF}};
    // The module has a single id. Index 0 gives the same 0x3A as GetFirstMasterId(), and the
    // indexes past it give 0xFFFFFFFF, the same answer as for an inactive function.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(function->GetMasterId(row.index), row.id);
    }
    function->SetRegisteredId(0x90006000);
    EXPECT_EQ(function->GetMasterId(0), 0xFFFFFFFFu) << "no record, no module";
    Held<Function> serverless(new Function(&target_, nullptr));
    EXPECT_EQ(serverless->GetMasterId(0), 0xFFFFFFFFu);
}

TEST_F(SubOperationDeviceTest, DeviceValuesReadAsHexadecimalOrDecimal)
{
    Held<Function> function(new Function(&target_, server_));
    auto* lookup = TargetOperations::GetChipIdLookup();
    // The same stored text gives 42 as decimal and 0x42, that is 66, as hexadecimal. Text that is
    // no number gives -1 as hexadecimal but 0 as decimal, so a decimal caller cannot tell it from
    // a stored zero.
    const struct {
        const char* key;
        bool hex;
        std::int32_t value;
    } rows[] = {
        {"DEV_CHAR_HEX", true, 0x1F},  {"DEV_CHAR_DEC", false, 42},   {"DEV_CHAR_DEC", true, 0x42},
        {"DEV_CHAR_WORD", true, -1},   {"DEV_CHAR_WORD", false, 0},   {"DEV_CHAR_NONE", true, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + (row.hex ? " hex" : " decimal"));
        EXPECT_EQ(function->ReadDeviceValue(lookup, row.key, row.hex), row.value);
    }
    // Without a target or without a lookup the answer is -1, even for the key that reads 0x1F
    // above.
    Held<Function> targetless(new Function(nullptr, server_));
    EXPECT_EQ(targetless->ReadDeviceValue(lookup, "DEV_CHAR_HEX", true), -1);
    EXPECT_EQ(function->ReadDeviceValue(nullptr, "DEV_CHAR_HEX", true), -1);
}

TEST_F(SubOperationDeviceTest, TheTargetIsTakenOnceAndTheCpuRecordFilledOnce)
{
    // Starts with neither target nor server, so the target and the job manager checked below can
    // only come from AttachAdapter().
    Held<Function> function(new Function(nullptr, nullptr));
    function->AttachAdapter(&target_);
    ASSERT_NE(function->JobManager(), nullptr);
    TestTarget other{std::string("Subop/Other")};
    TargetOperations::JobManagerInterface* const jobs = function->JobManager();
    function->AttachAdapter(&other);
    EXPECT_EQ(function->Adapter(), &target_) << "a second target changes nothing";
    EXPECT_EQ(function->JobManager(), jobs);

    Held<Function> configuring(new Function(&target_, server_));
    // The processor's name and record are process-wide and SetUp() does not clear them. An earlier
    // test may have filled them, so the name is compared with this target's only if it was empty
    // before.
    const bool fresh = ServerSetupState().cpuName.empty();
    Qx::Kel::Trace::CDeviceConfigManager* first = configuring->OpenDeviceConfigManager();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(configuring->ChipIdLookup(), nullptr);
    const Qx::Kel::Trace::CpuDescriptor* const record = &ServerSetupState().cpuInfoRecord;
    const std::string name = ServerSetupState().cpuName;
    if (fresh) {
        EXPECT_EQ(name, "Subop/Device") << "the system-profiling target's processor";
    }
    // With another profiling target in place, a second fill would show as a changed name.
    ServerSetupState().systemProfilingTarget = &other;
    Qx::Kel::Trace::CDeviceConfigManager* second = configuring->OpenDeviceConfigManager();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ServerSetupState().cpuName, name) << "filled once";
    EXPECT_EQ(&ServerSetupState().cpuInfoRecord, record);
    // Each successful open is paired with a close, the later one first.
    configuring->CloseDeviceConfigManager(second);
    configuring->CloseDeviceConfigManager(first);
    Held<Function> serverless(new Function(&target_, nullptr));
    EXPECT_EQ(serverless->OpenDeviceConfigManager(), nullptr) << "no server";
}

}  // namespace
