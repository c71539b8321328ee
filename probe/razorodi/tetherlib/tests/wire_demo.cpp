// tetherlib_wire_demo swd|jtag: TetherLib.so loaded by name drives board A's
// part over the simulated wire: open at 1 MHz, initialisation, the IDCODE, a
// word written to SRAM and read back, close. It prints what it did, a line
// a step ("idcode 2ba01477", "write 20000000 c0ffee11"), and exits 1 after
// the first step that failed.
#include <cstdio>
#include <cstring>
#include <exception>

#include "TetherLib.h"
#include "tetherlib_exports.h"

namespace {

constexpr uint32_t kFrequencyHz = 1000000;
constexpr uint32_t kAddress = 0x20000000;
constexpr uint32_t kWord = 0xC0FFEE11;

bool Step(const char* what, uint32_t status)
{
    std::printf("%s %u\n", what, status);
    return status == TETHER_STATUS_OK;
}

int Run(uint32_t mode)
{
    const TetherLibTesting::Exports tether;
    if (!Step("open", tether.DebugOpenByIndex(kFrequencyHz, mode, 0)) || !Step("init", tether.DebugInitEx(0, 0))) {
        return 1;
    }
    uint32_t idCode = 0;
    uint32_t read = 0;
    const bool done = Step("getidcode", tether.DebugGetIDCode(&idCode)) &&
                      Step("writemem", tether.DebugWriteMem(kAddress, kWord, TETHER_ACCESS_WORD)) &&
                      Step("readmem", tether.DebugReadMem(kAddress, &read, TETHER_ACCESS_WORD));
    if (done) {
        std::printf("idcode %08x\nwrite %08x %08x\nread %08x %08x\n", idCode, kAddress, kWord, kAddress, read);
    }
    return Step("close", tether.DebugClose()) && done && read == kWord ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "swd") != 0 && std::strcmp(argv[1], "jtag") != 0)) {
        std::fprintf(stderr, "usage: tetherlib_wire_demo swd|jtag\n");
        return 2;
    }
    try {
        return Run(std::strcmp(argv[1], "swd") == 0 ? TETHER_MODE_SWD : TETHER_MODE_JTAG);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tetherlib_wire_demo: %s\n", error.what());
        return 1;
    }
}
