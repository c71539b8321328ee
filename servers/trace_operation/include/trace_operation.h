// A trace operation of the capture operation server: the object through
// which the debugger host sets up trace capture for the server's core. Its
// tree holds one choice, the trace receiver ("Receiver Settings" /
// "Receiver"), whose choices are the channel server's receivers but "None"
// and "PYLH Trace Pod", and below it the options of the chosen receiver,
// which the receiver's manager supplies. Enabling selects the receiver for
// the core on the channel server, remembers the choice per core in the
// user's TraceCntrl.ini and lets the manager configure the channel; all
// event-triggering answers are fixed "no" answers.
//
// The host calls it on its own thread; it takes no lock of its own. Once the
// trace system has shut down, every step that needs the channel server fails
// with "trace system has shut down". Lifetime: the property kit's reference
// counting; an operation registered as enabled leaves its server's list when
// it goes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "TargetOperationsHost.h"
#include "channel_server.h"
#include "cpu_descriptor.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CChannelDriver;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace TargetOperations {

class CaptureOperationServer;
class TraceReceiverManager;

// A property's value as the trace operation classifies it: the first of the
// kit's views boolean, integer, string, location it offers (that view held
// with one reference), else a plain property.
struct PropertyValue {
    static constexpr int kBoolean = ReferenceCounting::ClassID_IBooleanProperty;
    static constexpr int kInteger = ReferenceCounting::ClassID_IIntegerProperty;
    static constexpr int kString = ReferenceCounting::ClassID_IStringProperty;
    static constexpr int kLocation = ReferenceCounting::ClassID_ILocationProperty;
    static constexpr int kPlain = 6;

    int kind = kPlain;
    ReferenceCounting::Held<IBooleanProperty> boolean;
    ReferenceCounting::Held<IIntegerProperty> integer;
    ReferenceCounting::Held<IStringProperty> string;
    ReferenceCounting::Held<ILocationProperty> location;
};

class TraceOperation : public IOperation6, public virtual ReferenceCount {
public:
    // A new operation of the server with one reference for the caller; null
    // when it gets no tree (the receivers cannot be listed).
    static IOperation* Construct(CaptureOperationServer* server);

    TraceOperation& operator=(const TraceOperation&) = delete;

    // IPropertyDescribed.
    unsigned GetNumProperties() override;
    // A deep copy of the tree, owned by the caller.
    void GetProperties(IProperty** properties) override;
    // With one tree: its values are taken into the own tree and the tree is
    // refreshed, again while values change, at most 26 times.
    void SetProperties(IProperty** properties, int count) override;
    bool IsEqual(IPropertyDescribed* other) override;

    // IOperation.
    bool Enable(bool enable) override;
    bool HaltsTarget() override;
    // A copy with one reference for the caller; not registered as enabled.
    IOperation* Clone() override;
    bool IsPrecisePCBreak(std::uint32_t* address) override;
    bool SetPrecisePCBreak(std::uint32_t address) override;
    bool IsStillPresent() override;
    // The error set last, then null: each call hands out the text and
    // clears it (and the refused-selection flag).
    const char* GetLastError() override;
    // IOperation2.
    bool IsCounter() override;
    bool GetCounter(std::uint64_t* value) override;
    bool SetCounter(std::uint64_t value) override;
    bool HasSkipCount() override;
    // IOperation3.
    bool CanDetectHalt() override;
    bool IsModifiableWhileRunning() override;
    bool IsWatchpoint(bool* read, bool* write) override;
    // IOperation4: as GetLastError; with a text the flag tells whether the
    // channel server refused the receiver selection.
    const char* GetLastError(bool* selectionFailed) override;
    bool IsModifiableRegardlessOfExecution() override;
    // IOperation5.
    bool IsPrecisePCBreak(std::uint64_t* address) override;
    bool SetPrecisePCBreak(std::uint64_t address) override;
    // IOperation6.
    bool ChangeToCounter() override;
    unsigned NumAvailableCounterTypes() override;
    void GetAvailableCounterTypes(const char** types) override;
    void SetCounterType(const char* type) override;
    const char* GetCounterType() override;

    // The services of the receiver managers.
    std::string GetCoreName() const;
    Qx::Kel::Trace::CpuDescriptor* GetCoreInfo();
    CaptureOperationServer* GetPropertyServer() const { return server_; }
    // Null, with the error set, once the trace system has shut down.
    Qx::Kel::Trace::CChannelServer* GetChannelServer();
    // The core's channel driver, fetched on first use and kept; null when
    // the channel server has none, or, with the error set, once the trace
    // system has shut down.
    Qx::Kel::Trace::CChannelDriver* GetChannelDriver();
    int GetCoreState();
    // The receiver settings file of the core for the receiver token:
    // "TraceCntrl-<core, each "/" a "-">-<token>.xml" in the folder
    // QX_TRACE_SETTINGS_DIR names (no folder when it is empty).
    std::string GetReceiverSettingsPath(const std::string& core, const std::string& token) const;
    // The property reached from the root by one name per level; null when a
    // level has no match. Borrowed from the tree.
    IProperty* FindProperty(const std::vector<std::string>& path);
    void SetError(const std::string& text);
    // The reason the receiver's manager could not be made: the "Receiver"
    // property's description, and what Enable(true) then reports.
    void SetReceiverStatus(const std::string& text);
    void RebuildPropertyTree();
    static PropertyValue QueryPropertyValue(IProperty* property);

protected:
    // Leaves the server's enabled operations and releases the manager and
    // the tree.
    ~TraceOperation() override;

private:
    explicit TraceOperation(CaptureOperationServer* server);
    // The copy of Clone.
    TraceOperation(const TraceOperation& source);

    struct SelectedReceiver {
        std::string name;
        int id = -1;
        IProperty* node = nullptr;
    };

    void BuildPropTree();
    ReferenceCounting::Held<IProperty> BuildReceiverTree();
    std::string LoadReceiverChoice();
    void SaveReceiverChoice();
    void RefreshPropTree();
    void RefreshReceiver();
    SelectedReceiver GetSelectedReceiver();
    bool ImportProperties(IProperty** trees, int count);
    bool ImportLevel(const std::vector<IProperty*>& own, const std::vector<IProperty*>& received);
    // Null, with the error set, once the trace system has shut down.
    Qx::Kel::Trace::CChannelServer* LiveChannelServer();
    void ReleaseManager();
    const char* TakeLastError(bool keepFlagWithoutText, bool* selectionFailed);

    CaptureOperationServer* const server_;
    const char* const groupName_ = "Receiver Settings";
    const char* const receiverPropertyName_ = "Receiver";
    std::map<std::string, int> receiverIds_;
    ReferenceCounting::Held<IProperty> root_;
    int currentReceiverId_ = -1;
    std::string errorTexts_[2];
    int errorIndex_ = 0;
    TraceReceiverManager* manager_ = nullptr;
    const char* const settingsFileName_ = "TraceCntrl.ini";
    std::string settingsPath_;
    const char* const settingsSection_ = "RECEIVERS";
    Qx::Kel::Trace::CChannelDriver* channelDriver_ = nullptr;
    std::string managerError_;
    bool selectionFailed_ = false;
};

}  // namespace TargetOperations
