// The databases' own properties: found by name, or by name and id, made once
// and kept by the kit without a reference for the caller; and the allowed
// values of a string emptied and given again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "evx_property_kit_testing/kit_test.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;

using OwnProperties = KitTest;

// Asks for the count first, so that the array handed to GetAllowedValues has one slot for each
// value. The pointers are copied into strings, so callers compare by text and in order.
std::vector<std::string> AllowedValues(IStringProperty* text)
{
    std::vector<const char*> values(text->GetNumAllowedValues(), nullptr);
    text->GetAllowedValues(values.data());
    return std::vector<std::string>(values.begin(), values.end());
}

TEST_F(OwnProperties, TheDatabasesOwnPropertyIsMadeOnceAndKeptUntilTheReset)
{
    const int database = TestDatabase();
    // Counted once the database is open, so the last check weighs only what the requests below
    // made.
    const unsigned before = EvxPropertyKitTest_LiveObjects();
    IProperty* own = GetPropertyFromDB_noClone(database, "Signal Type");
    ASSERT_NE(own, nullptr);
    const unsigned made = EvxPropertyKitTest_LiveObjects();
    EXPECT_GT(made, before);
    // References adds one and takes it off again, so 1 means a single holder. The test must not
    // release this pointer.
    EXPECT_EQ(References(own), 1u) << "the kit's reference alone";
    EXPECT_EQ(GetPropertyFromDB_noClone(database, "Signal Type"), own);
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), made) << "the second request makes nothing";

    // A change stays for the next caller; a tree made from the template does
    // not see it.
    ASSERT_TRUE(Held<IStringProperty>(CastIString(own))->SetValue("Level Low"));
    // The cast hands over a reference, which Held gives back at the end of the statement; the
    // property inside it is the kit's and goes unheld.
    EXPECT_STREQ(Held<IStringProperty>(CastIString(GetPropertyFromDB_noClone(database, "Signal Type")))->GetValue(),
                 "Level Low");
    // GetPropertyFromDB does give the caller a reference, hence the inner Held. Both temporaries
    // live until the comparison is done, so the text stays valid.
    EXPECT_STREQ(Held<IStringProperty>(CastIString(Held<IProperty>(GetPropertyFromDB(database, "Signal Type")).get()))
                     ->GetValue(),
                 "Level High");

    EXPECT_EQ(GetPropertyFromDB_noClone(database, "No Such Property"), nullptr);
    EXPECT_EQ(GetPropertyFromDB_noClone(-1, "Signal Type"), nullptr);
    EXPECT_EQ(GetPropertyFromDB_noClone(database, nullptr), nullptr);
    // The reset drops the kit's reference as well; own points to nothing from here on.
    EvxPropertyKitTest_Reset();
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), before);
}

TEST_F(OwnProperties, ByNameAndIdTheTemplateOfThatIdIsTaken)
{
    const int database = TestDatabase();
    // One name can stand for several templates, told apart by id. Both must match: "Signal Type"
    // with id 0 finds none, so 0 is no wildcard.
    const struct {
        const char* name;
        unsigned id;
        const char* value;  // null: none found
    } rows[] = {
        {"Event Category", 0x01030001, "System"},
        {"Event Category", 0x01090001, "Cluster 0"},
        {"Event Category", 0x01040003, nullptr},
        {"Signal Type", 0x01030002, "Level High"},
        {"Signal Type", 0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.id));
        IProperty* own = GetPropertyFromDBByNameEnum_noClone(database, row.name, row.id);
        if (row.value == nullptr) {
            EXPECT_EQ(own, nullptr);
            continue;
        }
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(static_cast<unsigned>(dynamic_cast<Property*>(own)->GetId()), row.id);
        EXPECT_STREQ(Held<IStringProperty>(CastIString(own))->GetValue(), row.value);
        EXPECT_EQ(GetPropertyFromDBByNameEnum_noClone(database, row.name, row.id), own);
    }
    // The id is that of "Signal Type" above, yet without a name it finds nothing.
    EXPECT_EQ(GetPropertyFromDBByNameEnum_noClone(database, nullptr, 0x01030002), nullptr);
}

TEST_F(OwnProperties, ClearedAllowedValuesTakeAListOfOne)
{
    const int database = TestDatabase();
    auto* text = CastString(GetPropertyFromDB_noClone(database, "Signal Type"));
    ASSERT_NE(text, nullptr);
    // Takes over the reference from the cast. The changes below go to the kit's own property and
    // last until TearDown resets the kit.
    const Held<StringProperty> held(text);
    EXPECT_GT(text->GetNumAllowedValues(), 1u);
    text->ClearAllowedValues();
    EXPECT_EQ(text->GetNumAllowedValues(), 0u);
    EXPECT_STREQ(text->GetValue(), "Level High") << "the value stays";
    text->AddAllowedValue("CTI TOP");
    EXPECT_EQ(AllowedValues(text), std::vector<std::string>{"CTI TOP"});
}

}  // namespace
