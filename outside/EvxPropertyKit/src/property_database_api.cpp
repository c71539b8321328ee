// The kit's exported database functions. Nothing leaves them as an exception
// but the throws a test asks for (EvxPropertyKitTesting.h).
#include "EvxPropertyKit.h"

#include <string>

#include "call_journal.h"
#include "database_registry.h"
#include "database_trees.h"
#include "node_access.h"

using namespace TargetOperations;
using EvxPropertyKitDetail::DatabaseRegistry;
using EvxPropertyKitDetail::NodeAccess;
using EvxPropertyKitDetail::TemplatePointer;

int CreatePropertyDBByName(const char* fileName, unsigned /*reserved*/)
{
    if (fileName == nullptr || *fileName == '\0') {
        return -1;
    }
    try {
        return DatabaseRegistry::Instance().Open(fileName);
    } catch (...) {
        return -1;
    }
}

namespace {

// A new tree from the root template of the database, no reference taken; null
// for an unknown or refused id.
IProperty* RootOf(int databaseId)
{
    const auto database = DatabaseRegistry::Instance().Find(databaseId);
    if (!database || DatabaseRegistry::Instance().IsRootRefused(databaseId)) {
        return nullptr;
    }
    return EvxPropertyKitDetail::MakeProperty(TemplatePointer(database, database->root));
}

}  // namespace

IProperty* GetRootProperty(int databaseId)
{
    EvxPropertyKitDetail::ThrowIfAsked("GetRootProperty");
    try {
        return RootOf(databaseId);
    } catch (...) {
        return nullptr;
    }
}

IProperty* GetRootPropertyByFile(const char* fileName)
{
    EvxPropertyKitDetail::ThrowIfAsked("GetRootPropertyByFile");
    if (fileName == nullptr || *fileName == '\0') {
        return nullptr;
    }
    try {
        const int database = DatabaseRegistry::Instance().Open(fileName);
        return database < 0 ? nullptr : RootOf(database);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// A new property with one reference from the template the search finds in
// the database; null for none.
template <typename Search>
IProperty* MadeFromTemplate(int databaseId, Search&& search)
{
    try {
        const auto database = DatabaseRegistry::Instance().Find(databaseId);
        const EvxPropertyKitDetail::PropertyTemplate* from = database ? search(*database) : nullptr;
        if (from == nullptr) {
            return nullptr;
        }
        Property* made = EvxPropertyKitDetail::MakeProperty(TemplatePointer(database, from));
        made->AddRef();
        return made;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

IProperty* GetPropertyFromDB(int databaseId, const char* name)
{
    EvxPropertyKitDetail::ThrowIfAsked("GetPropertyFromDB");
    return MadeFromTemplate(databaseId, [name](const EvxPropertyKitDetail::PropertyDatabase& database) {
        return name != nullptr ? database.Find(name) : nullptr;
    });
}

IProperty* GetPropertyFromDBByEnum(int databaseId, unsigned id)
{
    EvxPropertyKitDetail::ThrowIfAsked("GetPropertyFromDBByEnum");
    return MadeFromTemplate(databaseId, [id](const EvxPropertyKitDetail::PropertyDatabase& database) {
        return database.FindById(static_cast<std::int32_t>(id));
    });
}

bool UpdateSubProperties(int databaseId, IProperty* property)
{
    EvxPropertyKitDetail::ThrowIfAsked("UpdateSubProperties");
    try {
        Property* node = dynamic_cast<Property*>(property);
        return node != nullptr && DatabaseRegistry::Instance().Find(databaseId) &&
               EvxPropertyKitDetail::RebuildSubProperties(*node);
    } catch (...) {
        return false;
    }
}

bool UpdateSTMType(IProperty* typeProperty, int databaseId)
{
    EvxPropertyKitDetail::ThrowIfAsked("UpdateSTMType");
    try {
        Property* node = dynamic_cast<Property*>(typeProperty);
        const auto database = DatabaseRegistry::Instance().Find(databaseId);
        if (node == nullptr || !database || !NodeAccess::Template(*node)) {
            return false;
        }
        const auto variant =
            database->variants.find({EvxPropertyKitDetail::kStmVariant, NodeAccess::Template(*node)->name});
        if (variant == database->variants.end()) {
            return false;
        }
        if (NodeAccess::Template(*node).get() != variant->second) {
            EvxPropertyKitDetail::SwitchTemplate(*node, TemplatePointer(database, variant->second));
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ConvertBack(int databaseId, IProperty* incoming, IProperty* own, void* /*reserved1*/, void* /*reserved2*/)
{
    EvxPropertyKitDetail::ThrowIfAsked("ConvertBack");
    try {
        Property* incomingNode = dynamic_cast<Property*>(incoming);
        Property* ownNode = dynamic_cast<Property*>(own);
        if (incomingNode == nullptr || ownNode == nullptr || !DatabaseRegistry::Instance().Find(databaseId)) {
            return false;
        }
        if (incomingNode != ownNode) {
            EvxPropertyKitDetail::TakeSubPropertyValues(*incomingNode, *ownNode);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool DisableChildForDisabledAllowed(IProperty* property, bool flag)
{
    Property* node = dynamic_cast<Property*>(property);
    EvxPropertyKitDetail::Journal("DisableChildForDisabledAllowed",
                                  std::string("DisableChildForDisabledAllowed(") +
                                      (property != nullptr ? property->GetName() : "") + ", " + (flag ? "1" : "0") + ")");
    if (node == nullptr) {
        return false;
    }
    for (Property* subProperty : NodeAccess::SubProperties(*node)) {
        NodeAccess::SetUnavailable(*subProperty, flag);
    }
    return true;
}
