// The job manager interface factory: the processor name an interface
// registers under, the form the Arm flag chooses, a new interface per call,
// and an Arm count event from the factory's interface to lumen's job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "evx_arm_job_manager_interface.h"
#include "evx_job_manager_factory.h"
#include "host_testing/test_target.h"
#include "job_kinds_fixture.h"

namespace {

using namespace EvxJobsTesting;
using HostTesting::TestTarget;
using TargetOperations::ARMJobManagerInterface;
using TargetOperations::CreateJobManagerInterface;
using ::testing::Contains;
using ::testing::ElementsAre;

constexpr const char* kArmCore = "vell2/Armv8a_0";
constexpr std::uint32_t kArmCoreId = 3;

class JobManagerFactory : public JobManagerTest {
protected:
    // Takes over the reference the factory hands out without adding one; the reference count of 1
    // checked below depends on that.
    static Held<JobManagerInterface> Create(TargetOperations::IHostTarget* target, bool arm)
    {
        return Held<JobManagerInterface>(CreateJobManagerInterface(target, arm));
    }

    // Reads the form from the object's run-time type, since the factory returns both forms through
    // the base class.
    static bool IsArmForm(JobManagerInterface& jobs) { return dynamic_cast<ARMJobManagerInterface*>(&jobs) != nullptr; }
};

TEST_F(JobManagerFactory, TheNameTheInterfaceRegistersUnder)
{
    // The name is read into 256 bytes: 255 characters and the terminator just fit, while 256
    // characters leave no room for it.
    const std::string longest(255, 'c');
    const std::string tooLong(256, 'c');
    // Each expected name gets its own id, so the id shows which name was looked up. The empty name
    // is not added, which is why its row expects 0.
    LumenTest_AddCpu(longest.c_str(), 12);
    LumenTest_AddCpu("DummyCPU", 13);
    TestTarget named(longest);
    TestTarget unterminated(tooLong);
    unterminated.FillBufferWithLongName();
    // Has the same long name as the target above, but its buffer is left zeroed. That reads as a
    // terminated empty string, so the fallback name is not used.
    TestTarget refused(tooLong);
    TestTarget withoutDescriptor(std::nullopt);
    const struct {
        const char* what;
        TargetOperations::IHostTarget* target;
        std::string name;
        std::uint32_t cpuId;
    } rows[] = {
        {"255 characters", &named, longest, 12},
        {"256 bytes without a terminator", &unterminated, "DummyCPU", 13},
        {"no descriptor", &withoutDescriptor, "DummyCPU", 13},
        {"no target", nullptr, "DummyCPU", 13},
        {"a name the descriptor refused leaves the zeroed buffer", &refused, "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const bool arm : {false, true}) {
            // Also drops the UnregisterClient entry that the previous round's interface may have
            // left when it was released.
            LumenTest_ClearCallLog();
            Held<JobManagerInterface> jobs = Create(row.target, arm);
            ASSERT_NE(jobs, nullptr);
            EXPECT_EQ(jobs->GetCpuName(), row.name);
            EXPECT_EQ(jobs->GetCpuId(), row.cpuId);
            EXPECT_THAT(LumenTesting::CallLog(), Contains("GetCpuID(" + row.name + ")"));
        }
    }
    // One read of 256 bytes for each value of the Arm flag; without a descriptor no read is tried.
    EXPECT_THAT(named.NameReadSizes(), ElementsAre(256, 256));
    EXPECT_THAT(withoutDescriptor.NameReadSizes(), ::testing::IsEmpty());
}

TEST_F(JobManagerFactory, TheArmFlagAloneChoosesTheFormAndEveryCallMakesOne)
{
    LumenTest_AddCpu(kArmCore, kArmCoreId);
    // One Arm core serves all three calls, so a difference in form can come only from the flag.
    TestTarget core(kArmCore);
    Held<JobManagerInterface> dsp = Create(&core, false);
    Held<JobManagerInterface> arm = Create(&core, true);
    Held<JobManagerInterface> another = Create(&core, true);
    EXPECT_FALSE(IsArmForm(*dsp)) << "also for an Arm core";
    EXPECT_TRUE(IsArmForm(*arm));
    EXPECT_TRUE(IsArmForm(*another));
    EXPECT_NE(arm.get(), another.get());
    EXPECT_EQ(LumenTest_ClientCount(kArmCoreId), 3) << "each registers its own client";
    EXPECT_EQ(EvxPropertyKitTesting::References(another.get()), 1u) << "the caller's one reference";
}

// An Arm "Count Event" counted between two code addresses, halting at 100.
TEST_F(JobManagerFactory, AnArmCountEventFromTheFactorysInterfaceToLumensJob)
{
    LumenTest_AddCpu(kArmCore, kArmCoreId);
    TestTarget core(kArmCore);
    Held<JobManagerInterface> jobs = Create(&core, true);
    const int database = OpenDatabase(kArmJobsDatabase);

    Held<IProperty> root = NewJob("Count Event");
    AddFromDatabase(database, root.get(), "Event to Count");
    // AddText returns the property it added, so the start and stop points hang below "Count in
    // Range" and each location below its own point.
    IProperty* range = AddText(root.get(), "Count in Range", "Yes");
    AddLocation(AddText(range, "Start at", "Location"), "Location", 0x8000);
    AddLocation(AddText(range, "Stop at", "Location"), "Location", 0x8100);
    AddText(root.get(), "Action", "Halt CPU");
    AddInteger(root.get(), "At Count Value", 100);

    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(jobs->CreateJob(root.get(), &item, &error, false, -1), 1);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(item, nullptr);
    ASSERT_EQ(LumenTest_JobCount(), 1);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "CountEvent");
    // The job type "Count Event" reaches lumen through the CountEvent operation, but under the job
    // name "Event Profile".
    EXPECT_EQ(job.jobName, "Event Profile");
    EXPECT_EQ(job.cpuId, kArmCoreId);
    EXPECT_THAT(job.scalars, ElementsAre(1u, 0u)) << "range mode 1, no automatic reset";
    // The range arrives as two points and not as one span: 0x8000 to 0x8000 for the start, 0x8100
    // to 0x8100 for the stop. Both come from locations, so neither is marked as triggered by an
    // event.
    ASSERT_EQ(job.rangePoints.size(), 2u);
    EXPECT_EQ(job.rangePoints[0].startAddress, 0x8000u);
    EXPECT_EQ(job.rangePoints[0].endAddress, 0x8000u);
    EXPECT_EQ(job.rangePoints[1].startAddress, 0x8100u);
    EXPECT_EQ(job.rangePoints[1].endAddress, 0x8100u);
    EXPECT_FALSE(job.rangePoints[0].eventTriggered || job.rangePoints[1].eventTriggered);
    ASSERT_TRUE(job.hasDescriptor);
    // The event code comes from the database's "Event to Count" property, which this test leaves
    // at its initial choice; the count value is the 100 added above.
    EXPECT_THAT(job.descriptor.events, ElementsAre(0x11u)) << "the event to count";
    EXPECT_THAT(job.descriptor.actions, ElementsAre(21u));
    EXPECT_EQ(job.descriptor.countValue, 100u);
    EXPECT_EQ(job.descriptor.counterWidth, 32u);
}

}  // namespace
