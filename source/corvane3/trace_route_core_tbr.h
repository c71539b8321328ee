// The routes of a core's trace into the on-chip trace buffer router ("ETB")
// that serves the core, through the ATB replicator that feeds the router,
// with the global timestamp counter where the member has one. One
// implementation serves every core member; what differs per member (the
// source's type and class, the counter, texts, reset and log lines) is the
// member's CoreTbrMember_t. The router gives the core its ATB id and
// captures; while the route follows the target's run state, the core's halt
// flushes the router. The core's and the router's settings share the
// route's settings file.
#pragma once

#include <cstdint>
#include <string>

#include "core_route_faces.h"
#include "corvane3_tables.h"
#include "target_base.h"
#include "trace_route_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;
class TargetAtbRep_t;
class TargetGtc_t;

struct CoreTbrMember_t {
    // The qualified route class, the function prefix of its log lines.
    const char* routeClass;
    // The stop step's log function and flush-in tag ("ARMV8A_TBR") and the
    // stop texts.
    TbrStopTexts_t stopTexts;
    // The component type the core's entry must have.
    TargetType_t sourceType;
    CoreRouteFaces_t (*facesOf)(TargetBase_t* target);
    // The text of a core target of another class.
    const char* wrongCoreClass;
    bool hasTimestampCounter;
    // Whether the steps log their entry and exit.
    bool logsSteps;
    // The error status when the router does not start capture.
    const char* startCaptureFailure;
    // The error status when the core's trace does not start; null gives
    // "Error enabling trace on <cpu>".
    const char* coreEnableFailure;
    // Whether _Reset only rewinds the buffer whatever its option.
    bool alwaysRewinds;
    // Null, or what the member does to the core before capture starts:
    // false with the error status in failure and the core's text in reason.
    bool (*prepareCapture)(TargetBase_t& core, std::string& failure, std::string& reason);
};

// Not final: the members and the tests derive from it.
class TraceRouteCoreTbr_t : public TraceRouteTbr_t {
public:
    ~TraceRouteCoreTbr_t() override;

protected:
    // Throws std::runtime_error: "NULL device", "Internal Error: Could not
    // find appropriate [TBR |ATBREP ]component for <cpu> in the corvane3
    // database", the device's text for a target it cannot make, the
    // member's text for a core of another class.
    TraceRouteCoreTbr_t(Corvane3Device_t* device, const std::string& cpuName, const CoreTbrMember_t& member);

    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    // ATB id into the core, core, flush trigger (only while synchronized
    // with the target; its failure is only logged), router, replicator,
    // timestamp counter; a failure gives back every step that succeeded.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    // Leaves the replicator connected: other routes may feed through it.
    void ReleasePath() override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    // Option false resets the router's buffer, true only rewinds it (the
    // member may always rewind).
    bool _Reset(TraceStatus_t& record, bool option, std::string& error) override;
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _SaveConfiguration(const std::string& settingsPath, std::string& error) override;
    // The router's, the core's, then the core memory's fall-backs.
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

private:
    // Logs the step's entry or exit when the member logs its steps.
    void LogStep(const char* step, bool entry) const;

    const CoreTbrMember_t& member_;
    CoreRouteFaces_t core_;
    TargetAtbRep_t* replicator_ = nullptr;
    // Null unless the member has one.
    TargetGtc_t* gtc_ = nullptr;
    // The ATB id taken from the router at connect.
    uint32_t atid_ = 0;
};

}  // namespace Corvane3
}  // namespace EvxTrace
