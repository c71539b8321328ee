// The probe access of the energy libraries: what the managers, the collector
// and the product test ask of the low-cost probe, and its form over
// pyll_access. Every operation answers the probe library's status unchanged
// (0 for success) and never throws.
#pragma once

#include <cstdint>

namespace Joulemark {

// The slots are in this order; never reorder, insert or remove one.
class IEmulatorComm {
public:
    virtual ~IEmulatorComm() = default;
    virtual int32_t Start() = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t NoOperation() = 0;
    virtual int32_t Calibrate(int32_t loadIndex, uint32_t* sum, uint32_t* count) = 0;
    virtual int32_t Setup(uint32_t deviceKind, uint32_t samplingFrequency, uint32_t mode, uint8_t trigger) = 0;
    virtual int32_t SetupRange(uint32_t range) = 0;
    virtual int32_t SetupDig(uint32_t digital) = 0;
    // The DC-DC controller's operations act for kind 1 only; any other kind
    // answers kNotOfferedByProbe without reaching the probe.
    virtual int32_t GetDcdcVersion(uint32_t kind, uint32_t* version) = 0;
    virtual int32_t RestartDcdc(uint32_t kind) = 0;
    virtual int32_t PowerDownDcdc(uint32_t kind) = 0;
    virtual int32_t Cleanup() = 0;
    virtual int32_t ProductTest(uint32_t test, uint32_t* result) = 0;
    virtual int32_t ReadDataPort(void* buffer, uint32_t bufferBytes, int32_t* bytesRead) = 0;
    virtual int32_t GetHardwareVersion(uint32_t* version) = 0;
};

// Over pyll_access. It reads the probe handle from its owner's variable at
// every call; the owner deletes it before closing the probe.
class EmulatorComm_PYLL final : public IEmulatorComm {
public:
    explicit EmulatorComm_PYLL(void* const* probeHandle) : probeHandle_(probeHandle) {}

    int32_t Start() override;
    int32_t Stop() override;
    int32_t NoOperation() override;
    int32_t Calibrate(int32_t loadIndex, uint32_t* sum, uint32_t* count) override;
    int32_t Setup(uint32_t deviceKind, uint32_t samplingFrequency, uint32_t mode, uint8_t trigger) override;
    int32_t SetupRange(uint32_t range) override;
    int32_t SetupDig(uint32_t digital) override;
    int32_t GetDcdcVersion(uint32_t kind, uint32_t* version) override;
    int32_t RestartDcdc(uint32_t kind) override;
    int32_t PowerDownDcdc(uint32_t kind) override;
    int32_t Cleanup() override;
    int32_t ProductTest(uint32_t test, uint32_t* result) override;
    int32_t ReadDataPort(void* buffer, uint32_t bufferBytes, int32_t* bytesRead) override;
    int32_t GetHardwareVersion(uint32_t* version) override;

private:
    void* Probe() const { return *probeHandle_; }

    void* const* const probeHandle_;
};

}  // namespace Joulemark
