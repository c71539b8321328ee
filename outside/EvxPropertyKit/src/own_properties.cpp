#include "own_properties.h"

#include <map>
#include <mutex>
#include <utility>

#include "EvxPropertyKit.h"
#include "database_registry.h"
#include "database_trees.h"

using TargetOperations::IProperty;
using TargetOperations::Property;

namespace EvxPropertyKitDetail {

namespace {

struct OwnProperties {
    std::mutex mutex;
    // Each holds the one reference the kit keeps.
    std::map<std::pair<int, const PropertyTemplate*>, Property*> properties;
};

OwnProperties& Own()
{
    static OwnProperties* own = new OwnProperties;
    return *own;
}

// The database's own property of the template the search finds, made on the
// first request; null for none.
template <typename Search>
IProperty* OwnOf(int databaseId, Search&& search)
{
    try {
        const auto database = DatabaseRegistry::Instance().Find(databaseId);
        const PropertyTemplate* from = database ? search(*database) : nullptr;
        if (from == nullptr) {
            return nullptr;
        }
        OwnProperties& own = Own();
        const std::lock_guard<std::mutex> lock(own.mutex);
        Property*& held = own.properties[{databaseId, from}];
        if (held == nullptr) {
            held = MakeProperty(TemplatePointer(database, from));
            held->AddRef();
        }
        return held;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void ForgetOwnProperties()
{
    std::map<std::pair<int, const PropertyTemplate*>, Property*> released;
    {
        OwnProperties& own = Own();
        const std::lock_guard<std::mutex> lock(own.mutex);
        released.swap(own.properties);
    }
    for (auto& entry : released) {
        entry.second->Release();
    }
}

}  // namespace EvxPropertyKitDetail

IProperty* GetPropertyFromDB_noClone(int databaseId, const char* name)
{
    return EvxPropertyKitDetail::OwnOf(databaseId, [name](const EvxPropertyKitDetail::PropertyDatabase& database) {
        return name != nullptr ? database.Find(name) : nullptr;
    });
}

IProperty* GetPropertyFromDBByNameEnum_noClone(int databaseId, const char* name, unsigned state)
{
    return EvxPropertyKitDetail::OwnOf(
        databaseId, [name, state](const EvxPropertyKitDetail::PropertyDatabase& database)
                        -> const EvxPropertyKitDetail::PropertyTemplate* {
            if (name == nullptr) {
                return nullptr;
            }
            const auto matches = [name, state](const EvxPropertyKitDetail::PropertyTemplate* candidate) {
                return candidate->name == name && static_cast<unsigned>(candidate->id) == state;
            };
            const auto top = database.topLevel.find(name);
            if (top != database.topLevel.end() && matches(top->second)) {
                return top->second;
            }
            for (const EvxPropertyKitDetail::PropertyTemplate* candidate : database.inFileOrder) {
                if (matches(candidate)) {
                    return candidate;
                }
            }
            return nullptr;
        });
}
