// The NoJM decoder: its time keeping, digital words, debug log, the
// stream's last record, bad data and the decoders it refuses to make.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decoder_testing.h"
#include "decoders.h"
#include "joulemark_testing/recording_notifier.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "trace_buffer.h"

namespace {

using namespace Joulemark;
using namespace JoulemarkDecoderTesting;
using JoulemarkTesting::RecordingNotifier;
using ::testing::ElementsAre;

// The sink's lines of a NoJM decoder over the whole stream.
Lines Decode(const Bytes& stream, uint32_t frequency = 4000, uint32_t digital = 0)
{
    EndedStream source(stream);
    RecordingNotifier notifier;
    std::unique_ptr<IJoulemark_Decoder> decoder(CreateNoJMDecoder(frequency, &notifier, &source.Buffer(), digital));
    EXPECT_NE(decoder, nullptr);
    if (decoder != nullptr) {
        EXPECT_EQ(decoder->Wait(), 0);
        EXPECT_EQ(decoder->Wait(), 0) << "again";
    }
    decoder.reset();
    return notifier.Lines();
}

// At 4000 Hz a tick is 0.25 ms.
const Bytes kConfiguration4000{0x22, 0xa0, 0x0f};

TEST(NoJMDecoder, KeepsTimeByHeartbeatsUntilAConfigurationRestartsIt)
{
    const Bytes stream = Joined({kConfiguration4000,
                                 {0x65, 5, 0xf0, 0x01, 0, 0, 1},
                                 {0x40, 0x40},
                                 {0x65, 10, 0x00, 0x20, 0, 0, 3},
                                 {0xa0, 20},
                                 kConfiguration4000,
                                 {0x65, 3, 0xf0, 0x01, 0, 0, 1},
                                 {0xa0, 4}});
    EXPECT_THAT(Decode(stream), ElementsAre("Configure 2 0", "OnPcState 1.25 496 1", "OnPcState 130.5 8192 3",
                                            "OnTriggerOff 133", "OnPcState 0.75 496 1", "OnTriggerOff 1"));
}

TEST(NoJMDecoder, JoinsTheLastProgramCounterToAnUpperDigitalWord)
{
    const Bytes stream = Joined({{0x69, 7, 0x78, 0x56, 0x34, 0x12}, {0xed, 0xaa, 0xbb, 0xcc, 0xdd}, {0x40}});
    EXPECT_THAT(Decode(stream, 4000, 1), ElementsAre("Configure 2 1", "OnDigitalWord 1.75 15982355516755302008"));
}

TEST(NoJMDecoder, LogsTheDecodingWithTheCompressedProgramCounter)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    const std::string log = folder / "decoder.log";
    // Bits 53 to 36 0x12345, bits 54, 55 and 56 set, low bits 0xcafe.
    const Bytes stream = Joined(
        {kConfiguration4000, {0x71, 5, 8, 0, 0xfe, 0xca, 0, 0, 0x50, 0x34, 0xd2, 0x01}, {0x40}});
    const struct {
        uint32_t digital;
        std::string text;
    } logs[] = {
        {1, "\nConfig samp freq 4000\n\n5 , Dstate = 1d234500000cafe , PC = 3102468a\nHeartbeat = 256"},
        {0, "\nConfig samp freq 4000\n\n5 , Dstate = 1d234500000cafe , PC = cafe\nHeartbeat = 256"},
    };
    for (const auto& l : logs) {
        QxTesting::WriteFile(log, "the last run's log\n");
        environment.Set("JM_LOG_FILE", log);
        EXPECT_THAT(Decode(stream, 4000, l.digital),
                    ElementsAre("Configure 2 " + std::to_string(l.digital), "OnDigitalWord 1.25 131224857349245694"));
        EXPECT_EQ(QxTesting::ReadFile(log), l.text) << "digital setting " << l.digital;
    }

    // A log that cannot be opened changes nothing but the log.
    environment.Set("JM_LOG_FILE", folder.Path().string());
    EXPECT_THAT(Decode(stream), ElementsAre("Configure 2 0", "OnDigitalWord 1.25 131224857349245694"));
}

TEST(NoJMDecoder, LeavesTheStreamsLastRecordUnlessItIsAPause)
{
    const struct {
        const char* stream;
        Bytes bytes;
        Lines lines;
    } endings[] = {
        {"program counter and state last", {0x65, 5, 0xf0, 0x01, 0, 0, 1}, {"Configure 2 0"}},
        {"digital word last", {0x71, 5, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}, {"Configure 2 0"}},
        {"pause last", {0xa0, 8}, {"Configure 2 0", "OnTriggerOff 2"}},
        {"cut inside a record", {0x65, 5, 0xf0, 0x01}, {"Configure 2 0"}},
    };
    for (const auto& e : endings) {
        EXPECT_EQ(Decode(e.bytes), e.lines) << e.stream;
    }
}

TEST(NoJMDecoder, EndsAtBadDataAndAtADigitalWordOfAnotherLength)
{
    const Bytes pause{0xa0, 1};
    const struct {
        const char* stream;
        Bytes bytes;
        Lines lines;
    } faults[] = {
        {"type 0", {0x00}, {"Configure 2 0", "OnBadData"}},
        {"type 6", {0xc5}, {"Configure 2 0", "OnBadData"}},
        {"the Fernhi decoder's configuration", {0x20, 0xa0, 0x0f}, {"Configure 2 0", "OnBadData"}},
        {"an energy sample", {0x70, 1, 2, 3}, {"Configure 2 0", "OnBadData"}},
        {"a word of 7 bytes", {0x71, 5, 7, 0, 1, 2, 3, 4, 5, 6, 7}, {"Configure 2 0"}},
    };
    for (const auto& f : faults) {
        // Nothing after the fault is decoded.
        EXPECT_EQ(Decode(Joined({f.bytes, pause, pause})), f.lines) << f.stream;
    }
}

TEST(NoJMDecoder, IsNotMadeWithoutASinkABufferOrAFrequency)
{
    QxTesting::TemporaryFolder folder;
    TraceBuffer buffer(folder / "trace", "bin");
    RecordingNotifier notifier;
    EXPECT_EQ(CreateNoJMDecoder(4000, nullptr, &buffer, 0), nullptr);
    EXPECT_EQ(CreateNoJMDecoder(4000, &notifier, nullptr, 0), nullptr);
    EXPECT_EQ(CreateNoJMDecoder(0, &notifier, &buffer, 0), nullptr);
    EXPECT_THAT(notifier.Lines(), ElementsAre());
    buffer.MarkEnd();
}

}  // namespace
