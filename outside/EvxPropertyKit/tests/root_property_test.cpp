// The roots of the kit's trees: by database and by file, and the throws a
// test asks of them.
#include <gtest/gtest.h>

#include <string>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "evx_property_kit_testing/kit_test.h"
#include "lumenToolsError.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;

using RootProperties = KitTest;

TEST_F(RootProperties, AFileGivesANewTreeOfItsRootTemplateAsItsDatabaseDoes)
{
    Held<IProperty> byFile = Adopt(GetRootPropertyByFile(kTestDatabase));
    ASSERT_TRUE(byFile);
    Held<IProperty> byDatabase = Adopt(GetRootProperty(TestDatabase()));
    EXPECT_NE(byFile.get(), byDatabase.get()) << "a tree of its own";
    EXPECT_EQ(References(byFile.get()), 1u) << "the first reference was the caller's";
    EXPECT_STREQ(byFile->GetName(), byDatabase->GetName());
    EXPECT_EQ(SubPropertyNames(byFile.get()), SubPropertyNames(byDatabase.get()));

    for (const char* missing : {"EVXT_no_such_file.xml", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(GetRootPropertyByFile(missing), nullptr) << (missing != nullptr ? missing : "null");
    }
}

TEST_F(RootProperties, EitherRootFunctionThrowsOnceWhenATestAsks)
{
    const int database = TestDatabase();
    EvxPropertyKitTest_ClearCalls();
    const struct {
        const char* function;
        const char* text;  // null: an int
    } rows[] = {
        {"GetRootProperty", "no root"},
        {"GetRootProperty", nullptr},
        {"GetRootPropertyByFile", "no file"},
        {"GetRootPropertyByFile", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.function) + (row.text != nullptr ? " lumenToolsError" : " int"));
        const auto call = [&] {
            return std::string(row.function) == "GetRootProperty" ? GetRootProperty(database)
                                                                  : GetRootPropertyByFile(kTestDatabase);
        };
        EvxPropertyKitTest_ThrowNext(row.function, row.text);
        if (row.text != nullptr) {
            try {
                call();
                ADD_FAILURE() << "no throw";
            } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
                EXPECT_STREQ(error.GetErrorText(), row.text);
            }
        } else {
            EXPECT_THROW(call(), int);
        }
        Held<IProperty> next = Adopt(call());
        EXPECT_TRUE(next) << "only the next call throws";
    }
    EXPECT_STREQ(EvxPropertyKitTest_Calls(), "") << "neither is journaled";
}

}  // namespace
