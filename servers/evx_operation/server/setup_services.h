// What the event-triggering server's creation and teardown keep and use
// process-wide: the first SMP partner target, the system-level target of the
// system-profiling SoC, the live server count, the function table, the
// targets of the sequencer blocks, the device identifier of the ChipIdLookup
// library and the system-trace configuration managers of the
// SystraceDeviceConfigManager library, both loaded by name, and the local log
// file. One copy per loaded library, not locked: the host calls the servers
// one call at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceCounting.h"
#include "cpu_descriptor.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CChipIdLookup;
class CDeviceConfigManager;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace TargetOperations {

class IHostTarget;
class IProperty;
class JobManagerInterface;
class OperationServer;
class SubOperation;

// The XTM module's sub-operation as the operations use it: it marks the XTM
// functions no free counter is left for, takes and programs a counter for a
// job (its number, negative on failure with the error), stops and frees it,
// and reads its value into the tree.
class IXtmOperation : public virtual ReferenceCounting::IReferenceCount {
public:
    virtual void MarkUnavailableFunctions(IProperty* root) = 0;
    virtual std::int32_t XTMEnable(IProperty* root, std::string& error) = 0;
    virtual bool XTMDisable(IProperty* root, std::string& error, std::int32_t& counter) = 0;
    virtual void UpdateCounterValue(IProperty* root, std::int32_t counter) = 0;

protected:
    ~IXtmOperation() override = default;
};

// The makers of the system-trace sub-operations: a new object with one
// reference, or null for a number they know no sub-operation for.
using SubOperationFactory = SubOperation* (*)(std::uint32_t number, IHostTarget* target, OperationServer* server);
using XtmOperationMaker = IXtmOperation* (*)(OperationServer* server, JobManagerInterface* jobManager, bool flag);
// The XTM module's sub-operation, XTMOperation (systrace/), for the server
// and the job manager: one with its maker's reference, null when it cannot
// be allocated. The flag is passed by every caller as true and not used.
IXtmOperation* MakeXtmOperation(OperationServer* server, JobManagerInterface* jobManager, bool flag);

// Function numbers with this bit have sub-operations of one operation alone.
inline constexpr std::uint32_t kOwnSubOperationBit = 0x40000000;
// The cross-trigger family: its modules are reached through the server's own
// target, and one shared sub-operation of the family's number holds the tree
// its modules enable.
inline constexpr std::uint32_t kCrossTriggerFamily = 0x90001000;
inline constexpr bool IsCrossTriggerFamily(std::uint32_t number)
{
    return (number & 0xF000F000) == kCrossTriggerFamily;
}

// A system-profiling function of the device.
struct FunctionRecord {
    // Bit 31 for the built-in functions; bit 30 for those whose
    // sub-operations are not shared.
    std::uint32_t number = 0;
    // Its property database file; may be empty.
    std::string propertyFile;
    std::string functionName;
    std::string moduleName;
    std::uint32_t baseAddress = 0;
};

// The function whose property file completes every database while a
// system-profiling target is known.
inline constexpr std::uint32_t kFunctionRoot = 0x80000000;
inline constexpr std::size_t kSqsetDriverTargetCount = 20;

struct SetupState {
    // The first CPU of the first SMP pair; no server is made for it.
    IHostTarget* firstSmpPartner = nullptr;
    IHostTarget* systemProfilingTarget = nullptr;
    // Servers handed out and not yet destroyed.
    unsigned liveServers = 0;
    std::vector<FunctionRecord> functionTable;
    std::array<IHostTarget*, kSqsetDriverTargetCount> sqsetDriverTargets{};
    QX_KEL::uDll chipIdLookupDll;
    Qx::Kel::Trace::CChipIdLookup* chipIdLookup = nullptr;
    // Loaded once and kept: managers hold the CPU record below.
    QX_KEL::uDll configManagerDll;
    // The system-profiling target's processor name, read once, and the CPU
    // record every system-trace configuration manager is made with.
    std::string cpuName;
    Qx::Kel::Trace::CpuDescriptor cpuInfoRecord;
    // The per-device local log file, once made.
    std::string localLogPath;
    // The makers of the sub-operations; none makes anything while null.
    SubOperationFactory subOperationFactory = nullptr;
    XtmOperationMaker xtmOperationMaker = &MakeXtmOperation;
    // The shared sub-operation of each function number without the own bit,
    // and those made for one operation alone, each holding one reference.
    std::vector<std::pair<std::uint32_t, SubOperation*>> subOperationCache;
    std::vector<SubOperation*> uncachedSubOperations;
};

// The state of the process, made on first use and never destroyed.
SetupState& ServerSetupState();

// The device identifier, made once through ChipIdLookup's CreateChipIdLookup
// (the library loaded by name on first use) and prepared; null while the
// library, its export or the object is missing, each call trying again.
Qx::Kel::Trace::CChipIdLookup* GetChipIdLookup();
// Gives the device identifier back to the library's TmpDestroyChipIdLookup,
// loading the library again when needed; nothing without an identifier or
// when the library or its export is missing.
void ReleaseChipIdLookup();

// A system-trace configuration manager for the system-profiling target's
// CPU, made by SystraceDeviceConfigManager's CreateDeviceConfigManager (the
// library loaded once by name). Null without a system-profiling target; null,
// logged, without an identifier or the export. The server is not used.
Qx::Kel::Trace::CDeviceConfigManager* CreateSystraceConfigManager(OperationServer* server,
                                                                  Qx::Kel::Trace::CChipIdLookup* identifier);
// Gives the manager back to the library; nothing when it is not loaded.
void DestroySystraceConfigManager(OperationServer* server, Qx::Kel::Trace::CDeviceConfigManager* manager);

// The device name of the target's processor descriptor, read into a buffer of
// the device data's size (260) and terminated within it; none without a
// target or a descriptor.
std::optional<std::string> DeviceName(IHostTarget* target);

// Numbers of the device data's texts: leading blanks skipped, then digits up
// to the first other character. Hexadecimal takes an optional 0x or 0X (0
// without a digit, 0xFFFFFFFF past 32 bits); decimal an optional sign (none
// without a digit, held to the 32-bit range).
std::uint32_t ReadDeviceHexadecimal(const std::string& text);
std::optional<std::int32_t> ReadDeviceDecimal(const std::string& text);

// Fills the function table for the system-profiling target's device and
// answers true; false without a system-profiling target. A table that holds
// a record of another form than 0x9nnnn000 (the cross-trigger function's)
// is kept as it is. Otherwise the device's MOD_CONFIGINFO lists add their
// functions behind the records there (nothing when the file names are not
// as many as the function names; none at all when a function or module name
// matches no file's number), and an empty table then takes the built-in
// functions, those of the second software-master form when the device's
// MOD_SWMASTER0 value is above 1.
bool SelectFunctionTable();
// The property file of the first record of that number; null when it has
// none or no record has the number.
const char* GetFunctionPropertyFile(std::uint32_t number);
// Completes the database with the cross-trigger units of the target's device:
// a DEV_CHAR_CTI of decimal 0 (or without digits) names their property file
// (DEV_CHAR_CTIFILE, with DEV_CHAR_CTIFUNNAME the cross-triggering function);
// otherwise DEV_CHAR_CTIFUNNAME and DEV_CHAR_CTIFUNNUM give a function of the
// table, added once by its number. The number of records of the function
// table; 0 after a property file.
std::uint32_t UpdateCrossTriggerDatabase(IHostTarget* target, std::int32_t database);
// Records the target as the driver of the sequencer block DEV_CHAR_SQSETDRIVER
// names (0 to 19), completes the database with DEV_CHAR_XTMFILE and answers
// DEV_CHAR_XTMMODULENUM; -1 without it or without a known device. A device
// name "board/cpu" the device data does not know is looked up as "cpu".
std::int32_t UpdateXtmDatabase(IHostTarget* target, std::int32_t database);
// A sub-operation of the function number from the factory (with the number
// as its registered id): a new one for each number with the own bit, kept in
// the uncached list; otherwise the shared one of the number, made once. Null
// when the factory makes none (or is not set): the next call tries again.
SubOperation* ObtainSubOperation(std::uint32_t number, IHostTarget* target, OperationServer* server);
// The shared sub-operation of the number; null for none and for a number
// with the own bit.
SubOperation* FindSubOperation(std::uint32_t number);
// While shared sub-operations exist: each gives its job manager back and is
// released, then every uncached one is released; both lists empty after.
// Nothing while no shared one exists.
void ReleaseSubOperations();

// The system-trace masters of the programmed sub-operations (shared ones,
// then those of one operation) go to the trace export, in that order, a run
// of equal neighbours as one: the export's sub-operation (function
// 0x8000000F, made for the target when there is none) takes them. -1, with
// nothing configured, for 5 masters or more; 0 otherwise (also when there is
// none or no export is made).
std::int32_t ConfigureTraceExport(IHostTarget* target);

// While the module log level is not 0 and no local log is made yet, makes the
// empty file "<device>-KEB_local_log.txt" in the folder QX_TRACE_LOGGING_DIR
// names. The device name becomes one path component ("/" and "\" become
// "-"); an empty name, "." or "..", a null name or an empty folder make no
// file.
void OpenLocalLogFile(const char* deviceName);

}  // namespace TargetOperations
