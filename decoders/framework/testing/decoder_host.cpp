/*
 * Loads a decoder library for tests and holds at most one decoder from it at a time. The
 * constructor resolves the create and destroy functions, Open makes and initialises a decoder, and
 * Close gives it back to the library's own destroy function.
 */
#include "decoder_testing/decoder_host.h"

#include <stdexcept>

namespace DecoderTesting {

using namespace Qx::Kel::Trace;

DecoderHost::DecoderHost(const std::string& library)
{
    if (!library_.FindAndLoad(library.c_str())) {
        const std::string& reason = library_.GetErrorText();
        throw std::runtime_error(library + " cannot be loaded" + (reason.empty() ? "" : ": " + reason));
    }
    create_ = library_.GetFunction<CreateFmtrInFunction>(kCreateFmtrIn);
    destroy_ = library_.GetFunction<DestroyFmtrInFunction>(kDestroyFmtrIn);
    if (create_ == nullptr || destroy_ == nullptr) {
        throw std::runtime_error(library + " lacks CreateFmtrIn or DestroyFmtrIn");
    }
}

DecoderHost::~DecoderHost()
{
    Close();
}

CFmtrInInit& DecoderHost::Open(const DecoderSetup& setup)
{
    // Ends the previous decoder, so a reference from an earlier Open is no longer valid.
    Close();
    decoder_ = create_();
    if (decoder_ == nullptr) {
        throw std::runtime_error("CreateFmtrIn made no decoder");
    }
    decoder_->Init(&setup.cpu, setup.dataSource, setup.programData, false);
    decoder_->SetChipIdLookup(setup.lookup);
    decoder_->InitDeviceConfigManager(setup.configManager);
    return *decoder_;
}

void DecoderHost::Close()
{
    if (decoder_ != nullptr) {
        destroy_(decoder_);
        // Makes a second Close, such as the destructor's, harmless.
        decoder_ = nullptr;
    }
}

}  // namespace DecoderTesting
