#include <atomic>
#include <utility>

#include "EvxPropertyKit.h"
#include "node_access.h"

namespace {

std::atomic<unsigned> liveObjects{0};

}  // namespace

namespace EvxPropertyKitDetail {

unsigned LiveObjects()
{
    return liveObjects.load();
}

}  // namespace EvxPropertyKitDetail

namespace ReferenceCounting {

IReferenceCount::~IReferenceCount() = default;

}  // namespace ReferenceCounting

namespace TargetOperations {

// The interfaces' type information and tables live here, once for the process.
IProperty::~IProperty() = default;
IAttachableProperty::~IAttachableProperty() = default;
IBooleanProperty::~IBooleanProperty() = default;
IIntegerProperty::~IIntegerProperty() = default;
IStringProperty::~IStringProperty() = default;
ILocationProperty::~ILocationProperty() = default;
ILocationProperty2::~ILocationProperty2() = default;

void IProperty::ReservedIProperty1() {}

bool IProperty::IsUnavailable()
{
    return false;
}

bool IProperty::IsLocked()
{
    return false;
}

void Property::ReservedProperty0() {}
void Property::ReservedProperty2() {}
void Property::ReservedProperty4() {}
void Property::ReservedProperty5() {}
void Property::ReservedProperty7() {}
void Property::ReservedProperty9() {}
void Property::ReservedProperty10() {}
void Property::ReservedProperty11() {}
void Property::ReservedProperty12() {}
void Property::ReservedProperty15() {}
void Property::ReservedProperty16() {}
void Property::ReservedProperty19() {}
void Property::ReservedProperty20() {}
void Property::ReservedProperty22() {}
void Property::ReservedProperty23() {}
void Property::ReservedProperty24() {}
void Property::ReservedProperty25() {}
void Property::ReservedProperty26() {}

Property::Property(const NameAndDescription& nameAndDescription)
    : references_(0),
      name_(nameAndDescription.GetName()),
      description_(nameAndDescription.GetDescription()),
      id_(0),
      flag_(true),
      readOnly_(false),
      unavailable_(false),
      changes_(0)
{
    ++liveObjects;
}

Property::Property(const Property& other)
    : ReferenceCounting::IReferenceCount(),
      IProperty(),
      IAttachableProperty(),
      references_(0),
      name_(other.name_),
      description_(other.description_),
      attribute_(other.attribute_),
      id_(other.id_),
      flag_(other.flag_),
      readOnly_(other.readOnly_),
      unavailable_(other.unavailable_),
      changes_(0),
      template_(other.template_)
{
    ++liveObjects;
}

Property::~Property()
{
    RemoveAllSubProperties();
    --liveObjects;
}

IProperty* Property::Construct(const NameAndDescription& nameAndDescription)
{
    try {
        return new Property(nameAndDescription);
    } catch (...) {
        return nullptr;
    }
}

unsigned Property::AddRef()
{
    return ++references_;
}

unsigned Property::Release()
{
    // A property that never had a reference ends on its first release too.
    unsigned current = references_.load();
    while (current > 1 && !references_.compare_exchange_weak(current, current - 1)) {
    }
    if (current > 1) {
        return current - 1;
    }
    delete this;
    return 0;
}

void* Property::QueryInterface(ReferenceCounting::_ClassID id)
{
    void* answer = nullptr;
    switch (id) {
    case ReferenceCounting::ClassID_IBooleanProperty:
        answer = dynamic_cast<IBooleanProperty*>(this);
        break;
    case ReferenceCounting::ClassID_IIntegerProperty:
        answer = dynamic_cast<IIntegerProperty*>(this);
        break;
    case ReferenceCounting::ClassID_ILocationProperty:
        answer = dynamic_cast<ILocationProperty*>(this);
        break;
    case ReferenceCounting::ClassID_IStringProperty:
        answer = dynamic_cast<IStringProperty*>(this);
        break;
    case ReferenceCounting::ClassID_ILocationProperty2:
        answer = dynamic_cast<ILocationProperty2*>(this);
        break;
    default:
        // The ids of other objects' interfaces, such as the job manager's.
        break;
    }
    if (answer != nullptr) {
        AddRef();
    }
    return answer;
}

const char* Property::GetName()
{
    return name_.c_str();
}

unsigned Property::GetNumSubProperties()
{
    return static_cast<unsigned>(subProperties_.size());
}

void Property::GetSubProperties(IProperty** subProperties)
{
    if (subProperties == nullptr) {
        return;
    }
    for (Property* subProperty : subProperties_) {
        subProperty->AddRef();
        *subProperties++ = subProperty;
    }
}

void Property::CopySubProperties(std::vector<IProperty*>& subProperties)
{
    subProperties.reserve(subProperties.size() + subProperties_.size());
    for (Property* subProperty : subProperties_) {
        subProperty->AddRef();
        subProperties.push_back(subProperty);
    }
}

namespace {

bool Contains(Property& tree, const Property& node)
{
    if (&tree == &node) {
        return true;
    }
    for (Property* subProperty : EvxPropertyKitDetail::NodeAccess::SubProperties(tree)) {
        if (Contains(*subProperty, node)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool Property::AttachSubProperty(IAttachableProperty* subProperty)
{
    Property* node = dynamic_cast<Property*>(subProperty);
    if (node == nullptr || Contains(*node, *this)) {
        return false;
    }
    subProperties_.push_back(node);
    node->AddRef();
    return true;
}

void Property::SetFlag(bool flag)
{
    flag_ = flag;
}

void Property::SetAttribute(const char* text)
{
    attribute_ = text != nullptr ? text : "";
}

void Property::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

bool Property::IsUnavailable()
{
    return unavailable_;
}

bool Property::IsLocked()
{
    return readOnly_;
}

std::int32_t Property::GetId()
{
    return id_;
}

const char* Property::GetAttribute()
{
    return attribute_.c_str();
}

Property* Property::Clone()
{
    using EvxPropertyKitDetail::NodeAccess;
    try {
        ReferenceCounting::Held<Property> copy = EvxPropertyKitDetail::Hold(NodeAccess::CopyNode(*this));
        copy->subProperties_.reserve(subProperties_.size());
        for (Property* subProperty : subProperties_) {
            Property* subCopy = subProperty->Clone();
            if (subCopy == nullptr) {
                return nullptr;
            }
            copy->subProperties_.push_back(subCopy);
        }
        return copy.release();
    } catch (...) {
        return nullptr;
    }
}

void Property::RemoveAllSubProperties()
{
    std::vector<Property*> removed;
    removed.swap(subProperties_);
    for (Property* subProperty : removed) {
        subProperty->Release();
    }
}

void Property::SetDescription(const char* description)
{
    description_ = description != nullptr ? description : "";
}

const char* Property::GetDescription() const
{
    return description_.c_str();
}

bool Property::GetFlag() const
{
    return flag_;
}

bool Property::IsReadOnly() const
{
    return readOnly_;
}

void Property::NotifyChanged()
{
    ++changes_;
}

unsigned Property::GetChangeCount() const
{
    return changes_;
}

}  // namespace TargetOperations
