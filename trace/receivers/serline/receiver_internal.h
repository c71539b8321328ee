// What the receiver's sources share: the component name that begins each of
// its records, and the load of an outside library by base name.
#pragma once

#include <memory>

#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {
namespace ReceiverInternal {

inline constexpr const char* kComponent = "SerlineRcvr_Receiver";

// Makes a library object without a name into the field and loads the base
// name into it; fails with "Failed to allocate receiver dll." when the object
// cannot be had, and with "Failed to load <name>" when the library does not
// load. The object stays in the field after a failed load.
void LoadDll(const char* baseName, std::unique_ptr<QX_KEL::uDll>& field);

}  // namespace ReceiverInternal
}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
