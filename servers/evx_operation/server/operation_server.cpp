/*
 * Makes the operation server of a target and hands out its operations, properties and
 * cross-trigger groups. Create turns the target's CPU id into a database key, opens and extends
 * the property database, makes the job manager interface and then builds a plain or an ARM server
 * over them. The constructor reads the channel groups that the group getters later serve. Servers
 * share one SetupState: Create fills it and counts the live servers, and the destructor of the
 * last one clears it, so a later Create starts afresh.
 */
#include "operation_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "arm_operation.h"
#include "attachable_property.h"
#include "chip_id_lookup.h"
#include "cpu_roles.h"
#include "disabled_item.h"
#include "evx_job_manager_factory.h"
#include "lumen_binding.h"
#include "operation.h"
#include "setup_services.h"
#include "systrace_device_config_manager.h"
#include "uLogManager.h"
#include "uString.h"

namespace TargetOperations {

namespace {

using Qx::Kel::Trace::ChipIdEntry;
using Qx::Kel::Trace::ChipIdItem;
using QX_KEL::uLogger;

constexpr int kEntityNameSize = 128;
constexpr int kDeviceNameSize = 260;
constexpr const char* kArmEntityName = "lumenarm_api";
constexpr const char* kDefaultOcpPropertyFile = "OCPType_9100.xml";
constexpr std::uint32_t kNoGroup = 0xFFFFFFFF;
// The DP_ID read: the debug port's preparation, then one item of access
// size 2 at that address.
constexpr std::uint32_t kDebugPortFirst = 1536;
constexpr std::uint32_t kDebugPortSecond = 1558;
constexpr std::uint32_t kDpIdAddress = 1542;

// The arguments go straight on to a printf-style call, so callers pass c_str() and not a
// std::string.
template <typename... Arguments>
void Log(int flags, const char* format, Arguments... arguments)
{
    QX_KEL::uLogManager::Instance().PrintLine(flags, format, arguments...);
}

IProcessorDescriptor* Identification(IHostTarget* target)
{
    // Stays null when the target fills in nothing; callers test for that before they use it.
    IProcessorDescriptor* descriptor = nullptr;
    target->GetProcessorDescriptor(&descriptor);
    return descriptor;
}

// The device name of the identification, "" without one; a name that does
// not end within the buffer is cut there.
std::string DeviceName(IProcessorDescriptor* identification)
{
    if (identification == nullptr) {
        return std::string();
    }
    // The buffer starts zeroed, so a GetName that writes nothing yields an empty name.
    char name[kDeviceNameSize] = {};
    identification->GetName(name, kDeviceNameSize);
    name[kDeviceNameSize - 1] = '\0';
    return name;
}

std::int32_t DecimalDigits(std::int32_t number)
{
    std::int32_t digits = 1;
    // The absolute value is taken in 64 bits, so the smallest 32-bit number does not overflow. 0
    // counts as one digit.
    for (std::int64_t rest = std::llabs(number); rest >= 10; rest /= 10) {
        ++digits;
    }
    return digits;
}

// The records of one list of the cross-triggering module: a group number
// from each entry's key ("%d"; an empty or unreadable key adds nothing) and
// the channels split from its value at "^". With the check, a value "" or
// "NA" has no channels.
std::vector<ChannelGroupRecord> ChannelGroups(ChipIdEntry& module, const char* list, bool checkNotAvailable)
{
    std::vector<ChipIdItem*> items;
    module.GetPropertyItems(items, list);
    std::vector<ChannelGroupRecord> groups;
    for (ChipIdItem* item : items) {
        std::string key;
        std::string value;
        item->GetKey(key);
        item->GetValue(value);
        ChannelGroupRecord record;
        // A key "2" with the value "1^3" gives group 2 with channels 1 and 3. With the check on,
        // "NA" still gives a record for its key, but one with an empty channel list; without it,
        // atoi turns a piece that is no number into channel 0.
        if (!checkNotAvailable || (!value.empty() && value != "NA")) {
            std::vector<std::string> pieces;
            QX_KEL::uString::Split(pieces, value.c_str(), "^");
            for (const std::string& piece : pieces) {
                record.channels.push_back(std::atoi(piece.c_str()));
            }
        }
        if (!key.empty() && std::sscanf(key.c_str(), "%d", &record.group) == 1) {
            groups.push_back(std::move(record));
        }
    }
    return groups;
}

// A module characteristic read as hexadecimal, logged when it is there; 0
// when absent or unreadable.
std::uint32_t HexadecimalCharacteristic(ChipIdEntry& module, const char* name)
{
    const std::string value = module.GetCharacteristic(name);
    unsigned number = 0;
    if (!value.empty()) {
        Log(uLogger::kMessage, "OperationServer: %s value =%s", name, value.c_str());
        // "%x" takes the digits with or without a "0x" prefix, so "1F" and "0x1F" both give 31.
        if (std::sscanf(value.c_str(), "%x", &number) != 1) {
            number = 0;
        }
    }
    return number;
}

// The CPU id that keys the target's property database.
std::int32_t NormalisedCpuId(IHostTarget* target, const CpuRoles& roles)
{
    IProcessorDescriptor* identification = Identification(target);
    // The mask drops the sign bits that shifting a negative word brings in. A word of 0x30000000
    // gives family 192; without an identification the family is 0, which also keeps the branch
    // below from using the null pointer.
    const std::int32_t family =
        identification != nullptr ? (static_cast<std::int32_t>(identification->GetIdWord()) >> 22) & 0x3FF : 0;
    std::int32_t id = static_cast<std::int32_t>(target->GetCpuId());
    // Five-digit ids that begin with 5 lose their last three digits and gain two zeros: 51000
    // becomes 5100.
    if (id / 10000 == 5) {
        id = id / 1000 * 100;
    }
    // An eight-digit id such as 12345678 is tested by its first three digits, 123, and shortened
    // to its first five, 12345.
    if (roles.IsArmDebugFamily(id / 100000)) {
        id /= 1000;
    } else if (family == 700 || family == 192 || family == 224) {
        // The key is the family followed by the number that starts at bit 10 of the word:
        // 0x30000800 gives 192 * 100 + 2, which is 19202.
        id = family * 100 + ((static_cast<std::int32_t>(identification->GetIdWord()) >> 10) & 0xEFF);
    }
    return id;
}

}  // namespace

// Returns null when no server is made. The early returns leave the release callback uncalled; it
// runs only when making the job manager interface or the server throws, or later from the server's
// destructor.
IOperationServer* OperationServer::Create(IHostTarget* target, std::uint32_t cookie, HostReleaseCallback onRelease)
{
    if (target == nullptr) {
        return nullptr;
    }
    const CpuRoles& roles = InstalledCpuRoles();
    SetupState& state = ServerSetupState();
    std::int32_t id = NormalisedCpuId(target, roles);
    // The first target of the SMP pair is only remembered and gets no server. The next call with
    // an id of that role finds the partner set and goes on to make one. The partner is forgotten
    // when the last live server goes.
    if (state.firstSmpPartner == nullptr && roles.IsFirstSmpCpu(id)) {
        state.firstSmpPartner = target;
        return nullptr;
    }
    if (roles.IsOcpSocCpu(id) && QX_KEL::uLogManager::Instance().Level() != 0) {
        if (IProcessorDescriptor* identification = Identification(target)) {
            OpenLocalLogFile(DeviceName(identification).c_str());
        }
    }
    // A special silicon variant gets a database key of its own by one more digit: id 5100 becomes
    // 51001 on a debug-port match, while a megamodule type of 2 would make it 51002. Type 0 keeps
    // the plain id. The role tests further down see the lengthened id.
    if (roles.IsGlacDspBlock(id / 100)) {
        if (IsDpIdMatch(target)) {
            id = id * 10 + 1;
        }
    } else if (roles.IsHexmodCpu(id)) {
        const std::int32_t type = ReadHexmodType(target);
        if (type != 0) {
            id = id * 10 + type;
        }
    }

    const std::int32_t version = ReadGlacVersion(target);
    char entityName[kEntityNameSize] = {};
    bool flag = false;
    std::int32_t database = -1;
    try {
        // Fills in the entity name and the flag besides returning the handle. The name later
        // decides between the ARM and the plain server, and both values go to the job manager
        // interface.
        database = CreatePropertyDB(id, entityName, kEntityNameSize, &flag, version);
    } catch (...) {
        return nullptr;
    }
    if (database < 0) {
        Log(uLogger::kError, "EVXOperationServer: Failed to get entity name for CPU %d", id);
        return nullptr;
    }
    // The name is compared with strcmp below, so it must end within the buffer.
    entityName[kEntityNameSize - 1] = '\0';
    Log(uLogger::kMessage, "%s", "OperationServer: To call UpdateXTM()");
    const std::int32_t xtmModules = UpdateXtmDatabase(target, database);
    if (roles.IsOcpSocCpu(id)) {
        state.systemProfilingTarget = target;
    }
    // The profiling target stays set in the shared state, so servers made later for other CPUs get
    // these properties too, until the last server is gone. A failure here is logged and the server
    // is still made, without the attached properties.
    if (state.systemProfilingTarget != nullptr) {
        try {
            if (SelectFunctionTable()) {
                const char* file = GetFunctionPropertyFile(kFunctionRoot);
                AttachPropertyDB(file != nullptr ? file : kDefaultOcpPropertyFile, database);
            }
        } catch (...) {
            Log(uLogger::kError, "%s",
                "EVXOperationServer: Failed to attach OCP properties to properties database");
        }
    }
    if (!roles.IsOcpSocCpu(id)) {
        UpdateCrossTriggerDatabase(target, static_cast<std::uint32_t>(database));
    }
    // An exact match of the whole entity name; anything else takes the plain server.
    const bool arm = std::strcmp(entityName, kArmEntityName) == 0;

    ResetJobManagerBinding();
    JobManagerInterface* jobManager = nullptr;
    OperationServer* server = nullptr;
    try {
        jobManager = CreateJobManagerInterface(target, arm);
        if (jobManager != nullptr) {
            // The interface is set up before it reaches a server, because the server's constructor
            // already queries the CPU through it.
            jobManager->InitializeForTarget(target, entityName, flag);
        }
        Log(uLogger::kMessage, "EVXOperationServer: Creating operation server for CPU %d", id);
        if (arm) {
            server = new ARMOperationServer(target, database, cookie, onRelease, jobManager, xtmModules);
        } else {
            server = new OperationServer(target, database, cookie, onRelease, jobManager, xtmModules);
        }
    } catch (...) {
        // The interface goes with the server that was not made.
        if (jobManager != nullptr) {
            jobManager->Release();
        }
        Log(uLogger::kError, "EVXOperationServer: Exception in initialize %d", id);
        try {
            // No server exists to release the database in its destructor, so it is released here.
            // A second exception is swallowed so that the callback below still runs.
            ReleasePropertyDB(database);
        } catch (...) {
        }
        if (onRelease != nullptr) {
            onRelease(cookie, target);
        }
        return nullptr;
    }
    // The reference the query adds is the host's to give back at once: the
    // host holds the one the server was made with.
    auto* face = static_cast<IOperationServer*>(server->QueryInterface(ReferenceCounting::ClassID_IOperationServer));
    face->Release();
    // Counted only once the server stands, which pairs each increment with the decrement in the
    // destructor.
    ++state.liveServers;
    return face;
}

OperationServer::OperationServer(IHostTarget* target, std::int32_t database, std::uint32_t cookie,
                                 HostReleaseCallback onRelease, JobManagerInterface* jobManager,
                                 std::int32_t xtmModules)
    : jobManager_(jobManager),
      cookie_(cookie),
      database_(database),
      onRelease_(onRelease),
      target_(target),
      xtmModules_(xtmModules)
{
    // A server can live without a job manager interface, as Create passes on a null one. When
    // there is one, the server owns that reference and releases it in its destructor.
    if (jobManager_ != nullptr) {
        jobManager_->QueryCpu();
    }
    if (target_ == nullptr) {
        return;
    }
    const CpuRoles& roles = InstalledCpuRoles();
    const std::int32_t rawId = static_cast<std::int32_t>(target_->GetCpuId());
    // Takes the raw id and not the normalised key: 51000 is looked up as block 510.
    coreKind_ = roles.CoreKindOfBlock(rawId / 100);
    if (roles.IsOcpSocCpu(rawId)) {
        ClearSystemTraceUseCases();
    }
    ReadCrossTriggering();
}

void OperationServer::ClearSystemTraceUseCases()
{
    Qx::Kel::Trace::CDeviceConfigManager* manager = CreateSystraceConfigManager(this, GetChipIdLookup());
    if (manager == nullptr) {
        return;
    }
    // The manager goes back to its library whatever happens here.
    const std::unique_ptr<Qx::Kel::Trace::CDeviceConfigManager, void (*)(Qx::Kel::Trace::CDeviceConfigManager*)>
        held(manager, [](Qx::Kel::Trace::CDeviceConfigManager* made) { DestroySystraceConfigManager(nullptr, made); });
    // The factory returns the base type. A manager of another kind gives null here and goes back
    // through the holder with nothing changed.
    auto* systrace = dynamic_cast<Qx::Kel::Trace::SystraceDeviceConfigManager*>(manager);
    if (systrace == nullptr) {
        return;
    }
    UsecaseRecordIFBase* records[] = {systrace->GetBusWatchUsecases(), systrace->GetStatisticsUsecases()};
    bool cleared = false;
    for (UsecaseRecordIFBase* record : records) {
        if (record != nullptr) {
            record->Clear(false);
            cleared = true;
        }
    }
    // The live configuration is written only if at least one of the two records was there to
    // clear.
    if (cleared) {
        systrace->SaveLiveConfiguration();
    }
}

void OperationServer::ReadCrossTriggering()
{
    IProcessorDescriptor* identification = Identification(target_);
    // Without an identification both group lists stay empty and the getters report no groups,
    // unlike the case of a missing module below, which gives one default record in each.
    if (identification == nullptr) {
        return;
    }
    const std::string deviceName = DeviceName(identification);
    Qx::Kel::Trace::CChipIdLookup* lookup = GetChipIdLookup();
    ChipIdEntry* device = lookup != nullptr ? lookup->FindEntry(deviceName) : nullptr;
    ChipIdEntry* module = nullptr;
    if (device != nullptr) {
        const std::string extension = device->GetCharacteristic("DEV_CHAR_CT_MOD_EXT");
        // An extension "ABC" selects "MOD_CROSS_TRIGGERING_ABC"; without one the name ends in
        // "XTRIG".
        module = device->FindModule("MOD_CROSS_TRIGGERING_" + (extension.empty() ? std::string("XTRIG") : extension));
    }
    if (module == nullptr) {
        syncGroups_.push_back(ChannelGroupRecord());
        globalBreakpointGroups_.push_back(ChannelGroupRecord());
        return;
    }
    // Only the breakpoint list treats "NA" as no channels. Either list may come out empty when the
    // module has no usable entries.
    globalBreakpointGroups_ = ChannelGroups(*module, "gbgroup.channels", true);
    syncGroups_ = ChannelGroups(*module, "syncgroup.channels", false);
    const std::string smpCpuName = module->GetCharacteristic("DEV_CHAR_SMP_CPUNAME");
    if (!smpCpuName.empty()) {
        Log(uLogger::kMessage, "OperationServer: DEV_CHAR_SMP_CPUNAME value =%s", smpCpuName.c_str());
        smpCpuName_ = smpCpuName;
    }
    globalBreakpointCpuId_ = HexadecimalCharacteristic(*module, "DEV_CHAR_GBBPCPU_ID");
    syncCpuId_ = HexadecimalCharacteristic(*module, "DEV_CHAR_SYNCCPU_ID");
}

OperationServer::~OperationServer()
{
    // The server's own resources go first, then the host is told through the callback, and the
    // state shared by servers is dealt with last.
    if (jobManager_ != nullptr) {
        jobManager_->Release();
    }
    for (DisabledItem* item : disabledItems_) {
        delete item;
    }
    disabledItems_.clear();
    // Nothing the kit or the host throws leaves the destructor.
    try {
        ReleasePropertyDB(database_);
    } catch (...) {
    }
    if (onRelease_ != nullptr) {
        try {
            onRelease_(cookie_, target_);
        } catch (...) {
        }
    }
    SetupState& state = ServerSetupState();
    // The guard keeps the count from wrapping below zero when a server that Create did not count
    // is destroyed.
    if (state.liveServers > 0) {
        --state.liveServers;
    }
    if (state.liveServers != 0) {
        return;
    }
    // The sub-operations are shared by the operations of every server.
    ReleaseSubOperations();
    // Returns the shared state to its start, so the next target of the SMP pair counts as the
    // first again and no pointer to a target outlives the servers.
    state.firstSmpPartner = nullptr;
    state.functionTable.clear();
    state.systemProfilingTarget = nullptr;
    state.sqsetDriverTargets.fill(nullptr);
    // The lookup is released while its library is still loaded; the other order would leave its
    // code unmapped when the release runs.
    ReleaseChipIdLookup();
    state.chipIdLookupDll.Unload();
}

// Returns -1 when the CPU is of another family or the register cannot be read, and 0 when it was
// read but names no known version. Otherwise the result packs selected bits of the register.
// Create passes it on to choose the database.
std::int32_t OperationServer::ReadGlacVersion(IHostTarget* target)
{
    constexpr std::int32_t kNoVersion = -1;
    IProcessorDescriptor* identification = target != nullptr ? Identification(target) : nullptr;
    if (identification == nullptr) {
        return kNoVersion;
    }
    const CpuRoles& roles = InstalledCpuRoles();
    const auto processorId = static_cast<std::int32_t>(identification->GetProcessorId());
    const auto word = static_cast<std::int32_t>(identification->GetIdWord());
    bool familyMatches = false;
    std::int32_t subFamily = 0;
    // An eight-digit processor id carries family and sub-family in its digits: 12345678 gives
    // family 123 and sub-family 45. For other lengths both come from the identification word.
    if (DecimalDigits(processorId) != 8) {
        if (roles.IsArmDebugFamily((word >> 22) & 0x3FF)) {
            subFamily = (word >> 10) & 0xEFF;
            familyMatches = true;
        }
    } else if (roles.IsArmDebugFamily(processorId / 100000)) {
        subFamily = processorId / 1000 % 100;
        familyMatches = true;
    }
    // Only sub-families 0, 1 and 2 go on to the register read.
    if (!familyMatches || subFamily >= 3) {
        return kNoVersion;
    }
    std::uint32_t value = 0;
    try {
        std::uint32_t id = 0;
        // The lookup must succeed first, since it supplies the id for the read; the || stops
        // before the read when it fails.
        if (target->FindRegister("GLAC_VERSION", &id) != 0 || target->ReadRegister(id, &value) != 0) {
            return kNoVersion;
        }
    } catch (...) {
        return kNoVersion;
    }
    if (value == 0xFFFFFFFF) {
        return 0;
    }
    const std::uint32_t b0 = value & 0xFF;
    const std::uint32_t b8 = value >> 8 & 0xF;
    const std::uint32_t b14 = value >> 14 & 0x1;
    const std::uint32_t b27 = value >> 27 & 0x1;
    const std::uint32_t b28 = value >> 28 & 0x7;
    const std::uint32_t v = (b8 << 8) + b0;
    // For 0x18000700 the low field is 0x700, bits 28 to 30 hold 1 and bit 27 is set, so the result
    // is 0x07000001. With bits 28 to 30 clear it is 0.
    if ((v & 0xF00) == 0x700) {
        return b28 != 0 ? static_cast<std::int32_t>((b8 << 24) + b27) : 0;
    }
    // For 0x08004926 the low field is 0x926 and bits 14 and 27 are set, so the result is
    // 0x09260011.
    if (v == 0x926 || v == 0x968) {
        return static_cast<std::int32_t>((b8 << 24) + (b0 << 16) + (b14 << 4) + b27);
    }
    return 0;
}

bool OperationServer::IsDpIdMatch(IHostTarget* target)
{
    try {
        // The port is prepared before the read. An exception from either call counts as no match,
        // like a failed read, but leaves no record.
        target->PrepareDebugPort(kDebugPortFirst, kDebugPortSecond);
        std::uint32_t word = 0;
        if (target->ReadDebug(&word, kDpIdAddress, 1, 2) != 0) {
            Log(uLogger::kError, "%s", "OperationServer: Read DP_ID failed");
            return false;
        }
        // The two low bits are dropped before the comparison, so the words 12 to 15 all compare as
        // 3.
        return InstalledCpuRoles().IsSecondVariantDpId(word >> 2);
    } catch (...) {
        return false;
    }
}

std::int32_t OperationServer::ReadHexmodType(IHostTarget* target)
{
    std::int32_t type = 0;
    if (Qx::Kel::Trace::CChipIdLookup* lookup = GetChipIdLookup()) {
        const std::string name = DeviceName(Identification(target));
        // The device is selected before its entry is looked up. A missing lookup, entry or
        // characteristic leaves the type at 0, as does text that atoi cannot read.
        lookup->SelectDevice(name, 0);
        ChipIdEntry* device = lookup->FindEntry(name);
        const std::string value = device != nullptr ? device->GetCharacteristic("DEV_CHAR_HEXMODTYPE") : "";
        if (!value.empty()) {
            Log(uLogger::kMessage, "EVXOperationServer: DEV_CHAR_HEXMODTYPE value =%s", value.c_str());
            type = std::atoi(value.c_str());
        }
    }
    Log(uLogger::kMessage, "EVXOperationServer: nHEXMODType value =%d", type);
    return type;
}

// Each cast names the exact base the caller will cast the void pointer back to, because the bases
// of one object can lie at different addresses. A known id adds one reference that the caller must
// release; an unknown one returns null and adds none.
void* OperationServer::QueryInterface(ReferenceCounting::_ClassID id)
{
    void* face = nullptr;
    switch (id) {
    case ReferenceCounting::ClassID_IOperationServer:
        face = static_cast<IOperationServer*>(this);
        break;
    case ReferenceCounting::ClassID_IReferenceCount:
        face = static_cast<ReferenceCounting::IReferenceCount*>(this);
        break;
    case ReferenceCounting::ClassID_IStepPastBp:
    case ReferenceCounting::ClassID_IStepPastBpAlias:
        face = static_cast<SyncSetup::IStepPastBp*>(this);
        break;
    case ReferenceCounting::ClassID_ISyncMode:
    case ReferenceCounting::ClassID_ISyncModeAlias:
        face = static_cast<SyncSetup::ISyncMode*>(this);
        break;
    case ReferenceCounting::ClassID_ISyncMode2:
        face = static_cast<SyncSetup::ISyncMode2*>(this);
        break;
    default:
        return nullptr;
    }
    AddRef();
    return face;
}

const char* OperationServer::GetServerName()
{
    return "EVX";
}

IOperation* OperationServer::CreateOperation()
{
    IOperation* made = Operation::Create(this);
    auto* operation = dynamic_cast<Operation*>(made);
    // Also covers a failed creation, since dynamic_cast of a null pointer gives null.
    if (operation == nullptr) {
        return nullptr;
    }
    operation->ConstructRootProperty();
    // The flag is set after the root property is built, and for any server while a profiling
    // target is remembered, not just for that target's own.
    if (ServerSetupState().systemProfilingTarget != nullptr) {
        operation->SetSystemTraceTypeRefreshed(true);
    }
    return made;
}

IOperation* OperationServer::CreateOperationFromFile(const char* fileName)
{
    IOperation* made = Operation::Create(this);
    // When creation fails the file name is not used and null is returned.
    if (auto* operation = dynamic_cast<Operation*>(made)) {
        operation->ConstructRootPropertyFromFile(fileName);
    }
    return made;
}

// The last argument is ignored, here and in CreateLocationProperty.
IAttachableProperty* OperationServer::CreateLocationProperty2(const char* name, std::uint64_t location, unsigned)
{
    return EvxTrace::MakeLocation2Property(name, location);
}

IAttachableProperty* OperationServer::CreateLocationProperty(const char* name, unsigned location, unsigned)
{
    return EvxTrace::MakeLocationProperty(name, location);
}

IAttachableProperty* OperationServer::CreateStringProperty(const char* name, const char* value)
{
    return EvxTrace::MakeStringProperty(name, value);
}

IAttachableProperty* OperationServer::CreateIntegerProperty(const char* name, std::uint64_t value)
{
    return EvxTrace::MakeIntegerProperty(name, value);
}

IAttachableProperty* OperationServer::CreateBooleanProperty(const char* name, bool value)
{
    return EvxTrace::MakeBooleanProperty(name, value);
}

IAttachableProperty* OperationServer::CreateProperty(const char* name)
{
    return EvxTrace::MakePlainProperty(name);
}

// These two getters serve the global breakpoint list; the run-group pair below serves the
// synchronisation list. An index past the end gives 0xFFFFFFFF instead of reading outside the
// list.
unsigned OperationServer::GetNumSyncGroups()
{
    return static_cast<unsigned>(globalBreakpointGroups_.size());
}

unsigned OperationServer::GetSyncGroup(unsigned index)
{
    return index < globalBreakpointGroups_.size() ? static_cast<unsigned>(globalBreakpointGroups_[index].group)
                                                  : kNoGroup;
}

unsigned OperationServer::GetNumSyncRunGroups()
{
    return static_cast<unsigned>(syncGroups_.size());
}

unsigned OperationServer::GetSyncRunGroup(unsigned index)
{
    return index < syncGroups_.size() ? static_cast<unsigned>(syncGroups_[index].group) : kNoGroup;
}

IOperation* ARMOperationServer::CreateOperation()
{
    ARMOperation* operation = MakeOrNull<ARMOperation>(this);
    // The root property is built only on an operation that was made; otherwise the caller gets
    // null.
    if (operation != nullptr) {
        operation->ConstructRootProperty();
    }
    return operation;
}

}  // namespace TargetOperations
