// The disassembler bridge: Capstone's C interface, the six entry points the
// web trace engine binds, forwarded to the system's Capstone library, which
// is loaded by its soname on the first call. Without it the bridge opens no
// handle (CS_ERR_ARCH) and decodes nothing.
//
// Built with QX_BRIDGE_WITHOUT_DISASM_ITER, the bridge lacks cs_disasm_iter:
// the tests' stand-in for a broken installation.
#include <capstone/capstone.h>

#include <mutex>

#include "platform/dynamic_library.h"

namespace {

constexpr const char* kCapstone = "libcapstone.so.4";

struct Capstone {
    cs_err (*open)(cs_arch, cs_mode, csh*) = nullptr;
    cs_err (*close)(csh*) = nullptr;
    cs_err (*option)(csh, cs_opt_type, size_t) = nullptr;
    cs_insn* (*malloc)(csh) = nullptr;
    void (*free)(cs_insn*, size_t) = nullptr;
    bool (*disasmIter)(csh, const uint8_t**, size_t*, uint64_t*, cs_insn*) = nullptr;

    bool Complete() const
    {
        return open != nullptr && close != nullptr && option != nullptr && malloc != nullptr && free != nullptr &&
               disasmIter != nullptr;
    }
};

template <typename Entry>
void Bind(Platform::LibraryHandle library, const char* name, Entry& entry)
{
    entry = reinterpret_cast<Entry>(Platform::FindSymbol(library, name));
}

// The system library's entry points; all null when it cannot be loaded or
// lacks one.
const Capstone& System()
{
    static std::once_flag once;
    static Capstone capstone;
    std::call_once(once, [] {
        const Platform::LibraryHandle library = Platform::OpenLibrary(kCapstone);
        if (library == nullptr) {
            return;
        }
        Capstone bound;
        Bind(library, "cs_open", bound.open);
        Bind(library, "cs_close", bound.close);
        Bind(library, "cs_option", bound.option);
        Bind(library, "cs_malloc", bound.malloc);
        Bind(library, "cs_free", bound.free);
        Bind(library, "cs_disasm_iter", bound.disasmIter);
        if (bound.Complete()) {
            capstone = bound;
        }
    });
    return capstone;
}

}  // namespace

extern "C" {

cs_err cs_open(cs_arch arch, cs_mode mode, csh* handle)
{
    const Capstone& capstone = System();
    return capstone.open != nullptr ? capstone.open(arch, mode, handle) : CS_ERR_ARCH;
}

cs_err cs_close(csh* handle)
{
    const Capstone& capstone = System();
    return capstone.close != nullptr ? capstone.close(handle) : CS_ERR_HANDLE;
}

cs_err cs_option(csh handle, cs_opt_type type, size_t value)
{
    const Capstone& capstone = System();
    return capstone.option != nullptr ? capstone.option(handle, type, value) : CS_ERR_HANDLE;
}

cs_insn* cs_malloc(csh handle)
{
    const Capstone& capstone = System();
    return capstone.malloc != nullptr ? capstone.malloc(handle) : nullptr;
}

void cs_free(cs_insn* instructions, size_t count)
{
    const Capstone& capstone = System();
    if (capstone.free != nullptr) {
        capstone.free(instructions, count);
    }
}

#ifndef QX_BRIDGE_WITHOUT_DISASM_ITER
bool cs_disasm_iter(csh handle, const uint8_t** code, size_t* size, uint64_t* address, cs_insn* instruction)
{
    const Capstone& capstone = System();
    return capstone.disasmIter != nullptr && capstone.disasmIter(handle, code, size, address, instruction);
}
#endif

}  // extern "C"
