// What the three measurement managers share: the probe access, the sampling
// pipeline they start and stop in one order (trace buffer, decoder thread,
// collector thread, the probe's sampling), the probe's set-up and clean-up,
// and the failures each step records. A manager fills in its checks, its
// calibration and the decoder it wants.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collector.h"
#include "decoders.h"
#include "joulemark_manager.h"
#include "manager_tables.h"
#include "trace_buffer.h"
#include "uThread.h"

namespace Joulemark {

// The decoder a manager starts, with everything its create function takes.
struct DecoderOrder {
    enum class Kind { kRFLO, kFernhi, kNoJM };

    Kind kind;
    std::vector<CalibrationPoint> points;
    std::vector<CalibrationSegment> segments;
    std::vector<double> segmentFactors;
    uint32_t samplingFrequency;
    uint32_t supplyVoltage;  // mV
    IDataNotifierWrapper* notifier;
    TraceBuffer* buffer;
    uint32_t digitalSetting;
    uint32_t maximumCurrent;  // mA
};

// The decoder of the order through the create function of its kind, or what
// a test put in place (ReplaceDecoderMaker); null when none can be made.
IJoulemark_Decoder* MakeDecoder(const DecoderOrder& order);
// What MakeDecoder makes instead while a test has one in place; empty: the
// decoders of the library. Returns the one it replaces.
using DecoderMaker = std::function<IJoulemark_Decoder*(const DecoderOrder&)>;
DecoderMaker ReplaceDecoderMaker(DecoderMaker maker);

class JoulemarkManagerBase : public IJoulemarkManager {
public:
    // A manager whose set-up was done: Stop, with its 500 ms pause, and the
    // probe's clean-up, each a second time when the caller did them. Never
    // throws.
    ~JoulemarkManagerBase() override;
    JoulemarkManagerBase(const JoulemarkManagerBase&) = delete;
    JoulemarkManagerBase& operator=(const JoulemarkManagerBase&) = delete;

    // The trace buffer, the decoder (whose thread starts), the collector and
    // its thread, then the probe's sampling. A failed step keeps what the
    // steps before it made, for Stop to release.
    int32_t Start() final;
    // The probe's sampling, 500 ms, the collector awaited, the buffer's end,
    // the decoder awaited, the pipeline released; also when nothing was
    // started. The probe's stop result.
    int32_t Stop() final;
    int32_t Cleanup() final;

    uint32_t HardwareVersion() const { return hardwareVersion_; }
    uint32_t SamplingFrequency() const { return samplingFrequency_; }
    uint32_t DigitalSetting() const { return digitalSetting_; }

protected:
    // Null arguments are refused (place 1); the hardware version is read.
    JoulemarkManagerBase(const JoulemarkManagerParams* params, IEmulatorComm* probe);

    // Records the failure in the last error and throws it as a JMException.
    [[noreturn]] static void Refuse(int32_t code, const std::string& message, int32_t place);
    // The row of the hardware version; refused (place 2) when there is none.
    static const HardwareRow& AcceptedHardware(const HardwareRow* rows, std::size_t count, uint32_t hardware);
    template <std::size_t N>
    static const HardwareRow& AcceptedHardware(const HardwareRow (&rows)[N], uint32_t hardware)
    {
        return AcceptedHardware(rows, N, hardware);
    }
    // The supply voltage of the row, or the parameter's when it lies within
    // 1800 to 3600 mV (else refused, place 3).
    static uint32_t CheckedSupplyVoltage(const HardwareRow& row, const JoulemarkManagerParams& params);
    // The digital setting of the row, or the parameters' digitalCapable.
    void TakeDigitalSetting(const HardwareRow& row, const JoulemarkManagerParams& params);
    enum class StateSamplingRate {
        kProbes,     // with digital setting 1 the probe samples at 48000 Hz
        kRequested,  // always the requested frequency
    };
    // The sampling frequency; a request of 0 is refused (place 3), even
    // where the probe's rate would replace it.
    void TakeSamplingFrequency(const JoulemarkManagerParams& params, StateSamplingRate rate);
    // The mode, refused (place 4) unless accepted.
    void TakeMode(const JoulemarkManagerParams& params, bool accepted);
    // The notifier, refused (place 5) when null, and the trigger.
    void TakeNotifierAndTrigger(const JoulemarkManagerParams& params);

    enum class SetupFailure {
        kStream,     // "Failed to initialize stream" (place 4)
        kJoulemark,  // "Failed to setup Joulemark" (7), or the DC-DC mismatch (6)
    };
    // SetupRange, SetupDig, then Setup with the manager's device kind,
    // frequency, mode and trigger, stopping at the first failure, which is
    // refused. The manager is set up after it.
    void SetUpProbe(uint32_t range, uint32_t deviceKind, SetupFailure failure);

    // The loads of the first row for the hardware version and range, in
    // measuring order; none when no row fits.
    template <std::size_t N>
    static std::vector<CalibrationResistor> CalibrationLoads(const CalibrationLoadRow (&rows)[N], uint32_t hardware,
                                                             uint32_t range)
    {
        for (const CalibrationLoadRow& row : rows) {
            if (row.hardware == hardware && (row.range == kAnyRange || row.range == range)) {
                return std::vector<CalibrationResistor>(row.loads, row.loads + row.count);
            }
        }
        return {};
    }
    // The load's current at the supply voltage in nA (mV and ohm), or the
    // given current for no load.
    static double ReferenceCurrent(const CalibrationResistor& load, uint32_t supplyVoltage, double noLoadCurrent)
    {
        return load.ohms == kNoLoad ? noLoadCurrent : supplyVoltage * 1000.0 * 1000.0 / load.ohms;
    }
    // Calibrate with the load switched in: 0 and the probe's sum and count,
    // or the probe's code recorded as the failed calibration (place 8).
    int32_t Measure(const CalibrationResistor& load, uint32_t& sum, uint32_t& count);
    // The DC-DC controller's firmware version into versions["DCDC"].
    int32_t ReadDcdcVersion(std::map<std::string, uint32_t>& versions);

    // The decoder the pipeline runs over the buffer.
    virtual DecoderOrder Decoder(TraceBuffer* buffer) const = 0;

    IEmulatorComm* const comm_;
    IDataNotifierWrapper* notifier_ = nullptr;
    uint32_t hardwareVersion_ = 0;
    uint32_t samplingFrequency_ = 0;
    // Before the set-up: mode 3, trigger 2, digital setting 2.
    uint32_t mode_ = 3;
    uint32_t trigger_ = 2;
    uint32_t digitalSetting_ = 2;

private:
    // Stop's steps after the pause: the collector, the buffer's end, the
    // decoder's wait, the deletions.
    void ReleasePipeline();

    std::unique_ptr<TraceBuffer> traceBuffer_;
    std::unique_ptr<IJoulemark_Decoder> decoder_;
    std::unique_ptr<Joulemark_Collector> collector_;
    std::unique_ptr<QX_KEL::uThread> collectorThread_;
    bool collecting_ = false;
    // The set-up was done: the constructor finished, and destruction stops
    // and cleans up.
    bool setUp_ = false;
};

}  // namespace Joulemark
