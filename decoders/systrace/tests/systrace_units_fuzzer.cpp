// Feeds arbitrary system-trace messages through SysStreamDecoder and the
// decode units behind its routers, as a host opens them over a capture: the
// unit libraries the end-to-end tests' device database names (bus-traffic
// monitors of both kinds, the ring accelerator, the statistics collector and
// the software messages that announce their use cases), each message routed
// by its master and channel to its unit. Whatever the messages' words, each
// page ends with rows or none, the decoder closes, and nothing hangs.
//
// The input is well-formed STP, so that the fuzzer spends its time in the
// units rather than in the packet decoder (stp_decoders_fuzzer's ground):
// the first byte chooses STP version 1 (bit 0 set) or 2 and the rows a page
// holds (1 + bits 1 to 4); then messages, each a master byte, a channel byte
// and a count byte (1 + its low six bits words; bit 7: no channel packet),
// then the words, four bytes each, least significant first. A message cut
// short by the input's end is left out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode_unit_testing/systrace_capture.h"
#include "systrace_units_rig.h"

namespace {

// Messages taken from an input at the most: a page of rows is bounded by
// the rig's read, the whole read by this.
constexpr std::size_t kMostMessages = 512;

DecodeUnitTesting::SystraceCapture CaptureOf(const std::uint8_t* bytes, std::size_t size)
{
    DecodeUnitTesting::SystraceCapture capture;
    std::size_t at = 0;
    for (std::size_t messages = 0; messages < kMostMessages && at + 3 <= size; ++messages) {
        const std::uint8_t master = bytes[at];
        const std::uint8_t channel = bytes[at + 1];
        const std::uint8_t count = bytes[at + 2];
        const std::size_t wordCount = 1u + (count & 0x3F);
        at += 3;
        if (at + 4 * wordCount > size) {
            break;
        }
        std::vector<std::uint32_t> words(wordCount);
        for (std::uint32_t& word : words) {
            word = static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                   static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
            at += 4;
        }
        capture.Add(master, (count & 0x80) ? DecodeUnitTesting::SystraceCapture::kNoChannel : channel,
                    std::move(words));
    }
    return capture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const bool version1 = (bytes[0] & 1) != 0;
    const unsigned pageRows = 1u + (bytes[0] >> 1 & 0xF);
    const DecodeUnitTesting::SystraceCapture capture = CaptureOf(bytes + 1, size - 1);
    try {
        SystraceUnitsTests::SystraceUnitsRig rig(
            version1 ? SystraceUnitsTests::Stp1Records(capture) : SystraceUnitsTests::Stp2Records(capture),
            version1 ? 1 : 2);
        rig.Open();
        rig.ReadFromStart(pageRows);
    } catch (...) {
        // A decoder error thrown to the host is an answer too.
    }
    return 0;
}
