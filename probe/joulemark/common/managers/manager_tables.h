// What the measurement managers take from the probe's hardware version: the
// versions each manager accepts with the values it then uses, and the
// calibration loads it measures, as data, a row a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Joulemark {

// A value taken from the manager parameters rather than from the row.
constexpr uint32_t kFromParameters = std::numeric_limits<uint32_t>::max();

// One hardware version a manager accepts. Fields a manager does not hold
// are 0 in its table.
struct HardwareRow {
    uint32_t hardware;
    uint32_t supplyVoltage;         // mV; kFromParameters: the parameter, checked
    uint32_t range;                 // kFromParameters: the parameter
    uint32_t digitalSetting;        // kFromParameters: digitalCapable
    uint32_t maximumCurrent;        // mA
    bool probeMustSupplyPower;
    bool refusesEnergyAndState;     // mode 2
};

// clang-format off
constexpr HardwareRow kRfloHardware[] = {
    // hardware  supply (mV)      range            digital          max  power  no mode 2
    {33,         kFromParameters, kFromParameters, kFromParameters, 0,   false, false},
    {35,         3300,            0,               1,               0,   false, false},
};

constexpr HardwareRow kFernhiHardware[] = {
    // hardware  supply (mV)      range  digital          max (mA)  power  no mode 2
    {33,         kFromParameters, 0,     kFromParameters, 100,      true,  false},
    {40,         3300,            0,     0,               75,       false, false},
    {45,         3300,            0,     2,               75,       false, true},
};

constexpr HardwareRow kNoJMHardware[] = {
    // hardware  supply  range  digital          max  power  no mode 2
    {33,         0,      0,     kFromParameters, 0,   false, false},
    {35,         0,      0,     1,               0,   false, false},
    {40,         0,      0,     0,               0,   false, false},
    {43,         0,      0,     1,               0,   false, false},
};
// clang-format on

// One of the probe's built-in calibration loads: its resistance and the
// number IEmulatorComm::Calibrate switches it in by.
struct CalibrationResistor {
    double ohms;  // kNoLoad: none
    uint16_t index;
};

constexpr double kNoLoad = std::numeric_limits<double>::max();
// Any range of the parameters.
constexpr uint32_t kAnyRange = std::numeric_limits<uint32_t>::max();
constexpr std::size_t kMostCalibrationLoads = 3;

// The loads a manager measures on a hardware version in a range, in the
// order it measures them. The first row that fits is taken.
struct CalibrationLoadRow {
    uint32_t hardware;
    uint32_t range;  // kAnyRange for every range
    std::size_t count;
    CalibrationResistor loads[kMostCalibrationLoads];
};

// clang-format off
constexpr CalibrationLoadRow kRfloCalibrationLoads[] = {
    // hardware  range      loads
    {33,         0,         3, {{kNoLoad, 0}, {2200.0, 4}, {82.0, 1}}},
    {33,         kAnyRange, 3, {{kNoLoad, 0}, {2200.0, 4}, {36.865, 2}}},
    {35,         kAnyRange, 3, {{kNoLoad, 0}, {2200.0, 4}, {82.0, 1}}},
};

constexpr CalibrationLoadRow kFernhiCalibrationLoads[] = {
    // hardware  range      loads
    {33,         kAnyRange, 3, {{2200.0, 4}, {82.0, 1}, {kNoLoad, 0}}},
    {40,         kAnyRange, 2, {{2200.0, 1}, {kNoLoad, 0}}},
    {45,         kAnyRange, 2, {{2200.0, 1}, {kNoLoad, 0}}},
};
// clang-format on

}  // namespace Joulemark
