// The target access bundle: the one way the hardware drivers of a platform
// library reach target memory and CPU registers. A target builds a bundle
// over the target adapter of its component and the component's memory page,
// hands it to its drivers and deletes it after they are closed; the drivers
// only borrow it.
//
// The bundle hides the adapter's split into a 32-bit and a 64-bit face, the
// lookup of a register's id by its name, and the bookkeeping of the last
// access result, taerror, which drivers print in their access trace lines
// (access_trace.h). It never throws and never logs.
//
// Every access answers 0 for success, the adapter's non-zero result, or
// kTaBadParameter: without the adapter's 64-bit face for an address above
// 0xFFFFFFFF or a 64-bit access, and for a null adapter, output, value or
// register name (then the adapter is not called). Every access writes its
// result into the bundle's taerror, success included.
#pragma once

#include <cstdint>

#include "EmuTgtLink.h"

// Results of the bundle's own ("Bad parameter passed to IP driver" and
// "Memory allocation error" of the drivers' result table).
constexpr int32_t kTaBadParameter = 2;
constexpr int32_t kTaOutOfMemory = 7;

// The position of an accessor in its group says which operation drivers call
// on it: memory and register groups alike, and the block group.
constexpr int kTaRead64 = 0;
constexpr int kTaRead32 = 1;
constexpr int kTaWrite64 = 4;
constexpr int kTaWrite32 = 5;
constexpr int kTaReadBlock = 1;

// Accessor of target memory by address, on the bundle's page. Addresses up
// to 0xFFFFFFFF use the adapter's 32-bit calls, higher ones its 64-bit face.
struct TaMemAccess_t {
    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;  // not owned
    uint8_t page = 0;
    int32_t* taerror = nullptr;  // the bundle's

    int32_t Read32(uint64_t address, uint32_t* value);
    int32_t Write32(uint64_t address, const uint32_t* value);
    // Always through the 64-bit face, the lower word first.
    int32_t Read64(uint64_t address, uint64_t* value);
    int32_t Write64(uint64_t address, uint64_t value);
    // length bytes into the buffer; length goes to the adapter unchanged.
    int32_t ReadBlock(uint64_t address, uint32_t* buffer, uint32_t length);
};

// Accessor of a CPU register by name; the id is looked up on every access,
// and a failed lookup ends the access with its result.
struct TaRegAccess_t {
    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;  // not owned
    int32_t* taerror = nullptr;  // the bundle's

    int32_t Read32(const char* name, uint32_t* value);
    int32_t Write32(const char* name, const uint32_t* value);
    // Through the 64-bit face.
    int32_t Read64(const char* name, uint64_t* value);
    int32_t Write64(const char* name, uint64_t value);
};

// All twenty accessors share the adapter and the taerror word.
struct TargetAccess_t {
    TargetAccess_t(Qx::Kel::Lumen::TargetAdapter* adapter, uint8_t page);
    // The accessors point at this bundle's taerror.
    TargetAccess_t(const TargetAccess_t&) = delete;
    TargetAccess_t& operator=(const TargetAccess_t&) = delete;

    int32_t GetTaError() const { return taerror; }
    uint8_t GetPage() const { return page; }

    TaMemAccess_t mem[8];
    TaRegAccess_t reg[8];
    TaMemAccess_t block[4];
    uint8_t page;
    // The result of the latest access through any accessor; 0 after
    // construction.
    int32_t taerror;
};

// What a target hands a C-style driver: the bundle (not owned) and the base
// address of the hardware block, 0 for access by register name.
struct IpTargetAccess_t {
    TargetAccess_t* access;
    uint64_t base;
};
