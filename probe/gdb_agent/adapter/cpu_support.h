// The register map of one core kind, as GDB numbers the registers without a
// target description, and the names of the debugger-driver files of a board's
// devices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board_database.h"

namespace PYL_GDB_AGENT {

// The driver register id of a GDB register the driver does not provide.
constexpr uint32_t kNoDriverRegister = 9999;

// A register's value as its size keeps it: 1 to 3 bytes the low ones, any
// other size all 32 bits.
uint32_t MaskToSize(uint32_t value, uint32_t size);

class CpuSupport {
public:
    // The map of a processor id (a PROC_ID_), null for a kind without one.
    static std::unique_ptr<CpuSupport> ForProcessor(uint32_t procId);

    uint32_t RegisterCount() const { return count_; }
    // The byte size of the all-registers block.
    uint32_t BlockSize() const { return blockSize_; }
    // GDB's number of the program counter.
    uint32_t PcRegister() const { return pcRegister_; }
    // For a number below RegisterCount.
    uint32_t DriverId(uint32_t number) const { return ids_[number]; }
    uint32_t Size(uint32_t number) const { return sizes_[number]; }

private:
    CpuSupport(uint32_t count, const uint32_t* ids, const uint32_t* sizes, uint32_t blockSize, uint32_t pcRegister)
        : count_(count), ids_(ids), sizes_(sizes), blockSize_(blockSize), pcRegister_(pcRegister)
    {
    }

    uint32_t count_;
    const uint32_t* ids_;
    const uint32_t* sizes_;
    uint32_t blockSize_;
    uint32_t pcRegister_;
};

// The driver file's family part for the probe connection ("pylh_driver" for
// the ECOM kinds, "pylk_driver" for the pods) and CPU part for the device's
// processor id; "" for none.
std::string DriverFamilyPart(ConnectionKind kind);
std::string DriverCpuPart(uint32_t procId);
// root + "/probe/drivers/" + family part + CPU part + ".dvr", normalised; ""
// when either part is missing.
std::string DriverFilePath(const std::string& root, ConnectionKind kind, uint32_t procId);

}  // namespace PYL_GDB_AGENT
