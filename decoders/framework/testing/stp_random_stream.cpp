/*
 * Fills a writer with a random mix of packets behind an opening sync and version. All choices and
 * payloads are drawn from the caller's generator, so its state, the format and the count determine
 * the stream within one build. Adding or reordering a draw changes all that follows for a given
 * seed.
 */
#include "decoder_testing/stp_random_stream.h"

namespace DecoderTesting {

using Form = StpNibbleWriter::DataForm;

constexpr uint8_t kGrayFormat = 4;

StpNibbleWriter RandomStpStream(std::mt19937_64& random, uint8_t format, int packetCount)
{
    StpNibbleWriter writer;
    writer.Sync().Version(format);
    const auto pick = [&](uint64_t bound) { return random() % bound; };
    // Picks a length the format can express: 0 to 8 nibbles for the Gray format, otherwise a table
    // entry, which leaves out 13 and 15. The value is a full random number whatever the length.
    const auto timestamp = [&]() {
        static const uint32_t kBinaryLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16};
        const uint32_t nibbles = format == kGrayFormat
                                     ? static_cast<uint32_t>(pick(9))
                                     : kBinaryLengths[pick(sizeof kBinaryLengths / sizeof *kBinaryLengths)];
        writer.Timestamp(nibbles, random());
    };
    static const uint32_t kDataBytes[] = {0, 1, 2, 4, 8};
    // Counts rounds, not packets: case 13 usually appends nothing.
    for (int i = 0; i < packetCount; ++i) {
        switch (pick(14)) {
            case 0: writer.Master8(static_cast<uint8_t>(random())); break;
            case 1: writer.Channel8(static_cast<uint8_t>(random())); break;
            case 2: writer.Channel16(static_cast<uint16_t>(random())); break;
            case 3: writer.MasterError(static_cast<uint8_t>(random())); break;
            case 4: writer.GlobalError(static_cast<uint8_t>(random())); break;
            case 5: writer.Data(kDataBytes[pick(5)], random(), Form::kPlain); break;
            case 6: writer.Data(kDataBytes[pick(5)], random(), Form::kMarker); break;
            case 7:
                // This form announces a timestamp, so one has to follow at once.
                writer.Data(kDataBytes[pick(5)], random(), Form::kTimestamp, pick(2) != 0);
                timestamp();
                break;
            case 8: writer.Nibble(0); break;  // NULL
            case 9:
                writer.Nibble(0xF).Nibble(0).Nibble(1);
                timestamp();
                break;  // NULL with timestamp
            case 10:
                writer.Nibble(0xE);
                timestamp();
                break;  // flag with timestamp
            case 11:  // trigger, with or without timestamp
                if (pick(2)) {
                    writer.Nibble(0xF).Nibble(0).Nibble(7).Nibbles(2, random());
                    timestamp();
                } else {
                    writer.Nibble(0xF).Nibble(0).Nibble(6).Nibbles(2, random());
                }
                break;
            case 12: writer.Nibble(0xF).Nibble(0).Nibble(8).Nibbles(8, random()); break;  // frequency
            case 13:
                // One in eight of these rounds, or one in 112 overall, restarts the stream with a
                // sync, which repeats the same version.
                if (pick(8) == 0) writer.Sync().Version(format);
                break;
        }
    }
    return writer;
}

}  // namespace DecoderTesting
