// What the host creates through a server: operations of the server's kind,
// an operation from a property file and loose properties; and how it lists
// the enabled and the triggered operations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "arm_operation.h"
#include "operation.h"
#include "operations_on_server.h"

namespace {

using namespace EvxServerTesting;
using namespace TargetOperations;
using EvxPropertyKitTesting::References;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ServerOperations = ServerTest;

// The operation behind the host's interface.
Operation& OperationOf(const Held<IOperation>& face)
{
    return *dynamic_cast<Operation*>(face.get());
}

TEST_F(ServerOperations, EachServerKindMakesItsOperationsWithTheHostsReference)
{
    // No server is made for this target. Only its address is placed in the shared state, to stand
    // for a system-profiling target met earlier.
    TestTarget systemProfiling(std::string("Soc/Other"), 4321);
    const struct {
        const char* what;
        std::uint32_t cpuId;
        bool systemProfilingTarget;
        bool arm;
        bool refreshed;
    } rows[] = {
        {"an ordinary server", 1000, false, false, false},
        {"an ordinary server while a system-profiling target is known", 1000, true, false, true},
        {"the Arm server", 1001, false, true, false},
        {"the Arm server while a system-profiling target is known", 1001, true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestTarget target(std::string("Soc/Other"), row.cpuId);
        Held<IOperationServer> face = Create(target);
        ASSERT_TRUE(face);
        EXPECT_STREQ(face->GetServerName(), "EVX");
        // The target is set after the server is made, because a known one would also change how
        // the server's database is completed. It is cleared right after the call, as the pointer
        // is to a local and the state outlives the test.
        ServerSetupState().systemProfilingTarget = row.systemProfilingTarget ? &systemProfiling : nullptr;
        Held<IOperation> operation(face->CreateOperation());
        ServerSetupState().systemProfilingTarget = nullptr;
        ASSERT_TRUE(operation);
        EXPECT_EQ(References(operation.get()), 1u);
        EXPECT_EQ(dynamic_cast<ARMOperation*>(operation.get()) != nullptr, row.arm);
        EXPECT_EQ(OperationOf(operation).Server(), &Server(face));
        EXPECT_STREQ(OperationOf(operation).GetJobTypeText(), "Breakpoint") << "the tree of the server's database";
        // Only an ordinary server with a known system-profiling target refreshes the type; the Arm
        // server does not, even when the target is known.
        EXPECT_EQ(OperationOf(operation).IsSystemTraceTypeRefreshed(), row.refreshed);

        ServerSetupState().systemProfilingTarget = &systemProfiling;
        // The target is known for this call in every row, yet no operation made from a file is
        // refreshed. Its job type comes from the file's tree, "Watch Point", and not from the
        // server's database.
        Held<IOperation> fromFile(Server(face).CreateOperationFromFile("EVXT_evx_operation_file.xml"));
        ServerSetupState().systemProfilingTarget = nullptr;
        ASSERT_TRUE(fromFile);
        EXPECT_EQ(References(fromFile.get()), 1u);
        EXPECT_EQ(dynamic_cast<ARMOperation*>(fromFile.get()), nullptr) << "a plain operation on either kind";
        EXPECT_STREQ(OperationOf(fromFile).GetJobTypeText(), "Watch Point");
        EXPECT_FALSE(OperationOf(fromFile).IsSystemTraceTypeRefreshed());
    }
}

TEST_F(ServerOperations, AnOperationWhoseTreeIsRefusedIsHandedOutAllTheSame)
{
    TestTarget target(std::string("Soc/Other"), 1000);
    Held<IOperationServer> face = Create(target);
    ASSERT_TRUE(face);
    // The refusal is set on this server's own database, after the server has been made with it.
    // The operation then comes back with a null root, so a host can hold an operation that has no
    // tree.
    EvxPropertyKitTest_RefuseRoot(Server(face).PropertyDatabase(), true);
    Held<IOperation> operation(face->CreateOperation());
    ASSERT_TRUE(operation);
    EXPECT_EQ(OperationOf(operation).RootProperty(), nullptr);
    // A file that cannot be found ends the same way: an operation without a root instead of a null
    // result.
    Held<IOperation> fromFile(Server(face).CreateOperationFromFile("EVXT_no_such_file.xml"));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(OperationOf(fromFile).RootProperty(), nullptr);
}

TEST_F(ServerOperations, EachPropertyCreatorMakesALoosePropertyOfItsKind)
{
    TestTarget target(std::string("Soc/Other"), 1000);
    Held<IOperationServer> face = Create(target);
    ASSERT_TRUE(face);
    using Check = std::function<bool(IProperty&)>;
    // Each row pairs a creator with a check of the interface its property should answer to. The
    // creators capture the server by reference and run only in the loop below.
    const struct {
        const char* kind;
        std::function<IAttachableProperty*()> create;
        Check hasValue;
    } rows[] = {
        {"wide location", [&] { return face->CreateLocationProperty2("Wide", 0x123456789ULL, 3); },
         [](IProperty& property) {
             const Held<ILocationProperty2> value(CastILocation2(&property));
             // The page starts at 9 so that reading 0 shows that GetValue wrote it. The 3 given at
             // creation does not come back as the page. The address 0x123456789 needs more than 32
             // bits, so a narrowed value would fail.
             unsigned page = 9;
             return value && value->GetValue(&page) == 0x123456789ULL && page == 0;
         }},
        {"location", [&] { return face->CreateLocationProperty("Narrow", 0x1000, 3); },
         [](IProperty& property) {
             const Held<ILocationProperty> value(CastILocation(&property));
             unsigned page = 9;
             return value && value->GetValue(&page) == 0x1000 && page == 0;
         }},
        {"string", [&] { return face->CreateStringProperty("Text", "value"); },
         [](IProperty& property) {
             const Held<IStringProperty> value(CastIString(&property));
             return value && std::strcmp(value->GetValue(), "value") == 0;
         }},
        {"integer", [&] { return face->CreateIntegerProperty("Number", 0xFFFFFFFFFULL); },
         [](IProperty& property) {
             const Held<IIntegerProperty> value(CastIInteger(&property));
             // The value needs 36 bits, which a 32-bit store would cut. The write that follows
             // shows that a loose property accepts changes.
             return value && value->GetValue() == 0xFFFFFFFFFULL && value->SetValue(1);
         }},
        {"boolean", [&] { return face->CreateBooleanProperty("Flag", true); },
         [](IProperty& property) {
             const Held<IBooleanProperty> value(CastIBoolean(&property));
             return value && value->GetValue();
         }},
        {"plain", [&] { return face->CreateProperty("Group"); },
         [](IProperty& property) { return CastIString(&property) == nullptr && CastIBoolean(&property) == nullptr; }},
    };
    // These names run parallel to the rows and are matched by index, so a new row needs its name
    // at the same position.
    const char* names[] = {"Wide", "Narrow", "Text", "Number", "Flag", "Group"};
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        SCOPED_TRACE(rows[index].kind);
        Held<IAttachableProperty> made(rows[index].create());
        ASSERT_TRUE(made);
        EXPECT_EQ(References(made.get()), 1u) << "the host's one reference";
        auto* property = dynamic_cast<Property*>(made.get());
        ASSERT_NE(property, nullptr);
        EXPECT_STREQ(property->GetName(), names[index]);
        EXPECT_STREQ(property->GetDescription(), "");
        EXPECT_TRUE(rows[index].hasValue(*property));
    }
}

TEST_F(ServerOperations, AHaltIsDetectedForBreakpointsAndWatchPointsOfTheToolsFamilies)
{
    // What decides is the id word, since the device and CPU id are the same for both. 0x40 is 64
    // in decimal, which gives the last two digits of the key 70064.
    const struct {
        const char* what;
        std::uint32_t idWord;
        bool detected;
    } targets[] = {
        // Its database key becomes 70064.
        {"tools family", IdWord(700, 0x40), true},
        {"Arm debug family", IdWord(321, 0x50), false},
    };
    for (const auto& row : targets) {
        SCOPED_TRACE(row.what);
        TestTarget target(std::string("Soc/Other"), 1000);
        target.SetIdWord(row.idWord);
        Held<IOperationServer> face = Create(target);
        ASSERT_TRUE(face);
        for (const char* jobType : {"Breakpoint", "Chained Breakpoint", "Watch Point", "Trace"}) {
            SCOPED_TRACE(jobType);
            Held<TestOperation> operation(new TestOperation(&Server(face)));
            // The property's value and the separate job type text are given the same string, so
            // the operation's tree and its stated type agree.
            operation->SetTree(dynamic_cast<IProperty*>(StringProperty::Construct(NameAndDescription("Type", ""), jobType)),
                               jobType);
            // For the tools family this expects true for the three breakpoint and watch point
            // types and false for "Trace"; for the Arm debug family it expects false for all four.
            EXPECT_EQ(operation->CanDetectHalt(), row.detected && std::string(jobType) != "Trace");
        }
    }
}

class EnabledOperations : public OperationsOnServer {
protected:
    std::vector<Operation*> Listed() const { return server().EnabledOperations(); }
};

TEST_F(EnabledOperations, AnOperationIsListedOnceByItsJobNumberInEnablingOrder)
{
    // Two operations share job number 1 on purpose, to show that the list goes by job number and
    // not by object.
    OperationServer& server = this->server();
    TestOperation& first = Make(1);
    TestOperation& second = Make(2);
    TestOperation& sameJob = Make(1);
    // The rows are steps on one list, so their order matters. Adding returns true only when the
    // list was empty before. Adding a listed job again drops the old entry and appends the new
    // one: {first, second} becomes {second, first}, and then sameJob takes the place of first at
    // the end. Removing first therefore removes sameJob, which has its job number.
    const struct {
        const char* step;
        std::function<bool()> call;
        bool result;
        std::vector<Operation*> listed;
    } rows[] = {
        {"null", [&] { return server.AddEnabledOperation(nullptr); }, false, {}},
        {"the first", [&] { return server.AddEnabledOperation(&first); }, true, {&first}},
        {"the second", [&] { return server.AddEnabledOperation(&second); }, false, {&first, &second}},
        {"again", [&] { return server.AddEnabledOperation(&first); }, false, {&second, &first}},
        {"another of the same job", [&] { return server.AddEnabledOperation(&sameJob); }, false, {&second, &sameJob}},
        {"removed by its job", [&] { return server.RemoveEnabledOperation(&first); }, false, {&second}},
        {"absent", [&] { return server.RemoveEnabledOperation(&first); }, false, {&second}},
        {"null removed", [&] { return server.RemoveEnabledOperation(nullptr); }, false, {&second}},
        {"the last", [&] { return server.RemoveEnabledOperation(&second); }, false, {}},
        {"first again", [&] { return server.AddEnabledOperation(&second); }, true, {&second}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        EXPECT_EQ(row.call(), row.result);
        EXPECT_EQ(Listed(), row.listed);
    }
}

TEST_F(EnabledOperations, TheHostGetsTheEnabledOperationsWithAReferenceEach)
{
    TestOperation& first = Make(1);
    TestOperation& second = Make(2);
    first.MarkEnabled(1);
    second.MarkEnabled(2);
    ASSERT_EQ(face_->GetNumOperations(), 2u);
    // The array has one slot more than the count, so a write past the second operation would show
    // as a changed null.
    IOperation* listed[3] = {nullptr, nullptr, nullptr};
    face_->GetOperations(listed);
    EXPECT_THAT(listed, ElementsAre(&first, &second, nullptr));
    // One reference belongs to the test's own holder and one to the host, which must release each
    // pointer it was handed.
    EXPECT_EQ(References(&first), 2u);
    listed[0]->Release();
    listed[1]->Release();

    // An operation enabled after the count is not written into the host's
    // array.
    Make(3).MarkEnabled(3);
    // The host sized its array by the count of 2 it was told, so GetOperations keeps to that count
    // although three operations are now enabled. Writing the third would run past the array.
    IOperation* sized[2] = {nullptr, nullptr};
    face_->GetOperations(sized);
    EXPECT_THAT(sized, ElementsAre(&first, &second));
    sized[0]->Release();
    sized[1]->Release();
}

TEST_F(EnabledOperations, OnlyTriggeredOperationsAreHandedOutAsHalting)
{
    TestOperation& first = Make(1);
    TestOperation& second = Make(2);
    TestOperation& third = Make(3);
    for (TestOperation* operation : {&first, &second, &third}) {
        // All three are enabled, so whatever GetHaltingOperations leaves out is left out for not
        // having triggered.
        operation->MarkEnabled(operation->JobNumber());
    }
    second.SetTriggered(true);
    ASSERT_EQ(face_->GetNumHaltingOperations(), 1u);
    IOperation* halting[3] = {nullptr, nullptr, nullptr};
    face_->GetHaltingOperations(halting);
    EXPECT_THAT(halting, ElementsAre(&second, nullptr, nullptr)) << "one written, the others untouched";
    EXPECT_EQ(References(&second), 2u);
    halting[0]->Release();

    // A job that triggers after the count is not written past it.
    third.SetTriggered(true);
    // One slot is enough because the last count given was 1. That count still limits the call
    // after the third operation has triggered.
    IOperation* sized[1] = {nullptr};
    face_->GetHaltingOperations(sized);
    EXPECT_THAT(sized, ElementsAre(&second));
    sized[0]->Release();
    // Asking again counts afresh and gives 2, so a host has to fetch the count before each listing
    // to see newly triggered jobs.
    EXPECT_EQ(face_->GetNumHaltingOperations(), 2u);
}

}  // namespace
