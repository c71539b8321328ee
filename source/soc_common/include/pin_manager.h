// What the routes to the external receiver use of the trace pin manager of
// either SoC generation: which trace function each pin serves and the
// programming of the pads. The members are declared in slot order; each
// generation's pin manager states its function types and pin indexes.
//
// Third generation: function types 4 and 6 are single pins, 5 a data pin
// with a data index 0 to 31; pin indexes 0 to 33: 0 and 1 data 0 and 1, 2
// the type-4 pin, 3 the type-6 pin, 4 to 33 data 2 to 31.
//
// Second generation (corvane2 target_drm.h): ReserveFunction takes a
// function code and the port width to select a pinout for, the data index
// of AllocatePin is the pin's value, and UnreserveAll writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device_platform.h"

namespace EvxTrace {

class PinManager_t {
public:
    virtual ~PinManager_t() = default;
    // Marks the function's pad for the next ProgramPins.
    virtual bool ReserveFunction(uint32_t type, uint32_t dataIndex, std::string& error) = 0;
    // Takes a free pin, or one the type holds already, for the function.
    virtual bool AllocatePin(uint32_t pinIndex, uint32_t type, uint32_t dataIndex, std::string& error) = 0;
    virtual void ReleasePin(uint32_t pinIndex) = 0;
    virtual void ReleasePinsOfType(uint32_t type) = 0;
    virtual std::vector<uint32_t> GetPinsForFunction(uint32_t type) = 0;
    virtual bool ProgramPins(std::string& error) = 0;
    // Gives every pad back its own configuration at the next ProgramPins.
    virtual bool UnreserveAll(std::string& error) = 0;
    // The SoC's pinout entries: "<transmitter>=<pin>,<pin>,...", several
    // joined by ";".
    virtual IDevicePlatform_t::NameValueList GetPinouts() = 0;
    // The data-pin counts the pinouts offer the transmitter, ascending.
    virtual std::vector<uint32_t> GetPortWidthsForTransmitter(const std::string& name, std::string& error) = 0;
};

}  // namespace EvxTrace
