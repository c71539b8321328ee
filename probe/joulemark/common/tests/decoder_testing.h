// What the decoder tests share: a trace buffer holding a whole stream, a
// state machine run on the test's thread with its steps recorded and its
// reads cut short, a sink that keeps the samples' exact values, and the
// stream's bytes joined from pieces.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "data_notifier.h"
#include "joulemark_testing/recording_notifier.h"
#include "qx_testing/temporary_folder.h"
#include "trace_buffer.h"

namespace JoulemarkDecoderTesting {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

inline Bytes Joined(std::initializer_list<Bytes> pieces)
{
    Bytes all;
    for (const Bytes& piece : pieces) {
        all.insert(all.end(), piece.begin(), piece.end());
    }
    return all;
}

inline void AppendLittleEndian(Bytes& bytes, uint64_t value, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * index)));
    }
}

// A buffer in a folder of its own holding the stream, its end marked; the
// stream goes in in blocks as the collector writes them.
class EndedStream {
public:
    explicit EndedStream(const Bytes& stream) : EndedStream(stream.data(), stream.size()) {}
    explicit EndedStream(const std::string& stream)
        : EndedStream(reinterpret_cast<const uint8_t*>(stream.data()), stream.size())
    {
    }
    Joulemark::TraceBuffer& Buffer() { return buffer_; }

private:
    static constexpr std::size_t kBlockBytes = 100000;

    EndedStream(const uint8_t* bytes, std::size_t count) : buffer_(folder_ / "trace", "bin")
    {
        for (std::size_t offset = 0; offset < count; offset += kBlockBytes) {
            const std::size_t block = std::min(kBlockBytes, count - offset);
            EXPECT_EQ(buffer_.Write(bytes + offset, block), block);
        }
        buffer_.MarkEnd();
    }

    QxTesting::TemporaryFolder folder_;
    Joulemark::TraceBuffer buffer_;
};

// A decoder's state machine run on the test's thread (Run), each read
// bringing at most bytesPerRead bytes, with the steps it takes recorded.
template <typename Machine>
class Observed : public Machine {
public:
    template <typename... Arguments>
    explicit Observed(uint32_t bytesPerRead, Arguments&&... arguments)
        : Machine(std::forward<Arguments>(arguments)...)
    {
        this->LimitReads(bytesPerRead);
    }

    // The pulse stream's field bytes F0 to F7.
    auto Fields() const { return this->FieldBytes(); }

    std::vector<int32_t> steps;

protected:
    void ExecuteStep() override
    {
        steps.push_back(this->Step());
        Machine::ExecuteStep();
    }
};

struct EnergySample {
    double time;
    double voltage;
    double current;
    double energy;
};

// Keeps the energy samples and digital words with their exact values and
// records every notification as RecordingNotifier does, the samples and
// words too unless told not to (a long stream's).
class SampleSink : public JoulemarkTesting::RecordingNotifier {
public:
    explicit SampleSink(bool sampleLines = true) : sampleLines_(sampleLines) {}

    void OnEnergySample(double time, double voltage, double current, double energy) override
    {
        samples.push_back({time, voltage, current, energy});
        if (sampleLines_) {
            RecordingNotifier::OnEnergySample(time, voltage, current, energy);
        }
    }
    void OnDigitalWord(double time, uint64_t word) override
    {
        words.emplace_back(time, word);
        if (sampleLines_) {
            RecordingNotifier::OnDigitalWord(time, word);
        }
    }

    std::vector<EnergySample> samples;
    std::vector<std::pair<double, uint64_t>> words;

private:
    const bool sampleLines_;
};

}  // namespace JoulemarkDecoderTesting
