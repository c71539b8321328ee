// The searches and readers of job trees, over the test database's "Search
// Tree" job: Type (0x01000000) { Settings (0x10) { Location (0x21), Mode
// without a value (0x31), Skip Count (0x41) }, Location (0x22), Mode string
// (0x32), Halt CPU (0x42) }. Each search leaves the kit's objects as it found
// them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "evx_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using EvxPropertyKitTesting::Unchanged;

class JobTreeSearch : public JobManagerTest {
protected:
    // The kind number of a found property, 0 for none.
    static std::uint32_t KindOf(JobManagerInterface& jobs, IProperty* found)
    {
        return found != nullptr ? jobs.GetPropertyKind(found, found->GetName()) : 0;
    }
};

TEST_F(JobTreeSearch, EachSearchFindsTheFirstMatchInPreOrder)
{
    using Search = std::function<IProperty*(JobManagerInterface&, IProperty*)>;
    const struct {
        const char* what;
        Search search;
        std::uint32_t kind;
    } rows[] = {
        {"the root bears the name", [](auto& jobs, auto* root) { return jobs.FindProperty(root, "Type"); }, 0x01000000},
        {"a grandchild before a later child",
         [](auto& jobs, auto* root) { return jobs.FindProperty(root, "Location"); }, 0x21},
        {"a missing name", [](auto& jobs, auto* root) { return jobs.FindProperty(root, "Data Value"); }, 0},
        {"name and kind", [](auto& jobs, auto* root) { return jobs.FindPropertyOfKind(root, "Location", 0x22); }, 0x22},
        {"a name of another kind",
         [](auto& jobs, auto* root) { return jobs.FindPropertyOfKind(root, "Location", 0x32); }, 0},
        {"the root's kind", [](auto& jobs, auto* root) { return jobs.FindPropertyByKind(root, 0x01000000); },
         0x01000000},
        {"a kind below", [](auto& jobs, auto* root) { return jobs.FindPropertyByKind(root, 0x42); }, 0x42},
        {"a missing kind", [](auto& jobs, auto* root) { return jobs.FindPropertyByKind(root, 0x90000000); }, 0},
        {"integer", [](auto& jobs, auto* root) { return jobs.FindTypedProperty(root, "Skip Count", 0); }, 0x41},
        {"location", [](auto& jobs, auto* root) { return jobs.FindTypedProperty(root, "Location", 1); }, 0x21},
        {"boolean", [](auto& jobs, auto* root) { return jobs.FindTypedProperty(root, "Halt CPU", 2); }, 0x42},
        {"a string after a plain property of the name",
         [](auto& jobs, auto* root) { return jobs.FindTypedProperty(root, "Mode", 3); }, 0x32},
        {"no property of the name holds that type",
         [](auto& jobs, auto* root) { return jobs.FindTypedProperty(root, "Mode", 0); }, 0},
        {"an unknown value type", [](auto& jobs, auto* root) { return jobs.FindTypedProperty(root, "Halt CPU", 4); },
         0},
    };
    Held<JobManagerInterface> jobs = MakeInterface();
    Held<IProperty> root = DatabaseJob("Search Tree");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        IProperty* found = Unchanged([&] { return row.search(*jobs, root.get()); });
        EXPECT_EQ(KindOf(*jobs, found), row.kind);
        EXPECT_EQ(row.search(*jobs, nullptr), nullptr) << "a null root";
    }
}

TEST_F(JobTreeSearch, ReadersAnswerTheirYieldForAMissingOrOtherProperty)
{
    Held<JobManagerInterface> jobs = MakeInterface();
    Held<IProperty> root = DatabaseJob("Search Tree");
    EXPECT_EQ(Unchanged([&] { return jobs->GetPropertyKind(root.get(), "Halt CPU"); }), 0x42u);
    EXPECT_EQ(Unchanged([&] { return jobs->GetPropertyKind(root.get(), "Data Value"); }), 0xFFFFFFFFu);
    EvxPropertyKitTesting::ForeignProperty foreign("Halt CPU");
    EXPECT_EQ(jobs->GetPropertyKind(&foreign, "Halt CPU"), 0xFFFFFFFFu) << "not a property of the kit";

    EXPECT_STREQ(Unchanged([&] { return jobs->PropertyGetString(root.get(), "Type"); }), "Search Tree");
    EXPECT_STREQ(Unchanged([&] { return jobs->PropertyGetString(root.get(), "Mode"); }), "")
        << "the first Mode holds no text";
    EXPECT_STREQ(jobs->PropertyGetString(root.get(), "Data Value"), "");
    EXPECT_TRUE(Unchanged([&] { return jobs->PropertyGetBoolean(root.get(), "Halt CPU"); }));
    EXPECT_FALSE(jobs->PropertyGetBoolean(root.get(), "Skip Count"));
}

}  // namespace
