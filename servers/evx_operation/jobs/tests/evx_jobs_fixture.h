// The fixture of the job manager interface's tests: the lumen stand-in (which
// the program links) reset with one CPU, the binding forgotten before and
// after each test, interfaces made as the server makes them, and an interface
// that records what reaches the slots a test watches.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LumenTesting.h"
#include "evx_job_manager_interface.h"
#include "evx_property_kit_testing/kit_test.h"
#include "lumen_binding.h"
#include "operation_callback.h"
#include "operation_shared_testing/job_trees.h"
#include "trace_log_testing/trace_log_capture.h"

namespace EvxJobsTesting {

using ReferenceCounting::Held;
using TargetOperations::DisabledItem;
using TargetOperations::IProperty;
using TargetOperations::JobManagerInterface;
using Texts = std::vector<std::string>;

constexpr const char* kCpu = "vell2/Q9x_0";
constexpr std::uint32_t kCpuId = 9;
constexpr const char* kJobsDatabase = "EVXT_evx_jobs_test.xml";
// Settings with kind numbers for the job kinds, and a "Breakpoint" job.
constexpr const char* kJobKindsDatabase = "EVXT_evx_job_kinds_test.xml";
// The events an Arm core counts and traces, its system events and context
// comparators.
constexpr const char* kArmJobsDatabase = "EVXT_evx_arm_jobs_test.xml";
// The event generator's numeric and named inputs.
constexpr const char* kXegInputsDatabase = "EVXT_evx_xeg_inputs_test.xml";

// One slot reached: its number, the job property and the outs it was handed.
struct SlotCall {
    int slot = -1;
    IProperty* jobProperty = nullptr;
    DisabledItem** item = nullptr;
    const char** error = nullptr;
    // What the outs held when the slot was reached.
    bool itemWasNull = false;
    bool errorWasNull = false;
    std::int32_t job = 0;
};

// Each job kind answers its slot number; UpdateCounter and UpdateJobs are
// recorded before the interface's own work.
class RecordingInterface : public JobManagerInterface {
public:
    explicit RecordingInterface(const char* cpuName, Texts* sequence = nullptr)
        : JobManagerInterface(cpuName), sequence_(sequence)
    {
    }

    std::int32_t CreateCrossTriggerJob(IProperty* root, const char** error) override
    {
        return Reached(20, root, nullptr, error);
    }
    std::int32_t CreateBreakpointJob(IProperty* root, DisabledItem** item, const char** error) override
    {
        return Reached(24, root, item, error);
    }
    std::int32_t CreateWatchpointJob(IProperty* root, DisabledItem** item, const char** error) override
    {
        return Reached(25, root, item, error);
    }
    std::int32_t CreateChainedBreakpointJob(IProperty* root, const char** error) override
    {
        return Reached(26, root, nullptr, error);
    }
    std::int32_t CreateEventProfileJob(IProperty* root, DisabledItem** item, const char** error) override
    {
        return Reached(27, root, item, error);
    }
    std::int32_t CreateDataCountJob(IProperty* root, const char** error) override
    {
        return Reached(29, root, nullptr, error);
    }
    std::int32_t CreateWatchdogJob(IProperty* root, const char** error) override
    {
        return Reached(30, root, nullptr, error);
    }
    std::int32_t CreateProfileCyclesJob(IProperty* root, const char** error) override
    {
        return Reached(31, root, nullptr, error);
    }
    std::int32_t DoTrace(IProperty* root, DisabledItem** item, const char** error) override
    {
        return Reached(32, root, item, error);
    }
    std::int32_t CreateXegEventJob(IProperty* root, const char** error) override
    {
        return Reached(45, root, nullptr, error);
    }

    void UpdateCounter(std::int32_t job, IProperty* root, const char** error) override
    {
        SlotCall call{22, root, nullptr, error};
        call.job = job;
        calls.push_back(call);
    }

    void UpdateJobs() override
    {
        if (sequence_ != nullptr) {
            sequence_->push_back("UpdateJobs");
        }
        JobManagerInterface::UpdateJobs();
    }

    bool AlternateJobType() const { return alternateJobType_; }
    std::int32_t RequestedJob() const { return requestedJob_; }

    std::vector<SlotCall> calls;

private:
    std::int32_t Reached(int slot, IProperty* root, DisabledItem** item, const char** error)
    {
        SlotCall call{slot, root, item, error};
        call.itemWasNull = item == nullptr || *item == nullptr;
        call.errorWasNull = error == nullptr || *error == nullptr;
        calls.push_back(call);
        return slot;
    }

    Texts* sequence_;
};

// An operation that records its halt notifications into a sequence.
class RecordingCallback : public IOperationCallBack {
public:
    RecordingCallback(std::string name, Texts& sequence) : name_(std::move(name)), sequence_(sequence) {}

    int HaltUpdate() override
    {
        sequence_.push_back(name_);
        return 0;
    }

private:
    std::string name_;
    Texts& sequence_;
};

class JobManagerTest : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        LumenTest_AddCpu(kCpu, kCpuId);
    }

    void TearDown() override
    {
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        KitTest::TearDown();
    }

    // A new interface with its one reference, as the server holds it.
    template <typename Interface = JobManagerInterface>
    static Held<Interface> MakeInterface(const char* cpuName = kCpu)
    {
        return Held<Interface>(new Interface(cpuName));
    }

    // A job property of the kit: a string property holding the job-type text.
    static Held<IProperty> JobProperty(const char* jobTypeText)
    {
        auto* property = dynamic_cast<IProperty*>(
            TargetOperations::StringProperty::Construct(TargetOperations::NameAndDescription("Type", ""), jobTypeText));
        property->AddRef();
        return Held<IProperty>(property);
    }

    // The id of the test database of that file, found beside the kit.
    static int OpenDatabase(const char* file)
    {
        const int database = CreatePropertyDBByName(file, 0);
        EXPECT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
        return database;
    }

    // The id of the job kinds' database.
    static int JobKindsDatabase() { return OpenDatabase(kJobKindsDatabase); }

    // The root of the test database's tree for the job-type text.
    static Held<IProperty> DatabaseJob(const char* jobTypeText)
    {
        const int database = CreatePropertyDBByName(kJobsDatabase, 0);
        EXPECT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
        Held<IProperty> root = EvxPropertyKitTesting::Adopt(GetRootProperty(database));
        const Held<TargetOperations::IStringProperty> type{CastIString(root.get())};
        EXPECT_TRUE(type && type->SetValue(jobTypeText)) << jobTypeText;
        EXPECT_TRUE(UpdateSubProperties(database, root.get()));
        return root;
    }
};

// A test of one interface, made as the server makes it once the stand-in is
// set up, and released before the stand-in is reset.
class InterfaceTest : public JobManagerTest {
protected:
    void SetUp() override
    {
        JobManagerTest::SetUp();
        jobs_ = MakeInterface();
    }

    void TearDown() override
    {
        jobs_ = nullptr;
        JobManagerTest::TearDown();
    }

    // A descriptor at its defaults, filled by the reader from a fresh tree
    // built by the case; the reader keeps no reference of the tree's.
    static Qx::Kel::Lumen::JobDescriptor Read(
        const std::function<void(IProperty*)>& build,
        const std::function<void(IProperty*, Qx::Kel::Lumen::JobDescriptor&)>& read)
    {
        Held<IProperty> root = OperationSharedTesting::NewJob("Breakpoint");
        build(root.get());
        Qx::Kel::Lumen::JobDescriptor descriptor;
        TargetOperations::InitJobDescriptor(descriptor);
        EvxPropertyKitTesting::Unchanged([&] {
            read(root.get(), descriptor);
            return 0;
        });
        return descriptor;
    }

    Held<JobManagerInterface> jobs_;
};

// The texts of the error records written since the capture was made (the
// library's search for lumen writes message records of its own).
inline Texts ErrorTexts(const QxTesting::TraceLogCapture& log)
{
    const std::string errorFlags = "    E ";
    Texts texts;
    for (const std::string& line : log.Lines()) {
        const std::string::size_type stamp = line.find(" | ");
        if (line.rfind(errorFlags, 0) == 0 && stamp != std::string::npos) {
            texts.push_back(line.substr(stamp + 3));
        }
    }
    return texts;
}

}  // namespace EvxJobsTesting
