#include "decoder_testing/fake_isa_info.h"

#include <cstdio>

namespace DecoderTesting {

void FakeIsaInfo::GetAccessTypeText(std::uint32_t accessCode, char* text, std::uint32_t* unknown)
{
    const auto known = texts_.find(accessCode);
    *unknown = known == texts_.end() ? 1 : 0;
    std::snprintf(text, Qx::Kel::Trace::kAccessTypeTextBytes, "%s",
                  known == texts_.end() ? "" : known->second.c_str());
}

}  // namespace DecoderTesting
