// One Capstone disassembler for one architecture, through the bridge library
// of the installation (probe/tpi/capstone_disasm_bridge.so): its six entry
// points bound by name, a handle opened with instruction details on, and
// one instruction buffer that every call reuses. Callers decode with
// disasmIter(handle, &code, &size, &address, instruction).
#pragma once

#include <capstone/capstone.h>

#include <string>

class WebDisasm {
public:
    // "Armv8m" (Thumb, M-class) and "Armv8a" (64-bit, little-endian). Every
    // failure is thrown as std::runtime_error (std::bad_alloc when the
    // instruction buffer cannot be had), with the library unloaded first.
    WebDisasm(const std::string& baseFolder, const std::string& architecture);
    virtual ~WebDisasm();
    WebDisasm(const WebDisasm&) = delete;
    WebDisasm& operator=(const WebDisasm&) = delete;

    using Open_t = cs_err (*)(cs_arch, cs_mode, csh*);
    using Close_t = cs_err (*)(csh*);
    using Option_t = cs_err (*)(csh, cs_opt_type, size_t);
    using Malloc_t = cs_insn* (*)(csh);
    using Free_t = void (*)(cs_insn*, size_t);
    using DisasmIter_t = bool (*)(csh, const uint8_t**, size_t*, uint64_t*, cs_insn*);

    Open_t open = nullptr;
    Close_t close = nullptr;
    Option_t option = nullptr;
    Malloc_t malloc = nullptr;
    Free_t free = nullptr;
    DisasmIter_t disasmIter = nullptr;

    // CS_ARCH_ARM for "Armv8m", CS_ARCH_ARM64 for "Armv8a": which member of
    // an instruction's detail holds its operands.
    cs_arch capstoneArch = CS_ARCH_ARM;
    csh handle = 0;
    cs_insn* instruction = nullptr;

private:
    void* library_ = nullptr;
};
