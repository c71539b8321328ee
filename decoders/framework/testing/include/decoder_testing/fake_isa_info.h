// An instruction-set information object that knows the access-type texts a
// test gives it and reports every other code as unknown.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "decoder_isa_info.h"

namespace DecoderTesting {

class FakeIsaInfo : public Qx::Kel::Trace::DecoderIsaInfo {
public:
    void SetAccessTypeText(std::uint32_t accessCode, std::string text) { texts_[accessCode] = std::move(text); }

    void Release() override {}
    void Initialize(std::uint32_t, std::uint32_t, Qx::Kel::Trace::CProgramDataSource*) override {}
    void LibrarySlot2() override {}
    void LibrarySlot3() override {}
    void LibrarySlot4() override {}
    void LibrarySlot5() override {}
    void GetAccessTypeText(std::uint32_t accessCode, char* text, std::uint32_t* unknown) override;

private:
    std::map<std::uint32_t, std::string> texts_;
};

}  // namespace DecoderTesting
