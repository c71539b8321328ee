// The engine's operations on the live vell2 session, through the installed
// operation servers: an event-triggering operation of the DSP core the
// user's road triggers on, a trace operation of the Arm core and a saved
// trace data file; the servers fetched once per CPU and kind; the
// event-triggering operation's property tree as JSON and back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "TargetOperationsHost.h"
#include "engine_testing.h"
#include "evx_property_kit_testing/kit_test.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "web_operation.h"

namespace {

using EngineTesting::Engine;
using EngineTesting::HeldLiveSession;
using EngineTesting::kTargets;
using EngineTesting::ListDevices;
using QxTesting::ChildRequire;
using ReferenceCounting::Held;
using TargetOperations::IProperty;

constexpr const char* kDspCore = "vell2/Q9x_0";
constexpr const char* kArmCore = "vell2/Armv8a_0";

// The engine over the live vell2 session, listed as the browser lists it
// first; whatever a test made is given back while the session is held.
class EngineOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(engine_, nullptr);
        ASSERT_EQ(ListDevices(*engine_, true).result, 0);
        liveBefore_ = EvxPropertyKitTest_LiveObjects();
    }

    void TearDown() override
    {
        engine_->Cleanup();
        EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore_) << "property objects left behind";
    }

    // CreateOperation under the engine lock; the handle, or -1 with the
    // result and text in the failure.
    int Create(const std::string& name, std::uint32_t kind)
    {
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        int handle = -1;
        const int result = engine_->CreateOperation(0, name, handle, kind);
        EXPECT_EQ(result, 0) << engine_->LastError();
        // The lock is let go on return, and boost::mutex is not recursive, so a test has to finish
        // its calls to Create before it takes the lock itself. The -1 lets ASSERT_GE stop the test
        // before the handle is looked up.
        return result == 0 ? handle : -1;
    }

    WebLumenTools* const engine_ = Engine();
    // Built from engine_, so it has to be declared after it. Members are destroyed after TearDown,
    // which is what keeps the session held during the cleanup.
    const HeldLiveSession live_{*engine_, kTargets + "vell2.xml"};
    unsigned liveBefore_ = 0;
};

// A property as the test reads it through the kit's views, independent of
// the engine's conversion.
Json::Value Walk(IProperty* property)
{
    Json::Value json(Json::objectValue);
    json["name"] = property->GetName();
    // The description is read from the kit's own class, not through IProperty; a property of
    // another class fails the cast and gets an empty text.
    const auto* kitProperty = dynamic_cast<TargetOperations::Property*>(property);
    json["desc"] = kitProperty != nullptr ? kitProperty->GetDescription() : "";
    // The first cast to give an object decides the type. A property that answers to none of the
    // four has neither type nor value in its JSON.
    if (const Held<TargetOperations::IBooleanProperty> boolean{CastIBoolean(property)}) {
        json["type"] = "Boolean";
        json["value"] = boolean->GetValue();
    } else if (const Held<TargetOperations::IIntegerProperty> integer{CastIInteger(property)}) {
        json["type"] = "Number";
        json["value"] = Json::UInt64{integer->GetValue()};
        // Sized by the count first, then filled through the plain array. With no allowed values
        // the loop does not run and the key stays absent instead of becoming an empty list, a
        // difference the comparison with the engine's JSON would notice.
        std::vector<std::uint64_t> allowed(integer->GetNumAllowedValues());
        integer->GetAllowedValues(allowed.data());
        for (const std::uint64_t value : allowed) {
            json["allowed_values"].append(Json::UInt64{value});
        }
    } else if (const Held<TargetOperations::IStringProperty> text{CastIString(property)}) {
        json["type"] = "String";
        json["value"] = text->GetValue();
        std::vector<const char*> allowed(text->GetNumAllowedValues());
        text->GetAllowedValues(allowed.data());
        for (const char* value : allowed) {
            json["allowed_values"].append(value);
        }
    } else if (const Held<TargetOperations::ILocationProperty> location{CastILocation(property)}) {
        json["type"] = "Location";
        unsigned page = 0;
        json["value"]["address"] = location->GetValue(&page);
        json["value"]["page"] = page;
    }
    // GetSubProperties hands each child over with a reference, so the loop releases it once it is
    // walked; one missed would show in TearDown's count of live objects.
    std::vector<IProperty*> subProperties(property->GetNumSubProperties(), nullptr);
    property->GetSubProperties(subProperties.data());
    for (IProperty* subProperty : subProperties) {
        json["sub_properties"].append(Walk(subProperty));
        subProperty->Release();
    }
    return json;
}

// The host operation's trees as the test walks them.
Json::Value WalkTrees(TargetOperations::IOperation6& operation)
{
    std::vector<IProperty*> trees(operation.GetNumProperties(), nullptr);
    operation.GetProperties(trees.data());
    // An array from the start, so that an operation without trees gives [] and not null.
    Json::Value walked(Json::arrayValue);
    for (IProperty* tree : trees) {
        walked.append(Walk(tree));
        tree->Release();
    }
    return walked;
}

TEST(EngineOperationHandles, CountFromZeroForEachKind)
{
    // The numbering belongs to the process: tests run earlier in the same one may have used up 0,
    // 1 and 2. A fresh process makes the exact numbers predictable.
    QxTesting::InFreshProcess([] {
        WebLumenTools* const engine = Engine();
        ChildRequire(engine != nullptr, "the engine is made");
        const HeldLiveSession live(*engine, kTargets + "vell2.xml");
        ChildRequire(ListDevices(*engine, true).result == 0, "vell2 is listed");
        const QxTesting::TemporaryFolder folder;
        const std::string missing = folder / "missing.tdf";
        {
            const std::lock_guard<boost::mutex> hold(engine->EngineLock());
            // A row's index is the handle it must get. The kinds share one count and do not each
            // start anew: kind 1 gets 0, kind 2 gets 1 and kind 3 gets 2.
            const struct {
                const char* name;
                std::uint32_t kind;
            } rows[] = {{kDspCore, 1}, {kArmCore, 2}, {missing.c_str(), 3}};
            for (int expected = 0; expected < 3; ++expected) {
                int handle = -1;
                const int result = engine->CreateOperation(7, rows[expected].name, handle, rows[expected].kind);
                ChildRequire(result == 0 && handle == expected, std::string(rows[expected].name) + ": " +
                                                                   std::to_string(result) + " " + engine->LastError());
                const WebOperation* record = WebOperation::FindHandle(handle);
                ChildRequire(record != nullptr && record->kind == rows[expected].kind && record->creator == 7 &&
                                 record->traceIndex == -1 && record->handle == expected,
                             "the record of " + std::to_string(handle));
                ChildRequire((record->hostOperation != nullptr) == (rows[expected].kind != 3), "its host operation");
            }
            // The missing file's creation answered 0 in the loop and still left this text, so a
            // text alone does not mean failure. Its row has to come last for this to be the latest
            // error.
            ChildRequire(engine->LastError() == "Cannot open tdf file '" + missing + "'", engine->LastError());
            // For kind 3 the name passed in goes to filePath, and the record's name stays empty.
            ChildRequire(WebOperation::FindHandle(0)->name == kDspCore && WebOperation::FindHandle(2)->name.empty() &&
                             WebOperation::FindHandle(2)->filePath == missing,
                         "names and file");
        }
        engine->Cleanup();
        ChildRequire(WebOperation::FindHandle(0) == nullptr && WebOperation::FindHandle(1) == nullptr &&
                         WebOperation::FindHandle(2) != nullptr,
                     "the cleanup keeps the trace data file alone");
    });
}

TEST_F(EngineOperations, TheServerOfACpuAndKindIsFetchedOnceAndMakesItsOperations)
{
    const int first = Create(kDspCore, 1);
    const int second = Create(kDspCore, 1);
    const int trace = Create(kDspCore, 2);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(trace, 0);
    const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
    std::string error;
    TargetOperations::IOperationServer* const cached =
        engine_->GetOperationServer(live_.Session(), kDspCore, 1, error);
    ASSERT_NE(cached, nullptr) << error;
    EXPECT_EQ(engine_->GetOperationServer(live_.Session(), kDspCore, 1, error), cached) << "from the cache";
    EXPECT_NE(engine_->GetOperationServer(live_.Session(), kDspCore, 2, error), cached) << "another kind";
    EXPECT_EQ(engine_->GetOperationServer(live_.Session(), kDspCore, 4, error), nullptr) << "no such kind";

    // The cached server lists the enabled operations it made: both.
    ASSERT_EQ(engine_->SetEnableOperation(first, true), 0) << engine_->LastError();
    ASSERT_EQ(engine_->SetEnableOperation(second, true), 0) << engine_->LastError();
    // The count has to be settled before GetOperations fills the two-slot array, as a longer list
    // would run past its end. The trace operation is not in it, since it came from the server of
    // another kind.
    ASSERT_EQ(cached->GetNumOperations(), 2u);
    TargetOperations::IOperation* listed[2] = {};
    cached->GetOperations(listed);
    std::vector<TargetOperations::IOperation6*> enabled;
    for (TargetOperations::IOperation* operation : listed) {
        // The cast brings each entry to the interface type the records store, so the pointers can
        // be compared. The list's reference is given back at once; the records still hold the
        // operations.
        enabled.push_back(dynamic_cast<TargetOperations::IOperation6*>(operation));
        operation->Release();
    }
    EXPECT_THAT(enabled, ::testing::UnorderedElementsAre(WebOperation::FindHandle(first)->hostOperation,
                                                         WebOperation::FindHandle(second)->hostOperation));
}

TEST_F(EngineOperations, TraceOperationsGetTheCoreKindAndDisassemblerOfTheirCpu)
{
    const int arm = Create(kArmCore, 2);
    const int dsp = Create(kDspCore, 2);
    // This CPU does have a disassembler for its trace operation, so the null expected below comes
    // from the operation's kind and not from the CPU.
    const int triggering = Create(kArmCore, 1);
    ASSERT_GE(arm, 0);
    ASSERT_GE(dsp, 0);
    ASSERT_GE(triggering, 0);
    const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
    EXPECT_EQ(WebOperation::FindHandle(arm)->coreKind, 10u);
    EXPECT_NE(WebOperation::FindHandle(arm)->disassembler, nullptr);
    // The vector DSP has no disassembler; an event-triggering operation has
    // neither.
    EXPECT_EQ(WebOperation::FindHandle(dsp)->coreKind, 12u);
    EXPECT_EQ(WebOperation::FindHandle(dsp)->disassembler, nullptr);
    EXPECT_EQ(WebOperation::FindHandle(triggering)->coreKind, 0u);
    EXPECT_EQ(WebOperation::FindHandle(triggering)->disassembler, nullptr);
}

TEST_F(EngineOperations, AnUnknownCpuHasNoServer)
{
    const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
    int handle = -1;
    // The manager and the session are there, so creation gets as far as the server lookup, the
    // step whose failure answers -4.
    EXPECT_EQ(engine_->CreateOperation(0, "vell2/nope", handle, 1), -4);
    EXPECT_EQ(engine_->LastError(), "Failed to obtain operation server: vell2/nope");
    EXPECT_EQ(handle, -1);
}

TEST_F(EngineOperations, TheTreeOfAnEventTriggeringOperationGoesToJsonAndBack)
{
    const int handle = Create(kDspCore, 1);
    ASSERT_GE(handle, 0);
    TargetOperations::IOperation6& host = *WebOperation::FindHandle(handle)->hostOperation;
    // Read before the engine touches the operation, so it serves twice: as the JSON expected from
    // GetProperties and, at the end, as the state to find unchanged.
    const Json::Value walked = WalkTrees(host);
    ASSERT_EQ(walked.size(), 1u);

    const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
    Json::Value properties;
    const unsigned liveBefore = EvxPropertyKitTest_LiveObjects();
    ASSERT_EQ(engine_->GetProperties(handle, properties), 0) << engine_->LastError();
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore) << "each property released after conversion";
    // Equality in jsoncpp compares the stored type as well, so a number has to be unsigned on both
    // sides, not merely equal.
    EXPECT_EQ(properties, walked);
    // Without sub-properties the comparison above would say nothing about nesting.
    EXPECT_GT(walked[0]["sub_properties"].size(), 0u);

    ASSERT_EQ(engine_->SetProperties(handle, properties), 0) << engine_->LastError();
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore) << "the trees built are released";
    // A value lost or altered on the way in would show as a difference between the two walks. The
    // walk goes around the engine's conversion, so an error shared by GetProperties and
    // SetProperties cannot cancel itself out.
    EXPECT_EQ(WalkTrees(host), walked) << "the operation took the values it had";
}

}  // namespace
