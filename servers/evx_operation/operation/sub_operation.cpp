#include "sub_operation.h"

#include <cctype>
#include <optional>
#include <type_traits>

#include "HostTarget.h"
#include "chip_id_lookup.h"
#include "device_config_manager.h"
#include "evx_job_manager_factory.h"
#include "evx_job_manager_interface.h"
#include "setup_services.h"
#include "uLogLine.h"
#include "uLogManager.h"

namespace TargetOperations {

namespace {

using QX_KEL::uLogger;
using ReferenceCounting::Held;

constexpr const char* kNoTargetText = "No target adapter has been passed down";
constexpr const char* kDeviceConfigFile = "STM_Config.txt";
constexpr std::int32_t kDeviceConfigKind = 1;
constexpr std::uint32_t kNoMasterId = 0xFFFFFFFF;

bool TraceLogOn()
{
    return QX_KEL::uLogManager::Instance().Level() > 0;
}

// The target's processor exists; a target that throws has none.
bool HasProcessor(IHostTarget* target)
{
    if (target == nullptr) {
        return false;
    }
    IProcessorDescriptor* descriptor = nullptr;
    try {
        target->GetProcessorDescriptor(&descriptor);
    } catch (...) {
        return false;
    }
    return descriptor != nullptr;
}

std::optional<std::string> ProcessorName(IHostTarget* target)
{
    try {
        return DeviceName(target);
    } catch (...) {
        return std::nullopt;
    }
}

bool HasHexadecimalDigit(const std::string& text)
{
    for (const char character : text) {
        if (std::isxdigit(static_cast<unsigned char>(character)) != 0) {
            return true;
        }
    }
    return false;
}

// A device text read as hexadecimal; 0xFFFFFFFF for a text without a digit.
std::uint32_t ReadHexadecimalOrNone(const std::string& text)
{
    return HasHexadecimalDigit(text) ? ReadDeviceHexadecimal(text) : kNoMasterId;
}

IProperty* DatabaseProperty(std::int32_t database, std::uint32_t id)
{
    return GetPropertyFromDBByEnum(database, id);
}

IProperty* DatabaseProperty(std::int32_t database, const char* name)
{
    return name != nullptr ? GetPropertyFromDB(database, name) : nullptr;
}

// The value of a property the kit made, through the typed view the cast
// gives, taken (a text copied) before the property is given back; none for
// no property or another kind.
template <typename Value, typename View>
std::optional<Value> ReadValue(IProperty* made, View* (*cast)(IProperty*))
{
    const Held<IProperty> property{made};
    const Held<View> view{property != nullptr ? cast(property.get()) : nullptr};
    if (view == nullptr) {
        return std::nullopt;
    }
    if constexpr (std::is_same_v<Value, std::string>) {
        const char* held = view->GetValue();
        return std::string(held != nullptr ? held : "");
    } else {
        return static_cast<Value>(view->GetValue());
    }
}

const FunctionRecord* FindFunctionRecord(std::uint32_t number)
{
    for (const FunctionRecord& record : ServerSetupState().functionTable) {
        if (record.number == number) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace

std::uint32_t SubOperation::s_nextJobHandle = 0;

SubOperation::SubOperation() = default;

SubOperation::SubOperation(std::uint32_t registeredId) : registeredId_(registeredId) {}

SubOperation::SubOperation(OperationServer* server) : Operation(server) {}

SubOperation::SubOperation(const SubOperation& other)
    : Operation(other),
      baseAddress_(other.baseAddress_),
      propertyDb_(other.propertyDb_),
      page_(other.page_),
      moduleId_(other.moduleId_),
      adapter_(other.adapter_),
      active_(other.active_),
      registeredId_(other.registeredId_),
      exposeProperties_(other.exposeProperties_),
      chipIdLookup_(other.chipIdLookup_)
{
}

SubOperation::~SubOperation() = default;

IOperation* SubOperation::Clone()
{
    return MakeOrNull<SubOperation>(*this);
}

void SubOperation::InitFromPropertyDatabase(std::int32_t) {}

bool SubOperation::Program(bool, IProperty*, std::string&)
{
    return true;
}

void SubOperation::ApplyProperties(IProperty* hostTree, IProperty* root)
{
    if (rootProperty_ == nullptr || root == nullptr) {
        return;
    }
    KitCall([&] { ConvertBack(propertyDb_, hostTree, root, nullptr, nullptr); });
    KitCall([&] { UpdateSubProperties(propertyDb_, root); });
    BeforeRootReplaced(root);
    SetRootProperty(root);
}

void SubOperation::AttachAdapter(IHostTarget* target)
{
    if (jobManager_ != nullptr) {
        return;
    }
    adapter_ = target;
    jobManager_ = CreateJobManagerInterface(target, false);
}

bool SubOperation::IsEnabled(std::uint32_t)
{
    return false;
}

void SubOperation::SetRootProperty(IProperty* root)
{
    // The clone comes first: the root given may be the job tree itself.
    IProperty* copy = CloneTree(root);
    if (copy == nullptr) {
        return;
    }
    ReleaseTree(rootProperty_);
    rootProperty_ = copy;
}

int SubOperation::ReadRegister(std::uint32_t* data, std::uint32_t address, std::uint32_t width)
{
    if (adapter_ == nullptr || data == nullptr || width == 0) {
        return -1;
    }
    try {
        if (adapter_->ReadMemory(data, address, 4 / width, static_cast<std::uint16_t>(page_)) != 0) {
            return -1;
        }
    } catch (...) {
        return -1;
    }
    LogAccess("Read", address, *data);
    return 0;
}

int SubOperation::WriteRegister(std::uint32_t* data, std::uint32_t address, std::uint32_t page, bool cached,
                                std::uint32_t width)
{
    if (adapter_ == nullptr || data == nullptr || width == 0) {
        return -1;
    }
    if (cached) {
        const auto [entry, added] = registerCache_.try_emplace(address, *data);
        if (!added) {
            if (entry->second == *data) {
                return 0;
            }
            entry->second = *data;
        }
    } else {
        registerCache_.erase(address);
    }
    try {
        if (adapter_->WriteMemory(data, address, 4 / width, static_cast<std::uint16_t>(page)) != 0) {
            return -1;
        }
    } catch (...) {
        return -1;
    }
    LogAccess("Write", address, *data);
    return 0;
}

int SubOperation::WriteRegister(std::uint32_t* data, std::uint32_t address, bool cached, std::uint32_t width)
{
    return WriteRegister(data, address, page_, cached, width);
}

int SubOperation::WriteRegister(std::uint32_t* data, std::uint32_t address, std::uint32_t width)
{
    return WriteRegister(data, address, false, width);
}

bool SubOperation::TakeRootFromDatabase(std::int32_t database)
{
    IProperty* made = nullptr;
    if (!KitCall([&] { made = GetRootProperty(database); }) || made == nullptr) {
        return false;
    }
    made->AddRef();
    ReleaseTree(rootProperty_);
    rootProperty_ = made;
    return true;
}

void SubOperation::LogAccess(const char* access, std::uint32_t address, std::uint32_t value)
{
    if (!TraceLogOn()) {
        return;
    }
    std::string name = GetRegisterName(address);
    if (name.empty()) {
        name = "Unknown register";
    }
    const bool write = access[0] == 'W';
    if (registerLog_.IsOpen()) {
        registerLog_.Write("\tMemory %s: Reg %s, Address= 0x%x, Data= 0x%08x\n", access, name.c_str(), address,
                           value);
    } else if (write) {
        QX_KEL::LogLineAt(1, uLogger::kMessage,
                          "OCPOperation: Memory Write: Reg %s, Address= 0x%x, Page = 0x%x, Data= 0x%08x\n",
                          name.c_str(), address, page_, value);
    } else {
        QX_KEL::LogLineAt(1, uLogger::kMessage, "OCPOperation: Memory Read: Reg %s, Address= 0x%x, Data= 0x%08x\n",
                          name.c_str(), address, value);
    }
}

int SubOperation::GetTraceStatus(std::string* error)
{
    if (adapter_ != nullptr) {
        return 0;
    }
    if (error != nullptr) {
        *error = kNoTargetText;
    }
    QX_KEL::LogLineAt(1, uLogger::kError, "OCPOperation: Error in GetTraceStatus() - %s", kNoTargetText);
    return -1;
}

bool SubOperation::GetLocationFromDatabase(const char* name, std::uint32_t* address, std::uint32_t* page)
{
    if (name == nullptr || address == nullptr) {
        return false;
    }
    Held<IProperty> property;
    Held<ILocationProperty> location;
    if (!KitCall([&] {
            property.reset(GetPropertyFromDB(propertyDb_, name));
            location.reset(property != nullptr ? CastILocation(property.get()) : nullptr);
        }) ||
        location == nullptr) {
        return false;
    }
    unsigned locationPage = 0;
    *address = location->GetValue(&locationPage);
    if (page != nullptr) {
        *page = locationPage;
    }
    return true;
}

void SubOperation::OpenRegisterLog(const char* moduleName, bool forDisable)
{
    if (!TraceLogOn() || registerLog_.IsOpen() || server_ == nullptr) {
        return;
    }
    if (adapter_ == nullptr) {
        adapter_ = ServerSetupState().systemProfilingTarget;
    }
    if (!HasProcessor(adapter_) || !registerLog_.Open()) {
        return;
    }
    if (!forDisable) {
        registerLog_.Write("Enable %s write start:\n", moduleName != nullptr ? moduleName : "");
    }
}

void SubOperation::CloseEnableLog(const char* moduleName)
{
    if (!TraceLogOn() || !registerLog_.IsOpen()) {
        return;
    }
    registerLog_.Write("Enable %s write end:\n", moduleName != nullptr ? moduleName : "");
    registerLog_.Close();
}

void SubOperation::BeginDisableLog(const char* moduleName)
{
    if (!TraceLogOn()) {
        return;
    }
    OpenRegisterLog(moduleName, true);
    registerLog_.Write("Disable %s write Start:\n", moduleName != nullptr ? moduleName : "");
}

void SubOperation::CloseDisableLog(const char* moduleName)
{
    if (!TraceLogOn() || !registerLog_.IsOpen()) {
        return;
    }
    registerLog_.Write("Disable %s write end:\n", moduleName != nullptr ? moduleName : "");
    registerLog_.Close();
}

void SubOperation::WriteRegisterLogLine(const char* text)
{
    if (TraceLogOn()) {
        registerLog_.Write("%s\n\r", text != nullptr ? text : "");
    }
}

void SubOperation::SetOperationServer(OperationServer* server)
{
    server_ = server;
}

bool SubOperation::SetDeviceConfigValue(Qx::Kel::Trace::CDeviceConfigManager* manager, const char* key,
                                        TracePropertyValue* value)
{
    if (manager == nullptr || key == nullptr || value == nullptr) {
        return false;
    }
    return manager->SetTraceProperty(key, *value);
}

bool SubOperation::SaveDeviceConfig(Qx::Kel::Trace::CDeviceConfigManager* manager)
{
    if (adapter_ == nullptr || manager == nullptr) {
        return false;
    }
    return manager->SaveConfiguration(kDeviceConfigFile, kDeviceConfigKind);
}

void SubOperation::SetModuleId(std::uint32_t moduleId)
{
    moduleId_ = moduleId;
}

std::uint32_t SubOperation::GetModuleId()
{
    return moduleId_;
}

std::uint32_t SubOperation::GetModuleBaseAddress()
{
    SelectFunctionTable();
    if (ServerSetupState().functionTable.empty()) {
        QX_KEL::LogLineAt(1, uLogger::kMessage, "%s",
                          "SubOperation: Failed to get MOD_CONFIGINFO information from device database");
        return 0;
    }
    const FunctionRecord* record = FindFunctionRecord(registeredId_);
    return record != nullptr ? record->baseAddress : 0;
}

Qx::Kel::Trace::CDeviceConfigManager* SubOperation::OpenDeviceConfigManager()
{
    if (server_ == nullptr || ServerSetupState().systemProfilingTarget == nullptr) {
        return nullptr;
    }
    chipIdLookup_ = GetChipIdLookup();
    if (chipIdLookup_ == nullptr) {
        QX_KEL::LogLineAt(1, uLogger::kError, "%s",
                          "EVXOPerationServer-SubOperation: Not being able to create device config manager");
        return nullptr;
    }
    return CreateSystraceConfigManager(server_, chipIdLookup_);
}

void SubOperation::CloseDeviceConfigManager(Qx::Kel::Trace::CDeviceConfigManager* manager)
{
    DestroySystraceConfigManager(server_, manager);
}

void SubOperation::SyncHook() {}

void SubOperation::UpdateProperties(IProperty* root)
{
    KitCall([&] { UpdateSubProperties(propertyDb_, root); });
    BeforeRootReplaced(root);
    SetRootProperty(root);
}

std::uint32_t SubOperation::GetFirstMasterId()
{
    return active_ ? GetMasterId(0) : kNoMasterId;
}

Qx::Kel::Trace::ChipIdEntry* SubOperation::SystemProfilingDevice()
{
    Qx::Kel::Trace::CChipIdLookup* lookup = server_ != nullptr ? GetChipIdLookup() : nullptr;
    const std::optional<std::string> name =
        lookup != nullptr ? ProcessorName(ServerSetupState().systemProfilingTarget) : std::nullopt;
    return name ? lookup->FindEntry(*name) : nullptr;
}

std::string SubOperation::GetRegisterName(std::uint32_t)
{
    return std::string();
}

void SubOperation::BeforeRootReplaced(IProperty*) {}

std::uint32_t SubOperation::GetMasterId(std::uint32_t index)
{
    Qx::Kel::Trace::ChipIdEntry* device = SystemProfilingDevice();
    const FunctionRecord* record = FindFunctionRecord(registeredId_);
    Qx::Kel::Trace::ChipIdEntry* module =
        device != nullptr ? device->FindModule(record != nullptr ? record->moduleName : std::string()) : nullptr;
    if (module == nullptr) {
        return kNoMasterId;
    }
    std::vector<Qx::Kel::Trace::ChipIdItem*> items;
    module->GetPropertyItems(items, "modelid.masterid");
    if (index >= items.size() || items[index] == nullptr) {
        return kNoMasterId;
    }
    std::string text;
    items[index]->GetValue(text);
    return ReadHexadecimalOrNone(text);
}

bool SubOperation::ProgramJob(bool enable, IProperty* root, std::string& error, std::int32_t&)
{
    return Program(enable, root, error);
}

void SubOperation::SetMasterList(const std::vector<std::uint32_t>&) {}

IProperty* SubOperation::CloneTreeIfEnabled()
{
    return active_ ? CloneTree(rootProperty_) : nullptr;
}

void SubOperation::ReleaseJobManager()
{
    if (jobManager_ == nullptr) {
        return;
    }
    jobManager_->RemoveCallback(this);
    jobManager_->Release();
    jobManager_ = nullptr;
}

IProperty* SubOperation::GetProperty(const char* name)
{
    if (rootProperty_ == nullptr || jobManager_ == nullptr || name == nullptr) {
        return nullptr;
    }
    return jobManager_->FindProperty(rootProperty_, name);
}

std::uint32_t SubOperation::GetPropertyState(const char* name)
{
    auto* property = dynamic_cast<Property*>(GetProperty(name));
    return property != nullptr ? static_cast<std::uint32_t>(property->GetId()) : 0;
}

void SubOperation::SetBooleanProperty(const char* name, std::uint32_t id, bool value)
{
    if (rootProperty_ == nullptr || jobManager_ == nullptr || name == nullptr) {
        return;
    }
    if (const Held<IBooleanProperty> flag{CastIBoolean(jobManager_->FindPropertyOfKind(rootProperty_, name, id))}) {
        flag->SetValue(value);
    }
}

IProperty* SubOperation::FindById(IProperty* tree, std::uint32_t id)
{
    return tree != nullptr && jobManager_ != nullptr ? jobManager_->FindPropertyByKind(tree, id) : nullptr;
}

bool SubOperation::GetBooleanById(IProperty* tree, std::uint32_t id)
{
    const Held<IBooleanProperty> flag{CastIBoolean(FindById(tree, id))};
    return flag != nullptr && flag->GetValue();
}

std::uint64_t SubOperation::GetIntegerById(IProperty* tree, std::uint32_t id)
{
    const Held<IIntegerProperty> integer{CastIInteger(FindById(tree, id))};
    return integer != nullptr ? integer->GetValue() : 0;
}

std::uint32_t SubOperation::GetLocationById(IProperty* tree, std::uint32_t id, std::uint32_t* page)
{
    const Held<ILocationProperty> location{CastILocation(FindById(tree, id))};
    if (location == nullptr) {
        return 0;
    }
    unsigned locationPage = 0;
    const std::uint32_t address = location->GetValue(&locationPage);
    if (page != nullptr) {
        *page = locationPage;
    }
    return address;
}

std::uint64_t SubOperation::GetIntegerFromDatabase(std::int32_t database, std::uint32_t id)
{
    std::uint64_t value = 0;
    KitCall([&] { value = ReadValue<std::uint64_t>(DatabaseProperty(database, id), &CastIInteger).value_or(0); });
    return value;
}

std::uint64_t SubOperation::GetIntegerFromDatabase(std::int32_t database, const char* name)
{
    std::uint64_t value = 0;
    KitCall([&] { value = ReadValue<std::uint64_t>(DatabaseProperty(database, name), &CastIInteger).value_or(0); });
    return value;
}

bool SubOperation::GetBooleanFromDatabase(std::int32_t database, const char* name)
{
    bool value = false;
    KitCall([&] { value = ReadValue<bool>(DatabaseProperty(database, name), &CastIBoolean).value_or(false); });
    return value;
}

std::optional<std::string> SubOperation::GetStringFromDatabase(std::int32_t database, std::uint32_t id)
{
    std::optional<std::string> value;
    KitCall([&] { value = ReadValue<std::string>(DatabaseProperty(database, id), &CastIString); });
    return value;
}

std::optional<std::string> SubOperation::GetStringFromDatabase(std::int32_t database, const char* name)
{
    std::optional<std::string> value;
    KitCall([&] { value = ReadValue<std::string>(DatabaseProperty(database, name), &CastIString); });
    return value;
}

std::int32_t SubOperation::ReadDeviceValue(Qx::Kel::Trace::CChipIdLookup* identifier, const char* key, bool hex)
{
    if (adapter_ == nullptr || identifier == nullptr || key == nullptr) {
        return -1;
    }
    const std::optional<std::string> name = ProcessorName(adapter_);
    if (!name) {
        return -1;
    }
    identifier->SelectDevice(*name, 0);
    Qx::Kel::Trace::ChipIdEntry* device = identifier->FindEntry(*name);
    const std::string text = device != nullptr ? device->GetCharacteristic(key) : std::string();
    if (text.empty()) {
        return -1;
    }
    if (hex) {
        return static_cast<std::int32_t>(ReadHexadecimalOrNone(text));
    }
    return ReadDeviceDecimal(text).value_or(0);
}

IProperty* SubOperation::GetPropertiesCopy()
{
    return exposeProperties_ ? CloneTree(rootProperty_) : nullptr;
}

}  // namespace TargetOperations
