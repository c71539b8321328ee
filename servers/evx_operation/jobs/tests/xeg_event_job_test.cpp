// The event-generator job: the codes its inputs give, in order, and the
// list lumen receives, also empty.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "job_kinds_fixture.h"

namespace {

using namespace EvxJobsTesting;
using ::testing::ElementsAreArray;
using Codes = std::vector<std::uint32_t>;

// The kind numbers of the inputs' events in the database.
constexpr std::uint32_t kL1dMiss = 0x1002;
constexpr std::uint32_t kPipelineStall = 0x2015;

// Keeps a second database handle open beside what the base fixture sets up. The helpers take
// properties from it and add them to a job tree, so each test row can build just the inputs it
// needs.
class XegEventJob : public JobKindTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the inputs database is opened on top of it.
        JobKindTest::SetUp();
        inputs_ = OpenDatabase(kXegInputsDatabase);
    }

    // The numeric input of that number, holding the text.
    void AddNumber(IProperty* root, int input, const char* text)
    {
        const std::string name = "XEG Number " + std::to_string(input);
        SetText(AddFromDatabase(inputs_, root, name.c_str()), text);
    }

    // The named input of that number with its choice, and the chosen
    // memory event when given.
    void AddNamed(IProperty* root, int input, const char* choice, const char* memoryEvent = nullptr)
    {
        const std::string name = "XEGEVT/External " + std::to_string(input);
        IProperty* named = AddFromDatabase(inputs_, root, name.c_str());
        SetText(named, choice);
        // "Memory Events" is looked up among the sub-properties below, so the choice has to be set
        // and refreshed first. A failing ASSERT leaves only this helper, not the test that called
        // it.
        ASSERT_TRUE(UpdateSubProperties(inputs_, named));
        if (memoryEvent != nullptr) {
            SetText(EvxTrace::FindProperty(named, "Memory Events"), memoryEvent);
        }
    }

    int inputs_ = -1;
};

TEST_F(XegEventJob, TheCodesOfTheInputsInOrder)
{
    const struct {
        const char* what;
        // std::function gives the rows one common type, although some lambdas capture the fixture
        // to reach its helpers and the first captures nothing.
        std::function<void(IProperty*)> build;
        Codes codes;
    } rows[] = {
        {"no event-generator input sends an empty list", [](IProperty*) {}, {}},
        {"named inputs 0 and 1 but not 2: input 3 is not looked at",
         [&](IProperty* root) {
             // A code carries the input number above bit 16 and the event's kind number below it.
             // Input 0 gives plain 0x1002 and input 1 gives 0x12015. The missing input 2 ends the
             // walk, so input 3 adds no code.
             AddNamed(root, 0, "Memory");
             AddNamed(root, 1, "Stall");
             AddNamed(root, 3, "Memory");
         },
         {kL1dMiss, 1u << 16 | kPipelineStall}},
        {"numbers: only positive ones are events, and the inputs go on past the others",
         [&](IProperty* root) {
             // Inputs that are present but give no number do not end the walk. Only "12" and "  +7
             // events" give codes among the numeric ones, and input 7 is still reached and gives
             // 0x71005.
             AddNumber(root, 0, "12");
             AddNumber(root, 1, "0");
             AddNumber(root, 2, "-3");
             AddNumber(root, 3, "abc");
             AddNumber(root, 4, "Not Connected");
             // Too large for 32 bits: it is dropped, not cut down to some other code.
             AddNumber(root, 5, "99999999999");
             // Leading blanks, a plus sign and trailing words are accepted, and the code is 7. A
             // numeric code carries no input number, unlike a named one.
             AddNumber(root, 6, "  +7 events");
             AddNamed(root, 7, "Memory", "L2 miss");
         },
         {12, 7, 7u << 16 | 0x1005}},
        {"a named input whose chosen event is not connected gives its number alone",
         [&](IProperty* root) {
             // Fills inputs 0 to 4 with entries that give no code, because a gap there would end
             // the walk before inputs 5 and 6.
             for (int input = 0; input < 5; ++input) {
                 AddNumber(root, input, "Not Connected");
             }
             AddNamed(root, 5, "Memory", "Not Connected");
             // Here the input itself is not connected, yet it still yields its number, 6 << 16 =
             // 0x60000, where an unconnected numeric input yields nothing.
             AddNamed(root, 6, "Not Connected");
         },
         {5u << 16, 6u << 16}},
        {"a numeric input wins over the named one",
         [&](IProperty* root) {
             // The named input is added first and still loses, so the order in the tree does not
             // decide. Only 9 is sent, without a second code for input 0.
             AddNamed(root, 0, "Memory");
             AddNumber(root, 0, "9");
         },
         {9}},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<IProperty> root = NewJob("Set XEGEVT/External(8)");
        row.build(root.get());
        DisabledItem* item = nullptr;
        const char* error = nullptr;
        // The wrapper hands back the callback's result, which is compared with the one-based job
        // number of this row.
        EXPECT_EQ(
            EvxPropertyKitTesting::Unchanged([&] { return jobs_->CreateJob(root.get(), &item, &error, false, -1); }),
            index + 1);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(item, nullptr);
        const LumenTesting::SubmittedJob job = LumenTesting::Job(index++);
        EXPECT_EQ(job.operation, "SetXegEvents");
        EXPECT_EQ(job.jobName, "Set XEGEVTs");
        EXPECT_EQ(job.group, "EVX");
        EXPECT_EQ(job.jobType, 0);
        // Compares order and length as well as the values, so an extra or swapped code fails the
        // row.
        EXPECT_THAT(job.codes, ElementsAreArray(row.codes));
    }
}

// No input is added, so this also shows that an empty list is accepted under the alternate job
// type. The requested number 2 is passed on as given.
TEST_F(XegEventJob, UnderTheAlternateJobTypeItIsFiledAs6)
{
    Held<IProperty> root = NewJob("Set XEGEVT/External(8)");
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, true, 2), 1);
    EXPECT_EQ(LumenTesting::Job(0).jobType, 6);
    EXPECT_EQ(LumenTesting::Job(0).requestedJob, 2);
}

}  // namespace
