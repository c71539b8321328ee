// The faces of the capture client's front end that its parts share: Property,
// the face of every object set up by name and value (the front end, its
// channels, the transmitters), which the property file parser applies a
// section to.
//
// The classes cross library boundaries as tables of virtual operations: the
// declaration order is the slot order, so never reorder, insert or remove an
// operation.
#pragma once

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

class Property {
public:
    // Sets a property; throws Exception eNAME for a name the object does not
    // know (the property file parser skips those), another status for a value
    // it refuses.
    virtual void setProperty(const char* name, const char* value) = 0;
    // Points value at the property's text, valid until the next call on the
    // object.
    virtual void getProperty(const char* name, const char** value) = 0;

protected:
    // Objects are deleted through the interfaces derived from this one.
    ~Property() = default;
};

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
