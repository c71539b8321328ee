// The IDE host's side of a data stream, for the tests: a data sink and a
// message callback that keep copies of what they are given (the library's
// decoder thread calls them while a measurement runs, the test's thread
// reads them), the reading of a sample record at its byte offsets, and the
// energy library joulemarkwkb loaded by name with its seven exports bound as
// the host binds them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "DataStreamHost.h"
#include "platform/held_library.h"

namespace HostTesting {

// A sample record as the host reads it (little-endian, packed): kind 8 of 18
// bytes (time, current, voltage, energy) or kind 7 of 26 bytes (time, the
// digital word, current, voltage, energy).
struct SampleRecord {
    uint8_t kind = 0;
    uint64_t time = 0;  // us, 56 bits
    uint64_t digitalWord = 0;
    int32_t current = 0;  // nA
    int16_t voltage = 0;  // mV
    int32_t energy = 0;   // 0.1 uJ
};

inline uint64_t LittleEndianAt(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t count)
{
    uint64_t value = 0;
    for (std::size_t index = count; index-- > 0;) {
        value = value << 8 | bytes.at(offset + index);
    }
    return value;
}

// The record's fields; a length that fits no kind leaves all but the kind 0.
inline SampleRecord ReadSampleRecord(const std::vector<uint8_t>& bytes)
{
    SampleRecord record;
    if (bytes.empty()) {
        return record;
    }
    record.kind = bytes[0];
    std::size_t offset = 8;
    if (bytes.size() == 26) {
        record.digitalWord = LittleEndianAt(bytes, 8, 8);
        offset = 16;
    } else if (bytes.size() != 18) {
        return record;
    }
    record.time = LittleEndianAt(bytes, 1, 7);
    record.current = static_cast<int32_t>(static_cast<uint32_t>(LittleEndianAt(bytes, offset, 4)));
    record.voltage = static_cast<int16_t>(static_cast<uint16_t>(LittleEndianAt(bytes, offset + 4, 2)));
    record.energy = static_cast<int32_t>(static_cast<uint32_t>(LittleEndianAt(bytes, offset + 6, 4)));
    return record;
}

class RecordingSink final : public KTFCallbacks::IDataSink {
public:
    // Copies the record during the call: the library reuses its buffer.
    void Write(const void* record, uint32_t length) override
    {
        const auto* bytes = static_cast<const uint8_t*>(record);
        {
            std::lock_guard<std::mutex> hold(lock_);
            records_.emplace_back(bytes, bytes + length);
        }
        arrived_.notify_all();
    }

    // Whether at least count records came within five seconds.
    bool WaitForRecords(std::size_t count)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return arrived_.wait_for(hold, std::chrono::seconds(5), [&] { return records_.size() >= count; });
    }

    std::vector<std::vector<uint8_t>> Records() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return records_;
    }

    std::vector<SampleRecord> Samples() const
    {
        std::vector<SampleRecord> samples;
        for (const std::vector<uint8_t>& record : Records()) {
            samples.push_back(ReadSampleRecord(record));
        }
        return samples;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::vector<uint8_t>> records_;
};

class RecordingCallback final : public KTFCallbacks::IMessageCallback {
public:
    void Report(const char* text) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        texts_.emplace_back(text);
    }

    std::vector<std::string> Texts() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return texts_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> texts_;
};

// joulemarkwkb.so, held open while the object lives.
class JoulemarkWkb {
public:
    JoulemarkWkb()
        : library_("joulemarkwkb", "joulemarkwkb"),
          create(library_.Bind<KTFCallbacks::JoulemarkCreateFunction>("joulemark_create")),
          destroy(library_.Bind<KTFCallbacks::JoulemarkControlFunction>("joulemark_destroy")),
          start(library_.Bind<KTFCallbacks::JoulemarkControlFunction>("joulemark_start")),
          stop(library_.Bind<KTFCallbacks::JoulemarkControlFunction>("joulemark_stop")),
          cleanup(library_.Bind<KTFCallbacks::JoulemarkControlFunction>("joulemark_cleanup")),
          getCoreFreeRun(library_.Bind<KTFCallbacks::JoulemarkGetCoreFreeRunFunction>("joulemark_get_core_freerun")),
          setCoreFreeRun(library_.Bind<KTFCallbacks::JoulemarkSetCoreFreeRunFunction>("joulemark_set_core_freerun"))
    {
    }

private:
    Platform::HeldLibrary library_;

public:
    const KTFCallbacks::JoulemarkCreateFunction create;
    const KTFCallbacks::JoulemarkControlFunction destroy;
    const KTFCallbacks::JoulemarkControlFunction start;
    const KTFCallbacks::JoulemarkControlFunction stop;
    const KTFCallbacks::JoulemarkControlFunction cleanup;
    const KTFCallbacks::JoulemarkGetCoreFreeRunFunction getCoreFreeRun;
    const KTFCallbacks::JoulemarkSetCoreFreeRunFunction setCoreFreeRun;
};

}  // namespace HostTesting
