// The instruction-set information object that an outside ISA library makes
// through its "CreateDecoderIsaInfo" export. The decoder owns it (deleted
// through its first operation, the library's own destructor, before the
// library is unloaded) and hands it to the sample manager and the column
// table, which render data-access types with it.
//
// Its operations are virtual slots in declaration order; the library's own
// operations fill the slots between Initialize and GetAccessTypeText, which
// the framework never calls.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CProgramDataSource;

// The caller's buffer for GetAccessTypeText holds this many bytes.
constexpr std::uint32_t kAccessTypeTextBytes = 256;

class QX_EXPORT DecoderIsaInfo {
public:
    // 0: only the decoder that took the object from the library deletes it.
    virtual ~DecoderIsaInfo() = default;
    // 1: called once, right after creation.
    virtual void Initialize(std::uint32_t familyId, std::uint32_t siliconRevision,
                            CProgramDataSource* programData) = 0;
    // 2 to 5: the library's own.
    virtual void LibrarySlot2() = 0;
    virtual void LibrarySlot3() = 0;
    virtual void LibrarySlot4() = 0;
    virtual void LibrarySlot5() = 0;
    // 6: the zero-terminated text of a data-access code (the access type
    // byte in bits 0-7, bit 8 set for writes) into a buffer of
    // kAccessTypeTextBytes; *unknown = 1 when the code is not recognised.
    virtual void GetAccessTypeText(std::uint32_t accessCode, char* text, std::uint32_t* unknown) = 0;
};

// The export of an ISA library, bound by name: a new object, or null.
using CreateDecoderIsaInfoFunction = DecoderIsaInfo* (*)();
constexpr const char* kCreateDecoderIsaInfo = "CreateDecoderIsaInfo";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
