// The library's Debug* entry points as the exports call them: the open,
// initialisation and close of the link, its kind and what the
// initialisation found. These may throw; the exports catch everything.
#pragma once

#include <cstdint>

#include "TetherLib.h"

namespace TetherLib {

// The link arguments the open and the unlock take: a frequency from 91 Hz to
// 6 MHz, an interface index below 8.
constexpr uint32_t kLowestFrequencyHz = 91;
constexpr uint32_t kHighestFrequencyHz = 6000000;
constexpr uint32_t kIndexLimit = 8;

uint32_t DebugEnum(TetherEnumEntry* entries, uint32_t capacity, uint32_t* count);
uint32_t DebugOpen(uint32_t frequencyHz, const char* description, uint32_t mode);
uint32_t DebugOpenByIndex(uint32_t frequencyHz, uint32_t mode, uint32_t index);
uint32_t DebugClose();
uint32_t DebugInit(uint32_t accessCheckMode);
uint32_t DebugInitEx(uint32_t accessCheckMode, uint32_t clockHz);
uint32_t DebugTypeGet();
uint32_t DebugGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision);

// The interface at that index of the list (index below kIndexLimit): the
// list's status, TETHER_STATUS_BAD_ARGUMENT when fewer are listed.
uint32_t ListedInterface(uint32_t index, TetherEnumEntry& entry);

}  // namespace TetherLib
