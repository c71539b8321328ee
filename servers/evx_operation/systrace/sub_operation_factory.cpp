#include "sub_operation_factory.h"

#include <cstring>
#include <string>

#include "EvxPropertyKit.h"
#include "bus_watch_operation.h"
#include "cross_trigger_fun.h"
#include "ocp_operation.h"
#include "ocp_operation_vell5.h"
#include "operation.h"
#include "ppf_operation.h"
#include "profiling_operation.h"
#include "setup_services.h"
#include "sqset_operation.h"
#include "sub_operation.h"
#include "uLogLine.h"
#include "uLogManager.h"
#include "xmtr_operation.h"

namespace TargetOperations {

namespace {

using QX_KEL::uLogger;
using ReferenceCounting::Held;

constexpr std::uint32_t kKindMask = 0xC0000FFF;
constexpr std::uint32_t kCrossTriggerMask = 0xF000F000;

// The process's one cross-trigger instance needs its server's job manager.
SubOperation* MakeCrossTrigger(std::uint32_t, OperationServer* server)
{
    return server != nullptr ? MakeOrNull<CrossTriggerFun>(server) : nullptr;
}

SubOperation* MakeSqset(std::uint32_t code, OperationServer* server)
{
    return MakeOrNull<SQSETOperation>(code, server);
}

// The OCP watch point of either layout; its server comes with it.
template <typename Layout>
SubOperation* MakeOcp(std::uint32_t, OperationServer* server)
{
    Layout* made = MakeOrNull<Layout>();
    if (made != nullptr) {
        made->SetOperationServer(server);
    }
    return made;
}

SubOperation* MakeXmtr(std::uint32_t, OperationServer*)
{
    return MakeOrNull<XMTROperation>();
}

SubOperation* MakePmg(std::uint32_t, OperationServer*)
{
    return MakeOrNull<PMGOperation>();
}

SubOperation* MakeCmg(std::uint32_t, OperationServer*)
{
    return MakeOrNull<CMGOperation>();
}

SubOperation* MakeBusWatch(std::uint32_t, OperationServer* server)
{
    return MakeOrNull<BusWatchOperation>(server);
}

SubOperation* MakePpf(std::uint32_t, OperationServer* server)
{
    return MakeOrNull<PPFOperation>(server);
}

// The cross-trigger pattern first: its codes may carry any kind bits.
const SubOperationKind kKinds[] = {
    {kCrossTriggerMask, 0x90001000, nullptr, &MakeCrossTrigger},
    {kKindMask, 0x80000001, "EVX_PropertyOCP.xml", &MakeOcp<OCPOperation>, &MakeOcp<OCPOperationVELL5>},
    {kKindMask, 0x80000002, "EVX_PropertyOCP.xml", &MakeOcp<OCPOperation>, &MakeOcp<OCPOperationVELL5>},
    {kKindMask, 0x80000005, "EVX_PropertySQSET.xml", &MakeSqset},
    {kKindMask, 0x80000006, "EVX_PropertyPMG.xml", &MakePmg},
    {kKindMask, 0x80000007, "EVX_PropertyCMG0.xml", &MakeCmg},
    {kKindMask, 0x80000008, "EVX_PropertyCMG1.xml", &MakeCmg},
    {kKindMask, 0x8000000F, "EVX_PropertySTM.xml", &MakeXmtr},
    {kKindMask, 0xC000000A, "EVX_PropertyPPF.xml", &MakePpf},
    {kKindMask, 0xC000000B, nullptr, &MakeBusWatch},
};

// The database's string "OCP Type" is "VELL5"; no such property, another
// kind or a throwing kit answer false.
bool IsVell5Database(std::int32_t database)
{
    try {
        const Held<IProperty> property(GetPropertyFromDB(database, "OCP Type"));
        const Held<IStringProperty> type(property != nullptr ? CastIString(property.get()) : nullptr);
        if (type == nullptr) {
            return false;
        }
        const char* value = type->GetValue();
        return value != nullptr && std::strcmp(value, "VELL5") == 0;
    } catch (...) {
        return false;
    }
}

std::int32_t OpenDatabase(const char* file)
{
    try {
        return CreatePropertyDBByName(file, 0xFFFFFFFF);
    } catch (...) {
        return -1;
    }
}

}  // namespace

const SubOperationKind* FindSubOperationKind(std::uint32_t code)
{
    for (const SubOperationKind& kind : kKinds) {
        if ((code & kind.mask) == kind.value) {
            return &kind;
        }
    }
    return nullptr;
}

SubOperation* CreateSubOperation(std::uint32_t code, OperationServer* server)
{
    const SubOperationKind* kind = FindSubOperationKind(code);
    if (kind == nullptr || kind->create == nullptr) {
        return nullptr;
    }
    const char* named = GetFunctionPropertyFile(code);
    const char* file = named != nullptr && named[0] != '\0' ? named : kind->defaultFile;
    if (file == nullptr) {
        return nullptr;
    }
    const std::int32_t database = OpenDatabase(file);
    if (database < 0) {
        QX_KEL::LogLineAt(1, uLogger::kError, "EVXOperationServer: Failed to create database for %s", file);
        return nullptr;
    }
    SubOperationCreator create = kind->create;
    if (kind->createVell5 != nullptr && IsVell5Database(database)) {
        create = kind->createVell5;
    }
    SubOperation* made = create(code, server);
    if (made == nullptr) {
        return nullptr;
    }
    made->SetModuleId(code);
    made->InitFromPropertyDatabase(database);
    return made;
}

SubOperation* RegistrySubOperationFactory(std::uint32_t number, IHostTarget*, OperationServer* server)
{
    return CreateSubOperation(number, server);
}

}  // namespace TargetOperations
