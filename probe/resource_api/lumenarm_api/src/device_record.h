// The host's device database as the analysis system reads it: the record of
// a CPU, found by the CPU's processor name, and its characteristics, which
// the host writes as hexadecimal text.
#pragma once

#include <cstdint>
#include <string>

#include "EmuTgtLink.h"
#include "chip_id_lookup.h"

namespace LumenArm {

// The database's record of the processor's name (read into 260
// characters): the database is asked QueryDevice (name, 0) first, as the
// host expects, then FindDevice. Null without a description or a database,
// which are not dereferenced then, and for a name the database does not
// know.
Qx::Kel::Trace::DeviceRecord* FindProcessorRecord(Qx::Kel::Lumen::ProcessorInfo* cpu,
                                                  Qx::Kel::Trace::DeviceDatabase* devices);

// A characteristic's hexadecimal text ("%x"); 0 for a text that does not
// begin with a number.
uint32_t ParseHex(const std::string& text);

}  // namespace LumenArm
