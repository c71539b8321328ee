// The target of the SoC's TPIU: the sink of the trace that goes out on the
// trace pins to an external receiver. The routes to that receiver take ATB
// ids from its pool (48 to 79), set the trace port width, start, flush and
// stop the formatter, drive calibration test patterns and read the
// formatter state; they reach these operations by casting the target to
// this class. Its trace settings (trigger count, port size, stop on flush)
// live in the route's settings file under the keys below. Connections are
// counted.
//
// Each platform derives its own class, which gives it the platform's row:
// the class's name in the log records, the name of its source attribute and
// the family of the processor it reports.
#pragma once

#include <cstdint>
#include <string>

#include "soc_target_cell.h"
#include "tpiu.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace SocCommon {

// The keys of the TPIU's settings in the route's settings file.
inline constexpr const char* kTpiuTriggerCountKey = "TRIGGERCOUNt";
inline constexpr const char* kTpiuStopOnFlushKey = "STOPONFLUSH";
inline constexpr const char* kTpiuPortSizeKey = "OUTPUTPORTSIZE";

struct TpiuRow_t {
    // "EvxTrace::<platform>::TargetTpiu_t".
    const char* className;
    // The attribute that, with "ZEL_Protocol", reads sourceValue.
    const char* sourceAttribute;
    // The family of the processor _GetCpuInfo reports: revision and
    // sub-revision 0.
    uint32_t family;
    const char* sourceValue = "1";
};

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

class TargetTpiu_t : public TargetCell_t<tpiu_state, TPIU_open, TPIU_close>,
                     public TraceConfig_t,
                     public CellModule_t,
                     public XTrigger_t {
public:
    // Opens the driver and reads the capabilities and the formatter state.
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    // The row's family, with the component name.
    void _GetCpuInfo(CpuInfo_t& info) override;

    void RefreshTraceProperties(TargetOperations::IProperty*) override {}
    void AddTraceProperties(TargetOperations::IProperty*) override {}
    // Loads TRIGGERCOUNt, STOPONFLUSH and OUTPUTPORTSIZE from any section;
    // each falls back to its default.
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    // Stores the three keys without a section; never throws.
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    // The row's source attribute and "ZEL_Protocol" read the row's value.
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

protected:
    // Throws the device's std::runtime_error for a component the SoC lacks.
    TargetTpiu_t(SocDevice_t* device, const std::string& name, const TpiuRow_t& row);

private:
    // Reads the capabilities and the formatter state.
    int OnDriverOpened() override;
    int ReadState();
    TpiuConfig_t FormatterConfig(uint32_t testPattern) const;
    // Sets the port size, then configures the formatter.
    int Configure(uint32_t testPattern);
    std::string Function(const char* operation) const { return ClassFunction(row_.className, operation); }

    const TpiuRow_t& row_;
    TpiuTraceSettings_t settings_;
    TpiuFormatterState_t state_{};
    AtidPool_t atids_;
    TpiuCapabilities_t capabilities_{};
    uint64_t maxPortSize_ = 0;
    bool crossTriggerConnected_ = false;
    char cpuName_[1024] = {};
};

}  // namespace SocCommon
}  // namespace EvxTrace
