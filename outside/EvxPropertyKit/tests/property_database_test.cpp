/*
 * Checks property databases kept as XML files: how a file is found, read or refused, how property
 * trees are made from its templates, and how a tree is rebuilt or takes over the values of
 * another. Most tests open a database, take a tree from it, set values through the cast interfaces
 * and then call UpdateSubProperties or ConvertBack to bring the sub-properties in line. The last
 * tests run on a fixture that writes its own CPU table and files, and they also check the journal
 * of calls and the throws a test can ask for. Both fixtures fail a test that leaves property
 * objects alive, so references are put into Held, while pointers from Find are borrowed and last
 * only as long as their tree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "lumenToolsError.h"
#include "evx_property_kit_testing/kit_test.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using QxTesting::ScopedEnvironment;
using QxTesting::TemporaryFolder;

// Names the folder searched before the kit's own. Tests that need their own files point it at a
// temporary folder.
constexpr const char* kFolderVariable = "LUMEN_XMLDB";

using PropertyDatabases = KitTest;

// The first property of that name below the node (the node included); the
// answer is borrowed from the tree.
IProperty* Find(IProperty* node, const std::string& name)
{
    if (name == node->GetName()) {
        return node;
    }
    std::vector<IProperty*> subProperties(node->GetNumSubProperties(), nullptr);
    node->GetSubProperties(subProperties.data());
    IProperty* found = nullptr;
    // The loop runs on after a hit, because each fetched sub-property carries a reference that has
    // to be given back; leaving early would keep objects alive past the test. The found node
    // outlives its release here, since its parent still holds it.
    for (IProperty* subProperty : subProperties) {
        if (found == nullptr) {
            found = Find(subProperty, name);
        }
        subProperty->Release();
    }
    return found;
}

std::string Text(IProperty* property)
{
    // The cast gives null for a property that is not a string. The placeholder then makes a
    // comparison fail with a readable text instead of a crash.
    Held<IStringProperty> view(CastIString(property));
    return view ? view->GetValue() : "<not a string>";
}

std::vector<std::string> AllowedTexts(IProperty* property)
{
    // Unlike Text, this needs a string property, as the view is used without a test for null.
    Held<IStringProperty> view(CastIString(property));
    std::vector<const char*> texts(view->GetNumAllowedValues(), nullptr);
    view->GetAllowedValues(texts.data());
    return std::vector<std::string>(texts.begin(), texts.end());
}

void SetText(IProperty* property, const char* value)
{
    // ASSERT_TRUE leaves only this helper: a refused value marks the test as failed, but the
    // calling test runs on.
    ASSERT_TRUE(Held<IStringProperty>(CastIString(property))->SetValue(value));
}

TEST_F(PropertyDatabases, OpenFromLumenXmldbFirstThenBesideTheKit)
{
    ScopedEnvironment environment;
    // With the variable unset the search can only end beside the kit, which gives the id the later
    // steps compare with.
    environment.Unset(kFolderVariable);
    const int besideKit = TestDatabase();
    EXPECT_EQ(CreatePropertyDBByName(kTestDatabase, 0), besideKit) << "read once";

    TemporaryFolder folder;
    // The same file name as the kit's database but another root, so the root's name tells which of
    // the two files was read.
    QxTesting::WriteFile(folder / kTestDatabase,
                         "<propertydb root='Only'><property name='Only' kind='boolean'/></propertydb>");
    environment.Set(kFolderVariable, folder.Path().string());
    const int fromVariable = CreatePropertyDBByName(kTestDatabase, 0);
    ASSERT_GE(fromVariable, 0) << EvxPropertyKitTest_LastDatabaseError();
    // The id goes with the file that was found, not with the name asked for, so one name can lead
    // to two databases.
    EXPECT_NE(fromVariable, besideKit);
    Held<IProperty> root = Adopt(GetRootProperty(fromVariable));
    EXPECT_STREQ(root->GetName(), "Only");

    // A folder without the file falls back to the kit's.
    environment.Set(kFolderVariable, (folder / "empty"));
    // The first id again, not a new one: the kit's file was kept while the variable pointed
    // elsewhere.
    EXPECT_EQ(CreatePropertyDBByName(kTestDatabase, 0), besideKit);

    // A database that can't be opened is reported by -1, not by a throw.
    EXPECT_EQ(CreatePropertyDBByName("EVXT_property_missing.xml", 0), -1);
    EXPECT_EQ(CreatePropertyDBByName("", 0), -1);
    EXPECT_EQ(CreatePropertyDBByName(nullptr, 0), -1);
}

TEST_F(PropertyDatabases, AMalformedFileIsRefusedWithItsReason)
{
    TemporaryFolder folder;
    // The text file and the DTD really exist beside the databases, so the rows that refer to them
    // can't be refused merely because a file was missing.
    QxTesting::WriteFile(folder / "secret.txt", "secret");
    QxTesting::WriteFile(folder / "entities.dtd", "<!ENTITY kind 'boolean'>");
    ScopedEnvironment environment;
    environment.Set(kFolderVariable, folder.Path().string());

    // Each reason is a fragment looked for in the error text. Several rows sit just past a limit:
    // id 0x100000000 is 2 to the 32nd, one more than 32 bits hold, and default 10 lies one above
    // max 9. In the expansion row each entity holds the one before it ten times, so &e; would grow
    // from 10 characters to 100, 1000, 10000 and at last 100000, through 11111 expansions.
    const struct {
        const char* name;
        const char* content;
        const char* reason;
    } cases[] = {
        {"broken", "<propertydb root='A'><property name='A' kind='plain'></propertydb>", "line 1"},
        {"text", "<propertydb root='A'>A<property name='A' kind='plain'/></propertydb>", "text outside"},
        {"element", "<propertydb root='A'><prop name='A'/></propertydb>", "<prop>: not allowed"},
        {"attribute", "<propertydb root='A'><property name='A' kind='plain' defualt='1'/></propertydb>",
         "unknown attribute \"defualt\""},
        {"kind", "<propertydb root='A'><property name='A' kind='float'/></propertydb>", "unknown kind"},
        {"no root", "<propertydb root='B'><property name='A' kind='plain'/></propertydb>", "for the root"},
        {"reference",
         "<propertydb root='A'><property name='A' kind='boolean'><choice value='true'><property ref='B'/></choice>"
         "</property></propertydb>",
         "no top-level property \"B\""},
        {"loop",
         "<propertydb root='A'><property name='A' kind='boolean'><choice value='true'><property ref='A'/></choice>"
         "</property></propertydb>",
         "holds itself"},
        {"group loop", "<propertydb root='A'><property name='A' kind='plain'><include group='G'/></property>"
                       "<group name='G'><include group='G'/></group></propertydb>",
         "includes itself"},
        {"default", "<propertydb root='A'><property name='A' kind='string' default='C'><choice value='B'/></property>"
                    "</propertydb>",
         "not one of the choices"},
        {"range", "<propertydb root='A'><property name='A' kind='integer' min='5' max='9'/></propertydb>", ""},
        {"outside range", "<propertydb root='A'><property name='A' kind='integer' default='10' min='5' max='9'/>"
                          "</propertydb>",
         "not allowed"},
        {"id", "<propertydb root='A'><property name='A' kind='plain' id='0x100000000'/></propertydb>", "32 bits"},
        {"page", "<propertydb root='A'><property name='A' kind='location' page='2'/></propertydb>", ""},
        {"page of a boolean", "<propertydb root='A'><property name='A' kind='boolean' page='2'/></propertydb>",
         "only a location has a page"},
        {"wide page", "<propertydb root='A'><property name='A' kind='location' page='0x100000000'/></propertydb>",
         "a page has 32 bits"},
        {"choice id", "<propertydb root='A'><property name='A' kind='boolean'><choice value='true' id='5'/>"
                      "</property></propertydb>",
         "only a string's choice has an id"},
        {"twice", "<propertydb root='A'><property name='A' kind='plain'/><property name='A' kind='plain'/>"
                  "</propertydb>",
         "a second top-level property"},
        {"external entity",
         "<!DOCTYPE propertydb [<!ENTITY secret SYSTEM 'secret.txt'>]>"
         "<propertydb root='A'>&secret;<property name='A' kind='plain'/></propertydb>",
         "external entity refused"},
        // The DTD that would define the entity is never read.
        {"external DTD", "<!DOCTYPE propertydb SYSTEM 'entities.dtd'>"
                         "<propertydb root='A'><property name='A' kind='&kind;'/></propertydb>",
         "unknown kind \"\""},
        {"expansion",
         "<!DOCTYPE propertydb [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
         "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
         "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>]>"
         "<propertydb root='A'><property name='A' kind='string' default='&e;'/></propertydb>",
         "entity expansions"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row has a file of its own, because a name that was opened once keeps its database
        // and would not be read again.
        const std::string fileName = std::string(row.name) + ".xml";
        QxTesting::WriteFile(folder / fileName, row.content);
        const int id = CreatePropertyDBByName(fileName.c_str(), 0);
        // A row with an empty reason is one that must open. These rows sit beside refused ones and
        // show that the limit, not the attribute, is what gets refused.
        if (*row.reason == '\0') {
            EXPECT_GE(id, 0) << EvxPropertyKitTest_LastDatabaseError();
            continue;
        }
        EXPECT_EQ(id, -1);
        // Searching for a fragment leaves the rest of the message free to change.
        EXPECT_NE(std::string(EvxPropertyKitTest_LastDatabaseError()).find(row.reason), std::string::npos)
            << EvxPropertyKitTest_LastDatabaseError();
    }
}

TEST_F(PropertyDatabases, AStringAnswersTheNumberOfItsChoiceWhileItHoldsIt)
{
    TemporaryFolder folder;
    // Three cases in one string property: a choice without an id, one whose id has the top bit
    // set, and one with a negative id. The property's own id is 7.
    QxTesting::WriteFile(folder / "choice_ids.xml",
                         "<propertydb root='Event'>"
                         "<property name='Event' kind='string' id='7' default='Plain'>"
                         "<choice value='Plain'/><choice value='Cycles' id='0x80010000'/><choice value='Misses' id='-3'/>"
                         "</property></propertydb>");
    ScopedEnvironment environment;
    environment.Set(kFolderVariable, folder.Path().string());
    const int id = CreatePropertyDBByName("choice_ids.xml", 0);
    ASSERT_GE(id, 0) << EvxPropertyKitTest_LastDatabaseError();
    Held<IProperty> event = Adopt(GetRootProperty(id));
    // GetId belongs to the kit's Property and not to IProperty, hence the cast. It adds no
    // reference; event keeps the object alive.
    auto* property = dynamic_cast<Property*>(event.get());
    // "Plain" has no id of its own, so the property's 7 is answered. 0x80010000 does not fit a
    // signed 32-bit number and comes back as -2147418112. The second "Plain" shows that the number
    // follows the value back and does not stick to the last choice that had one.
    const struct {
        const char* value;
        std::int32_t id;
    } rows[] = {{"Plain", 7}, {"Cycles", static_cast<std::int32_t>(0x80010000)}, {"Misses", -3}, {"Plain", 7}};
    for (const auto& row : rows) {
        SetText(event.get(), row.value);
        EXPECT_EQ(property->GetId(), row.id) << row.value;
    }
    // A copy keeps following its value.
    SetText(event.get(), "Misses");
    // Clone's result goes into Held without Adopt, as it already carries the caller's reference.
    Held<Property> copy(property->Clone());
    EXPECT_EQ(copy->GetId(), -3);

    // A string made by hand has no choices: its own id.
    Held<IProperty> own =
        Adopt(dynamic_cast<IProperty*>(StringProperty::Construct(NameAndDescription("Event", ""), "Cycles")));
    // The text is one of the choices above, yet the answer is 0: the number belongs to the choice
    // in the database, not to the text.
    EXPECT_EQ(dynamic_cast<Property*>(own.get())->GetId(), 0);
}

TEST_F(PropertyDatabases, TestSwitchesRefuseADatabaseOrItsRoot)
{
    const int id = TestDatabase();
    // The database is already open at this point, so the refusal also covers one that was read
    // before.
    EvxPropertyKitTest_RefuseDatabase(kTestDatabase, true);
    EXPECT_EQ(CreatePropertyDBByName(kTestDatabase, 0), -1);
    EvxPropertyKitTest_RefuseDatabase(kTestDatabase, false);
    // The same id as before: refusing a database hides it but does not drop it.
    EXPECT_EQ(CreatePropertyDBByName(kTestDatabase, 0), id);

    EvxPropertyKitTest_RefuseRoot(id, true);
    EXPECT_EQ(GetRootProperty(id), nullptr);
    // The reset lifts the refusal of the root, and the id taken before it stays good.
    EvxPropertyKitTest_Reset();
    Held<IProperty> root = Adopt(GetRootProperty(id));
    EXPECT_NE(root, nullptr);
    EXPECT_EQ(GetRootProperty(id + 1000), nullptr);
    EXPECT_EQ(GetRootProperty(-1), nullptr);
}

TEST_F(PropertyDatabases, TheRootIsANewTypeOfferingTheJobKinds)
{
    const int id = TestDatabase();
    IProperty* made = GetRootProperty(id);
    ASSERT_NE(made, nullptr);
    // A new root comes with a count of zero, so this AddRef answers 1. It is Adopt written out by
    // hand; calling Adopt on top of it would add a second reference that nobody releases.
    EXPECT_EQ(made->AddRef(), 1u) << "the caller takes the first reference";
    Held<IProperty> root(made);

    EXPECT_STREQ(root->GetName(), "Type");
    EXPECT_EQ(dynamic_cast<Property*>(root.get())->GetId(), 0x01000000);
    EXPECT_EQ(Text(root.get()), "Breakpoint");
    // Vectors are compared in order, so this fixes the sequence in which the kinds are offered as
    // well as their names.
    EXPECT_EQ(AllowedTexts(root.get()),
              (std::vector<std::string>{"Breakpoint", "Watchpoint", "Count Event", "Trace", "Profile Cycles",
                                        "L3 Profile Counters", "Chained Breakpoint", "Q8X TALLYSET Counters"}));
    // Only what "Breakpoint", the value the root starts with, shows is in the tree; the other
    // kinds add theirs after a change of value and an update.
    EXPECT_EQ(SubPropertyNames(root.get()),
              (std::vector<std::string>{"Location", "Halt CPU", "PC Size", "Range End", "Precise Status"}));
    Held<IBooleanProperty> halt(CastIBoolean(Find(root.get(), "Halt CPU")));
    EXPECT_TRUE(halt->GetValue());
    EXPECT_STREQ(dynamic_cast<Property*>(Find(root.get(), "Halt CPU"))->GetDescription(),
                 "Stop the core when triggered");

    Held<IProperty> second = Adopt(GetRootProperty(id));
    // Each call makes a tree of its own, so two callers never share a root.
    EXPECT_NE(second.get(), root.get());
}

TEST_F(PropertyDatabases, APropertyFromTheDatabaseIsAFreshCopyWithOneReference)
{
    const int id = TestDatabase();
    // Held takes the result directly: this call hands over a counted reference, whereas
    // GetRootProperty hands over none and needs Adopt.
    Held<IProperty> mask(GetPropertyFromDB(id, "Data Mask"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(References(mask.get()), 1u);
    EXPECT_EQ(dynamic_cast<Property*>(mask.get())->GetId(), 0x01020021);
    Held<IIntegerProperty> integer(CastIInteger(mask.get()));
    EXPECT_EQ(integer->GetValue(), 0xFFFFFFFFu);
    // Both start at values the template does not have, so the checks below pass only if GetRange
    // wrote both.
    std::uint64_t minimum = 1;
    std::uint64_t maximum = 0;
    EXPECT_TRUE(integer->GetRange(&minimum, &maximum));
    EXPECT_EQ(minimum, 0u);
    EXPECT_EQ(maximum, 0xFFFFFFFFu);
    // A range is not a list: the integer is bounded, but no single allowed values are counted.
    EXPECT_EQ(integer->GetNumAllowedValues(), 0u);

    Held<IProperty> group(GetPropertyFromDB(id, "L1D"));
    EXPECT_EQ(dynamic_cast<Property*>(group.get())->GetId(), -1);
    Held<IProperty> type(GetPropertyFromDB(id, "Type"));
    Held<IProperty> anotherType(GetPropertyFromDB(id, "Type"));
    EXPECT_NE(type.get(), anotherType.get());

    EXPECT_EQ(GetPropertyFromDB(id, "No Such Property"), nullptr);
    EXPECT_EQ(GetPropertyFromDB(id, nullptr), nullptr);
    EXPECT_EQ(GetPropertyFromDB(-1, "Type"), nullptr);
}

TEST_F(PropertyDatabases, APropertyFromTheDatabaseByIdIsAFreshCopyOfTheFirstTemplateOfThatId)
{
    const int id = TestDatabase();
    // 0x80850002 has its top bit set, so the signed GetId answers a negative number; the loop
    // casts it back to unsigned before comparing. No template has the last id.
    const struct {
        unsigned templateId;
        const char* name;  // null: none
    } rows[] = {
        {0x01020021, "Data Mask"},
        {0x01000000, "Type"},
        {0x01010004, "Range End"},
        {0x80850002, "Window End"},
        {0x7FFFFFF0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.templateId);
        Held<IProperty> made(GetPropertyFromDBByEnum(id, row.templateId));
        if (row.name == nullptr) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(References(made.get()), 1u);
        EXPECT_STREQ(dynamic_cast<Property*>(made.get())->GetName(), row.name);
        EXPECT_EQ(static_cast<unsigned>(dynamic_cast<Property*>(made.get())->GetId()), row.templateId);
    }
    // A location with its page.
    Held<ILocationProperty> end(CastILocation(Held<IProperty>(GetPropertyFromDBByEnum(id, 0x80850002)).get()));
    // The Held around the database's answer is gone by now. The reference that came with the cast
    // is what keeps the location alive.
    ASSERT_NE(end, nullptr);
    unsigned page = 0;
    // GetValue answers the address and writes the page through the pointer. The page starts at 0,
    // so the 3 below can only come from the call.
    EXPECT_EQ(end->GetValue(&page), 0x2000u);
    EXPECT_EQ(page, 3u);
    Held<IProperty> first(GetPropertyFromDBByEnum(id, 0x01000000));
    Held<IProperty> second(GetPropertyFromDBByEnum(id, 0x01000000));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(GetPropertyFromDBByEnum(-1, 0x01000000), nullptr);
}

TEST_F(PropertyDatabases, UpdateSubPropertiesRebuildsForTheNewValueAndKeepsWhatStays)
{
    const int id = TestDatabase();
    Held<IProperty> root = Adopt(GetRootProperty(id));
    IProperty* location = Find(root.get(), "Location");
    // Sets a value that the template does not give, to see whether it survives the change of kind
    // below.
    Held<ILocationProperty2>(CastILocation2(location))->SetValue(0x2000, 0);
    Held<IProperty> added = Adopt(Property::Construct(NameAndDescription("Added", "")));
    // Attached by hand and unknown to the database. The test keeps a reference of its own, since
    // it still needs this property after the tree has let go of it.
    dynamic_cast<Property*>(root.get())->AttachSubProperty(dynamic_cast<IAttachableProperty*>(added.get()));

    SetText(root.get(), "Watchpoint");
    ASSERT_TRUE(UpdateSubProperties(id, root.get()));
    // "PC Size", "Range End" and "Precise Status" belong to the old kind alone and are gone. What
    // the new kind shows comes in its own order, and the property attached by hand is kept and
    // moves to the end.
    EXPECT_EQ(SubPropertyNames(root.get()),
              (std::vector<std::string>{"Location", "Memory", "8 Bit", "16 Bit", "32 Bit", "64 Bit", "Data Value",
                                        "Data Mask", "Halt CPU", "Added"}));
    EXPECT_EQ(Find(root.get(), "Location"), location) << "a sub-property both kinds show stays";
    unsigned page = 1;
    EXPECT_EQ(Held<ILocationProperty2>(CastILocation2(location))->GetValue(&page), 0x2000u);
    EXPECT_EQ(Text(Find(root.get(), "Memory")), "Write");
    EXPECT_EQ(AllowedTexts(Find(root.get(), "Memory")), (std::vector<std::string>{"Read", "Write", "Any"}));

    // A ticked group shows its events; clearing it takes them away again.
    SetText(root.get(), "Count Event");
    // Emptied first, so the update builds every sub-property anew and "Added" is no longer among
    // them. The pointer in location must not be used from here on, as only the tree held it.
    dynamic_cast<Property*>(root.get())->RemoveAllSubProperties();
    ASSERT_TRUE(UpdateSubProperties(id, root.get()));
    IProperty* category = Find(root.get(), "Event Category");
    SetText(category, "Memory");
    // The update works on any node made from the database, not just on the root, and rebuilds what
    // hangs below that node.
    ASSERT_TRUE(UpdateSubProperties(id, category));
    EXPECT_EQ(SubPropertyNames(category), (std::vector<std::string>{"L1D", "Load", "Store"}));
    IProperty* group = Find(category, "L1D");
    // Setting the value does not itself count as the update; the events are checked after
    // UpdateSubProperties has run on the group.
    Held<IBooleanProperty>(CastIBoolean(group))->SetValue(true);
    ASSERT_TRUE(UpdateSubProperties(id, group));
    EXPECT_EQ(SubPropertyNames(group), (std::vector<std::string>{"Miss", "Hit"}));
    EXPECT_EQ(dynamic_cast<Property*>(Find(group, "Hit"))->GetId(), 1018);
    Held<IBooleanProperty>(CastIBoolean(group))->SetValue(false);
    ASSERT_TRUE(UpdateSubProperties(id, group));
    EXPECT_EQ(group->GetNumSubProperties(), 0u);

    // Only properties made from a database follow their value.
    EXPECT_FALSE(UpdateSubProperties(id, added.get()));
    EXPECT_FALSE(UpdateSubProperties(-1, root.get()));
    EXPECT_FALSE(UpdateSubProperties(id, nullptr));
}

TEST_F(PropertyDatabases, ConvertBackTakesTheValuesBelowTheRootAndRebuildsWhereOneChanged)
{
    const int id = TestDatabase();
    Held<IProperty> own = Adopt(GetRootProperty(id));
    SetText(own.get(), "Watchpoint");
    ASSERT_TRUE(UpdateSubProperties(id, own.get()));
    // Remembered so that the test can tell a node that was kept from one that was made again under
    // the same name.
    IProperty* ownHalt = Find(own.get(), "Halt CPU");

    Held<IProperty> incoming = Adopt(GetRootProperty(id));
    SetText(incoming.get(), "Watchpoint");
    ASSERT_TRUE(UpdateSubProperties(id, incoming.get()));
    // One change for each kind of value: a string, a location with its page, a boolean and an
    // integer.
    SetText(Find(incoming.get(), "Memory"), "Read");
    Held<ILocationProperty2>(CastILocation2(Find(incoming.get(), "Location")))->SetValue(0x1000, 2);
    Held<IBooleanProperty>(CastIBoolean(Find(incoming.get(), "Halt CPU")))->SetValue(false);
    Held<IIntegerProperty>(CastIInteger(Find(incoming.get(), "Data Value")))->SetValue(0x55);

    // The tree that gives the values comes first and the one that takes them second. Own already
    // shows the same kind, so nothing has to be added before the values can be taken.
    ASSERT_TRUE(ConvertBack(id, incoming.get(), own.get(), nullptr, nullptr));
    EXPECT_EQ(SubPropertyNames(own.get()), SubPropertyNames(incoming.get()));
    EXPECT_EQ(Text(Find(own.get(), "Memory")), "Read");
    unsigned page = 0;
    EXPECT_EQ(Held<ILocationProperty2>(CastILocation2(Find(own.get(), "Location")))->GetValue(&page), 0x1000u);
    EXPECT_EQ(page, 2u);
    EXPECT_EQ(Find(own.get(), "Halt CPU"), ownHalt);
    EXPECT_FALSE(Held<IBooleanProperty>(CastIBoolean(ownHalt))->GetValue());
    EXPECT_EQ(Held<IIntegerProperty>(CastIInteger(Find(own.get(), "Data Value")))->GetValue(), 0x55u);
    EXPECT_NE(Find(own.get(), "Memory"), Find(incoming.get(), "Memory")) << "values are copied, not nodes";

    // A value below the root that changes rebuilds what it shows.
    IProperty* ownCategory = nullptr;
    // Both roots are set by hand, because ConvertBack does not carry the root's value over.
    SetText(own.get(), "Count Event");
    ASSERT_TRUE(UpdateSubProperties(id, own.get()));
    SetText(incoming.get(), "Count Event");
    ASSERT_TRUE(UpdateSubProperties(id, incoming.get()));
    SetText(Find(incoming.get(), "Event Category"), "Memory");
    ASSERT_TRUE(UpdateSubProperties(id, Find(incoming.get(), "Event Category")));
    // "Load" does not exist in own yet: it appears only once own's category has become "Memory"
    // and been rebuilt. So ConvertBack must take a parent's value and rebuild below it before it
    // goes on to the children.
    Held<IBooleanProperty>(CastIBoolean(Find(incoming.get(), "Load")))->SetValue(true);
    ASSERT_TRUE(ConvertBack(id, incoming.get(), own.get(), nullptr, nullptr));
    // Looked up after the conversion, so the test does not depend on whether the node was kept or
    // replaced.
    ownCategory = Find(own.get(), "Event Category");
    EXPECT_EQ(Text(ownCategory), "Memory");
    EXPECT_EQ(SubPropertyNames(ownCategory), (std::vector<std::string>{"L1D", "Load", "Store"}));
    EXPECT_TRUE(Held<IBooleanProperty>(CastIBoolean(Find(own.get(), "Load")))->GetValue());

    // A read-only property keeps its value; the rest is still taken.
    dynamic_cast<Property*>(ownCategory)->SetReadOnly(true);
    // The category in own is now read-only and must stay "Memory", while the count changed in the
    // next step must still arrive: one refused value does not stop the rest.
    SetText(Find(incoming.get(), "Event Category"), "Stall");
    Held<IIntegerProperty>(CastIInteger(Find(incoming.get(), "Current Count")))->SetValue(0x66);
    ASSERT_TRUE(ConvertBack(id, incoming.get(), own.get(), nullptr, nullptr));
    EXPECT_EQ(Text(ownCategory), "Memory");
    EXPECT_EQ(Held<IIntegerProperty>(CastIInteger(Find(own.get(), "Current Count")))->GetValue(), 0x66u);

    // Giving and taking tree may be the same one; that counts as success.
    EXPECT_TRUE(ConvertBack(id, own.get(), own.get(), nullptr, nullptr));
}

TEST_F(PropertyDatabases, ConvertBackLeavesTheRootValueToTheCaller)
{
    const int id = TestDatabase();
    Held<IProperty> own = Adopt(GetRootProperty(id));
    IProperty* ownLocation = Find(own.get(), "Location");
    Held<IProperty> incoming = Adopt(GetRootProperty(id));
    // Only the incoming tree becomes a watchpoint; own stays a breakpoint, so the two roots differ
    // in value and in most of their sub-properties.
    SetText(incoming.get(), "Watchpoint");
    ASSERT_TRUE(UpdateSubProperties(id, incoming.get()));
    Held<ILocationProperty2>(CastILocation2(Find(incoming.get(), "Location")))->SetValue(0x4000, 0);

    ASSERT_TRUE(ConvertBack(id, incoming.get(), own.get(), nullptr, nullptr));
    EXPECT_EQ(Text(own.get()), "Breakpoint");
    EXPECT_EQ(SubPropertyNames(own.get()), (std::vector<std::string>{"Location", "Halt CPU", "PC Size", "Range End",
                                                                     "Precise Status"}));
    EXPECT_EQ(Find(own.get(), "Location"), ownLocation);
    // The page pointer may be null when only the address is wanted.
    EXPECT_EQ(Held<ILocationProperty2>(CastILocation2(ownLocation))->GetValue(nullptr), 0x4000u)
        << "a sub-property of one name in both kinds is still taken";
}

TEST_F(PropertyDatabases, ConvertBackRefusesTreesNotOfTheKit)
{
    const int id = TestDatabase();
    Held<IProperty> own = Adopt(GetRootProperty(id));
    // It bears the root's name, so the refusals below come from its type and not from a name that
    // does not match. It lives on the stack and needs no Held.
    ForeignProperty foreign("Type");
    EXPECT_FALSE(ConvertBack(id, &foreign, own.get(), nullptr, nullptr));
    EXPECT_FALSE(ConvertBack(id, own.get(), &foreign, nullptr, nullptr));
    EXPECT_FALSE(ConvertBack(id, nullptr, own.get(), nullptr, nullptr));
    // The same tree on both sides is accepted under a good id, so here the id alone is the cause.
    EXPECT_FALSE(ConvertBack(-1, own.get(), own.get(), nullptr, nullptr));
    EXPECT_EQ(Text(own.get()), "Breakpoint");
}

TEST_F(PropertyDatabases, UpdateStmTypeOffersTheSystemTraceKind)
{
    const int id = TestDatabase();
    Held<IProperty> root = Adopt(GetRootProperty(id));
    // Kept to show that adding a kind does not rebuild what the present value shows.
    IProperty* halt = Find(root.get(), "Halt CPU");

    ASSERT_TRUE(UpdateSTMType(root.get(), id));
    EXPECT_EQ(AllowedTexts(root.get()).back(), "System Trace");
    EXPECT_EQ(Text(root.get()), "Breakpoint");
    EXPECT_EQ(Find(root.get(), "Halt CPU"), halt) << "the value's sub-properties stay";
    // A second call succeeds but adds nothing: the eight kinds of the root and the new one make
    // nine, not ten.
    EXPECT_TRUE(UpdateSTMType(root.get(), id));
    EXPECT_EQ(AllowedTexts(root.get()).size(), 9u);

    SetText(root.get(), "System Trace");
    // The added kind is more than a name in the list: the update finds what it shows in the same
    // database.
    ASSERT_TRUE(UpdateSubProperties(id, root.get()));
    EXPECT_EQ(SubPropertyNames(root.get()), (std::vector<std::string>{"STM Channel", "Halt CPU"}));

    EXPECT_FALSE(UpdateSTMType(halt, id)) << "no variant of that template";
    EXPECT_FALSE(UpdateSTMType(nullptr, id));
    EXPECT_FALSE(UpdateSTMType(root.get(), -1));
}

// A table of two CPUs over a database of "Type" and one over a second root,
// in a folder of its own.
class CpuDatabases : public KitTest {
protected:
    void SetUp() override
    {
        // Runs first, as it takes the count of live objects that TearDown compares with.
        KitTest::SetUp();
        // The table has a comment, a blank line, CPU numbers in decimal and in hex (0x190 is 400),
        // a row without an entity and one whose CPU is not a number. The first two entries name
        // the same file.
        QxTesting::WriteFile(folder_ / "cpu_databases.txt",
                             "# cpu file entity\n\n5100 cpu_a.xml q5x_core\n0x190 cpu_a.xml lumenarm_api\n"
                             "7 cpu_b.xml\nseven cpu_b.xml entity\n");
        QxTesting::WriteFile(folder_ / "cpu_a.xml",
                             "<propertydb root='Type'><property name='Type' kind='string' default='Breakpoint'>"
                             "<choice value='Breakpoint'/></property>"
                             "<property name='Shared' kind='boolean' default='true'/></propertydb>");
        // "Shared" is an integer here and a boolean in cpu_a.xml, so after an attach its kind
        // tells which file's template is in use.
        QxTesting::WriteFile(folder_ / "ocp.xml",
                             "<propertydb root='Functions'><property name='Functions' kind='plain'/>"
                             "<property name='Shared' kind='integer'/></propertydb>");
        // Has to be set before a test opens a database, or the kit's own table would be read
        // instead.
        environment_.Set(kFolderVariable, folder_.Path().string());
        // Starts the journal empty, so a test reads only its own calls.
        EvxPropertyKitTest_ClearCalls();
    }

    void TearDown() override
    {
        EvxPropertyKitTest_Reset();
        KitTest::TearDown();
    }

    // Declared before environment_ and so destroyed after it: the folder is still there when the
    // environment object ends.
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
};

TEST_F(CpuDatabases, TheTableNamesTheFileAndTheEntityOfACpu)
{
    // One byte too small on purpose: "q5x_core" has 8 characters and needs 9 with its end, so 7
    // are kept. The flag starts as true to show that the call writes it.
    char name[8];
    bool flag = true;
    const int first = CreatePropertyDB(5100, name, sizeof name, &flag, 0x07000000);
    ASSERT_GE(first, 0) << EvxPropertyKitTest_LastDatabaseError();
    EXPECT_STREQ(name, "q5x_cor") << "cut to the size, terminated";
    EXPECT_FALSE(flag);
    // 400 is the row written as 0x190. It names the same file as the first call and still gets an
    // id of its own, unlike databases opened by name.
    const int second = CreatePropertyDB(400, name, sizeof name, &flag, -1);
    EXPECT_GE(second, 0);
    EXPECT_NE(second, first) << "a database of its own for each call";
    EXPECT_STREQ(Adopt(GetRootProperty(second))->GetName(), "Type");

    // CPU 7 has a row, but without an entity; CPU 6 has no row. Both end in the same refusal.
    const struct {
        int cpu;
        const char* reason;
    } unknown[] = {{7, "no database for CPU 7"}, {6, "no database for CPU 6"}};
    for (const auto& row : unknown) {
        // Fills all 8 bytes, end included, so the check after the call shows that a refused call
        // also overwrites the name.
        std::memcpy(name, "xxxxxxx", sizeof name);
        EXPECT_EQ(CreatePropertyDB(row.cpu, name, sizeof name, &flag, 0), -1) << row.cpu;
        EXPECT_STREQ(name, "");
        EXPECT_NE(std::string(EvxPropertyKitTest_LastDatabaseError()).find(row.reason), std::string::npos)
            << EvxPropertyKitTest_LastDatabaseError();
    }
    // This folder has no table, so the kit's is read, and the error names the table that was used.
    environment_.Set(kFolderVariable, folder_ / "none");
    EXPECT_EQ(CreatePropertyDB(7, name, sizeof name, &flag, 0), -1);
    EXPECT_NE(std::string(EvxPropertyKitTest_LastDatabaseError()).find("property_db/cpu_databases.txt"),
              std::string::npos)
        << "the kit's own table then: " << EvxPropertyKitTest_LastDatabaseError();
    // The journal holds the CPU, the buffer size and the last argument, in decimal: 0x07000000
    // becomes 117440512. Refused calls are listed too, while GetRootProperty leaves no line.
    EXPECT_EQ(std::string(EvxPropertyKitTest_Calls()),
              "CreatePropertyDB(5100, 8, 117440512)\nCreatePropertyDB(400, 8, -1)\nCreatePropertyDB(7, 8, 0)\n"
              "CreatePropertyDB(6, 8, 0)\nCreatePropertyDB(7, 8, 0)\n");
}

TEST_F(CpuDatabases, AnAttachedFileJoinsThatDatabaseAloneAndAReleasedOneIsGone)
{
    char name[32];
    bool flag = false;
    // Two databases for the same CPU and file; only the first gets the attached file, and the
    // second shows whether it leaks across.
    const int attached = CreatePropertyDB(5100, name, sizeof name, &flag, 0);
    const int plain = CreatePropertyDB(5100, name, sizeof name, &flag, 0);
    ASSERT_GE(plain, 0);
    // Taken before the attach and the release, to show that a tree does not depend on its database
    // once it is made.
    Held<IProperty> before = Adopt(GetRootProperty(attached));

    EXPECT_TRUE(AttachPropertyDB("ocp.xml", attached));
    Held<IProperty> functions(GetPropertyFromDB(attached, "Functions"));
    ASSERT_TRUE(functions);
    EXPECT_FALSE(Held<IProperty>(GetPropertyFromDB(plain, "Functions"))) << "the other database is left alone";
    // The cast succeeds only for the boolean of cpu_a.xml. Had the attached file replaced the
    // template, "Shared" would be an integer and the result null.
    EXPECT_TRUE(Held<IBooleanProperty>(CastIBoolean(Held<IProperty>(GetPropertyFromDB(attached, "Shared")).get())))
        << "its own template of a name stays";
    EXPECT_STREQ(Adopt(GetRootProperty(attached))->GetName(), "Type");

    EXPECT_FALSE(AttachPropertyDB("missing.xml", attached));
    // A database opened by name can be read like the others, but nothing can be attached to it.
    EXPECT_FALSE(AttachPropertyDB("ocp.xml", CreatePropertyDBByName("ocp.xml", 0))) << "no CPU database";
    EXPECT_FALSE(AttachPropertyDB(nullptr, attached));

    ReleasePropertyDB(attached);
    EXPECT_EQ(GetRootProperty(attached), nullptr);
    EXPECT_STREQ(before->GetName(), "Type") << "a tree made before stays whole";
    // Releasing such a database is accepted without a throw and has no effect, as the next line
    // shows.
    ReleasePropertyDB(CreatePropertyDBByName("ocp.xml", 0));
    EXPECT_GE(CreatePropertyDBByName("ocp.xml", 0), 0) << "a file's own database is not released";
}

TEST_F(CpuDatabases, TheCrossTriggerAndXtmUpdatesAttachTheirFilesAndAreJournaled)
{
    char name[32];
    bool flag = false;
    const int other = CreatePropertyDB(5100, name, sizeof name, &flag, 0);
    // The start of the journal line, the call itself, and whether it should bring in the templates
    // of ocp.xml. Wrapping the calls as functions of the id alone lets one loop run updates with
    // different arguments.
    const struct {
        const char* call;  // before ", <database>)"
        std::function<bool(int)> update;
        bool attaches;
    } rows[] = {
        {"UpdateDBForCTI(ocp.xml", [](int id) { return UpdateDBForCTI("ocp.xml", id); }, true},
        {"UpdateDBForCTI_XTRIG(ocp.xml, CTI Function, Global Breakpoint",
         [](int id) { return UpdateDBForCTI_XTRIG("ocp.xml", "CTI Function", "Global Breakpoint", id); }, true},
        {"UpdateAllDBsForXTM(ocp.xml", [](int id) { return UpdateAllDBsForXTM("ocp.xml", id); }, true},
        {"UpdateDBForCTIEx(CTI Function, 0x90001000",
         [](int id) { return UpdateDBForCTIEx("CTI Function", 0x90001000, id); }, false},
        {"UpdateDBForCTIEx(, 0x0", [](int id) { return UpdateDBForCTIEx(nullptr, 0, id); }, false},
        {"UpdateAllDBsForXTM(missing.xml", [](int id) { return UpdateAllDBsForXTM("missing.xml", id); }, false},
        {"UpdateDBForCTI(", [](int id) { return UpdateDBForCTI(nullptr, id); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        // A new database for each row; in a shared one "Functions" from an earlier row would still
        // be there.
        const int database = CreatePropertyDB(5100, name, sizeof name, &flag, 0);
        ASSERT_GE(database, 0);
        // Cleared after the database is made, so that the journal holds the update alone.
        EvxPropertyKitTest_ClearCalls();
        EXPECT_EQ(row.update(database), row.attaches);
        EXPECT_EQ(static_cast<bool>(Held<IProperty>(GetPropertyFromDB(database, "Functions"))), row.attaches);
        // For database 12 the first row expects "UpdateDBForCTI(ocp.xml, 12)" and a line end. A
        // null text is written as nothing, and the call is listed whether or not it attached a
        // file.
        EXPECT_EQ(std::string(EvxPropertyKitTest_Calls()),
                  std::string(row.call) + ", " + std::to_string(database) + ")\n");
    }
    EXPECT_FALSE(UpdateDBForCTI("ocp.xml", CreatePropertyDBByName("ocp.xml", 0))) << "no CPU database";
    EXPECT_FALSE(Held<IProperty>(GetPropertyFromDB(other, "Functions"))) << "the other database is left alone";

    EvxPropertyKitTest_ThrowNext("UpdateAllDBsForXTM", "xtm refused");
    EXPECT_THROW(UpdateAllDBsForXTM("ocp.xml", other), Qx::Kel::Lumen::lumenToolsError);
    // The same file would have been attached without the throw, so it comes before any work on the
    // database.
    EXPECT_FALSE(Held<IProperty>(GetPropertyFromDB(other, "Functions"))) << "a thrown call changes nothing";
}

TEST_F(CpuDatabases, AFunctionThrowsOnceWhenATestAsks)
{
    char name[32];
    bool flag = false;
    const int database = CreatePropertyDB(5100, name, sizeof name, &flag, 0);
    EvxPropertyKitTest_ClearCalls();
    // Armed for one function by its name; the next call to it throws and uses the request up.
    EvxPropertyKitTest_ThrowNext("AttachPropertyDB", "attach refused");
    try {
        AttachPropertyDB("ocp.xml", database);
        // Reached only if the call returned, which would otherwise let the test pass without a
        // throw.
        ADD_FAILURE() << "no throw";
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "attach refused");
    }
    EXPECT_TRUE(AttachPropertyDB("ocp.xml", database)) << "once";
    // With a null text an int is thrown instead of the library's error type, so handlers for
    // foreign exceptions can be tried as well.
    EvxPropertyKitTest_ThrowNext("CreatePropertyDB", nullptr);
    EXPECT_THROW(CreatePropertyDB(5100, name, sizeof name, &flag, 0), int);
    EvxPropertyKitTest_ThrowNext("ReleasePropertyDB", "");
    EXPECT_THROW(ReleasePropertyDB(database), Qx::Kel::Lumen::lumenToolsError);
    EvxPropertyKitTest_ThrowNext("ReleasePropertyDB", "cleared");
    // A request that was armed but not yet used is dropped by the reset, so it can't reach a later
    // test.
    EvxPropertyKitTest_Reset();
    EXPECT_NO_THROW(ReleasePropertyDB(database));
    // Calls that threw are listed too, so the line is written before the throw. The lines from
    // before the reset are still here: only EvxPropertyKitTest_ClearCalls is used to empty the
    // journal.
    EXPECT_EQ(std::string(EvxPropertyKitTest_Calls()),
              "AttachPropertyDB(ocp.xml, " + std::to_string(database) + ")\nAttachPropertyDB(ocp.xml, " +
                  std::to_string(database) + ")\nCreatePropertyDB(5100, 32, 0)\nReleasePropertyDB(" +
                  std::to_string(database) + ")\nReleasePropertyDB(" + std::to_string(database) + ")\n");
}

}  // namespace
