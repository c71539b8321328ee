/*
 * Turns what the device identifier library knows about a CPU's device into the function table, the
 * property database updates and the driver targets that servers share. The usual path runs from a
 * target to its processor name, through the lookup object to the device's entry, and then through
 * the tolerant number readers, because the entry gives its values as text. The lookup object, both
 * loaded libraries, the function table and the CPU record live in one process-wide state, so a
 * step done for one server is seen by the next. The system-profiling target must be set in that
 * state before the function table can be selected or a configuration manager made. Failures come
 * back as null, false or -1, and what was not obtained is tried again on a later call.
 */
#include "setup_services.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <utility>

#include "EvxPropertyKit.h"
#include "HostTarget.h"
#include "chip_id_lookup.h"
#include "cpu_roles.h"
#include "device_config_manager.h"
#include "sub_operation.h"
#include "uEnvironment.h"
#include "uLogLine.h"
#include "uLogManager.h"
#include "uString.h"

namespace TargetOperations {

namespace {

using Qx::Kel::Trace::CChipIdLookup;
using Qx::Kel::Trace::CDeviceConfigManager;
using Qx::Kel::Trace::ChipIdEntry;
using Qx::Kel::Trace::ChipIdItem;
using QX_KEL::uLogger;

constexpr const char* kChipIdLookupLibrary = "ChipIdLookup";
constexpr const char* kTmpDestroyChipIdLookup = "TmpDestroyChipIdLookup";
constexpr const char* kConfigManagerLibrary = "SystraceDeviceConfigManager";
constexpr int kCpuNameSize = 128;

template <typename... Arguments>
void Log(int flags, const char* format, Arguments... arguments)
{
    QX_KEL::LogLineAt(1, flags, format, arguments...);
}

constexpr int kDeviceNameSize = 260;
// The mask keeps the top four bits and the low twelve: 0x90012000 gives 0x90000000 and counts as a
// device record, while 0x80000001 stays 0x80000001 and does not.
constexpr std::uint32_t kDeviceRecordMask = 0xF0000FFF;
constexpr std::uint32_t kDeviceRecordForm = 0x90000000;

// The built-in functions; the second software-master form differs in the
// first three.
const FunctionRecord kBuiltInFunctions[] = {
    {0x80000000, "OCPType_Pike.xml", "Functions", "", 0},
    {0x80000001, "EVX_PropertyOCP.xml", "OCP Event Detection", "", 0},
    {0x80000002, "EVX_PropertyOCP.xml", "OCP Data Transfer", "", 0},
    {0x80000005, "EVX_PropertySQSET.xml", "System Event Detection", "", 0},
    {0x80000006, "EVX_PropertyPMG.xml", "Power Management Profiling", "", 0},
    {0x80000007, "EVX_PropertyCMG0.xml", "Clock Management Profiling 1", "", 0},
    {0x80000008, "EVX_PropertyCMG1.xml", "Clock Management Profiling 2", "", 0},
    {0xC000000A, "EVX_PropertyPPF.xml", "Performance Probe", "", 0},
    {0x8000000F, "EVX_PropertySTM.xml", "Trace Export Configuration", "", 0},
};
// Copied by position over the start of the built-in table, so these rows must keep the numbers and
// the order of its first three and may not outnumber it.
const FunctionRecord kSecondMasterFunctions[] = {
    {0x80000000, "OCPType_Pike_VELL5.xml", "Functions", "", 0},
    {0x80000001, "EVX_PropertyOCP_VELL5.xml", "OCP Traffic Monitoring", "", 0},
    {0x80000002, "EVX_PropertyOCP_VELL5.xml", "OCP Traffic Monitoring", "", 0},
};

// Gives the text's length when it is empty or all blanks, so callers must test the position before
// reading there. The cast matters because isspace is undefined for negative char values.
std::string::size_type SkipBlanks(const std::string& text)
{
    std::string::size_type at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    return at;
}

// A text without a number reads as 0, the same as "0". Callers that must tell the two apart test
// for an empty text first or use ReadDeviceDecimal directly.
std::int32_t LeadingDecimal(const std::string& text)
{
    return ReadDeviceDecimal(text).value_or(0);
}

// The key and value texts of a property's items, copied.
std::vector<std::pair<std::string, std::string>> Items(ChipIdEntry& module, const char* property)
{
    std::vector<ChipIdItem*> items;
    module.GetPropertyItems(items, property);
    std::vector<std::pair<std::string, std::string>> texts;
    for (ChipIdItem* item : items) {
        // The reference is good until the next emplace_back, which may move the pairs; both texts
        // are filled before that.
        std::pair<std::string, std::string>& text = texts.emplace_back();
        item->GetKey(text.first);
        item->GetValue(text.second);
    }
    return texts;
}

// The first record of a number wins when there are several. The pointer goes into the vector, so
// it must not be kept over a push_back or a clear.
FunctionRecord* FindFunction(std::vector<FunctionRecord>& table, std::uint32_t number)
{
    const auto record = std::find_if(table.begin(), table.end(),
                                     [number](const FunctionRecord& row) { return row.number == number; });
    return record != table.end() ? &*record : nullptr;
}

// The functions of the device's MOD_CONFIGINFO lists behind the table's
// records: one a file name, numbered by its key; then the function names and,
// when there are as many, the module names by key, and the base addresses by
// key. A name whose key matches no record leaves no function of the device.
void AddConfiguredFunctions(ChipIdEntry& module, std::vector<FunctionRecord>& table)
{
    const auto files = Items(module, "ubmfunnum.filename");
    const auto names = Items(module, "ubmfunnum.funcname");
    const auto bases = Items(module, "ubmfunnum.baseaddr");
    const auto modules = Items(module, "ubmfunnum.modulename");
    Log(uLogger::kMessage, "OperationServer: STM xml files: %d", static_cast<int>(files.size()));
    // Files and function names must come in equal numbers; otherwise nothing is added and the
    // table stays as it was.
    if (files.empty() || names.size() != files.size()) {
        return;
    }
    for (const auto& [key, file] : files) {
        table.push_back({ReadDeviceHexadecimal(key), file, "", "", 0});
    }
    // Module names are optional: with none, or with a different number of them, they are ignored
    // and the functions are still taken.
    const bool withModules = !modules.empty() && modules.size() == files.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        FunctionRecord* named = FindFunction(table, ReadDeviceHexadecimal(names[i].first));
        if (named != nullptr) {
            named->functionName = names[i].second;
        }
        bool matched = named != nullptr;
        if (withModules) {
            // The module text shares the index with the function name but is placed by its own
            // key, so the two lists need not be in the same order.
            FunctionRecord* placed = FindFunction(table, ReadDeviceHexadecimal(modules[i].first));
            if (placed != nullptr) {
                placed->moduleName = modules[i].second;
            }
            matched = matched && placed != nullptr;
        }
        if (!matched) {
            // Records that were in the table before the call go too. With files for 0x80000001 and
            // 0x80000002 but names for 0x80000001 and 0x80000003, the second name matches nothing,
            // the table ends empty, and SelectFunctionTable falls back to the built-in functions.
            table.clear();
            break;
        }
    }
    // After a clear no key is found, so this loop changes nothing. A base address is optional and
    // stays 0 when the device gives none.
    for (const auto& [key, address] : bases) {
        if (FunctionRecord* record = FindFunction(table, ReadDeviceHexadecimal(key))) {
            record->baseAddress = ReadDeviceHexadecimal(address);
        }
    }
}

// A device characteristic, logged under its name when the device has it.
std::string LoggedCharacteristic(ChipIdEntry& device, const char* name)
{
    std::string value = device.GetCharacteristic(name);
    if (!value.empty()) {
        Log(uLogger::kMessage, "OperationServer: %s value =%s", name, value.c_str());
    }
    return value;
}

// The system-profiling target's CPU record, filled once: its processor name,
// its CPU id, the Arm family of the host's numbering, the subfamily of its
// identification word, the revision (CPU id modulo 100), the CPU id again and
// the target's value. False without a processor descriptor.
bool FillCpuInfoRecord(SetupState& state)
{
    // A stored name marks the record as filled, so later calls do not ask the target again.
    if (!state.cpuName.empty()) {
        return true;
    }
    // Not tested for null here: the caller must have made sure that the system-profiling target is
    // set.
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
    // Points into the state's own string, so cpuName must not change while the record is in use.
    record.name = state.cpuName.c_str();
    record.cpuId = target->GetCpuId();
    record.reserved = 0;
    record.family = static_cast<std::uint32_t>(InstalledCpuRoles().ArmDebugFamily());
    // Takes bits 10 to 21 of the word: 0x1400 shifted right by 10 gives 5.
    record.subfamily = (descriptor->GetIdWord() >> 10) & 0xFFF;
    // Keeps the last two decimal digits: CPU id 1234 gives revision 34.
    record.revision = record.cpuId % 100;
    record.extra = record.cpuId;
    record.kind = static_cast<std::uint32_t>(target->GetValue());
    return true;
}

}  // namespace

SetupState& ServerSetupState()
{
    // The state is allocated and held by reference, so its destructor does not run at process exit
    // and code that runs late can still reach it.
    static SetupState& state = *new SetupState;
    return state;
}

// Makes the lookup object on first use and hands out the same one until ReleaseChipIdLookup. Null
// when the library, its create function or the object cannot be had; the failure is not
// remembered, so the next call tries again.
CChipIdLookup* GetChipIdLookup()
{
    SetupState& state = ServerSetupState();
    if (state.chipIdLookup != nullptr) {
        return state.chipIdLookup;
    }
    // The loaded test comes first so that a retry, or a new object after a release, uses the
    // library already in the process.
    if (!state.chipIdLookupDll.IsLoaded() && !state.chipIdLookupDll.FindAndLoad(kChipIdLookupLibrary, -1)) {
        return nullptr;
    }
    Log(uLogger::kMessage, "%s", "EVXOperationServer: Device Identifier loaded");
    const auto create =
        state.chipIdLookupDll.GetFunction<Qx::Kel::Trace::CreateChipIdLookupFunction>(Qx::Kel::Trace::kCreateChipIdLookup);
    if (create == nullptr) {
        return nullptr;
    }
    state.chipIdLookup = create();
    if (state.chipIdLookup != nullptr) {
        // Runs once for each object made, before a caller gets to see it.
        state.chipIdLookup->Initialize();
    }
    return state.chipIdLookup;
}

// Pointers handed out by GetChipIdLookup are dead after this, along with the entries found through
// them. The library itself stays loaded.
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
        // Cleared only once the object was destroyed. When the library or the function is missing,
        // the pointer stays and GetChipIdLookup goes on answering with the same object.
        state.chipIdLookup = nullptr;
    }
}

// The server argument is not used; the manager is made from the process-wide system-profiling
// target. A missing target, library or processor descriptor gives null without a log line of its
// own here.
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
            // The library receives an address inside the process-wide record, which outlives this
            // call; the record must therefore be filled first.
            return create(&state.cpuInfoRecord.name, identifier);
        }
    }
    // Reached without an identifier, or when the library has no create function.
    Log(uLogger::kError, "%s",
        "EVXOPerationServer-CreateDeviceConfigManager(): Not being able to create device config manager");
    return nullptr;
}

void DestroySystraceConfigManager(OperationServer*, CDeviceConfigManager* manager)
{
    SetupState& state = ServerSetupState();
    // The library is not loaded just for this: while it is absent, no manager can have come from
    // it.
    if (!state.configManagerDll.IsLoaded()) {
        return;
    }
    if (const auto destroy = state.configManagerDll.GetFunction<Qx::Kel::Trace::DestroyDeviceConfigManagerFunction>(
            Qx::Kel::Trace::kDestroyDeviceConfigManager)) {
        destroy(manager);
    }
}

// No value means a null target or one without a processor descriptor, which callers can tell from
// a processor with an empty name.
std::optional<std::string> DeviceName(IHostTarget* target)
{
    IProcessorDescriptor* descriptor = nullptr;
    if (target != nullptr) {
        target->GetProcessorDescriptor(&descriptor);
    }
    if (descriptor == nullptr) {
        return std::nullopt;
    }
    char name[kDeviceNameSize] = {};
    descriptor->GetName(name, kDeviceNameSize);
    // Ends the text inside the buffer even if GetName filled it to the last character.
    name[kDeviceNameSize - 1] = '\0';
    return std::string(name);
}

// Reads up to the first character that is no hexadecimal digit, after blanks and an optional 0x: "
// 0x1Fz" gives 0x1F. A text without digits gives 0.
std::uint32_t ReadDeviceHexadecimal(const std::string& text)
{
    std::string::size_type at = SkipBlanks(text);
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        at += 2;
    }
    std::uint64_t number = 0;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
        const char digit = text[at];
        const int value = std::isdigit(static_cast<unsigned char>(digit)) != 0
                              ? digit - '0'
                              : std::tolower(static_cast<unsigned char>(digit)) - 'a' + 10;
        // Limiting at each digit keeps the product small: at most 0xFFFFFFFF * 16 + 15, far inside
        // 64 bits. Once at the limit the number stays there, so "1FFFFFFFF" gives 0xFFFFFFFF
        // rather than a wrapped value.
        number = std::min<std::uint64_t>(number * 16 + static_cast<std::uint64_t>(value), 0xFFFFFFFF);
    }
    return static_cast<std::uint32_t>(number);
}

// Blanks and one sign may come first, and the number ends at the first other character: "-12ab"
// gives -12. No digit after the sign, as in "-" or "", gives no value instead of 0.
std::optional<std::int32_t> ReadDeviceDecimal(const std::string& text)
{
    std::string::size_type at = SkipBlanks(text);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || std::isdigit(static_cast<unsigned char>(text[at])) == 0) {
        return std::nullopt;
    }
    // One more than the largest positive result, so that the smallest negative one can be reached:
    // "-3000000000" gives -2147483648, and "3000000000" is cut to 2147483647 on return.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[at] - '0'), kLimit);
    }
    if (negative) {
        return static_cast<std::int32_t>(-magnitude);
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kLimit - 1));
}

// Fills the shared function table for the system-profiling target and answers whether there is
// such a target. Device data come first and the built-in functions are the fallback.
bool SelectFunctionTable()
{
    SetupState& state = ServerSetupState();
    if (state.systemProfilingTarget == nullptr) {
        return false;
    }
    std::vector<FunctionRecord>& table = state.functionTable;
    // A record of any other form shows that the table was already filled. Records of the device
    // form do not count, since UpdateCrossTriggerDatabase can add one before the functions are
    // selected.
    if (std::any_of(table.begin(), table.end(), [](const FunctionRecord& record) {
            return (record.number & kDeviceRecordMask) != kDeviceRecordForm;
        })) {
        return true;
    }
    bool secondMasterForm = false;
    const std::optional<std::string> name = DeviceName(state.systemProfilingTarget);
    // Without a name the library is not even loaded; the name is read below only when there is a
    // lookup, so it is set there.
    CChipIdLookup* lookup = name ? GetChipIdLookup() : nullptr;
    if (ChipIdEntry* device = lookup != nullptr ? lookup->FindEntry(*name) : nullptr) {
        if (ChipIdEntry* master = device->FindModule("MOD_SWMASTER0")) {
            const std::string value = master->GetValueOf("value");
            // A value of 2 or more selects the second form; a missing value, 0, 1 or a text
            // without a number keeps the first. It matters only if the built-in functions are
            // used.
            secondMasterForm = !value.empty() && LeadingDecimal(value) > 1;
        }
        if (ChipIdEntry* configuration = device->FindModule("MOD_CONFIGINFO")) {
            AddConfiguredFunctions(*configuration, table);
        }
    }
    if (table.empty()) {
        table.assign(std::begin(kBuiltInFunctions), std::end(kBuiltInFunctions));
        if (secondMasterForm) {
            // Replaces 0x80000000 to 0x80000002 and leaves the rows from 0x80000005 on as they
            // are.
            std::copy(std::begin(kSecondMasterFunctions), std::end(kSecondMasterFunctions), table.begin());
        }
    }
    return true;
}

// Null for an unknown number and for a record without a file. The text belongs to the table, so it
// is good only until the table changes.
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

// Chooses by DEV_CHAR_CTI: a value of zero means a separate property file and the answer 0; a
// missing or other value means a function of the table and the answer is the table's size. A
// device that is not found changes nothing.
std::uint32_t UpdateCrossTriggerDatabase(IHostTarget* target, std::int32_t database)
{
    std::vector<FunctionRecord>& table = ServerSetupState().functionTable;
    const std::optional<std::string> name = DeviceName(target);
    CChipIdLookup* lookup = name ? GetChipIdLookup() : nullptr;
    ChipIdEntry* device = lookup != nullptr ? lookup->FindEntry(*name) : nullptr;
    if (device == nullptr) {
        return static_cast<std::uint32_t>(table.size());
    }
    const std::string cti = device->GetCharacteristic("DEV_CHAR_CTI");
    // The empty test is needed because a missing characteristic would also read as 0 and take this
    // branch.
    if (!cti.empty() && LeadingDecimal(cti) == 0) {
        // The units are described by a property file of their own.
        Log(uLogger::kMessage, "OperationServer: DEV_CHAR_CTI value =%s", cti.c_str());
        const std::string file = LoggedCharacteristic(*device, "DEV_CHAR_CTIFILE");
        if (file.empty()) {
            return 0;
        }
        const std::string function = device->GetCharacteristic("DEV_CHAR_CTIFUNNAME");
        if (function.empty()) {
            UpdateDBForCTI(file.c_str(), database);
        } else {
            // "Global Breakpoint" is the template name that the server's "XTRIG" way of the global
            // breakpoint works with.
            UpdateDBForCTI_XTRIG(file.c_str(), function.c_str(), "Global Breakpoint", database);
        }
        return 0;
    }
    // The units are one function of the table.
    const std::string function = device->GetCharacteristic("DEV_CHAR_CTIFUNNAME");
    if (!function.empty()) {
        // Starts with number 0 and no file. A device that names no function number gets no table
        // record, but its database is still updated with 0.
        FunctionRecord record{0, "", function, "", 0};
        const std::string number = LoggedCharacteristic(*device, "DEV_CHAR_CTIFUNNUM");
        if (!number.empty()) {
            record.number = ReadDeviceHexadecimal(number);
            record.propertyFile = LoggedCharacteristic(*device, "DEV_CHAR_CTIFILE");
            // The table is shared by the process, so a second call for the same device finds the
            // number there and must not add it twice.
            if (FindFunction(table, record.number) == nullptr) {
                table.push_back(record);
            }
        }
        UpdateDBForCTIEx(function.c_str(), record.number, database);
    }
    return static_cast<std::uint32_t>(table.size());
}

// Gives the device's module count, or -1 when the device is not found or states none. On the way
// it records the target as a driver target and updates the database from the device's file.
std::int32_t UpdateXtmDatabase(IHostTarget* target, std::int32_t database)
{
    std::optional<std::string> name = DeviceName(target);
    CChipIdLookup* lookup = name ? GetChipIdLookup() : nullptr;
    if (lookup == nullptr) {
        return -1;
    }
    ChipIdEntry* device = lookup->FindEntry(*name);
    const std::string::size_type slash = name->rfind('/');
    // The full name is tried first, then the part after the last slash: "board/cpu0" is looked up
    // again as "cpu0".
    if (device == nullptr && slash != std::string::npos) {
        name->erase(0, slash + 1);
        device = lookup->FindEntry(*name);
    }
    Log(uLogger::kMessage, "OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =%s", name->c_str());
    if (device == nullptr) {
        return -1;
    }
    // Kept as an optional because 0 is a valid block: a device without the characteristic must not
    // take the place of block 0.
    const std::optional<std::int32_t> block = ReadDeviceDecimal(LoggedCharacteristic(*device, "DEV_CHAR_SQSETDRIVER"));
    // The sign is tested before the cast, which would turn a negative block into a huge index. A
    // block out of range is passed over and the rest still runs.
    if (block && *block >= 0 && static_cast<std::size_t>(*block) < kSqsetDriverTargetCount) {
        ServerSetupState().sqsetDriverTargets[static_cast<std::size_t>(*block)] = target;
    }
    std::int32_t modules = -1;
    const std::string count = LoggedCharacteristic(*device, "DEV_CHAR_XTMMODULENUM");
    if (!count.empty()) {
        // A count text without a number gives 0, not -1.
        modules = LeadingDecimal(count);
    }
    const std::string file = LoggedCharacteristic(*device, "DEV_CHAR_XTMFILE");
    if (!file.empty()) {
        UpdateAllDBsForXTM(file.c_str(), database);
    }
    return modules;
}

// Collects the first master id of the known sub-operations and gives the list to the trace export.
// Returns -1 for too many masters and 0 otherwise, also when there was nothing to set or no trace
// export could be obtained.
std::int32_t ConfigureTraceExport(IHostTarget* target)
{
    // The trace export passes no more masters than these.
    constexpr std::size_t kMasterLimit = 4;
    constexpr std::uint32_t kTraceExport = 0x8000000F;
    const SetupState& state = ServerSetupState();
    std::vector<SubOperation*> subOperations;
    for (const auto& entry : state.subOperationCache) {
        if (entry.second != nullptr) {
            subOperations.push_back(entry.second);
        }
    }
    // These are added without a null test and used below, so the uncached list must hold no null.
    subOperations.insert(subOperations.end(), state.uncachedSubOperations.begin(), state.uncachedSubOperations.end());
    std::vector<std::uint32_t> masters;
    for (SubOperation* subOperation : subOperations) {
        // No master (0xFFFFFFFF) reads as a negative id.
        const auto master = static_cast<std::int32_t>(subOperation->GetFirstMasterId());
        if (master >= 0 && (masters.empty() || masters.back() != static_cast<std::uint32_t>(master))) {
            masters.push_back(static_cast<std::uint32_t>(master));
        }
    }
    // Tested before the trace export is touched, so a refused call leaves its earlier master list
    // in place.
    if (masters.size() > kMasterLimit) {
        return -1;
    }
    if (masters.empty()) {
        return 0;
    }
    SubOperation* traceExport = FindSubOperation(kTraceExport);
    if (traceExport == nullptr) {
        traceExport = ObtainSubOperation(kTraceExport, target, nullptr);
        if (traceExport == nullptr) {
            return 0;
        }
        // Done just for a trace export obtained here, and before it gets its masters; one found by
        // FindSubOperation is used as it stands.
        traceExport->AttachAdapter(target);
    }
    traceExport->SetMasterList(masters);
    return 0;
}

// Sets up one local log for the process: once a path is stored, later calls do nothing, whatever
// device they name. Nothing is created at log level 0.
void OpenLocalLogFile(const char* deviceName)
{
    SetupState& state = ServerSetupState();
    if (QX_KEL::uLogManager::Instance().Level() == 0 || deviceName == nullptr || !state.localLogPath.empty()) {
        return;
    }
    // The host's name is one component of the path, never a way out of the
    // folder.
    std::string component = deviceName;
    // With both separators replaced, "board/cpu0" gives the file "board-cpu0-KEB_local_log.txt" in
    // the logging folder.
    QX_KEL::uString::Replace(component, "/", "-");
    QX_KEL::uString::Replace(component, "\\", "-");
    const std::string folder = QX_KEL::uEnvironment::GetVariable("QX_TRACE_LOGGING_DIR");
    if (folder.empty() || component.empty() || component == "." || component == "..") {
        return;
    }
    const std::string path = folder + "/" + component + "-KEB_local_log.txt";
    // Creates the file, or empties the one left by an earlier run; the stream closes when the
    // function returns.
    std::ofstream file(path, std::ios::trunc);
    if (file) {
        // Stored only after the file could be opened, so after a failure the path stays empty and
        // a later call may try again.
        state.localLogPath = path;
    }
}

}  // namespace TargetOperations
