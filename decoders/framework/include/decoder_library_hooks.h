// What each decoder library defines once, for the framework compiled into
// it to find at link time. A library links the framework and itself as one
// group (qx_link_decoder_library in decoders/framework/CMakeLists.txt).
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

// The library's numbered error texts, codes 0 to count - 1; code 1 is the
// text of a code out of range.
struct DecoderErrorTable {
    const char* const* texts;
    std::uint32_t count;
};

DecoderErrorTable DecoderLibraryErrorTable();

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
