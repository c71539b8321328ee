// A measurement manager: sets the probe up, calibrates it, starts and stops
// the sampling pipeline and releases the probe's measurement state.
// CreateJoulemarkManager chooses the kind for the probe and the target.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "data_notifier.h"
#include "emulator_comm.h"

namespace Joulemark {

// Filled by the caller; the manager keeps what it needs, not the record.
struct JoulemarkManagerParams {
    uint32_t range;                  // 1 high, 0 low
    uint32_t mode;                   // 0 energy, 1 digital state, 2 both
    uint32_t samplingFrequency;      // Hz
    IDataNotifierWrapper* notifier;  // not owned
    uint32_t trigger;                // handed to the probe's set-up
    uint32_t digitalCapable;         // 1: the scan chain allows digital state scanning
    uint32_t supplyVoltage;          // mV
    uint8_t probeSuppliesPower;
};

// Every operation answers 0 or a negative code, the failure also in the last
// error. The slots are in this order; never reorder, insert or remove one.
class IJoulemarkManager {
public:
    virtual ~IJoulemarkManager() = default;
    virtual int32_t Calibrate() = 0;
    virtual int32_t Start() = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t GetFirmwareVersions(std::map<std::string, uint32_t>& versions) = 0;
    virtual int32_t Cleanup() = 0;
};

// The manager for the probe, owned by the caller; null when none fits or an
// argument is null. Never throws.
IJoulemarkManager* CreateJoulemarkManager(const JoulemarkManagerParams* params, IEmulatorComm* probe);

// What CreateJoulemarkManager makes instead while a test has one in place
// (JoulemarkTesting::ScopedManagerFactory); empty: the managers of the
// library. Returns the one it replaces.
using ManagerMaker = std::function<IJoulemarkManager*(const JoulemarkManagerParams&, IEmulatorComm&)>;
ManagerMaker ReplaceManagerMaker(ManagerMaker maker);

}  // namespace Joulemark
