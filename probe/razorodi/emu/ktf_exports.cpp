// The 30 exports of the debugger host's driver interface. Every export
// works on the one driver state of the process and ignores the handle it
// is passed; nothing thrown leaves one: a thrown text becomes the pending
// error and the export answers its failure value.
#include <cstring>
#include <exception>
#include <type_traits>

#include "KtfDriver.h"
#include "breakpoints.h"
#include "driver_state.h"
#include "memory.h"
#include "platform/export.h"
#include "registers.h"
#include "run_control.h"

using Ktf::Handle;
using RazorodiEmu::DriverState;
using RazorodiEmu::State;

namespace {

template <typename Result, typename Body>
Result Guarded(Result failure, Body body) noexcept
{
    try {
        return body(State());
    } catch (const std::exception& thrown) {
        RazorodiEmu::SetError(State(), thrown.what());
    } catch (...) {
        RazorodiEmu::SetError(State(), "Unexpected failure in the driver.");
    }
    return failure;
}

constexpr uint32_t kInterfaceRevision = 0x3400;
constexpr uint32_t kCapabilities = 0x01880209;
constexpr int32_t kNonIntrusiveCapabilities = 3;

struct ResetRow {
    const char* name;
    const char* description;
};
constexpr ResetRow kResets[] = {
    {"Core Reset", "Resets the core"},
    {"System Reset", "Resets the core and debug interface"},
};

}  // namespace

QX_EXPORT_C uint32_t KTF_GETREV()
{
    return kInterfaceRevision;
}

QX_EXPORT_C int32_t KTF_VALIDATE(Handle, uint32_t value)
{
    return static_cast<int32_t>(value);
}

QX_EXPORT_C uint32_t KTF_GET_PROC_ID(Handle)
{
    return Ktf::DriverId(Ktf::kFamilyArm, 14, 0, 0);
}

QX_EXPORT_C uint32_t KTF_GETCAPABILITIES(Handle)
{
    return kCapabilities;
}

QX_EXPORT_C int32_t KTF_GET_NON_INTRUSIVE_CAPABILITIES(Handle)
{
    return kNonIntrusiveCapabilities;
}

QX_EXPORT_C int32_t KTF_GET_TARGET_PROPERTIES(Handle, uint32_t)
{
    return 0;
}

QX_EXPORT_C int32_t KTF_GET_NUM_RESETS(Handle)
{
    return static_cast<int32_t>(std::extent_v<decltype(kResets)>);
}

QX_EXPORT_C int32_t KTF_GET_RESET_INFO(Handle, uint32_t resetIndex, Ktf::ResetInfo* info)
{
    return Guarded(-1, [&](DriverState& state) {
        if (info == nullptr) {
            RazorodiEmu::SetError(state, RazorodiEmu::kInvalidArgument);
            return -1;
        }
        info->first = 0;
        info->last = 3;
        if (resetIndex >= std::extent_v<decltype(kResets)>) {
            RazorodiEmu::SetError(state, "Unsupported Reset type.");
            return -1;
        }
        std::memset(info->name, 0, sizeof info->name);
        std::memset(info->description, 0, sizeof info->description);
        std::strncpy(info->name, kResets[resetIndex].name, sizeof info->name - 1);
        std::strncpy(info->description, kResets[resetIndex].description, sizeof info->description - 1);
        return 0;
    });
}

QX_EXPORT_C int32_t KTF_NUM_HBP_TYPES(Handle)
{
    return 1;
}

QX_EXPORT_C const char* KTF_GET_HBP_TYPE_NAME(Handle, uint32_t kindIndex)
{
    return Guarded<const char*>("", [&](DriverState& state) {
        if (kindIndex != 1) {
            RazorodiEmu::SetError(state, "Unsupported Breakpoint type.");
        }
        return "";
    });
}

QX_EXPORT_C int32_t KTF_SETUP_PROPERTIES(Handle, const char* const* names, const char* const* values, uint32_t count)
{
    return Guarded(-1, [&](DriverState& state) {
        RazorodiEmu::SetupProperties(state, names, values, count);
        return 0;
    });
}

QX_EXPORT_C int32_t KTF_INIT_EX(Handle, const char*, uint32_t, const char*, uint32_t, uint32_t, uint32_t, void*,
                                Handle* out)
{
    return Guarded(-1, [&](DriverState& state) {
        if (!RazorodiEmu::InitDriver(state)) {
            return -1;
        }
        if (out != nullptr) {
            *out = state.driver.get();
        }
        return 0;
    });
}

QX_EXPORT_C int32_t KTF_QUIT(Handle)
{
    return Guarded(-1, [](DriverState& state) {
        RazorodiEmu::QuitDriver(state);
        return 0;
    });
}

QX_EXPORT_C int32_t KTF_CONNECT(Handle)
{
    return Guarded(-1, [](DriverState& state) { return RazorodiEmu::ConnectTarget(state); });
}

QX_EXPORT_C int32_t KTF_DISCONNECT(Handle)
{
    return Guarded(-1, [](DriverState& state) { return state.connected ? RazorodiEmu::DisconnectTarget(state) : 0; });
}

QX_EXPORT_C int32_t KTF_RESET_EX(Handle, uint32_t resetIndex)
{
    return Guarded(-1, [&](DriverState& state) { return RazorodiEmu::ResetCore(state, resetIndex); });
}

QX_EXPORT_C int32_t KTF_HALT(Handle, uint32_t)
{
    return Guarded(-1, [](DriverState& state) { return RazorodiEmu::HaltCore(state); });
}

QX_EXPORT_C int32_t KTF_RUN_EX(Handle, uint32_t, const uint32_t*)
{
    return Guarded(-1, [](DriverState& state) { return RazorodiEmu::RunCore(state); });
}

QX_EXPORT_C int32_t KTF_STEP(Handle, uint32_t flags)
{
    return Guarded(-1, [&](DriverState& state) { return RazorodiEmu::StepCore(state, flags); });
}

QX_EXPORT_C int32_t KTF_STAT(Handle)
{
    return Guarded(5, [](DriverState& state) { return RazorodiEmu::StopStatus(state); });
}

QX_EXPORT_C int32_t KTF_READREG(Handle, uint32_t id, uint32_t* value)
{
    return Guarded(-1, [&](DriverState& state) { return RazorodiEmu::ReadRegister(state, id, value); });
}

QX_EXPORT_C int32_t KTF_WRITEREG(Handle, uint32_t id, const uint32_t* value)
{
    return Guarded(-1, [&](DriverState& state) {
        if (value == nullptr) {
            RazorodiEmu::SetError(state, RazorodiEmu::kInvalidArgument);
            return -1;
        }
        return RazorodiEmu::WriteRegister(state, id, *value);
    });
}

QX_EXPORT_C int32_t KTF_SETBP_EX(Handle, uint32_t address, uint32_t flags, uint32_t, uint32_t)
{
    return Guarded(-1, [&](DriverState& state) { return RazorodiEmu::SetBreakpoint(state, address, flags); });
}

QX_EXPORT_C int32_t KTF_CLEARBP_EX(Handle, uint32_t address, uint32_t flags, uint32_t, uint32_t)
{
    return Guarded(-1, [&](DriverState& state) { return RazorodiEmu::ClearBreakpoint(state, address, flags); });
}

QX_EXPORT_C int32_t KTF_WAS_HBP_HIT(Handle, uint32_t address)
{
    return Guarded(0, [&](DriverState& state) { return RazorodiEmu::WasHardwareBreakpointHit(state, address) ? 1 : 0; });
}

QX_EXPORT_C int32_t KTF_READMEM_BLK(Handle, uint32_t address, uint32_t, uint32_t count, uint32_t, uint32_t, uint32_t,
                                    uint32_t, uint32_t* elements)
{
    return Guarded(-1,
                   [&](DriverState& state) { return RazorodiEmu::ReadMemoryBlock(state, address, count, elements); });
}

QX_EXPORT_C int32_t KTF_WRITEMEM_BLK(Handle, uint32_t address, uint32_t, uint32_t count, uint32_t, uint32_t, uint32_t,
                                     uint32_t, const uint32_t* elements)
{
    return Guarded(-1,
                   [&](DriverState& state) { return RazorodiEmu::WriteMemoryBlock(state, address, count, elements); });
}

QX_EXPORT_C const char* KTF_GETERRSTR_EX2(Handle, uint32_t* flags)
{
    return Guarded<const char*>(nullptr,
                                [&](DriverState& state) { return RazorodiEmu::FetchErrorText(state, flags); });
}

QX_EXPORT_C int32_t KTF_DONE_REMOVING_DEBUG_STATE(Handle)
{
    return Guarded(-1, [](DriverState& state) {
        state.softwareBreakpoints.clear();
        return 0;
    });
}

QX_EXPORT_C int32_t DEBUG_UNLOCK(uint32_t flag)
{
    return Guarded(1, [&](DriverState& state) { return RazorodiEmu::UnlockDevice(state, flag); });
}

// Each export has the host's type of its name.
#define KTF_EXPORT_TYPE_CHECK(name) \
    static_assert(std::is_same_v<decltype(&name), Ktf::name##_t>, #name " has the host's type")
KTF_EXPORT_TYPE_CHECK(KTF_GETREV);
KTF_EXPORT_TYPE_CHECK(KTF_VALIDATE);
KTF_EXPORT_TYPE_CHECK(KTF_GET_PROC_ID);
KTF_EXPORT_TYPE_CHECK(KTF_GETCAPABILITIES);
KTF_EXPORT_TYPE_CHECK(KTF_GET_NON_INTRUSIVE_CAPABILITIES);
KTF_EXPORT_TYPE_CHECK(KTF_GET_TARGET_PROPERTIES);
KTF_EXPORT_TYPE_CHECK(KTF_GET_NUM_RESETS);
KTF_EXPORT_TYPE_CHECK(KTF_GET_RESET_INFO);
KTF_EXPORT_TYPE_CHECK(KTF_NUM_HBP_TYPES);
KTF_EXPORT_TYPE_CHECK(KTF_GET_HBP_TYPE_NAME);
KTF_EXPORT_TYPE_CHECK(KTF_SETUP_PROPERTIES);
KTF_EXPORT_TYPE_CHECK(KTF_INIT_EX);
KTF_EXPORT_TYPE_CHECK(KTF_QUIT);
KTF_EXPORT_TYPE_CHECK(KTF_CONNECT);
KTF_EXPORT_TYPE_CHECK(KTF_DISCONNECT);
KTF_EXPORT_TYPE_CHECK(KTF_RESET_EX);
KTF_EXPORT_TYPE_CHECK(KTF_HALT);
KTF_EXPORT_TYPE_CHECK(KTF_RUN_EX);
KTF_EXPORT_TYPE_CHECK(KTF_STEP);
KTF_EXPORT_TYPE_CHECK(KTF_STAT);
KTF_EXPORT_TYPE_CHECK(KTF_READREG);
KTF_EXPORT_TYPE_CHECK(KTF_WRITEREG);
KTF_EXPORT_TYPE_CHECK(KTF_SETBP_EX);
KTF_EXPORT_TYPE_CHECK(KTF_CLEARBP_EX);
KTF_EXPORT_TYPE_CHECK(KTF_WAS_HBP_HIT);
KTF_EXPORT_TYPE_CHECK(KTF_READMEM_BLK);
KTF_EXPORT_TYPE_CHECK(KTF_WRITEMEM_BLK);
KTF_EXPORT_TYPE_CHECK(KTF_GETERRSTR_EX2);
KTF_EXPORT_TYPE_CHECK(KTF_DONE_REMOVING_DEBUG_STATE);
KTF_EXPORT_TYPE_CHECK(DEBUG_UNLOCK);
#undef KTF_EXPORT_TYPE_CHECK
