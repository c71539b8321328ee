// The FlashFernhi stand-in: a FlashDevice that programs the flash of a
// Fernhi part through its flash controller's registers, reached only through
// the IFlashProgrammerUtility it was given. Each page is erased once per
// write phase, at its first write; words are programmed one at a time, a
// partial word padded with 0xFF (programming only clears bits). Every call
// is logged (FlashFernhiTesting.h), and appended to the file FLASH_FERNHI_LOG
// names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "FlashFernhi.h"
#include "FlashFernhiTesting.h"
#include "stand_in_support/call_log.h"

namespace {

// The system control's first device capabilities (flash size / 2 KiB - 1 in
// bits 15:0) and the flash properties (page size 1 KiB << bits 18:16).
constexpr uint32_t kDeviceCapabilities0 = 0x400FE008;
constexpr uint32_t kFlashProperties = 0x400FDFC0;
// The flash controller: address, data, control with its write key.
constexpr uint32_t kFma = 0x400FD000;
constexpr uint32_t kFmd = 0x400FD004;
constexpr uint32_t kFmc = 0x400FD008;
constexpr uint32_t kWriteKey = 0xA4420000;
constexpr uint32_t kProgramWord = 1u << 0;
constexpr uint32_t kErasePage = 1u << 1;
// ReadValue's and WriteValue's size of a 32-bit word (2 x 2 bytes).
constexpr uint32_t kWordSize = 2;
constexpr int kBusyPolls = 1000;

struct State {
    std::mutex lock;
    std::string callLog;
    bool failCreate = false;
};

State& TheState()
{
    static State& state = *new State;
    return state;
}

void Log(const std::string& line)
{
    State& state = TheState();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.callLog += line + '\n';
    const char* path = std::getenv("FLASH_FERNHI_LOG");
    if (path != nullptr && *path != '\0') {
        if (FILE* file = std::fopen(path, "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
}

std::string Hex(uint64_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

bool ReadWord(IFlashProgrammerUtility& utility, uint32_t address, uint32_t& value)
{
    uint8_t bytes[4] = {};
    if (!utility.ReadValue(address, bytes, kWordSize)) {
        return false;
    }
    value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

// The property's answer is "1"; the utility's buffer given back.
bool PropertyIsOne(IFlashProgrammerUtility& utility, const char* name)
{
    char* answer = utility.GetValueOfProperty(name);
    const bool one = answer != nullptr && std::strcmp(answer, "1") == 0;
    utility.FreeMemory(answer);
    return one;
}

class FernhiFlash final : public FlashDevice {
public:
    FernhiFlash(IFlashProgrammerUtility& utility, uint32_t size, uint32_t pageSize)
        : utility_(utility), size_(size), pageSize_(pageSize)
    {
    }

    bool Prepare() override
    {
        Log("Prepare");
        return true;
    }

    bool IsFlashRange(uint64_t address, const uint8_t*, uint32_t length) override
    {
        const bool flash = length > 0 && address < size_ && address + length <= size_;
        Log("IsFlashRange " + Hex(address) + " " + std::to_string(length) + " " + (flash ? "1" : "0"));
        return flash;
    }

    bool Program(const uint32_t* data, uint32_t address, uint32_t length, uint16_t) override
    {
        Log("Program " + Hex(address) + " " + std::to_string(length));
        if (data == nullptr || static_cast<uint64_t>(address) + length > size_) {
            return false;
        }
        for (uint32_t word = address & ~3u; word < address + length; word += 4) {
            if (!ErasedInPhase(word & ~(pageSize_ - 1))) {
                return false;
            }
            uint32_t value = 0;
            for (uint32_t lane = 0; lane < 4; ++lane) {
                const uint32_t at = word + lane;
                const uint32_t byte = at >= address && at < address + length ? data[at - address] & 0xFF : 0xFF;
                value |= byte << (8 * lane);
            }
            if (!utility_.WriteValue(kFmd, value, kWordSize) || !utility_.WriteValue(kFma, word, kWordSize) ||
                !Start(kProgramWord)) {
                return false;
            }
        }
        return true;
    }

    bool SetPhase(int32_t phase) override
    {
        Log("SetPhase " + std::to_string(phase));
        if (phase == 1) {
            erased_.clear();
            const bool resetBefore = PropertyIsOne(utility_, "FlashResetBeforeLoadSetting");
            char* erase = utility_.GetValueOfProperty("FlashEraseSelection");
            utility_.FreeMemory(erase);
            if (resetBefore && !utility_.Reset()) {
                return false;
            }
            return utility_.Halt();
        }
        if (phase == 2 && PropertyIsOne(utility_, "FlashResetAfterLoadSetting")) {
            return utility_.Reset();
        }
        return true;
    }

private:
    // Erases the page at its first write of the phase.
    bool ErasedInPhase(uint32_t page)
    {
        if (erased_.count(page) != 0) {
            return true;
        }
        if (!utility_.WriteValue(kFma, page, kWordSize) || !Start(kErasePage)) {
            return false;
        }
        erased_.insert(page);
        return true;
    }

    // Starts the operation and waits until its bit clears.
    bool Start(uint32_t operation)
    {
        if (!utility_.WriteValue(kFmc, kWriteKey | operation, kWordSize)) {
            return false;
        }
        for (int poll = 0; poll < kBusyPolls; ++poll) {
            uint32_t control = 0;
            if (!ReadWord(utility_, kFmc, control)) {
                return false;
            }
            if ((control & operation) == 0) {
                return true;
            }
        }
        utility_.DisplayError("the flash controller stays busy");
        return false;
    }

    IFlashProgrammerUtility& utility_;
    uint32_t size_;
    uint32_t pageSize_;
    std::set<uint32_t> erased_;
};

}  // namespace

QX_EXPORT_C FlashDevice* CreateFlashDevice(const char*, const char*, const char*, IFlashProgrammerUtility* utility)
{
    // Nothing thrown leaves the library: the utility's reads and the log's
    // texts are inside the guard, as the device's making is.
    try {
        bool refused = false;
        {
            State& state = TheState();
            const std::lock_guard<std::mutex> hold(state.lock);
            refused = state.failCreate;
        }
        uint32_t capabilities = 0;
        uint32_t properties = 0;
        if (refused || utility == nullptr || !ReadWord(*utility, kDeviceCapabilities0, capabilities) ||
            !ReadWord(*utility, kFlashProperties, properties)) {
            Log("CreateFlashDevice 0");
            return nullptr;
        }
        const uint32_t size = ((capabilities & 0xFFFF) + 1) * 2048;
        const uint32_t pageSize = 1024u << ((properties >> 16) & 7);
        Log("CreateFlashDevice " + std::to_string(size) + " " + std::to_string(pageSize));
        return new FernhiFlash(*utility, size, pageSize);
    } catch (...) {
        return nullptr;
    }
}

QX_EXPORT_C uint32_t FlashFernhiTest_CallLog(char* buffer, uint32_t capacity)
{
    State& state = TheState();
    const std::lock_guard<std::mutex> hold(state.lock);
    return StandInSupport::CopyLog(state.callLog, buffer, capacity);
}

QX_EXPORT_C void FlashFernhiTest_Fail(const char* call)
{
    State& state = TheState();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.failCreate = call != nullptr && std::strcmp(call, "CreateFlashDevice") == 0;
}

QX_EXPORT_C void FlashFernhiTest_Reset()
{
    State& state = TheState();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.callLog.clear();
    state.failCreate = false;
}
