// The target of the SoC's TPIU (Tpiu_0): the sink of the trace that goes
// out on the trace pins to an external receiver. The routes to that
// receiver take ATB ids from its pool (48 to 79), set the trace port width,
// start, flush and stop the formatter, drive calibration test patterns and
// read the formatter state; they reach these operations by casting the
// target to this class. Its trace settings (trigger count, port size, stop
// on flush) live in the route's settings file. Connections are counted.
#pragma once

#include <cstdint>
#include <string>

#include "target_cell.h"
#include "tpiu.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane3 {

// The formatter state as the last refresh saw it, byte by byte.
struct TpiuFormatterState_t {
    uint8_t running;
    uint8_t flushInProgress;
    uint8_t reserved0;
    uint8_t stopped;
    uint8_t reserved1;
};

struct TpiuTraceSettings_t {
    // Only kept and saved: the formatter stops on flush when a
    // cross-trigger reaches its flush input.
    bool stopOnFlush;
    uint32_t outputPortSize;
    uint64_t triggerCount;
};

class TargetTpiu_t final : public TargetCell_t<tpiu_state, TPIU_open, TPIU_close>,
                           public TraceConfig_t,
                           public CellModule_t,
                           public XTrigger_t {
public:
    TargetTpiu_t(Corvane3Device_t* device, const std::string& name);

    // Opens the driver and reads the capabilities and the formatter state.
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    // The TPIU's own family code, with the component name.
    void _GetCpuInfo(CpuInfo_t& info) override;

    void RefreshTraceProperties(TargetOperations::IProperty*) override {}
    void AddTraceProperties(TargetOperations::IProperty*) override {}
    // Loads TRIGGERCOUNt, STOPONFLUSH and OUTPUTPORTSIZE from any section;
    // each falls back to its default.
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    // Stores the three keys without a section; never throws.
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    // "Zel Source" and "ZEL_Protocol" read "1".
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    // Accepts any attribute and keeps nothing.
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;

    // The ATB id pool of the sources routed to the TPIU.
    bool AllocateAtid(uint32_t& atid, std::string& error);
    void ReleaseAtid(uint32_t atid);

    // Port sizes 1 to 32 that the unit supports; the supported sizes are
    // read over a connection of their own.
    bool SetPortSize(uint32_t size, std::string& error);
    bool GetSupportedPortSizes(uint32_t& mask, std::string& error);
    bool IsPortSizeSupported(uint32_t size);
    bool SetTriggerCount(uint64_t count, std::string& error);

    // Starts the formatter for trace unless it runs already.
    bool EnableFormatter(std::string& error);
    // Stops a running formatter; false when it keeps running.
    bool DisableFormatter(std::string& error);
    bool Flush(std::string& error);
    // Pattern codes 0, 4, 5 and 6 select the alternating 0xAA/0x55, the
    // alternating 0xFF/0x00, the walking-0 and the walking-1 pattern, driven
    // in timed mode. The port width is the configured one.
    bool EnableTestPattern(uint32_t patternCode, uint32_t portWidth, std::string& error);
    // Back to normal trace output.
    bool SetFunctionMode(std::string& error);
    // Whether a cross-trigger reaches the flush input; decides whether the
    // formatter flushes on it and stops on flush.
    void SetCrossTriggerConnected(bool connected) { crossTriggerConnected_ = connected; }
    bool RefreshState(std::string& error);
    bool GetState(TpiuFormatterState_t& state, std::string& error);

    const TpiuTraceSettings_t& Settings() const { return settings_; }
    uint64_t MaxPortSize() const { return maxPortSize_; }

private:
    // Reads the capabilities and the formatter state.
    int OnDriverOpened() override;
    int ReadState();
    TpiuConfig_t FormatterConfig(uint32_t testPattern) const;
    // Sets the port size, then configures the formatter.
    int Configure(uint32_t testPattern);
    // The "Error: " and "returns " records of a formatter operation.
    bool Returns(const char* function, bool success, const std::string& error) const;

    TpiuTraceSettings_t settings_;
    TpiuFormatterState_t state_{};
    AtidPool_t atids_;
    TpiuCapabilities_t capabilities_{};
    uint64_t maxPortSize_ = 0;
    bool crossTriggerConnected_ = false;
    char cpuName_[1024] = {};
};

}  // namespace Corvane3
}  // namespace EvxTrace
