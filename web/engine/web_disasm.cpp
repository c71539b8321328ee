#include "web_disasm.h"

#include <new>
#include <stdexcept>
#include <string>

#include "platform/dynamic_library.h"

namespace {

constexpr const char* kBridge = "probe/tpi/capstone_disasm_bridge.so";

template <typename Entry>
bool Bind(void* library, const char* name, Entry& entry)
{
    void* found = Platform::FindSymbol(library, name);
    if (found == nullptr) {
        found = Platform::FindSymbol(library, std::string("_") + name);
    }
    entry = reinterpret_cast<Entry>(found);
    return entry != nullptr;
}

}  // namespace

WebDisasm::WebDisasm(const std::string& baseFolder, const std::string& architecture)
{
    const std::string path = baseFolder + kBridge;
    library_ = Platform::OpenLibrary(path);
    if (library_ == nullptr) {
        throw std::runtime_error("Unable to load capstone library: " + path);
    }
    const auto unloadAndThrow = [this](const std::string& text) {
        Platform::CloseLibrary(library_);
        library_ = nullptr;
        throw std::runtime_error(text);
    };
    if (!Bind(library_, "cs_open", open) || !Bind(library_, "cs_close", close) ||
        !Bind(library_, "cs_option", option) || !Bind(library_, "cs_malloc", malloc) ||
        !Bind(library_, "cs_free", free) || !Bind(library_, "cs_disasm_iter", disasmIter)) {
        unloadAndThrow("Failed to load functions from capstone library");
    }
    cs_arch arch = CS_ARCH_ARM;
    cs_mode mode = CS_MODE_LITTLE_ENDIAN;
    if (architecture == "Armv8m") {
        mode = static_cast<cs_mode>(CS_MODE_THUMB | CS_MODE_MCLASS);
    } else if (architecture == "Armv8a") {
        arch = CS_ARCH_ARM64;
    } else {
        unloadAndThrow("Unknown architecture: " + architecture);
    }
    capstoneArch = arch;
    if (open(arch, mode, &handle) != CS_ERR_OK) {
        unloadAndThrow("Disassembler initialization failure");
    }
    option(handle, CS_OPT_DETAIL, CS_OPT_ON);
    instruction = malloc(handle);
    if (instruction == nullptr) {
        close(&handle);
        Platform::CloseLibrary(library_);
        library_ = nullptr;
        throw std::bad_alloc();
    }
}

WebDisasm::~WebDisasm()
{
    free(instruction, 1);
    close(&handle);
    Platform::CloseLibrary(library_);
}
