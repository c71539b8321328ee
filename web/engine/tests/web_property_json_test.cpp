// Property trees in JSON: a tree of every kind written as the browser reads
// it, built again through a scripted server's factories, the descriptions a
// browser may send, and the operation options read from JSON. Every case
// leaves the property kit's object count as it found it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/scripted_operation_server.h"
#include "web_lumen_tools.h"
#include "web_testing/json_text.h"
#include "web_operation.h"

namespace {

using EvxPropertyKitTesting::Adopt;
using EvxPropertyKitTesting::AddChild;
using EvxPropertyKitTesting::Held;
using TargetOperations::IProperty;
using TargetOperations::NameAndDescription;
using ::testing::ElementsAre;

// CompactJson gives one line of text, so whole trees are compared as strings. JsonCpp keeps the
// keys of an object sorted, which is why "desc" comes before "name" in every expected text,
// whatever order the writer sets them in.
std::string ToJson(IProperty* property)
{
    Json::Value json;
    WebLumenTools::PropertyToJson(property, json);
    return WebTesting::CompactJson(json);
}

class PropertyJson : public EvxPropertyKitTesting::KitTest {
protected:
    // Logs one journal line for each factory call. GoogleTest makes a new fixture for each test,
    // so the journal starts empty.
    HostTesting::ScriptedOperationServer server_{"scripted"};
};

TEST_F(PropertyJson, ATreeOfEveryKindIsWrittenAndBuiltAgain)
{
    const Held<IProperty> root = Adopt(TargetOperations::Property::Construct(NameAndDescription("Root", "the job")));
    AddChild(root.get(), TargetOperations::BooleanProperty::Construct(NameAndDescription("Halt", "stop it"), true));
    // An integer with choices comes from a database.
    {
        // The inner block lets go of this reference before the tree is written. "Burst Length"
        // still appears in the text below, so the tree has to keep the property alive by itself.
        const Held<IProperty> burst(GetPropertyFromDB(TestDatabase(), "Burst Length"));
        ASSERT_TRUE(burst);
        // AttachSubProperty is reached through the concrete Property, and the child is passed by
        // its IAttachableProperty side. Both need a dynamic_cast, as the test otherwise holds
        // plain IProperty pointers.
        dynamic_cast<TargetOperations::Property*>(root.get())
            ->AttachSubProperty(dynamic_cast<TargetOperations::IAttachableProperty*>(burst.get()));
    }
    // Construct's result has to be cast back to StringProperty to reach AddAllowedValue. The
    // choices are written in the order they are added here.
    auto* mode = TargetOperations::StringProperty::Construct(NameAndDescription("Mode", ""), "Fast");
    dynamic_cast<TargetOperations::StringProperty*>(mode)->AddAllowedValue("Fast");
    dynamic_cast<TargetOperations::StringProperty*>(mode)->AddAllowedValue("Slow");
    AddChild(root.get(), mode);
    // AddChild returns the child, so the next two properties can go below "Group" and give a
    // second level of sub_properties.
    IProperty* group = AddChild(root.get(), TargetOperations::Property::Construct(NameAndDescription("Group", "")));
    // 0x1000 is written as the decimal address 4096 and the 2 as the page. The last argument has
    // no key in the JSON.
    AddChild(group, TargetOperations::LocationProperty::Construct(NameAndDescription("Start", ""), 0x1000, 2, 0));
    // 0x100000000 is one more than 32 bits can hold. This kind is written with description and
    // name alone, so neither its type nor its address survives the round trip.
    AddChild(group, TargetOperations::LocationProperty2::Construct(NameAndDescription("Wide", "64 bits"),
                                                                   0x100000000ull));
    // Without choices the "allowed_values" key is left out altogether, unlike "Burst Length"
    // above, which has the same type "Number". Coming after "Group", it also shows that the writer
    // returns to the outer level.
    AddChild(root.get(), TargetOperations::IntegerProperty::Construct(NameAndDescription("Count", ""), 5, false));

    const std::string written = ToJson(root.get());
    EXPECT_EQ(written,
              R"({"desc":"the job","name":"Root","sub_properties":[)"
              R"({"desc":"stop it","name":"Halt","type":"Boolean","value":true},)"
              R"({"allowed_values":[4,8,16],"desc":"","name":"Burst Length","type":"Number","value":8},)"
              R"({"allowed_values":["Fast","Slow"],"desc":"","name":"Mode","type":"String","value":"Fast"},)"
              R"({"desc":"","name":"Group","sub_properties":[)"
              R"({"desc":"","name":"Start","type":"Location","value":{"address":4096,"page":2}},)"
              R"({"desc":"64 bits","name":"Wide"}]},)"
              R"({"desc":"","name":"Count","type":"Number","value":5}]})");

    // Built from the text just compared, so the reader is tested on exactly what the writer
    // produces.
    IProperty* const built = WebLumenTools::JsonToProperty(&server_, WebTesting::ParsedJson(written));
    ASSERT_NE(built, nullptr);
    // A parent is made before its children, and a subtree is finished before the next sibling:
    // "Start" and "Wide" come between "Group" and "Count". The journal shows true as 1.
    EXPECT_THAT(server_.Journal(),
                ElementsAre("CreateProperty Root", "CreateBooleanProperty Halt 1", "CreateIntegerProperty Burst Length 8",
                            "CreateStringProperty Mode Fast", "CreateProperty Group", "CreateLocationProperty Start 4096 2",
                            "CreateProperty Wide", "CreateIntegerProperty Count 5"));
    // The factories' properties have no descriptions nor choices; the wide
    // location was written without a type.
    EXPECT_EQ(ToJson(built), R"({"desc":"","name":"Root","sub_properties":[)"
                             R"({"desc":"","name":"Halt","type":"Boolean","value":true},)"
                             R"({"desc":"","name":"Burst Length","type":"Number","value":8},)"
                             R"({"desc":"","name":"Mode","type":"String","value":"Fast"},)"
                             R"({"desc":"","name":"Group","sub_properties":[)"
                             R"({"desc":"","name":"Start","type":"Location","value":{"address":4096,"page":2}},)"
                             R"({"desc":"","name":"Wide"}]},)"
                             R"({"desc":"","name":"Count","type":"Number","value":5}]})");
    // The built tree is a plain pointer that no Held looks after, so it has to be released by hand
    // or its objects would stay in the kit's count.
    WebLumenTools::ReleasePropertyTree(built);
}

TEST_F(PropertyJson, APropertyOfAnotherLibraryHasNameAndAnEmptyDescription)
{
    // Lives on the stack, so writing it must not take it over or delete it. The "desc" key is
    // written even though there is no text for it.
    EvxPropertyKitTesting::ForeignProperty foreign("foreign");
    EXPECT_EQ(ToJson(&foreign), R"({"desc":"","name":"foreign"})");
}

TEST_F(PropertyJson, DescriptionsChooseTheirFactoryOrFail)
{
    // Each row sets exactly one of error and made. A typed factory is chosen only when both type
    // and value are present: "Number" without a value, or a value without a type, gives a plain
    // CreateProperty. With both present, an unknown type such as "Bool" or "location" is an error,
    // so names are matched exactly, including case.
    const struct {
        const char* description;
        // The factory calls expected in order, including those made before a failure: in the last
        // row P and A are created before C fails.
        std::vector<std::string> journal;
        const char* error;  // null: a property is made
        const char* made;   // the made tree in JSON
    } rows[] = {
        {R"({"name":"X"})", {"CreateProperty X"}, nullptr, R"({"desc":"","name":"X"})"},
        {R"({"name":"X","type":"Number"})", {"CreateProperty X"}, nullptr, R"({"desc":"","name":"X"})"},
        {R"({"name":"X","value":1})", {"CreateProperty X"}, nullptr, R"({"desc":"","name":"X"})"},
        {R"({"name":"X","type":"Location","value":{"address":4096,"page":1}})", {"CreateLocationProperty X 4096 1"},
         nullptr, R"({"desc":"","name":"X","type":"Location","value":{"address":4096,"page":1}})"},
        {R"({"name":"X","type":"Address","value":{"address":16,"page":0}})", {"CreateLocationProperty X 16 0"},
         nullptr, R"({"desc":"","name":"X","type":"Location","value":{"address":16,"page":0}})"},
        {R"({"name":"X","type":"Location2","value":{"address":4294967296,"page":3}})",
         {"CreateLocationProperty2 X 4294967296 3"}, nullptr, R"({"desc":"","name":"X"})"},
        {R"({"name":"X","type":"Address64","value":{"address":4096,"page":1}})",
         {"CreateLocationProperty2 X 4096 1"}, nullptr, R"({"desc":"","name":"X"})"},
        {R"({"name":"X","type":"Number","value":true})", {"CreateIntegerProperty X 1"}, nullptr,
         R"({"desc":"","name":"X","type":"Number","value":1})"},
        {R"({"name":"X","type":"Number","value":2.75})", {"CreateIntegerProperty X 2"}, nullptr,
         R"({"desc":"","name":"X","type":"Number","value":2})"},
        {R"({"name":"X","type":"String","value":"on"})", {"CreateStringProperty X on"}, nullptr,
         R"({"desc":"","name":"X","type":"String","value":"on"})"},
        {R"({"name":"P","sub_properties":[7,{"name":"C"}]})", {"CreateProperty P", "CreateProperty C"}, nullptr,
         R"({"desc":"","name":"P","sub_properties":[{"desc":"","name":"C"}]})"},
        {R"({"name":"X","type":"Bool","value":true})", {}, "Unable to create property for: X", nullptr},
        {R"({"name":"X","type":"location","value":{"address":1,"page":0}})", {}, "Unable to create property for: X",
         nullptr},
        {R"({"name":"X","type":"Number","value":"5"})", {}, "Value is not convertible to UInt64.", nullptr},
        {R"({"name":"X","type":"Number","value":-1})", {}, "LargestInt out of UInt64 range", nullptr},
        {R"({"name":"P","sub_properties":[{"name":"A"},{"name":"C","type":"Bool","value":1}]})",
         {"CreateProperty P", "CreateProperty A"}, "Unable to create property for: C", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.description);
        server_.ClearJournal();
        // Counted before anything is built and compared at the end of the row. When C fails in the
        // last row, P and A already exist, so the reader itself has to give them back before the
        // exception leaves it.
        const unsigned liveBefore = EvxPropertyKitTest_LiveObjects();
        const Json::Value description = WebTesting::ParsedJson(row.description);
        if (row.error == nullptr) {
            IProperty* const made = WebLumenTools::JsonToProperty(&server_, description);
            // Ends the whole test, not just this row, because the lines below need a tree.
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(ToJson(made), row.made);
            // Has to come before the count at the end of the row, which would otherwise include
            // the made tree.
            WebLumenTools::ReleasePropertyTree(made);
        } else {
            try {
                WebLumenTools::JsonToProperty(&server_, description);
                // Reached only if the call returned normally. It records the failure and lets the
                // remaining rows run.
                ADD_FAILURE() << "no exception";
            } catch (const std::exception& failure) {
                // Two kinds of message arrive here: the reader's own "Unable to create property
                // for: ..." and JsonCpp's conversion errors. JsonCpp turns true into 1 and 2.75
                // into 2, but throws for the string "5" and for -1.
                EXPECT_STREQ(failure.what(), row.error);
            }
        }
        EXPECT_EQ(server_.Journal(), row.journal);
        EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore) << "nothing left behind";
    }
    // The element is the number 5, not an object, so the result is null without an exception. The
    // same rule makes the 7 in the sub_properties row above disappear without a trace.
    EXPECT_EQ(WebLumenTools::JsonToProperty(&server_, WebTesting::ParsedJson("[5]")[0]), nullptr) << "no object, no property";
}

TEST(OperationOptions, TakeNumbersAboveZeroAndKeepTheFieldsOtherwise)
{
    // 32768 and 15 are what a new WebOperation holds, so they mark an option that was not taken.
    // The upper limit is that of 32 bits: 4294967295 is accepted and 4294967296 is ignored.
    // Fractions are cut, 2.9 to 2, and true counts as 1.
    const struct {
        const char* options;
        std::uint32_t linesPerPage;
        std::uint32_t tableEventPeriod;
    } rows[] = {
        {R"({"tableeventperiod":5})", 32768, 5},
        {R"({"linesperpage":100,"tableeventperiod":3})", 100, 3},
        {R"({"linesperpage":0,"tableeventperiod":0})", 32768, 15},
        {R"({"linesperpage":-1})", 32768, 15},
        {R"({"linesperpage":"x","tableeventperiod":null})", 32768, 15},
        {R"({"linesperpage":4294967296})", 32768, 15},
        {R"({"linesperpage":4294967295,"tableeventperiod":true})", 4294967295u, 1},
        {R"({"linesperpage":2.9,"tableeventperiod":[1]})", 2, 15},
        {R"([{"linesperpage":1}])", 32768, 15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        // A new record for each row, so values taken from one row cannot pass for the defaults of
        // the next.
        WebOperation operation;
        // Both fields are passed by reference and each is judged separately. An unusable option
        // leaves its field alone and does not throw, and options that are an array instead of an
        // object change neither.
        WebOperation::ReadOptions(operation.linesPerPage, operation.tableEventPeriod, WebTesting::ParsedJson(row.options));
        EXPECT_EQ(operation.linesPerPage, row.linesPerPage);
        EXPECT_EQ(operation.tableEventPeriod, row.tableEventPeriod);
    }
}

}  // namespace
