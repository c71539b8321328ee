// The fixture of the trace jobs' tests: the job kinds' fixture with the trace
// database, the trace configuration folder of a test, and trace trees made by
// hand with the database's event groups, events and units.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "config_manager_testing/test_profile.h"
#include "job_kinds_fixture.h"
#include "qx_testing/scoped_environment.h"

namespace EvxJobsTesting {

using Codes = std::vector<std::uint32_t>;

// A "Trace" job as the host makes it, and the settings with kind numbers the
// trace jobs look for.
constexpr const char* kTraceJobsDatabase = "EVXT_evx_trace_jobs_test.xml";

// An event code word of the job manager: the event number, the event bit +
// 1, the category and the prioritized flag.
constexpr std::uint32_t EventWord(std::uint32_t number, std::uint32_t bitField, std::uint32_t category,
                                  std::uint32_t prioritized = 0)
{
    return number | bitField << 16 | category << 20 | prioritized << 24;
}

constexpr std::uint32_t kTimeStamp = 59;
constexpr std::uint32_t kProgramAddress = 60;

class TraceJobTest : public JobKindTest {
protected:
    void SetUp() override
    {
        // The trace folders below a temporary profile, published once up
        // front as the configuration manager's first use publishes them.
        ConfigManagerTesting::TestProfile();
        JobKindTest::SetUp();
        traceDatabase_ = OpenDatabase(kTraceJobsDatabase);
    }

    // A "Trace" job of the trace type and action ("" leaves either out).
    static Held<IProperty> TraceJob(const char* traceType, const char* actions)
    {
        Held<IProperty> root = NewJob("Trace");
        if (*traceType != '\0') {
            AddText(root.get(), "Trace Type", traceType);
        }
        if (*actions != '\0') {
            AddText(root.get(), "Actions", actions);
        }
        return root;
    }

    // A copy of the database's property below the parent, with the named
    // events of its subtree (or itself) ticked.
    IProperty* AddTicked(IProperty* parent, const char* name, std::initializer_list<const char*> ticked)
    {
        IProperty* added = AddFromDatabase(traceDatabase_, parent, name);
        for (const char* event : ticked) {
            Tick(EvxTrace::FindProperty(added, event));
        }
        return added;
    }

    // An event trace of the global category with the group G's events A and
    // B ticked under "Event 1".
    Held<IProperty> SystemEventTrace(const char* actions)
    {
        Held<IProperty> root = TraceJob("Event", actions);
        AddText(root.get(), "Global Category", "System");
        AddTicked(AddNode(root.get(), "Event 1"), "G", {"A", "B"});
        return root;
    }

    // The last job lumen made.
    static LumenTesting::SubmittedJob LastJob() { return LumenTesting::Job(LumenTest_JobCount() - 1); }

    // A file of the trace configuration folder.
    static std::string SettingsFile(const std::string& name)
    {
        return (ConfigManagerTesting::TestProfile() / ".QX-trace" / "settings" / name).string();
    }

    int traceDatabase_ = -1;
    QxTesting::ScopedEnvironment environment_;
};

}  // namespace EvxJobsTesting
