// A trace operation: one trace set-up of one trace source (a CPU or another
// trace-capable component) as the debugger host sees it. The host edits it as
// a property tree and switches it on and off.
//
// The tree has a fixed top: the root "Receiver Settings" with one child,
// "Receiver", whose value names the receiver that captures the trace and whose
// allowed values are the receivers the device offers for the trace source.
// Below "Receiver" hang the chosen receiver's options; the trace route from
// the trace source to that receiver builds them, reads them back and keeps
// their values, never the operation. Enabling the operation connects that
// route and starts recording; disabling it disconnects the route.
//
// Made only by the trace source's server (CaptureOperationServerBase_t),
// which it keeps a plain pointer to; the route belongs to the device, and a
// clone shares it with the operation it was copied from (the route counts
// their connections). The calls that make sense only for breakpoints and
// counters answer fixed replies. Nothing throws but the constructors. No
// lock: callers serialise the calls on the operations of one server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "operation_callback.h"
#include "operation_device.h"

// The receiver-choices settings file of a trace operation: this file in the
// folder the variable names.
inline constexpr const char TraceCntrlFileName[] = "TraceCntrl.ini";
inline constexpr const char TraceSettingsDirVariable[] = "QX_TRACE_SETTINGS_DIR";

namespace EvxTrace {

class CaptureOperationServerBase_t;
class TraceRoutePlatform_t;

class OperationTrace_t : public OperationDevice_t, public IOperationCallBack {
public:
    using IProperty = TargetOperations::IProperty;

    // A new operation of the server; null for a null server or when the
    // operation gets no tree, with the reason (if any) in the error text.
    static OperationTrace_t* Construct(CaptureOperationServerBase_t* server, std::string& error);

    // Builds the tree: "Receiver" empty, no route, not enabled. Takes the
    // settings file's path from the environment as it is now.
    explicit OperationTrace_t(CaptureOperationServerBase_t* server);
    // The same server, route and settings file as the other, the kit's clone
    // of its tree, not enabled and without errors. A tree that cannot be
    // cloned is built anew.
    OperationTrace_t(const OperationTrace_t& other);
    // Releases the tree and disconnects the route of an enabled operation.
    ~OperationTrace_t() override;

    OperationTrace_t& operator=(const OperationTrace_t&) = delete;

    // OperationDevice_t.
    // 1 with a tree, 0 without.
    unsigned GetNumProperties() override;
    // A clone of the tree that the caller owns and edits; null without one.
    void GetProperties(IProperty** properties) override;
    // Takes the values of the host's tree (a count of exactly 1) into the
    // own tree, refreshing the receiver's options, until nothing changes.
    void SetProperties(IProperty** properties, unsigned count) override;
    bool IsEqual(TargetOperations::IPropertyDescribed* other) override;
    // Connects the selected receiver's route and starts recording (true), or
    // disconnects it (false). On an enabled operation Enable(true) succeeds
    // and does nothing more.
    bool Enable(bool enable) override;
    bool HaltsTarget() override;
    // Null when the copy cannot be made.
    OperationDevice_t* Clone() override;
    bool IsStillPresent() override;
    bool IsCounter() override;
    bool GetCounter(std::uint64_t* value) override;
    bool SetCounter(std::uint64_t value) override;
    bool HasSkipCount() override;
    bool CanDetectHalt() override;
    bool IsModifiableWhileRunning() override;
    bool IsWatchpoint(bool* read, bool* write) override;
    // The last error, or null when there is none; the flag output is set to
    // false. The text stays valid until the next call.
    const char* GetLastError(bool* flag) override;
    bool IsModifiableRegardlessOfExecution() override;
    bool IsPrecisePCBreak(std::uint64_t* address) override;
    bool SetPrecisePCBreak(std::uint64_t address) override;
    bool ChangeToCounter() override;
    unsigned NumAvailableCounterTypes() override;
    void GetAvailableCounterTypes(const char** types) override;
    void SetCounterType(const char* type) override;
    const char* GetCounterType() override;
    bool CausedHalt() override;

    virtual bool IsEnabled();
    // No further functions: false and 0.
    virtual bool SupportsFunction(int function);
    virtual int FunctionType();

    // IOperationCallBack: nothing to refresh; 0.
    int HaltUpdate() override;

    // The receiver-choices settings file: TraceCntrlFileName alone when
    // TraceSettingsDirVariable is unset or empty, else joined to its value
    // with the separator added even when the value ends in one.
    const std::string& GetSettingsFilePath() const { return settingsFilePath_; }

    // Keeps the text as the last error and logs it; null clears the last
    // error.
    void SetError(const char* text);

    // The platform-log dump of a list of properties; see property_tree_dump.h.
    static void DumpPropTree(IProperty* const* properties, unsigned count, unsigned depth);
    static void DumpPropValue(IProperty* property, unsigned depth);
    static void DumpPropAllowedValues(IProperty* property, unsigned depth);

    // The first property of the list named as the path's entry at that level,
    // searched on below it for the following levels; borrowed from its tree,
    // null when a level has no such property.
    static IProperty* FindPropertyByPath(const std::vector<std::string>& path, std::size_t level,
                                         const std::vector<IProperty*>& properties);

private:
    // The tree is built anew: "Receiver" empty, its options gone.
    void ResetPropertyTree();
    // A new root with "Receiver" below it; null, with the reason logged,
    // when a property cannot be made.
    ReferenceCounting::Held<IProperty> ConstructRootProperty();
    // Brings the receiver's route and options in line with "Receiver".
    void RefreshPropertyTree();
    void RefreshReceiverProperties();
    // Whether any value of the host's tree was taken over.
    bool ImportProperties(IProperty* incoming);
    static bool ImportSubproperties(const std::vector<IProperty*>& own, const std::vector<IProperty*>& incoming);

    // Connects the route and starts recording; a route that connected but
    // did not start is disconnected again. False with the reason.
    bool StartRoute(std::string& error);
    // Disconnects the route of an enabled operation; an operation that never
    // connected leaves the route's other connections alone. Not virtual: the
    // destructor calls it.
    void StopRoute();

    // A property of the own tree by its path from the root; borrowed.
    IProperty* FindProperty(const std::vector<std::string>& path);
    IProperty* FindReceiverProperty();
    // The text of "Receiver"; "" without one.
    std::string SelectedReceiverName();
    // Removes the receiver's options from "Receiver".
    void ClearReceiverOptions();

    // The platform-message record "Dumping Property Tree <root> <when>" under
    // the function, then the dump of the tree.
    void DumpRoot(const char* function, const char* when);

    ReferenceCounting::Held<IProperty> root_;
    std::string lastErrors_[2];
    unsigned errorIndex_ = 0;
    bool enabled_ = false;
    CaptureOperationServerBase_t* const server_;
    TraceRoutePlatform_t* route_ = nullptr;
    const std::string settingsFilePath_;
};

}  // namespace EvxTrace
