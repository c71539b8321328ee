// The SoCs the simulation can be: for each, its identification code, the
// processors a host's configuration names on a board of it, and its debug
// cells with the model of each at its place. The numbers describe the
// hardware; the platform library that drives it has its own tables, which
// must agree (corvane3's tests check that every cell of its tables has the
// model of its kind here).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace EmuTgtLinkSimulation {

// What a SoC's TAP reports as its processor id; the TAP of every SoC's board
// is the processor "tap", and its identification register TAPSEL_TAPID
// reads the SoC's identification code.
constexpr uint32_t kSocTapProcessorId = 0x3C000000;
constexpr const char* kSocTapIdRegister = "TAPSEL_TAPID";

// The SoC's debug access port, the memory-mapped cells' processor: every
// other processor of a board answers its adapter as its debug port's.
constexpr const char* kSocDebugPort = "CsDap_0";

struct SocProcessor {
    const char* name;
    // What the processor's description reports: its family and subfamily.
    uint32_t processorId;
    // Whether its adapter has the Arm face.
    bool arm;
    // Its number in the host's processor numbering (HostProcessorNumbers.h),
    // 0 where the host gives none.
    uint32_t number = 0;
    // Whether it has only the registers of the cells placed on it.
    bool closedRegisterSet = false;
};

// A cell's model at its place: on a page of one of the SoC's processors (the
// debug access port, for the memory-mapped cells).
struct SocCell {
    const char* name;
    const char* kind;
    const char* processor;
    uint16_t page;
    uint64_t base;
    const char* parameters;
};

// A core's trace unit at its place, tracing the core of that name.
struct SocTraceUnit {
    const char* core;
    const char* kind;
    const char* processor;
    uint16_t page;
    uint64_t base;
};

// A trace source (a cell or a core) and the trace buffer router its trace
// reaches.
struct SocTraceLink {
    const char* source;
    const char* router;
};

struct SocMap {
    const char* name;
    // What the TAP's identification register reads.
    uint32_t deviceId;
    std::vector<SocProcessor> processors;
    std::vector<SocCell> cells;
    std::vector<SocTraceLink> traceLinks;
    std::vector<SocTraceUnit> traceUnits;
};

// The map of the SoC of that name ("vell1", "vell1pg2", "vell2", "vell3"),
// or null.
const SocMap* FindSocMap(const std::string& name);

// The processor of the SoC's map by name, or null.
const SocProcessor* FindSocProcessor(const SocMap& map, const std::string& name);

}  // namespace EmuTgtLinkSimulation
