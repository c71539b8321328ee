#include "setup_services.h"

#include <algorithm>
#include <fstream>

#include "HostTarget.h"
#include "chip_id_lookup.h"
#include "cpu_roles.h"
#include "device_config_manager.h"
#include "uEnvironment.h"
#include "uLogManager.h"
#include "uString.h"

namespace TargetOperations {

namespace {

using Qx::Kel::Trace::CChipIdLookup;
using Qx::Kel::Trace::CDeviceConfigManager;
using QX_KEL::uLogger;

constexpr const char* kChipIdLookupLibrary = "ChipIdLookup";
constexpr const char* kTmpDestroyChipIdLookup = "TmpDestroyChipIdLookup";
constexpr const char* kConfigManagerLibrary = "SystraceDeviceConfigManager";
constexpr int kCpuNameSize = 128;

void Log(int flags, const char* text)
{
    QX_KEL::uLogManager::Instance().PrintLine(flags, "%s", text);
}

// The system-profiling target's CPU record, filled once: its processor name,
// its CPU id, the Arm family of the host's numbering, the subfamily of its
// identification word, the revision (CPU id modulo 100), the CPU id again and
// the target's value. False without a processor descriptor.
bool FillCpuInfoRecord(SetupState& state)
{
    if (!state.cpuName.empty()) {
        return true;
    }
    IHostTarget* target = state.systemProfilingTarget;
    IProcessorDescriptor* descriptor = nullptr;
    target->GetProcessorDescriptor(&descriptor);
    if (descriptor == nullptr) {
        return false;
    }
    char name[kCpuNameSize] = {};
    descriptor->GetName(name, kCpuNameSize);
    name[kCpuNameSize - 1] = '\0';
    state.cpuName = name;
    Qx::Kel::Trace::CpuDescriptor& record = state.cpuInfoRecord;
    record.name = state.cpuName.c_str();
    record.cpuId = target->GetCpuId();
    record.reserved = 0;
    record.family = static_cast<std::uint32_t>(InstalledCpuRoles().ArmDebugFamily());
    record.subfamily = (descriptor->GetIdWord() >> 10) & 0xFFF;
    record.revision = record.cpuId % 100;
    record.extra = record.cpuId;
    record.kind = static_cast<std::uint32_t>(target->GetValue());
    return true;
}

}  // namespace

SetupState& ServerSetupState()
{
    static SetupState& state = *new SetupState;
    return state;
}

CChipIdLookup* GetChipIdLookup()
{
    SetupState& state = ServerSetupState();
    if (state.chipIdLookup != nullptr) {
        return state.chipIdLookup;
    }
    if (!state.chipIdLookupDll.IsLoaded() && !state.chipIdLookupDll.FindAndLoad(kChipIdLookupLibrary, -1)) {
        return nullptr;
    }
    Log(uLogger::kMessage, "EVXOperationServer: Device Identifier loaded");
    const auto create =
        state.chipIdLookupDll.GetFunction<Qx::Kel::Trace::CreateChipIdLookupFunction>(Qx::Kel::Trace::kCreateChipIdLookup);
    if (create == nullptr) {
        return nullptr;
    }
    state.chipIdLookup = create();
    if (state.chipIdLookup != nullptr) {
        state.chipIdLookup->Initialize();
    }
    return state.chipIdLookup;
}

void ReleaseChipIdLookup()
{
    SetupState& state = ServerSetupState();
    if (state.chipIdLookup == nullptr) {
        return;
    }
    if (!state.chipIdLookupDll.IsLoaded() && !state.chipIdLookupDll.FindAndLoad(kChipIdLookupLibrary, -1)) {
        return;
    }
    const auto destroy =
        state.chipIdLookupDll.GetFunction<Qx::Kel::Trace::DestroyChipIdLookupFunction>(kTmpDestroyChipIdLookup);
    if (destroy != nullptr) {
        destroy(state.chipIdLookup, 0);
        state.chipIdLookup = nullptr;
    }
}

CDeviceConfigManager* CreateSystraceConfigManager(OperationServer*, CChipIdLookup* identifier)
{
    SetupState& state = ServerSetupState();
    if (state.systemProfilingTarget == nullptr) {
        return nullptr;
    }
    if (identifier != nullptr) {
        if (!state.configManagerDll.IsLoaded() && !state.configManagerDll.FindAndLoad(kConfigManagerLibrary, -1)) {
            return nullptr;
        }
        const auto create = state.configManagerDll.GetFunction<Qx::Kel::Trace::CreateDeviceConfigManagerFunction>(
            Qx::Kel::Trace::kCreateDeviceConfigManager);
        if (create != nullptr) {
            if (!FillCpuInfoRecord(state)) {
                return nullptr;
            }
            return create(&state.cpuInfoRecord.name, identifier);
        }
    }
    Log(uLogger::kError,
        "EVXOPerationServer-CreateDeviceConfigManager(): Not being able to create device config manager");
    return nullptr;
}

void DestroySystraceConfigManager(OperationServer*, CDeviceConfigManager* manager)
{
    SetupState& state = ServerSetupState();
    if (!state.configManagerDll.IsLoaded()) {
        return;
    }
    if (const auto destroy = state.configManagerDll.GetFunction<Qx::Kel::Trace::DestroyDeviceConfigManagerFunction>(
            Qx::Kel::Trace::kDestroyDeviceConfigManager)) {
        destroy(manager);
    }
}

bool SelectFunctionTable()
{
    const SetupState& state = ServerSetupState();
    return state.systemProfilingTarget != nullptr && !state.functionTable.empty();
}

const char* GetFunctionPropertyFile(std::uint32_t number)
{
    const std::vector<FunctionRecord>& table = ServerSetupState().functionTable;
    const auto record = std::find_if(table.begin(), table.end(),
                                     [number](const FunctionRecord& row) { return row.number == number; });
    if (record == table.end() || record->propertyFile.empty()) {
        return nullptr;
    }
    return record->propertyFile.c_str();
}

std::uint32_t UpdateCrossTriggerDatabase(IHostTarget*, std::int32_t)
{
    return 0;
}

std::int32_t UpdateXtmDatabase(IHostTarget*, std::int32_t)
{
    return -1;
}

void ReleaseSubOperations() {}

void OpenLocalLogFile(const char* deviceName)
{
    SetupState& state = ServerSetupState();
    if (QX_KEL::uLogManager::Instance().Level() == 0 || deviceName == nullptr || !state.localLogPath.empty()) {
        return;
    }
    // The host's name is one component of the path, never a way out of the
    // folder.
    std::string component = deviceName;
    QX_KEL::uString::Replace(component, "/", "-");
    QX_KEL::uString::Replace(component, "\\", "-");
    const std::string folder = QX_KEL::uEnvironment::GetVariable("QX_TRACE_LOGGING_DIR");
    if (folder.empty() || component.empty() || component == "." || component == "..") {
        return;
    }
    const std::string path = folder + "/" + component + "-KEB_local_log.txt";
    std::ofstream file(path, std::ios::trunc);
    if (file) {
        state.localLogPath = path;
    }
}

}  // namespace TargetOperations
