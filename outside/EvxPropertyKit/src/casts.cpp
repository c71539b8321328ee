// Typed views of a property, through its QueryInterface.
#include "EvxPropertyKit.h"
#include "call_journal.h"

using namespace TargetOperations;

namespace {

template <typename Interface>
Interface* Query(IProperty* property, ReferenceCounting::_ClassID id)
{
    if (property == nullptr) {
        return nullptr;
    }
    try {
        return static_cast<Interface*>(property->QueryInterface(id));
    } catch (...) {
        return nullptr;
    }
}

// The kit's class behind the view; the view's reference passes to it.
template <typename Concrete, typename Interface>
Concrete* QueryConcrete(IProperty* property, ReferenceCounting::_ClassID id)
{
    Interface* view = Query<Interface>(property, id);
    Concrete* concrete = dynamic_cast<Concrete*>(view);
    if (view != nullptr && concrete == nullptr) {
        view->Release();
    }
    return concrete;
}

}  // namespace

IBooleanProperty* CastIBoolean(IProperty* property)
{
    return Query<IBooleanProperty>(property, ReferenceCounting::ClassID_IBooleanProperty);
}

IIntegerProperty* CastIInteger(IProperty* property)
{
    return Query<IIntegerProperty>(property, ReferenceCounting::ClassID_IIntegerProperty);
}

IStringProperty* CastIString(IProperty* property)
{
#ifdef EVX_PROPERTY_KIT_TEST_HOOKS
    EvxPropertyKitDetail::ThrowIfAsked("CastIString");
#endif
    return Query<IStringProperty>(property, ReferenceCounting::ClassID_IStringProperty);
}

ILocationProperty* CastILocation(IProperty* property)
{
    return Query<ILocationProperty>(property, ReferenceCounting::ClassID_ILocationProperty);
}

ILocationProperty2* CastILocation2(IProperty* property)
{
    return Query<ILocationProperty2>(property, ReferenceCounting::ClassID_ILocationProperty2);
}

BooleanProperty* CastBoolean(IProperty* property)
{
    return QueryConcrete<BooleanProperty, IBooleanProperty>(property, ReferenceCounting::ClassID_IBooleanProperty);
}

IntegerProperty* CastInteger(IProperty* property)
{
    return QueryConcrete<IntegerProperty, IIntegerProperty>(property, ReferenceCounting::ClassID_IIntegerProperty);
}

LocationProperty* CastLocation(IProperty* property)
{
    return QueryConcrete<LocationProperty, ILocationProperty>(property, ReferenceCounting::ClassID_ILocationProperty);
}

StringProperty* CastString(IProperty* property)
{
    return QueryConcrete<StringProperty, IStringProperty>(property, ReferenceCounting::ClassID_IStringProperty);
}

LocationProperty2* CastLocation2(IProperty* property)
{
    return QueryConcrete<LocationProperty2, ILocationProperty2>(property,
                                                                ReferenceCounting::ClassID_ILocationProperty2);
}
