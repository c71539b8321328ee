// The base of every system-trace sub-operation: an operation the host never
// sees, which programs one on-chip module for the operations that use it.
// The operation's enable and property paths find or make it, give it their
// server, a target and their tree, then let it program its module
// (Program, or ProgramJob for the modules of one operation alone) and take
// the host's changes (ApplyProperties).
//
// The base gives every module its 32-bit register reads and writes through
// the host target (writes optionally cached per address, so that an
// unchanged value costs no target call), the register log "STM_LOG.txt"
// that frames one enable or disable sequence, the module's database and
// tree lookups, its base address and master ids from the device data, and a
// system-trace configuration manager. It programs nothing itself: Program
// and ProgramJob succeed and IsEnabled answers false. Each derived class
// overrides Clone for its own class, so that a copy of an operation keeps
// its sub-operations' classes.
//
// The virtual operations follow Operation's in this order, which derived
// classes rely on; new ones go behind the last.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "operation.h"
#include "register_log.h"
#include "trace_property_value.h"

namespace Qx {
namespace Kel {
namespace Trace {
class ChipIdEntry;
class CChipIdLookup;
class CDeviceConfigManager;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace TargetOperations {

class IHostTarget;

class SubOperation : public Operation {
public:
    // No server and no job manager; AttachAdapter makes the interface.
    SubOperation();
    // The same, with the id the server registers it under.
    explicit SubOperation(std::uint32_t registeredId);
    // The operation part built for the server, with its job manager.
    explicit SubOperation(OperationServer* server);
    // The operation's copy and the module's fields; no cached register and
    // no open register log.
    SubOperation(const SubOperation& other);

    // A copy of the same class, with its maker's reference; null when it
    // cannot be allocated.
    IOperation* Clone() override;

    // 1: the module's property database; nothing here.
    virtual void InitFromPropertyDatabase(std::int32_t database);
    // 2: programs (enable) or releases the module from the tree; true here.
    // The error receives the reason of a failure.
    virtual bool Program(bool enable, IProperty* root, std::string& error);
    // 3: with a tree of its own: the host's values into the given tree and
    // its sub-properties rebuilt (a kit exception is the last error, and the
    // sequence goes on), then BeforeRootReplaced and a clone of it becomes
    // the job tree.
    virtual void ApplyProperties(IProperty* hostTree, IProperty* root);
    // 4: without a job manager: keeps the target and makes the DSP form of
    // the interface for it (what the factory throws passes); otherwise
    // nothing.
    virtual void AttachAdapter(IHostTarget* target);
    // 5: whether the module of that code is programmed by this
    // sub-operation; false here.
    virtual bool IsEnabled(std::uint32_t moduleCode);
    // 6: a clone of the tree of the kit becomes the job tree; null, or a
    // tree that cannot be cloned, changes nothing.
    virtual void SetRootProperty(IProperty* root);
    // 7: reads one 32-bit register at the address of the module's page: the
    // target's length counts its address units, and width is the bytes of
    // one unit (1 on a byte-addressed target, 4 on a word-addressed one), so
    // 4 / width units are one register. Data holds that one word. 0, or -1 when the target fails or throws (not
    // logged here), there is none or the width is 0. Logged into the open
    // register log, else as a message record, while the trace log is on.
    virtual int ReadRegister(std::uint32_t* data, std::uint32_t address, std::uint32_t width);
    // 8: writes as ReadRegister reads, to that page. Cached: a value equal
    // to the address's cached one writes nothing and answers 0, another is
    // cached and written; uncached: the address's cached value is dropped.
    virtual int WriteRegister(std::uint32_t* data, std::uint32_t address, std::uint32_t page, bool cached,
                              std::uint32_t width);
    // 9: to the module's page.
    virtual int WriteRegister(std::uint32_t* data, std::uint32_t address, bool cached, std::uint32_t width);
    // 10: to the module's page, uncached.
    virtual int WriteRegister(std::uint32_t* data, std::uint32_t address, std::uint32_t width);
    // 11: 0 with a target; else -1, the error "No target adapter has been
    // passed down" (when given) and an error record.
    virtual int GetTraceStatus(std::string* error);
    // 12: the address (and the page, when asked) of the database's location
    // property of that name; false without one.
    virtual bool GetLocationFromDatabase(const char* name, std::uint32_t* address, std::uint32_t* page);
    // 13 to 17: the register log of one sequence, only while the trace log
    // is on: opened (with a server and a target that has a processor; the
    // system-profiling target when it has none) and framed "Enable <name>
    // write start:" unless it is for a disable, closed with "Enable <name>
    // write end:"; a disable opens it if needed and frames it "Disable
    // <name> write Start:" ... "end:"; a line is written with "\n\r".
    virtual void OpenRegisterLog(const char* moduleName, bool forDisable);
    virtual void CloseEnableLog(const char* moduleName);
    virtual void BeginDisableLog(const char* moduleName);
    virtual void CloseDisableLog(const char* moduleName);
    virtual void WriteRegisterLogLine(const char* text);
    // 18
    virtual void SetOperationServer(OperationServer* server);
    // 19: the manager's setting of that key; false without a manager or a
    // value.
    virtual bool SetDeviceConfigValue(Qx::Kel::Trace::CDeviceConfigManager* manager, const char* key,
                                      TracePropertyValue* value);
    // 20: the manager's settings into "STM_Config.txt" (kind 1); false
    // without a target or a manager.
    virtual bool SaveDeviceConfig(Qx::Kel::Trace::CDeviceConfigManager* manager);
    // 21, 22
    virtual void SetModuleId(std::uint32_t moduleId);
    virtual std::uint32_t GetModuleId();
    // 23: the base address of the function table's record of the registered
    // id; 0 for none, logged when the table is empty.
    virtual std::uint32_t GetModuleBaseAddress();
    // 24: a system-trace configuration manager, with a server and a
    // system-profiling target; null (logged when the device identifier is
    // missing) otherwise. 25 gives it back.
    virtual Qx::Kel::Trace::CDeviceConfigManager* OpenDeviceConfigManager();
    virtual void CloseDeviceConfigManager(Qx::Kel::Trace::CDeviceConfigManager* manager);
    // 26: the sync mode's hook; nothing here.
    virtual void SyncHook();
    // 27: the tree's sub-properties rebuilt (as ApplyProperties), then
    // BeforeRootReplaced and a clone of it becomes the job tree.
    virtual void UpdateProperties(IProperty* root);
    // 28: the module's first system-trace master id while it is programmed
    // (GetMasterId(0)); 0xFFFFFFFF otherwise.
    virtual std::uint32_t GetFirstMasterId();
    // 29: the name the logs give the register at that address; none (empty)
    // here.
    virtual std::string GetRegisterName(std::uint32_t address);
    // 30: the job tree is about to become a clone of the root; nothing here.
    virtual void BeforeRootReplaced(IProperty* root);
    // 31: the index-th "modelid.masterid" of the device's module of the
    // registered id's function, read as hexadecimal; 0xFFFFFFFF when any
    // step finds nothing (also a text without a hexadecimal digit).
    virtual std::uint32_t GetMasterId(std::uint32_t index);

    // The same for a module of one operation alone, which may give the job
    // its number; here as Program, the number unchanged.
    virtual bool ProgramJob(bool enable, IProperty* root, std::string& error, std::int32_t& job);
    // The masters the trace export passes; nothing here.
    virtual void SetMasterList(const std::vector<std::uint32_t>& masters);
    // A clone of the job tree while the module is programmed (active) and
    // has one, with one reference; else null.
    virtual IProperty* CloneTreeIfEnabled();

    // Takes the callback off the job manager and gives its reference back.
    void ReleaseJobManager();

    // The first property of that name in the job tree; null for none or
    // without a tree or job manager. Borrowed from the tree.
    IProperty* GetProperty(const char* name);
    // Its identifier word; 0 for none.
    std::uint32_t GetPropertyState(const char* name);
    // Sets the boolean of that name and identifier word; nothing for none.
    void SetBooleanProperty(const char* name, std::uint32_t id, bool value);
    // The first property of that identifier word in the tree (its top
    // included); null for none or without a tree or job manager. Borrowed
    // from the tree.
    IProperty* FindById(IProperty* tree, std::uint32_t id);
    // The values of the tree's property of that identifier word: false, 0
    // or 0 with the page untouched for none or another kind.
    bool GetBooleanById(IProperty* tree, std::uint32_t id);
    std::uint64_t GetIntegerById(IProperty* tree, std::uint32_t id);
    std::uint32_t GetLocationById(IProperty* tree, std::uint32_t id, std::uint32_t* page);
    // The integer, the boolean and the string of the database's property of
    // that identifier or name (0, false and none for none, another kind, or
    // a kit exception, which becomes the last error). The string is a copy:
    // the property is given back before the answer.
    std::uint64_t GetIntegerFromDatabase(std::int32_t database, std::uint32_t id);
    std::uint64_t GetIntegerFromDatabase(std::int32_t database, const char* name);
    bool GetBooleanFromDatabase(std::int32_t database, const char* name);
    std::optional<std::string> GetStringFromDatabase(std::int32_t database, std::uint32_t id);
    std::optional<std::string> GetStringFromDatabase(std::int32_t database, const char* name);
    // The target processor's device value of the key, as hexadecimal or
    // decimal (0 without digits); -1 without a target, an identifier, a
    // processor or a value (0xFFFFFFFF: a hexadecimal text without a digit).
    std::int32_t ReadDeviceValue(Qx::Kel::Trace::CChipIdLookup* identifier, const char* key, bool hex);
    // A clone of the job tree while the properties are exposed; else null.
    IProperty* GetPropertiesCopy();

    // The module is programmed.
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    IHostTarget* Adapter() const { return adapter_; }
    // The function number the process-wide cache made it for.
    void SetRegisteredId(std::uint32_t registeredId) { registeredId_ = registeredId; }
    std::uint32_t GetRegisteredId() const { return registeredId_; }
    std::int32_t PropertyDatabase() const { return propertyDb_; }
    std::uint32_t BaseAddress() const { return baseAddress_; }
    std::uint32_t Page() const { return page_; }
    bool IsRegisterLogOpen() const { return registerLog_.IsOpen(); }
    Qx::Kel::Trace::CChipIdLookup* ChipIdLookup() const { return chipIdLookup_; }

    // The process-wide counter of the job handles the modules of one
    // operation alone give their jobs; 0 at load, advanced by one for each
    // handle given.
    static std::uint32_t s_nextJobHandle;

protected:
    ~SubOperation() override;

    // The database's root tree, made by the kit, becomes the job tree (one
    // reference taken here). False, the job tree unchanged, when the
    // database has none or the kit throws (its text the last error); a
    // module whose tree must not outlive a database without one clears it
    // on false.
    bool TakeRootFromDatabase(std::int32_t database);

    // The device data of the system-profiling target's processor; null
    // without a server, device data, a processor name (also from a target
    // that throws) or an entry of that name.
    Qx::Kel::Trace::ChipIdEntry* SystemProfilingDevice();

    // The register access line, into the open register log or the trace
    // log.
    void LogAccess(const char* access, std::uint32_t address, std::uint32_t value);

    std::uint32_t baseAddress_ = 0;
    // The module's property database; -1 for none.
    std::int32_t propertyDb_ = -1;
    // The register block's page; the target takes 16 bits of it.
    std::uint32_t page_ = 0;
    std::uint32_t moduleId_ = 0;
    // The target the registers are reached through; not owned.
    IHostTarget* adapter_ = nullptr;
    bool active_ = false;
    RegisterLog registerLog_;
    std::uint32_t registeredId_ = 0;
    bool exposeProperties_ = false;
    // The process-wide device identifier, once a manager was opened.
    Qx::Kel::Trace::CChipIdLookup* chipIdLookup_ = nullptr;
    // The last value written with caching, per register address.
    std::map<std::uint32_t, std::uint32_t> registerCache_;
};

}  // namespace TargetOperations
