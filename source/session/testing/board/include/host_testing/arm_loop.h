// The program the host tests run on a simulated Arm core and what its trace
// shows: a loop written into the core's memory with the core set at its
// start, as a debugger leaves it, and the program addresses of a decoder's
// rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EmuTgtLink.h"
#include "platform/dynamic_library.h"
#include "qx_testing/temporary_folder.h"

namespace HostTesting {

// An export of a library loaded by name (and kept loaded); null when either
// is missing.
template <typename Function>
Function Bound(const char* library, const char* name)
{
    return reinterpret_cast<Function>(Platform::FindSymbol(Platform::OpenLibrary(library), name));
}

// The processor's adapter, as the debugger reaches the target.
inline Qx::Kel::Lumen::TargetAdapter* Adapter(const std::string& processor)
{
    const auto newTgtAccess = Bound<NewTgtAccess_t>("EmuTgtLink", "NewTgtAccess");
    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
    return newTgtAccess != nullptr && newTgtAccess(processor.c_str(), &adapter) == 0 ? adapter : nullptr;
}

inline bool WriteWords(Qx::Kel::Lumen::TargetAdapter& adapter, uint16_t page, uint32_t address,
                       const std::vector<uint32_t>& words)
{
    return adapter.WriteMemory(words.data(), address, static_cast<uint32_t>(4 * words.size()), page) == 0;
}

inline bool SetRegister(Qx::Kel::Lumen::TargetAdapter& adapter, const char* name, uint32_t value)
{
    uint32_t id = 0;
    return adapter.GetRegisterId(name, &id) == 0 && adapter.WriteRegister(id, value) == 0;
}

// A program image as the image reader takes it: the bytes of memory from
// address 0.
inline std::string ImageOf(uint32_t address, const std::vector<uint32_t>& words)
{
    std::string image(address, '\0');
    for (const uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            image.push_back(static_cast<char>(word >> shift));
        }
    }
    return image;
}

// The A32 loop: ADD r0, r0, #1; CMP r0, #4; BNE back to the ADD; NOP; B to
// itself. From r0 = 0 it goes round four times, then idles.
constexpr uint32_t kA32Loop = 0x1000;
const std::vector<uint32_t> kA32LoopWords = {0xE2800001, 0xE3500004, 0x1AFFFFFC, 0xE320F000, 0xEAFFFFFE};

// Four rounds of the loop, then the NOP and the idle branch.
const std::vector<uint64_t> kA32LoopRun = {0x1000, 0x1004, 0x1008, 0x1000, 0x1004, 0x1008, 0x1000,
                                           0x1004, 0x1008, 0x1000, 0x1004, 0x1008, 0x100C, 0x1010};

// The loop loaded at kA32Loop with r0 clear and the core stopped there; its
// image written to the program file for the decoder.
inline void LoadA32Loop(const std::string& cpu, const std::string& programFile)
{
    Qx::Kel::Lumen::TargetAdapter* adapter = Adapter(cpu);
    ASSERT_NE(adapter, nullptr);
    ASSERT_TRUE(WriteWords(*adapter, 0, kA32Loop, kA32LoopWords));
    ASSERT_TRUE(SetRegister(*adapter, "PC", kA32Loop));
    ASSERT_TRUE(SetRegister(*adapter, "R0", 0));
    QxTesting::WriteFile(programFile, ImageOf(kA32Loop, kA32LoopWords));
}

// The value of a cell of the row, little-endian hex as the rows show it; 0
// when the row has none.
inline uint64_t CellValue(const std::string& row, const std::string& column)
{
    const std::size_t start = row.find(column + "=");
    if (start == std::string::npos) {
        return 0;
    }
    const std::size_t from = start + column.size() + 1;
    const std::string hex = row.substr(from, row.find(' ', from) - from);
    uint64_t value = 0;
    for (std::size_t byte = hex.size() / 2; byte-- > 0;) {
        value = value << 8 | std::stoul(hex.substr(2 * byte, 2), nullptr, 16);
    }
    return value;
}

// The program addresses of the rows, between the start and the end of the
// trace.
inline std::vector<uint64_t> ProgramAddresses(const std::vector<std::string>& rows)
{
    std::vector<uint64_t> addresses;
    for (const std::string& row : rows) {
        if (row.find("Program Address=") != std::string::npos) {
            addresses.push_back(CellValue(row, "Program Address"));
        }
    }
    return addresses;
}

}  // namespace HostTesting
