// Typed properties of the property kit: the interfaces the package calls and
// the kit's property classes.
//
// A property has a name, a description, a numeric id, an attribute text and an
// ordered list of sub-properties, and at most one typed value (boolean,
// integer, string, location, wide location). Each typed value is reached
// through its interface, asked for with QueryInterface or the kit's casts.
//
// References:
// - Construct and the kit's GetRootProperty hand out a new object that holds
//   no reference yet: the caller's AddRef, or attaching it to a parent, takes
//   the first one. Take it before casting: a cast's reference, once released,
//   would otherwise end the object.
// - Clone, the kit's GetPropertyFromDB, casts, QueryInterface and sub-property
//   lists hand out one reference, which the taker releases.
// - A parent holds one reference to each sub-property.
// - Release ends the object when no reference remains, and ends an object
//   that never had one.
//
// The virtual members of each class are declared in the order of the slots
// the package relies on; reserved entries keep the places of slots it does not
// use. New members go after the last slot of their class.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceCounting.h"
#include "platform/export.h"

namespace EvxPropertyKitDetail {
struct PropertyTemplate;
class NodeAccess;
}  // namespace EvxPropertyKitDetail

namespace TargetOperations {

// The name and description a property is constructed with. A null text is
// taken as "".
class QX_EXPORT NameAndDescription {
public:
    NameAndDescription(const char* name, const char* description);

    const char* GetName() const;
    const char* GetDescription() const;

private:
    std::string name_;
    std::string description_;
};

// An allowed text of a string property with the numbers, flag and text that
// go with it. The kit keeps them for whoever lists the property's choices.
class QX_EXPORT ValueAttribute {
public:
    ValueAttribute(const char* value, std::uint32_t firstNumber, std::uint32_t secondNumber, bool flag,
                   const char* text);

    const char* GetValue() const;
    std::uint32_t GetFirstNumber() const;
    std::uint32_t GetSecondNumber() const;
    bool GetFlag() const;
    const char* GetText() const;

private:
    std::string value_;
    std::uint32_t firstNumber_;
    std::uint32_t secondNumber_;
    bool flag_;
    std::string text_;
};

class QX_EXPORT IProperty : public virtual ReferenceCounting::IReferenceCount {
public:
    virtual const char* GetName() = 0;

private:
    virtual void ReservedIProperty1();

public:
    // The two status queries; a property of another library answers false.
    // Unavailable: its parent disabled it (DisableChildForDisabledAllowed).
    virtual bool IsUnavailable();
    // Locked: it refuses new values (the kit's lock switch, SetReadOnly).
    virtual bool IsLocked();

    virtual unsigned GetNumSubProperties() = 0;
    // Fills an array of GetNumSubProperties entries; each entry carries one
    // reference.
    virtual void GetSubProperties(IProperty** subProperties) = 0;

protected:
    ~IProperty() override;
};

class QX_EXPORT IAttachableProperty : public virtual ReferenceCounting::IReferenceCount {
public:
    // Appends a property of the kit as the last sub-property and takes a
    // reference to it. False for null, a property of another library, or one
    // that would hold this property inside itself.
    virtual bool AttachSubProperty(IAttachableProperty* subProperty) = 0;

protected:
    ~IAttachableProperty() override;
};

// Setters answer false and change nothing on a read-only property.
class QX_EXPORT IBooleanProperty : public virtual ReferenceCounting::IReferenceCount {
public:
    virtual bool GetValue() = 0;
    virtual bool SetValue(bool value) = 0;

protected:
    ~IBooleanProperty() override;
};

class QX_EXPORT IIntegerProperty : public virtual ReferenceCounting::IReferenceCount {
public:
    virtual std::uint64_t GetValue() = 0;
    virtual bool SetValue(std::uint64_t value) = 0;
    virtual unsigned GetNumAllowedValues() = 0;
    // Fills an array of GetNumAllowedValues entries.
    virtual void GetAllowedValues(std::uint64_t* values) = 0;
    // False when the property has no range; the outputs may be null.
    virtual bool GetRange(std::uint64_t* minimum, std::uint64_t* maximum) = 0;

protected:
    ~IIntegerProperty() override;
};

class QX_EXPORT IStringProperty : public virtual ReferenceCounting::IReferenceCount {
public:
    // Never null; the text belongs to the property.
    virtual const char* GetValue() = 0;
    virtual bool SetValue(const char* value) = 0;
    virtual unsigned GetNumAllowedValues() = 0;
    // Fills an array of GetNumAllowedValues entries with texts that belong to
    // the property.
    virtual void GetAllowedValues(const char** values) = 0;

protected:
    ~IStringProperty() override;
};

class QX_EXPORT ILocationProperty : public virtual ReferenceCounting::IReferenceCount {
public:
    // The 32-bit address; the page goes to the output when it is not null.
    virtual std::uint32_t GetValue(unsigned* page) = 0;
    virtual bool SetValue(std::uint32_t value, unsigned page) = 0;

protected:
    ~ILocationProperty() override;
};

class QX_EXPORT ILocationProperty2 : public virtual ReferenceCounting::IReferenceCount {
public:
    // The 64-bit address; the page goes to the output when it is not null.
    virtual std::uint64_t GetValue(unsigned* page) = 0;
    virtual bool SetValue(std::uint64_t value, unsigned page) = 0;

protected:
    ~ILocationProperty2() override;
};

// A property of the kit. Without a typed value it is a plain property that
// groups its sub-properties.
class QX_EXPORT Property : public virtual IProperty, public virtual IAttachableProperty {
public:
    static IProperty* Construct(const NameAndDescription& nameAndDescription);

    unsigned AddRef() override;
    unsigned Release() override;
    void* QueryInterface(ReferenceCounting::_ClassID id) override;

    const char* GetName() override;
    bool IsUnavailable() override;
    bool IsLocked() override;
    unsigned GetNumSubProperties() override;
    void GetSubProperties(IProperty** subProperties) override;

    bool AttachSubProperty(IAttachableProperty* subProperty) override;

private:
    virtual void ReservedProperty0();

public:
    // Appends the sub-properties to the vector, each with one reference.
    virtual void CopySubProperties(std::vector<IProperty*>& subProperties);

private:
    virtual void ReservedProperty2();

public:
    // A mark the package clears on the grouping nodes it adds; set on a new
    // property.
    virtual void SetFlag(bool flag);

private:
    virtual void ReservedProperty4();
    virtual void ReservedProperty5();

public:
    // The attribute text; the package marks an unavailable event in it.
    virtual void SetAttribute(const char* text);

private:
    virtual void ReservedProperty7();

public:
    // A read-only property refuses new values.
    virtual void SetReadOnly(bool readOnly);

private:
    virtual void ReservedProperty9();
    virtual void ReservedProperty10();
    virtual void ReservedProperty11();
    virtual void ReservedProperty12();

public:
    // The numeric id a property database gives the property; 0 otherwise.
    virtual std::int32_t GetId();
    virtual const char* GetAttribute();

private:
    virtual void ReservedProperty15();
    virtual void ReservedProperty16();

public:
    // A deep copy with one reference; null when it cannot be made.
    virtual Property* Clone();
    // Releases every sub-property.
    virtual void RemoveAllSubProperties();

private:
    virtual void ReservedProperty19();
    virtual void ReservedProperty20();

public:
    virtual void SetDescription(const char* description);

private:
    virtual void ReservedProperty22();
    virtual void ReservedProperty23();
    virtual void ReservedProperty24();
    virtual void ReservedProperty25();
    virtual void ReservedProperty26();

public:
    // Tells the kit that the value was changed from outside; counted.
    virtual void NotifyChanged();

    const char* GetDescription() const;
    bool GetFlag() const;
    bool IsReadOnly() const;
    // How many times NotifyChanged was called on this object (0 for a copy).
    unsigned GetChangeCount() const;

protected:
    explicit Property(const NameAndDescription& nameAndDescription);
    // Copies everything but the references and the sub-properties.
    Property(const Property& other);
    ~Property() override;

private:
    friend class EvxPropertyKitDetail::NodeAccess;

    Property& operator=(const Property&) = delete;

    std::atomic<unsigned> references_;
    std::string name_;
    std::string description_;
    std::string attribute_;
    std::int32_t id_;
    bool flag_;
    bool readOnly_;
    bool unavailable_;
    unsigned changes_;
    std::vector<Property*> subProperties_;
    // The database template the property was made from; it chooses the
    // sub-properties for each value.
    std::shared_ptr<const EvxPropertyKitDetail::PropertyTemplate> template_;
};

class QX_EXPORT BooleanProperty : public Property, public virtual IBooleanProperty {
public:
    static IBooleanProperty* Construct(const NameAndDescription& nameAndDescription, bool value);

    bool GetValue() override;
    bool SetValue(bool value) override;

protected:
    ~BooleanProperty() override;

private:
    friend class EvxPropertyKitDetail::NodeAccess;

    BooleanProperty(const NameAndDescription& nameAndDescription, bool value);
    BooleanProperty(const BooleanProperty& other) = default;

    bool value_;
};

class QX_EXPORT IntegerProperty : public Property, public virtual IIntegerProperty {
public:
    // The flag is taken for the callers' form; it has no effect.
    static IIntegerProperty* Construct(const NameAndDescription& nameAndDescription, std::uint64_t value,
                                       bool flag);

    std::uint64_t GetValue() override;
    bool SetValue(std::uint64_t value) override;
    unsigned GetNumAllowedValues() override;
    void GetAllowedValues(std::uint64_t* values) override;
    bool GetRange(std::uint64_t* minimum, std::uint64_t* maximum) override;

protected:
    ~IntegerProperty() override;

private:
    friend class EvxPropertyKitDetail::NodeAccess;

    IntegerProperty(const NameAndDescription& nameAndDescription, std::uint64_t value);
    IntegerProperty(const IntegerProperty& other) = default;

    std::uint64_t value_;
    std::vector<std::uint64_t> allowedValues_;
    bool hasRange_;
    std::uint64_t minimum_;
    std::uint64_t maximum_;
};

class QX_EXPORT StringProperty : public Property, public virtual IStringProperty {
public:
    static IStringProperty* Construct(const NameAndDescription& nameAndDescription, const char* value);

    const char* GetValue() override;
    bool SetValue(const char* value) override;
    unsigned GetNumAllowedValues() override;
    void GetAllowedValues(const char** values) override;
    // The number of the database choice the value selects when that choice
    // has one, else the property's own id.
    std::int32_t GetId() override;

    // Adds a text to the allowed values unless it is there already.
    virtual void AddAllowedValue(const char* value);
    // Keeps the attribute and adds its text to the allowed values.
    virtual void AddValueAttribute(const ValueAttribute& attribute);
    // Sets the value (a null text keeps it); allowChange false then locks
    // the property, true frees it.
    virtual void LockValue(const char* value, bool allowChange);
    // Empties the allowed values; the value stays as it is.
    virtual void ClearAllowedValues();

    const std::vector<ValueAttribute>& GetValueAttributes() const;

protected:
    ~StringProperty() override;

private:
    friend class EvxPropertyKitDetail::NodeAccess;

    StringProperty(const NameAndDescription& nameAndDescription, const char* value);
    StringProperty(const StringProperty& other) = default;

    std::string value_;
    std::vector<std::string> allowedValues_;
    std::vector<ValueAttribute> valueAttributes_;
};

class QX_EXPORT LocationProperty : public Property, public virtual ILocationProperty {
public:
    static ILocationProperty* Construct(const NameAndDescription& nameAndDescription, std::uint32_t value);
    // The host's form: the page is kept; the last value is taken for the
    // callers' form and has no effect.
    static ILocationProperty* Construct(const NameAndDescription& nameAndDescription, std::uint32_t value,
                                        unsigned page, unsigned reserved);

    std::uint32_t GetValue(unsigned* page) override;
    bool SetValue(std::uint32_t value, unsigned page) override;

protected:
    ~LocationProperty() override;

private:
    friend class EvxPropertyKitDetail::NodeAccess;

    LocationProperty(const NameAndDescription& nameAndDescription, std::uint32_t value);
    LocationProperty(const LocationProperty& other) = default;

    std::uint32_t value_;
    unsigned page_;
};

class QX_EXPORT LocationProperty2 : public Property, public virtual ILocationProperty2 {
public:
    static ILocationProperty2* Construct(const NameAndDescription& nameAndDescription, std::uint64_t value);
    // As LocationProperty's host form.
    static ILocationProperty2* Construct(const NameAndDescription& nameAndDescription, std::uint64_t value,
                                         unsigned page, unsigned reserved);

    std::uint64_t GetValue(unsigned* page) override;
    bool SetValue(std::uint64_t value, unsigned page) override;

protected:
    ~LocationProperty2() override;

private:
    friend class EvxPropertyKitDetail::NodeAccess;

    LocationProperty2(const NameAndDescription& nameAndDescription, std::uint64_t value);
    LocationProperty2(const LocationProperty2& other) = default;

    std::uint64_t value_;
    unsigned page_;
};

}  // namespace TargetOperations
