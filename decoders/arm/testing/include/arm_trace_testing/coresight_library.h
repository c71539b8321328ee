// CoresightDecoder.so set up as a host sets it up over a stream of the trace
// encoders: bound by name (or a copy of it, by path), a Cortex-A53 named "Cpu_0" whose ATB id is the
// settings' trace id, the stream served by a file record source in blocks of
// the size given, the program image in memory (ProgramImageSource) and the
// settings of CoresightSettings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arm_trace_testing/program_image.h"
#include "arm_trace_testing/trace_encoders.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "decoder_testing/decoder_host.h"
#include "decoder_testing/file_record_source.h"
#include "decoder_testing/map_config_manager.h"

namespace ArmTraceTesting {

class CoresightLibrary {
public:
    // Throws std::runtime_error when the library is missing; set-up failures
    // pass on as the library throws them.
    CoresightLibrary(const std::vector<std::uint8_t>& stream, Protocol protocol, bool cycleCounting,
                     std::uint32_t blockBytes, const std::string& library = "CoresightDecoder");

    Qx::Kel::Trace::CFmtrInInit& Decoder() { return *decoder_; }
    // The added position of each named column, added in that order (the
    // trace status as text); a name the library lacks is left out.
    std::vector<int> AddColumns(const std::vector<std::string>& names);

private:
    const std::string cpuName_ = "Cpu_0";
    DecoderTesting::FileRecordSource source_;
    ProgramImageSource image_;
    ChipIdLookupTesting::ChipIdDatabase lookup_;
    DecoderTesting::MapConfigManager manager_;
    DecoderTesting::DecoderHost host_;
    Qx::Kel::Trace::CFmtrInInit* decoder_ = nullptr;
};

}  // namespace ArmTraceTesting
