// stp2_packets [--split-gray TEXT] [--max-packets N] [FILE]
//
// Decodes STP version 2 nibbles, given as hexadecimal digits (one nibble
// each, in stream order; blanks and newlines ignored) in FILE or on standard
// input, and prints one line per packet:
//   class<TAB>opcode<TAB>master<TAB>channel<TAB>nibbles<TAB>payload<TAB>timestamp
// then end<TAB>status<TAB>position. Exit status 2 for bad options or input.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "stp_packet_decoder.h"
#include "stp_split_gray_masters.h"

using namespace Qx::Kel::Trace;

namespace {

// Returns 2 so that each caller can hand the result straight back as the exit status; the text
// goes to standard error and keeps standard output for packet lines.
int Usage(const char* message)
{
    std::fprintf(stderr, "stp2_packets: %s\nusage: stp2_packets [--split-gray TEXT] [--max-packets N] [FILE]\n",
                 message);
    return 2;
}

// Appends one element of 0 to 15 per digit, in either case: "a" and "A" both give 10. On false,
// the nibbles read before the bad character stay in the vector.
bool ReadNibbles(std::istream& in, std::vector<uint8_t>& nibbles, std::string& error)
{
    char c;
    uint64_t offset = 0;
    while (in.get(c)) {
        // The character class functions are undefined for negative values, which a plain char can
        // hold.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isxdigit(u)) {
            nibbles.push_back(static_cast<uint8_t>(std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10));
        } else if (!std::isspace(u)) {
            error = "not a hexadecimal digit at input offset " + std::to_string(offset);
            return false;
        }
        // Blanks count too, so the offset names a place in the raw input: "1 g" fails at offset 2,
        // not 1.
        ++offset;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string splitGray;
    uint32_t maxPackets = 16384;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool takesValue = !std::strcmp(argv[i], "--split-gray") || !std::strcmp(argv[i], "--max-packets");
        // Checked before either option steps to its value, so argv[++i] below stays within the
        // arguments.
        if (takesValue && i + 1 >= argc) {
            return Usage((std::string(argv[i]) + " needs a value").c_str());
        }
        if (!std::strcmp(argv[i], "--split-gray")) {
            splitGray = argv[++i];
        } else if (!std::strcmp(argv[i], "--max-packets")) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(argv[++i], &end, 10);
            // Trailing characters, as in "12x", leave *end non-zero; an empty value parses as 0.
            // Both are refused. The limit also bounds the packet array allocated below.
            if (*end || value == 0 || value > 16384) return Usage("--max-packets takes a number from 1 to 16384");
            maxPackets = static_cast<uint32_t>(value);
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return Usage((std::string("unknown option ") + argv[i]).c_str());
        } else if (!path) {
            path = argv[i];
        } else {
            return Usage("more than one input file");
        }
    }

    std::vector<uint16_t> splitMasters;
    try {
        splitMasters = ParseSplitGrayMasters(splitGray);
    } catch (const std::exception& error) {
        return Usage((std::string("bad --split-gray list: ") + error.what()).c_str());
    }

    std::vector<uint8_t> nibbles;
    std::string error;
    bool read = false;
    if (path) {
        std::ifstream file(path, std::ios::binary);
        if (!file) return Usage((std::string("cannot open ") + path).c_str());
        read = ReadNibbles(file, nibbles, error);
    } else {
        read = ReadNibbles(std::cin, nibbles, error);
    }
    if (!read) return Usage(error.c_str());

    StpDecoderState state;
    // The state keeps a pointer to the list, so splitMasters has to live as long as the decoding
    // loop.
    state.splitGrayMasters = &splitMasters;
    std::vector<StpPacket> packets(maxPackets);
    StpDecodeProgress progress;
    int status = kStpOk;
    uint32_t position = 0;
    int resync = 1;
    // Each pass decodes one batch, prints it and goes on from where it stopped, so --max-packets
    // bounds a batch and not the whole output.
    for (;;) {
        status = DecodeStpPackets(&state, nibbles.data(), static_cast<uint32_t>(nibbles.size()), position, 0,
                                  maxPackets, resync, packets.data(), &progress);
        // Resynchronisation is asked for on the first call alone; later calls continue in
        // mid-stream with the carried state.
        resync = 0;
        if (status == kStpBadArguments) break;  // empty input: nothing decoded
        for (uint32_t i = 0; i < progress.packetCount; ++i) {
            const StpPacket& p = packets[i];
            std::printf("%u\t%u\t%u\t%u\t%u\t0x%llx\t0x%llx\n", p.opcodeClass, p.opcode, p.master, p.channel,
                        p.payloadNibbles, static_cast<unsigned long long>(p.payload),
                        static_cast<unsigned long long>(p.timestamp));
        }
        position = progress.position;
        // Tested after printing, so packets decoded ahead of an error still appear.
        if (status != kStpOk || progress.done) break;
    }
    // A decoding error is reported in this line's status field; the exit status is 0 all the same.
    std::printf("end\t%d\t%u\n", status, position);
    return 0;
}
