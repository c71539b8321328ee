// Test controls of the instruction-set information stand-ins q1xinstr and
// q1xpinstr (one source, two libraries, each with its own state). A test
// binds them by name from the library it drives, as the decoder binds
// CreateDecoderIsaInfo.
//
// The objects render data-access codes from a small table of the stand-in's
// own texts: access type 0 "Data", 1 "Stack", 2 "Peripheral", followed by
// " read", or by " write" when bit 8 of the code is set. Every other code is
// unrecognised (flag 1, empty text).
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {
class CProgramDataSource;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace Q1xInstrTesting {

// The arguments of the last Initialize call of any object of the library.
struct InitializeCall {
    bool called = false;
    std::uint32_t familyId = 0;
    std::uint32_t siliconRevision = 0;
    Qx::Kel::Trace::CProgramDataSource* programData = nullptr;
};

// Q1xInstrTest_LastInitialize(): the library's record of the last call.
using LastInitializeFunction = InitializeCall* (*)();
constexpr const char* kLastInitialize = "Q1xInstrTest_LastInitialize";

// Q1xInstrTest_RefuseCreate(refuse): while refuse is true,
// CreateDecoderIsaInfo answers null.
using RefuseCreateFunction = void (*)(bool refuse);
constexpr const char* kRefuseCreate = "Q1xInstrTest_RefuseCreate";

// Q1xInstrTest_LiveObjects(): objects made and not yet deleted.
using LiveObjectsFunction = int (*)();
constexpr const char* kLiveObjects = "Q1xInstrTest_LiveObjects";

}  // namespace Q1xInstrTesting
