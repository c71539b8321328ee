// The simulated parts of the process, one per name, behind the C controls:
// each a memory map, a flash controller and a core behind one bus, a debug
// port in front of it, the reset pin, the bus-error range and the access
// log, under a lock of its own.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "SimTarget.h"
#include "cortex_core.h"
#include "debug_access_port.h"
#include "flash_controller.h"
#include "memory_map.h"
#include "part_options.h"
#include "platform/environment.h"
#include "stand_in_support/call_log.h"
#include "stand_in_support/scenario_words.h"

using SimTargetModel::PartOptions;

// The debug port's bus (Read, Write: logged, the running core let on first)
// and the core's (Load, Store: unlogged); both reach the core's registers,
// the memory map and the bus-error range.
struct SimTarget : SimTargetModel::Bus, SimTargetModel::CoreBus {
    explicit SimTarget(std::string name) : name(std::move(name)) {}

    bool Read(uint32_t address, uint32_t size, uint32_t& value) override
    {
        LetCoreRun();
        const bool done = Load(address, size, value);
        Log('R', address, size, done ? value : 0, done);
        return done;
    }

    bool Write(uint32_t address, uint32_t size, uint32_t value) override
    {
        LetCoreRun();
        const bool done = Store(address, size, value);
        Log('W', address, size, value, done);
        return done;
    }

    bool Load(uint32_t address, uint32_t size, uint32_t& value) override
    {
        value = 0;
        if (InErrorRange(address)) {
            return false;
        }
        if (SimTargetModel::CortexCore::Claims(address)) {
            return core.ReadRegister(address, size, value);
        }
        return SimTargetModel::FlashController::Claims(address) ? flash.Read(address, size, value)
                                                                : memory.Read(address, size, value);
    }

    bool Store(uint32_t address, uint32_t size, uint32_t value) override
    {
        if (InErrorRange(address)) {
            return false;
        }
        if (SimTargetModel::CortexCore::Claims(address)) {
            return core.WriteRegister(address, size, value);
        }
        return SimTargetModel::FlashController::Claims(address) ? flash.Write(address, size, value)
                                                                : memory.Write(address, size, value);
    }

    // SYSRESETREQ and the rising edge of nSRST: the system control and the
    // flash controller as at power-on, then the core.
    void SystemReset()
    {
        memory.SystemReset(options);
        flash.Reset();
        core.Reset();
    }

    // A running core goes on while the debugger reaches the bus.
    void LetCoreRun()
    {
        if (!core.Halted()) {
            core.Advance(options.runRate);
        }
    }

    bool InErrorRange(uint32_t address) const
    {
        return errorFirst <= errorLast && address >= errorFirst && address <= errorLast;
    }

    void Log(char kind, uint32_t address, uint32_t size, uint32_t value, bool done)
    {
        char line[40];
        std::snprintf(line, sizeof line, "%c%u %08x %08x%s\n", kind, size, address, value, done ? "" : " !");
        log += line;
    }

    const std::string name;
    std::mutex lock;
    PartOptions options;
    SimTargetModel::MemoryMap memory;
    SimTargetModel::FlashController flash{memory, options};
    std::string log;
    SimTargetModel::CortexCore core{*this, options, log, [this] { SystemReset(); }};
    SimTargetModel::DebugAccessPort port{*this, options};
    uint32_t errorFirst = 1;
    uint32_t errorLast = 0;
};

namespace {

// Each option: its name, where it is kept and the largest value it takes.
struct OptionRow {
    const char* name;
    uint32_t PartOptions::*value;
    uint32_t largest;
};

constexpr uint32_t kAny = 0xFFFFFFFF;
constexpr uint32_t kMemory = SimTargetModel::kLargestMemory;

constexpr OptionRow kOptions[] = {
    {"idcode-swd", &PartOptions::idcodeSwd, kAny},
    {"idcode-jtag", &PartOptions::idcodeJtag, kAny},
    {"ap-idr", &PartOptions::apIdr, kAny},
    {"ap-base", &PartOptions::apBase, kAny},
    {"flash-size", &PartOptions::flashSize, kMemory},
    {"sram-size", &PartOptions::sramSize, kMemory},
    {"did0", &PartOptions::did0, kAny},
    {"did1", &PartOptions::did1, kAny},
    {"dc0", &PartOptions::dc0, kAny},
    {"did0-alt", &PartOptions::did0Alt, kAny},
    {"rom-cid", &PartOptions::romCid, kAny},
    {"run-rate", &PartOptions::runRate, kAny},
    {"regrdy-delay", &PartOptions::regrdyDelay, kAny},
    {"reset-reads", &PartOptions::resetReads, kAny},
    {"flash-busy-reads", &PartOptions::flashBusyReads, kAny},
    {"flash-page-code", &PartOptions::flashPageCode, 7},
    {"loader-select", &PartOptions::loaderSelect, 1},
};

int32_t SetOptionLocked(SimTarget& target, const std::string& name, uint32_t value)
{
    for (const OptionRow& row : kOptions) {
        if (name == row.name) {
            if (value > row.largest) {
                return -1;
            }
            target.options.*row.value = value;
            target.memory.Apply(target.options);
            return 0;
        }
    }
    return -1;
}

// One line of the scenario file; the fault, "" when it was good.
std::string ApplyScenarioLine(SimTarget& target, const std::string& line)
{
    std::istringstream words(line);
    std::string control;
    words >> control;
    if (control.empty() || control[0] == '#') {
        return "";
    }
    if (control == "option") {
        std::string name, value;
        words >> name >> value;
        const std::optional<uint32_t> number = StandInSupport::Word32(value);
        if (!number || SetOptionLocked(target, name, *number) != 0) {
            return "option <name> <value> expected, with a known name";
        }
        return "";
    }
    if (control == "poke") {
        std::string address, hex, word;
        words >> address;
        while (words >> word) {
            hex += word;
        }
        const std::optional<uint32_t> start = StandInSupport::Word32(address);
        const std::optional<std::vector<unsigned char>> bytes = StandInSupport::HexBytes(hex);
        if (!start || !bytes || bytes->empty()) {
            return "poke <address> <hex bytes> expected";
        }
        if (!target.memory.Poke(*start, bytes->data(), static_cast<uint32_t>(bytes->size()))) {
            return "poke outside the memory map";
        }
        return "";
    }
    return "no control " + control;
}

// A line that does not apply is reported on the standard error stream and
// skipped; the others still apply.
void ApplyScenario(SimTarget& target)
{
    const std::optional<std::string> path = Platform::GetEnvironmentVariable("SIM_TARGET_SCENARIO");
    if (!path || path->empty()) {
        return;
    }
    std::ifstream file(*path);
    if (!file) {
        std::fprintf(stderr, "sim_target %s: scenario %s cannot be read\n", target.name.c_str(), path->c_str());
        return;
    }
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        const std::string fault = ApplyScenarioLine(target, line);
        if (!fault.empty()) {
            std::fprintf(stderr, "sim_target %s: scenario %s line %d: %s\n", target.name.c_str(), path->c_str(),
                         number, fault.c_str());
        }
    }
}

void ResetLocked(SimTarget& target)
{
    target.options = PartOptions{};
    target.memory.PowerOn(target.options);
    target.flash.Reset();
    target.core.PowerOn();
    target.port.Reset();
    target.errorFirst = 1;
    target.errorLast = 0;
    target.log.clear();
    ApplyScenario(target);
}

struct Registry {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<SimTarget>> targets;
};

// Never destroyed: a stand-in may call in at exit.
Registry& TheRegistry()
{
    static Registry& registry = *new Registry;
    return registry;
}

// Runs the body under the target's lock; the failure value for a null
// target or when memory runs out, so that nothing leaves the library.
template <typename Result, typename Body>
Result Locked(SimTarget* target, Result failure, Body body) noexcept
{
    if (target == nullptr) {
        return failure;
    }
    try {
        std::lock_guard<std::mutex> hold(target->lock);
        return body(*target);
    } catch (...) {
        return failure;
    }
}

template <typename Body>
void Locked(SimTarget* target, Body body) noexcept
{
    Locked<int>(target, 0, [&](SimTarget& held) {
        body(held);
        return 0;
    });
}

}  // namespace

QX_EXPORT_C SimTarget* SimTarget_Get(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    try {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> hold(registry.lock);
        std::unique_ptr<SimTarget>& target = registry.targets[name];
        if (target == nullptr) {
            auto made = std::make_unique<SimTarget>(name);
            ResetLocked(*made);
            target = std::move(made);
        }
        return target.get();
    } catch (...) {
        return nullptr;
    }
}

QX_EXPORT_C void SimTarget_Reset(SimTarget* target)
{
    Locked(target, ResetLocked);
}

QX_EXPORT_C int32_t SimTarget_SetOption(SimTarget* target, const char* name, uint32_t value)
{
    return Locked<int32_t>(target, -1, [&](SimTarget& held) {
        return name != nullptr ? SetOptionLocked(held, name, value) : -1;
    });
}

QX_EXPORT_C int32_t SimTarget_Poke(SimTarget* target, uint32_t address, const uint8_t* bytes, uint32_t count)
{
    return Locked<int32_t>(target, -1,
                           [&](SimTarget& held) { return held.memory.Poke(address, bytes, count) ? 0 : -1; });
}

QX_EXPORT_C int32_t SimTarget_Peek(SimTarget* target, uint32_t address, uint8_t* bytes, uint32_t count)
{
    return Locked<int32_t>(target, -1,
                           [&](SimTarget& held) { return held.memory.Peek(address, bytes, count) ? 0 : -1; });
}

QX_EXPORT_C int32_t SimTarget_BusRead(SimTarget* target, uint32_t address, uint32_t size, uint32_t* value)
{
    return Locked<int32_t>(target, 1, [&](SimTarget& held) {
        uint32_t read = 0;
        const bool done = held.Read(address, size, read);
        if (value != nullptr) {
            *value = read;
        }
        return done ? 0 : 1;
    });
}

QX_EXPORT_C int32_t SimTarget_BusWrite(SimTarget* target, uint32_t address, uint32_t size, uint32_t value)
{
    return Locked<int32_t>(target, 1, [&](SimTarget& held) { return held.Write(address, size, value) ? 0 : 1; });
}

QX_EXPORT_C void SimTarget_InjectAck(SimTarget* target, uint32_t ack, uint32_t skip, uint32_t count)
{
    Locked(target, [&](SimTarget& held) { held.port.InjectAck(ack, skip, count); });
}

QX_EXPORT_C void SimTarget_SetBusError(SimTarget* target, uint32_t first, uint32_t last)
{
    Locked(target, [&](SimTarget& held) {
        held.errorFirst = first;
        held.errorLast = last;
    });
}

QX_EXPORT_C uint32_t SimTarget_AccessLog(SimTarget* target, char* buffer, uint32_t capacity)
{
    return Locked<uint32_t>(target, 0,
                            [&](SimTarget& held) { return StandInSupport::CopyLog(held.log, buffer, capacity); });
}

QX_EXPORT_C void SimTarget_ClearLog(SimTarget* target)
{
    Locked(target, [](SimTarget& held) { held.log.clear(); });
}

QX_EXPORT_C uint32_t SimTarget_SwdRequest(SimTarget* target, uint8_t request, uint32_t* data)
{
    return Locked<uint32_t>(target, 0, [&](SimTarget& held) {
        uint32_t read = 0;
        const uint32_t ack = held.port.SwdRequest(request, read);
        if (data != nullptr) {
            *data = read;
        }
        return ack;
    });
}

QX_EXPORT_C void SimTarget_SwdWriteData(SimTarget* target, uint32_t data)
{
    Locked(target, [&](SimTarget& held) { held.port.SwdWriteData(data); });
}

QX_EXPORT_C uint64_t SimTarget_JtagCapture(SimTarget* target, uint32_t instruction)
{
    return Locked<uint64_t>(target, 0, [&](SimTarget& held) { return held.port.JtagCapture(instruction); });
}

QX_EXPORT_C void SimTarget_JtagUpdate(SimTarget* target, uint32_t instruction, uint64_t value)
{
    Locked(target, [&](SimTarget& held) { held.port.JtagUpdate(instruction, value); });
}

QX_EXPORT_C void SimTarget_Advance(SimTarget* target, uint32_t count)
{
    Locked(target, [&](SimTarget& held) { held.core.Advance(count); });
}

QX_EXPORT_C uint32_t SimTarget_GetCoreRegister(SimTarget* target, uint32_t selector)
{
    return Locked<uint32_t>(target, 0, [&](SimTarget& held) {
        uint32_t value = 0;
        held.core.GetRegister(selector, value);
        return value;
    });
}

QX_EXPORT_C int32_t SimTarget_SetCoreRegister(SimTarget* target, uint32_t selector, uint32_t value)
{
    return Locked<int32_t>(target, -1,
                           [&](SimTarget& held) { return held.core.SetRegister(selector, value) ? 0 : -1; });
}

QX_EXPORT_C void SimTarget_ResetPin(SimTarget* target, int32_t level)
{
    Locked(target, [&](SimTarget& held) {
        if (level == 0) {
            held.core.HoldInReset(true);
        } else if (held.core.HeldInReset()) {
            held.core.HoldInReset(false);
            held.SystemReset();
        }
    });
}

QX_EXPORT_C int32_t SimTarget_IsHalted(SimTarget* target)
{
    return Locked<int32_t>(target, 0, [](SimTarget& held) { return held.core.Halted() ? 1 : 0; });
}
