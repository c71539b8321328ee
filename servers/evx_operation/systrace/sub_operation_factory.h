// The one maker of system-trace sub-operations: a module type code becomes
// the sub-operation of its kind, made over the kind's property database
// (the file the device's MOD_CONFIGINFO record names for the code, else the
// kind's own). The server's sub-operation registry calls it through
// RegistrySubOperationFactory.
#pragma once

#include <cstdint>

namespace TargetOperations {

class IHostTarget;
class OperationServer;
class SubOperation;

// Makes the sub-operation of one kind; null when it cannot be allocated.
using SubOperationCreator = SubOperation* (*)(std::uint32_t code, OperationServer* server);

// A kind of module: the codes whose bits of mask equal value.
struct SubOperationKind {
    std::uint32_t mask = 0;
    std::uint32_t value = 0;
    // The database opened when the device names none; null: the device must
    // name one.
    const char* defaultFile = nullptr;
    // Null while the kind's class is not built: its codes get no
    // sub-operation and open nothing.
    SubOperationCreator create = nullptr;
    // For a database whose string "OCP Type" is "VELL5", when set.
    SubOperationCreator createVell5 = nullptr;
};

// The kind of the code: the cross-trigger pattern first, then the code's
// bits 31, 30 and 0 to 11; null for none.
const SubOperationKind* FindSubOperationKind(std::uint32_t code);

// The new sub-operation of the code with its one reference, its module id
// the code and its database initialised; null for a code of no built kind,
// a kind without a file, a database that cannot be opened (an error record
// naming the file) or no memory. The server may be null (the caller then
// gives it one).
SubOperation* CreateSubOperation(std::uint32_t code, OperationServer* server);

// The registry's maker (SetupState::subOperationFactory): CreateSubOperation
// with the number and the server; the caller attaches the target.
SubOperation* RegistrySubOperationFactory(std::uint32_t number, IHostTarget* target, OperationServer* server);

}  // namespace TargetOperations
