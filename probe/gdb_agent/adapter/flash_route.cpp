// The flash of a Fernhi part: the flash library loaded at construction, a
// flash device made at each connect, and the memory writes that reach flash
// routed to it. A run of such writes is one write phase, opened by its first
// write and closed by EndFlashWrite.
#include <stdexcept>
#include <string>
#include <vector>

#include "adapter/gdb_ktf_adapter.h"
#include "flash/flash_programmer_utility.h"
#include "gdb_agent_system.h"
#include "proc_ids.h"
#include "pyl_ktf_driver.h"
#include "uEnvironment.h"

namespace PYL_GDB_AGENT {

namespace {

constexpr const char kFlashLibrary[] = "FlashFernhi.dll";
constexpr int32_t kBeginWritePhase = 1;
constexpr int32_t kEndWritePhase = 2;

}  // namespace

bool GdbKtfAdapter::IsFernhiPart() const
{
    return procId_ == PROC_ID_CORTEX_MXX && deviceName_.rfind("Fernhi", 0) == 0;
}

void GdbKtfAdapter::LoadFlashLibrary()
{
    bool loaded = false;
    for (const char* folder : {"/DbgCore/bin/", "/common/scanlib/"}) {
        std::string path = PackageRoot() + folder + kFlashLibrary;
        QX_KEL::uEnvironment::NormalizePath(path);
        if (flashLibrary_.OpenLibrary(path.c_str())) {
            loaded = true;
            break;
        }
    }
    if (!loaded && !flashLibrary_.OpenLibrary(kFlashLibrary)) {
        throw std::runtime_error("Unable to load Fernhi Flash utility");
    }
    createFlashDevice_ = flashLibrary_.GetFunction<CreateFlashDevice_t>("CreateFlashDevice");
    if (createFlashDevice_ == nullptr) {
        throw std::runtime_error("Unable to use Fernhi Flash utility");
    }
    flashUtility_ = std::make_unique<FlashProgrammerUtility>(this);
}

void GdbKtfAdapter::CreateFlashDevice()
{
    if (!IsFernhiPart() || createFlashDevice_ == nullptr) {
        return;
    }
    flashWriteOpen_ = 0;
    flashDevice_.reset(createFlashDevice_("", "", "", flashUtility_.get()));
    if (flashDevice_ == nullptr) {
        throw std::runtime_error("Unable to instantiate Fernhi Flash device");
    }
}

uint32_t GdbKtfAdapter::WriteMemory(uint64_t address, const uint8_t* source, uint32_t length, uint32_t)
{
    if (rootDriver_ == nullptr) {
        return kAdapterNoDriver;
    }
    if (length == 0) {
        return kAdapterOk;
    }
    const std::vector<uint32_t> elements(source, source + length);
    if (flashDevice_ != nullptr && flashDevice_->IsFlashRange(address, source, length)) {
        if (flashWriteOpen_ == 0) {
            flashDevice_->Prepare();
            flashDevice_->SetPhase(kBeginWritePhase);
            flashWriteOpen_ = 1;
        }
        return flashDevice_->Program(elements.data(), static_cast<uint32_t>(address), length, 0) ? kAdapterOk
                                                                                                  : kAdapterFailed;
    }
    return rootDriver_->WriteMemory(static_cast<uint32_t>(address), 0, length, 0, 0, 0, 0, elements.data()) == 0
               ? kAdapterOk
               : kAdapterFailed;
}

void GdbKtfAdapter::EndFlashWrite()
{
    if (flashDevice_ != nullptr && flashWriteOpen_ == 1) {
        flashDevice_->SetPhase(kEndWritePhase);
        flashWriteOpen_ = 0;
    }
}

}  // namespace PYL_GDB_AGENT
