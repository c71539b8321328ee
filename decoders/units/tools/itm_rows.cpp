// itm_rows FILE: the rows that the two ITM decode units, with their default
// settings, show for an ITM/DWT trace stream, one line per row, its items by
// tag ("0:ITM|1:0x0|2:Hello\n|4:SW|..."). The stream is the "BinTraceData"
// section (version 1) of a trace data file (".tdf"), or else the whole file.
// A packet cut off at the end is reported on standard error.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "decode_unit_testing/itm_stream.h"
#include "decode_unit_testing/itm_units.h"
#include "decoder_testing/map_config_manager.h"
#include "lumenToolsError.h"

namespace {

constexpr const char* kSampleSection = "BinTraceData";
constexpr std::uint32_t kSampleSectionVersion = 1;

std::vector<std::uint8_t> StreamOf(const char* path)
{
    if (TdfFile::IsTdfFile(path)) {
        std::uint32_t size = 0;
        TdfFile::GetSectionSize(path, kSampleSection, kSampleSectionVersion, size);
        std::vector<std::uint8_t> bytes(size);
        std::uint32_t copied = 0;
        TdfFile::ReadSectionData(path, kSampleSection, kSampleSectionVersion, bytes.data(), size, copied);
        bytes.resize(copied);
        return bytes;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(std::string("cannot open ") + path);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: itm_rows FILE\n");
        return 2;
    }
    try {
        const DecodeUnitTesting::ItmSplit split = DecodeUnitTesting::SplitItmStream(StreamOf(argv[1]));
        DecoderTesting::MapConfigManager defaults;
        DecodeUnitTesting::ItmUnits units(&defaults);
        for (const std::string& row : units.Rows(split.packets)) {
            std::printf("%s\n", row.c_str());
        }
        if (split.cut != 0) {
            std::fprintf(stderr, "itm_rows: the last packet is cut off\n");
        }
    } catch (const Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        std::fprintf(stderr, "itm_rows: %s\n", error.GetErrorText());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "itm_rows: %s\n", error.what());
        return 1;
    }
    return 0;
}
