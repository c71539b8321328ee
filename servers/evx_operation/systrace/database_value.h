// A value of a module's property database, read through the kit's typed
// view of the property of that name or identifier word.
#pragma once

#include <cstdint>
#include <type_traits>

#include "EvxPropertyKit.h"
#include "ReferenceCounting.h"

namespace TargetOperations {

inline IProperty* FetchDatabaseProperty(std::int32_t database, const char* name)
{
    return GetPropertyFromDB(database, name);
}

inline IProperty* FetchDatabaseProperty(std::int32_t database, std::uint32_t id)
{
    return GetPropertyFromDBByEnum(database, id);
}

// True with the value for a property of the view's kind; false for none,
// another kind or a kit that throws.
template <typename Key, typename View, typename Value>
bool ReadDatabaseValue(std::int32_t database, Key key, View* (*cast)(IProperty*), Value& value)
{
    try {
        const ReferenceCounting::Held<IProperty> property(FetchDatabaseProperty(database, key));
        const ReferenceCounting::Held<View> view(property != nullptr ? cast(property.get()) : nullptr);
        if (view == nullptr) {
            return false;
        }
        const auto read = view->GetValue();
        if constexpr (std::is_pointer_v<decltype(read)>) {
            if (read == nullptr) {
                return false;
            }
        }
        value = static_cast<Value>(read);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace TargetOperations
