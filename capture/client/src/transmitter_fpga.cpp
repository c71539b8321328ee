#include <algorithm>
#include <iterator>

#include "capture_exception.h"
#include "rivo_data_client.h"
#include "transmitters.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

// The generator's registers, written with access kind 1.
constexpr uint32_t kWriteRegister = 1;
constexpr uint32_t kPatternRegister = 0x08000010;
constexpr uint32_t kEnableRegister = 0x0800014C;
constexpr uint32_t kClockRegister = 0x08000148;

// The pattern each program sends, and its code.
struct GeneratorProgram {
    const char* program;
    const char* pattern;
    uint32_t code;
};

constexpr GeneratorProgram kGeneratorPrograms[] = {
    {"ramp", "ramp1", 0x700}, {"verification", "ramp1", 0x700}, {"none", "ramp1", 0x700},
    {"f0", "f0", 0x500},      {"calibration", "f0", 0x500},     {"a5", "a5", 0x600},
};

// The width code of each number of data pins.
struct WidthCode {
    int dataPins;
    uint32_t code;
};

constexpr WidthCode kWidthCodes[] = {{1, 0x10}, {2, 0x20}, {4, 0x30}};

DataClient* DataClientOf(FrontEnd* frontEnd)
{
    DataClient* client = frontEnd->dataClient();
    if (client == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eNULL, "data client");
    }
    return client;
}

}  // namespace

TransmitterFpga_1::TransmitterFpga_1(FrontEnd* frontEnd, int port)
    : TransmitterBase_1(frontEnd, port), dataClient_(DataClientOf(frontEnd_))
{
    xmtrType_ = "fpga";
}

void TransmitterFpga_1::program(const char* programName, int)
{
    takeProgramName(programName);
    const auto chosen = std::find_if(std::begin(kGeneratorPrograms), std::end(kGeneratorPrograms),
                                     [this](const GeneratorProgram& row) { return programName_ == row.program; });
    if (chosen == std::end(kGeneratorPrograms)) {
        throw Exception(__FILE__, __LINE__, Exception::eVALUE, "invalid program for transmitter type");
    }
    programName_ = chosen->pattern;
    makePattern();

    const auto width = std::find_if(std::begin(kWidthCodes), std::end(kWidthCodes),
                                    [this](const WidthCode& row) { return row.dataPins == dataPins(); });
    if (width == std::end(kWidthCodes)) {
        throw Exception(__FILE__, __LINE__, Exception::eVALUE, "invalid number of pins");
    }
    RegisterAccess records[] = {
        {kWriteRegister, kPatternRegister, chosen->code | width->code},
        {kWriteRegister, kEnableRegister, 0xFF},
        {kWriteRegister, kClockRegister, 8},
    };
    dataClient_->write(records, static_cast<int32_t>(std::size(records)));
}

void TransmitterFpga_1::shutdown()
{
    RegisterAccess record = {kWriteRegister, kPatternRegister, 0};
    dataClient_->write(&record, 1);
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
