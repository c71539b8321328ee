// The test controls of the decoder stand-in DspStreamDecoder (also built as
// ItmStreamReader and MtbStreamReader): what its last
// decoder received through the set-up calls, and how many decoders it made
// and destroyed. The seam DSPSTREAMDECODER_TEST_CREATE=null makes
// CreateFmtrIn answer null.
#pragma once

#include <cstdint>

#include "platform/dynamic_library.h"

struct DspStreamDecoderReceived {
    // Init's CPU record, inputs and mode.
    std::uint32_t cpuId = 0;
    std::uint32_t cpuKind = 0;
    char cpuName[64] = {};
    const void* dataSource = nullptr;
    const void* programDataSource = nullptr;
    bool fromFile = false;
    // InitConfiguration's value, SetChipIdLookup's and
    // InitDeviceConfigManager's objects.
    std::uint32_t configuration = 0xFFFFFFFF;
    const void* chipIdLookup = nullptr;
    const void* configManager = nullptr;
    std::int32_t made = 0;
    std::int32_t destroyed = 0;
};

namespace DspStreamDecoderTesting {

// A copy of the record of the library of that base name (the same decoder
// is built as DspStreamDecoder, ItmStreamReader and MtbStreamReader); all
// zero when the library is not loaded.
inline DspStreamDecoderReceived Received(const char* library = "DspStreamDecoder")
{
    using Received_t = const DspStreamDecoderReceived* (*)();
    const auto bound = reinterpret_cast<Received_t>(
        Platform::FindSymbol(Platform::OpenLibrary(library), "DspStreamDecoderTest_Received"));
    return bound != nullptr ? *bound() : DspStreamDecoderReceived();
}

}  // namespace DspStreamDecoderTesting
