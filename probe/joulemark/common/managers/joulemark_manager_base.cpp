#include "joulemark_manager_base.h"

#include <exception>
#include <new>
#include <utility>

#include "jm_exception.h"
#include "last_error.h"
#include "uEnvironment.h"

namespace Joulemark {

namespace {

// The failures' places in the last error.
constexpr int32_t kPlaceNullArgument = 1;
constexpr int32_t kPlaceHardware = 2;
constexpr int32_t kPlaceSupplyOrFrequency = 3;
constexpr int32_t kPlaceStreamType = 4;
constexpr int32_t kPlaceNotifier = 5;
constexpr int32_t kPlaceStreamSetup = 4;
constexpr int32_t kPlaceDcdcMismatch = 6;
constexpr int32_t kPlaceJoulemarkSetup = 7;
constexpr int32_t kPlaceCalibration = 8;
constexpr int32_t kPlaceTraceBuffer = 9;
constexpr int32_t kPlaceDecoder = 10;
constexpr int32_t kPlaceCollectorException = 11;
constexpr int32_t kPlaceCollector = 12;
constexpr int32_t kPlaceCollectorThread = 13;
constexpr int32_t kPlaceProbeStart = 14;
constexpr int32_t kPlaceProbeStop = 15;
constexpr int32_t kPlaceDcdcVersion = 16;
constexpr int32_t kPlaceCleanup = 17;

// The probe's code when the DC-DC controller's firmware does not match.
constexpr int32_t kDcdcFirmwareMismatch = -649;
constexpr uint32_t kDcdcController = 1;
// With digital setting 1 the probe samples at this rate whatever was asked
// for.
constexpr uint32_t kDigitalSamplingFrequency = 48000;
constexpr uint32_t kLowestSupplyMv = 1800;
constexpr uint32_t kHighestSupplyMv = 3600;
// What the probe's sampling delivers after its stop is collected in this
// time.
constexpr unsigned kStopPauseMs = 500;

DecoderMaker& Replacement()
{
    static DecoderMaker& maker = *new DecoderMaker;
    return maker;
}

// <profile>/.QX-trace/data/jm_data, its folders made.
std::string TraceBufferPrefix()
{
    std::string path;
    QX_KEL::uEnvironment::GetTraceLoggingDirectory(path);
    QX_KEL::uEnvironment::AppendPath(path, "data");
    QX_KEL::uEnvironment::CreateDirectories(path.c_str());
    QX_KEL::uEnvironment::AppendPath(path, "jm_data");
    return path;
}

}  // namespace

IJoulemark_Decoder* MakeDecoder(const DecoderOrder& order)
{
    if (const DecoderMaker& maker = Replacement()) {
        return maker(order);
    }
    switch (order.kind) {
    case DecoderOrder::Kind::kRFLO:
        return CreateRFLODecoder(order.points, order.segments, order.samplingFrequency, order.supplyVoltage,
                                 order.notifier, order.buffer, order.digitalSetting);
    case DecoderOrder::Kind::kFernhi:
        return CreateFernhiDecoder(order.points, order.segments, order.segmentFactors, order.samplingFrequency,
                                   order.supplyVoltage, order.notifier, order.buffer, order.digitalSetting,
                                   order.maximumCurrent);
    case DecoderOrder::Kind::kNoJM:
        return CreateNoJMDecoder(order.samplingFrequency, order.notifier, order.buffer, order.digitalSetting);
    }
    return nullptr;
}

DecoderMaker ReplaceDecoderMaker(DecoderMaker maker)
{
    return std::exchange(Replacement(), std::move(maker));
}

JoulemarkManagerBase::JoulemarkManagerBase(const JoulemarkManagerParams* params, IEmulatorComm* probe)
    : comm_(probe)
{
    if (params == nullptr || probe == nullptr) {
        Refuse(kBadParameter, "NULL pointer passed as argument", kPlaceNullArgument);
    }
    // A version the probe does not fill stays 0, which no manager takes.
    comm_->GetHardwareVersion(&hardwareVersion_);
}

JoulemarkManagerBase::~JoulemarkManagerBase()
{
    if (!setUp_) {
        return;
    }
    try {
        Stop();
        Cleanup();
    } catch (...) {
        // Only the last error's record can throw (out of memory); the
        // pipeline is down by then.
    }
}

void JoulemarkManagerBase::Refuse(int32_t code, const std::string& message, int32_t place)
{
    SetLastError(code, message, place);
    throw JMException(message);
}

const HardwareRow& JoulemarkManagerBase::AcceptedHardware(const HardwareRow* rows, std::size_t count,
                                                          uint32_t hardware)
{
    for (std::size_t index = 0; index < count; ++index) {
        if (rows[index].hardware == hardware) {
            return rows[index];
        }
    }
    Refuse(kBadParameter, "Debug probe does not support this mode of joulemark.", kPlaceHardware);
}

uint32_t JoulemarkManagerBase::CheckedSupplyVoltage(const HardwareRow& row, const JoulemarkManagerParams& params)
{
    if (row.supplyVoltage != kFromParameters) {
        return row.supplyVoltage;
    }
    if (params.supplyVoltage < kLowestSupplyMv || params.supplyVoltage > kHighestSupplyMv) {
        Refuse(kBadParameter, "Invalid voltage supply level in target configuration.", kPlaceSupplyOrFrequency);
    }
    return params.supplyVoltage;
}

void JoulemarkManagerBase::TakeDigitalSetting(const HardwareRow& row, const JoulemarkManagerParams& params)
{
    digitalSetting_ = row.digitalSetting == kFromParameters ? params.digitalCapable : row.digitalSetting;
}

void JoulemarkManagerBase::TakeSamplingFrequency(const JoulemarkManagerParams& params, StateSamplingRate rate)
{
    if (params.samplingFrequency == 0) {
        Refuse(kBadParameter, "Invalid sampling frequency", kPlaceSupplyOrFrequency);
    }
    const bool probesRate = rate == StateSamplingRate::kProbes && digitalSetting_ == 1;
    samplingFrequency_ = probesRate ? kDigitalSamplingFrequency : params.samplingFrequency;
}

void JoulemarkManagerBase::TakeMode(const JoulemarkManagerParams& params, bool accepted)
{
    if (!accepted) {
        Refuse(kBadParameter, "Invalid stream type", kPlaceStreamType);
    }
    mode_ = params.mode;
}

void JoulemarkManagerBase::TakeNotifierAndTrigger(const JoulemarkManagerParams& params)
{
    if (params.notifier == nullptr) {
        Refuse(kBadParameter, "Internal error. NULL data notifier handler", kPlaceNotifier);
    }
    notifier_ = params.notifier;
    trigger_ = params.trigger;
}

void JoulemarkManagerBase::SetUpProbe(uint32_t range, uint32_t deviceKind, SetupFailure failure)
{
    // The probe takes the range, the digital setting, the kind, the mode and
    // the trigger as bytes.
    int32_t status = comm_->SetupRange(static_cast<uint8_t>(range));
    if (status == 0) {
        status = comm_->SetupDig(static_cast<uint8_t>(digitalSetting_));
    }
    if (status == 0) {
        status = comm_->Setup(static_cast<uint8_t>(deviceKind), samplingFrequency_, static_cast<uint8_t>(mode_),
                              static_cast<uint8_t>(trigger_));
    }
    if (status != 0) {
        if (failure == SetupFailure::kStream) {
            Refuse(status, "Failed to initialize stream", kPlaceStreamSetup);
        }
        if (status == kDcdcFirmwareMismatch) {
            Refuse(status, "DCDC controller firmware version mismatch detected", kPlaceDcdcMismatch);
        }
        Refuse(status, "Failed to setup Joulemark", kPlaceJoulemarkSetup);
    }
    setUp_ = true;
}

int32_t JoulemarkManagerBase::Measure(const CalibrationResistor& load, uint32_t& sum, uint32_t& count)
{
    sum = 0;
    count = 0;
    const int32_t status = comm_->Calibrate(load.index, &sum, &count);
    if (status != 0) {
        SetLastError(status, "Failed to perform calibration.", kPlaceCalibration);
    }
    return status;
}

int32_t JoulemarkManagerBase::ReadDcdcVersion(std::map<std::string, uint32_t>& versions)
{
    uint32_t version = 0;
    if (const int32_t status = comm_->GetDcdcVersion(kDcdcController, &version)) {
        return SetLastError(status, "Failed to get DCDC firmware version", kPlaceDcdcVersion);
    }
    versions["DCDC"] = version;
    return 0;
}

int32_t JoulemarkManagerBase::Start()
{
    // What an earlier Start left when it failed part-way goes first, so that
    // no thread is left on a buffer that is replaced.
    if (traceBuffer_ || decoder_ || collector_ || collectorThread_) {
        ReleasePipeline();
    }
    try {
        traceBuffer_ = TraceBuffer::WithUnusedPrefix(TraceBufferPrefix(), "bin");
    } catch (const std::exception&) {
        // No user profile, no memory, or no spill thread.
        return SetLastError(kSetupStepFailed, "Failed to allocate JM trace buffer instance", kPlaceTraceBuffer);
    }

    try {
        decoder_.reset(MakeDecoder(Decoder(traceBuffer_.get())));
    } catch (const std::bad_alloc&) {
        // No memory for the order's lists: no decoder, as below.
    }
    if (!decoder_) {
        return SetLastError(kSetupStepFailed, "Failed to allocate JM decoder instance", kPlaceDecoder);
    }

    try {
        collector_ = std::make_unique<Joulemark_Collector>(comm_, traceBuffer_.get());
    } catch (const JMException& failure) {
        return SetLastError(kSetupStepFailed, failure.what(), kPlaceCollectorException);
    } catch (const std::bad_alloc&) {
        return SetLastError(kSetupStepFailed, "Failed to allocate JM collector instance", kPlaceCollector);
    }

    try {
        collectorThread_ = std::make_unique<QX_KEL::uThread>(collector_.get(), 0, 0);
    } catch (const std::bad_alloc&) {
        return SetLastError(kSetupStepFailed, "Failed to create JM collector thread", kPlaceCollectorThread);
    }
    // A thread that does not start would never finish, and Stop waits for
    // it without a limit.
    if (!collectorThread_->Start()) {
        collectorThread_.reset();
        return SetLastError(kSetupStepFailed, "Failed to create JM collector thread", kPlaceCollectorThread);
    }
    collecting_ = true;

    if (const int32_t status = comm_->Start()) {
        return SetLastError(status, "Failed to start JM trace collection", kPlaceProbeStart);
    }
    return 0;
}

int32_t JoulemarkManagerBase::Stop()
{
    int32_t result = 0;
    if (const int32_t status = comm_->Stop()) {
        result = SetLastError(status, "Failed to stop JM trace collection", kPlaceProbeStop);
    }
    QX_KEL::uThread::Sleep(kStopPauseMs);
    ReleasePipeline();
    return result;
}

void JoulemarkManagerBase::ReleasePipeline()
{
    if (collector_) {
        collector_->Stop();
        if (collecting_ && collectorThread_) {
            while (!collector_->IsFinished()) {
                QX_KEL::uThread::Yield();
            }
        }
        collecting_ = false;
    }
    if (traceBuffer_) {
        if (!traceBuffer_->IsEnded()) {
            traceBuffer_->MarkEnd();
        }
        if (decoder_) {
            decoder_->Wait();
        }
        traceBuffer_.reset();
    }
    collector_.reset();
    collectorThread_.reset();
    decoder_.reset();
}

int32_t JoulemarkManagerBase::Cleanup()
{
    if (const int32_t status = comm_->Cleanup()) {
        return SetLastError(status, "Failed to cleanup JM state", kPlaceCleanup);
    }
    return 0;
}

}  // namespace Joulemark
