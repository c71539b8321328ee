// The receiver of a microcontroller's serial-wire output ("SWO Trace"): the
// debug probe forwards the core's ITM/DWT trace as a USB serial port, and
// the receiver records it into a data file and serves that file back as
// 8-byte samples. It lives in the platform library; one exists per process,
// made by the device for its route and deleted with the device.
//
// The probe is told by its identification text: "pylnxx" the mid-range
// probe, "pyll" the low-cost one; only their serial ports, found by their
// names, are offered. The recording itself runs on a collector thread
// (swo_uart_collector.h) between StartRecording and StopRecording.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "trace_receiver.h"

namespace TargetOperations {
class IProperty;
}

namespace QX_KEL {
class uThread;
}

namespace EvxTrace {

class DeviceBase_t;

namespace Trace {

class SwoUARTCollector_t;

struct SwoUartSettings_t {
    // The serial port's number.
    int32_t comPort = 0;
    bool systemClockAuto = true;
    // The target's trace clock in Hz.
    uint32_t systemClockHz = 0;
    bool prescalerAuto = true;
    // The serial-wire output unit's divider: the bit rate is the clock
    // divided by prescaler + 1.
    uint32_t prescaler = 0;
    std::string dataFilePath;
    // The mid-range probe gets a break at the end of a recording.
    bool midRangeProbe = false;
};

// One receiver option, shown as a string property. A row with a parent
// belongs to the option of that id (its numeric flag is for the host's
// display).
struct SwoOptionRow_t {
    int32_t id;
    const char* name;
    const char* description;
    int32_t parentId;
    int32_t flag;
    // Up to two choice texts; null where there are fewer.
    const char* choices[2];
};

class SwoReceiver_t : public Receiver_t {
public:
    // The process's receiver for the device's core cpuName. Throws
    // std::runtime_error, with the same text in error, when one exists
    // already ("SWO Receiver already exists and another instance cannot be
    // created."), and with the reason when it cannot be made: a probe of
    // another family, no serial port of the probe, a CPU name that cannot
    // name the data file ("Failed to create SWO Receiver: " + reason in
    // error).
    static SwoReceiver_t* Construct(DeviceBase_t* device, const std::string& cpuName, std::string& error);

    SwoReceiver_t(const SwoReceiver_t&) = delete;
    SwoReceiver_t& operator=(const SwoReceiver_t&) = delete;
    // Stops a recording and lets a new receiver be made.
    ~SwoReceiver_t() override;

    // 0 recording, -1 not (nothing is left running then).
    int StartRecording(std::string& error);
    // Waits for the collector to end its copy; 0, also with nothing to stop.
    int StopRecording(std::string& error);

    // The samples in the data file, a last short one included.
    bool AvailableData(uint64_t& samples, std::string& error);
    // While recording the newest sample is left out: it may be incomplete.
    // The buffer holds count samples; what a short last sample lacks reads
    // 0.
    bool ReadData(uint64_t firstSample, uint64_t count, uint64_t* buffer, uint64_t& samplesRead,
                  std::string& error);

    // "Timing Clock Frequency" and "Trace Data Frequency" (type 6).
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType, std::string& error);
    // Takes any attribute and keeps nothing.
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error);

    // The options as string properties below the container / the values the
    // host set in them taken back.
    void AddTraceProperties(TargetOperations::IProperty* container);
    void RefreshTraceProperties(TargetOperations::IProperty* container);

    void GetSWOSystemClockPrescalar(uint32_t& prescaler) const { prescaler = settings_.prescaler; }
    // The clock measured on the target; the line's clock while the clock
    // option is Auto.
    void SetSWOSystemClockFrequency(uint32_t hz);
    bool IsSystemClockAuto() const { return settings_.systemClockAuto; }

private:
    SwoReceiver_t(DeviceBase_t* device, const std::string& cpuName);

    // The probe's serial ports into the name and number lists, ascending;
    // false when there is none.
    bool getCOMPorts();
    bool getNumSamplesInFile(uint64_t& samples, std::string& error);
    void InitUartSettings();
    // Ends the recording's thread and collector.
    void ReleaseCollector();

    bool AddOptionProperty(const SwoOptionRow_t& row, TargetOperations::IProperty* container);
    bool SetPropertyFromOption(const SwoOptionRow_t& row, TargetOperations::IProperty* property);
    void ApplyPropertyTree(TargetOperations::IProperty& node, const std::string& parentPath);
    void SetOptionFromProperty(const SwoOptionRow_t& row, TargetOperations::IProperty* property);

    DeviceBase_t* const device_;
    std::vector<std::string> comPortNames_;
    std::vector<int32_t> comPortNumbers_;
    SwoUartSettings_t settings_;
    std::unique_ptr<SwoUARTCollector_t> collector_;
    std::unique_ptr<QX_KEL::uThread> thread_;
    bool recording_ = false;
    const std::string cpuName_;
    std::string dataFilePath_;
    uint32_t measuredClockHz_ = 0;
    // 0 the mid-range probe, 1 the low-cost one.
    int32_t probeKind_ = 2;
    std::map<std::string, int32_t> optionIds_;
    std::map<int32_t, std::size_t> optionRows_;
};

}  // namespace Trace
}  // namespace EvxTrace
