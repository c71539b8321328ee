// The fixture of the job kinds' tests: an interface bound to the lumen
// stand-in, the job trees the kinds read, and what reached the stand-in.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "disabled_item.h"
#include "evx_jobs_fixture.h"
#include "property_tree_helpers.h"

namespace EvxJobsTesting {

using namespace OperationSharedTesting;
using ItemPointer = std::unique_ptr<DisabledItem>;

// The code of the ticked "L1D miss" of the "Memory" category.
constexpr std::uint32_t kMemoryEventCode = 0x100002;

// What one call of a job kind left.
struct Outcome {
    std::int32_t result = 0;
    std::string error;  // "" for none
    bool item = false;
    std::string itemName;
    std::string itemValue;
    bool itemShares = false;
    std::string operation;  // of the job lumen made, "" for none
    std::string jobName;
};

inline Outcome Attempt(const std::function<std::int32_t(DisabledItem**, const char**)>& call)
{
    const int before = LumenTest_JobCount();
    Outcome outcome;
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    outcome.result = call(&item, &error);
    outcome.error = error != nullptr ? error : "";
    const ItemPointer held(item);
    if (item != nullptr) {
        outcome.item = true;
        outcome.itemName = item->GetPropertyName();
        outcome.itemValue = item->GetPropertyValue();
        outcome.itemShares = item->IsMarked();
    }
    if (LumenTest_JobCount() > before) {
        const LumenTesting::SubmittedJob job = LumenTesting::Job(before);
        outcome.operation = job.operation;
        outcome.jobName = job.jobName;
    }
    return outcome;
}

class JobKindTest : public InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        database_ = JobKindsDatabase();
        LumenTest_ClearCallLog();
    }

    // A job of the type that halts when an event of the category occurs, with
    // the events of the names ticked.
    Held<IProperty> EventJob(const char* jobType, const char* category = "Memory",
                             std::initializer_list<const char*> ticked = {"L1D miss"})
    {
        Held<IProperty> root = NewJob(jobType);
        AddText(root.get(), "Trigger Type", "Event");
        AddText(root.get(), "Action Type", "Halt CPU");
        AddFromDatabase(database_, root.get(), "Event Category");
        Choose(database_, root.get(), "Event Category", category);
        for (const char* name : ticked) {
            Tick(EvxTrace::FindProperty(root.get(), name));
        }
        return root;
    }

    // A job of the type that halts on a 32-bit access at 0x1000, with or
    // without a data value.
    Held<IProperty> DataJob(const char* jobType, const char* triggerType, const char* withData)
    {
        Held<IProperty> root = NewJob(jobType);
        if (triggerType != nullptr) {
            AddText(root.get(), "Trigger Type", triggerType);
        }
        AddText(root.get(), "Action Type", "Halt CPU");
        AddLocation(root.get(), "Location", 0x1000);
        AddText(root.get(), "Data Size", "32 Bit");
        AddText(root.get(), "With Data", withData);
        AddInteger(root.get(), "Data Value", 0x42);
        AddInteger(root.get(), "Data Mask", 0xF0);
        return root;
    }

    // A job of the type counting the job kinds' system event, which is not
    // lumen's single counted event.
    Held<IProperty> SystemEventJob(const char* jobType)
    {
        Held<IProperty> root = NewJob(jobType);
        AddFromDatabase(database_, root.get(), "System Event");
        return root;
    }

    // An event profile of the one system event whose low 28 bits are those
    // lumen counts on its own.
    static Held<IProperty> SingleCountJob()
    {
        Held<IProperty> root = NewJob("Count Event");
        const int database = OpenDatabase(kArmJobsDatabase);
        AddFromDatabase(database, root.get(), "System Event");
        Choose(database, root.get(), "System Event", "Tagged trace event");
        return root;
    }

    // A job of the type whose action is none the readers know.
    static Held<IProperty> ActionlessJob(const char* jobType, const char* triggerType)
    {
        Held<IProperty> root = NewJob(jobType);
        if (triggerType != nullptr) {
            AddText(root.get(), "Trigger Type", triggerType);
        }
        AddText(root.get(), "Action Type", "Blink");
        AddLocation(root.get(), "Location", 0x1000);
        return root;
    }

    int database_ = -1;
};

}  // namespace EvxJobsTesting
