// The probe's capture buffer behind its data channel: a recording fills it
// from a source (the bytes a test set, repeated, or the stream the data
// lines of the probe model carry) at a rate a test sets, up to its size in
// stop mode or as a ring in wrap mode; the upload takes its bytes from the
// oldest on.
//
// The buffer keeps no lock of its own: the simulated probe calls it with its
// lock held.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "probe_model.h"

namespace RivoSim {

class CaptureBuffer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr uint32_t kDeliveryBlock = 64 * 1024;

    // Bytes of the buffer in one piece of storage that stays valid while
    // the block is held.
    struct Block {
        std::shared_ptr<const std::vector<unsigned char>> storage;
        std::size_t offset = 0;
        uint32_t length = 0;
        const unsigned char* Bytes() const { return storage->data() + offset; }
    };

    // Back to the data lines' stream as the source, nothing recorded, rate
    // 0, uploads that deliver.
    void Reset() { *this = CaptureBuffer(); }
    // The test's bytes repeated (zeros for none) up to total bytes: the
    // source of the next recordings. Until a channel starts they are there
    // at once, as if recorded into a buffer without limit.
    void SetBytes(std::vector<unsigned char> pattern, uint64_t total);
    // Bytes per second while recording; 0 fills the buffer at once.
    void SetRate(double bytesPerSecond) { rate_ = bytesPerSecond; }
    // After the stop, the bytes stay ready but an upload delivers none.
    void SetSilentUpload(bool silent) { silentUpload_ = silent; }

    // A recording into an empty buffer of that size and mode, from the
    // source's first byte.
    void Start(uint32_t size, bool wrap, Clock::time_point now);
    void Stop() { recording_ = false; }
    // Whether a recording runs that has recorded nothing yet: its source
    // can still be chosen.
    bool AwaitsFirstByte() const { return recording_ && produced_ == 0 && !packetsSet_; }
    // The size of the recording's buffer.
    uint64_t Size() const { return size_; }
    // The recording's bytes, in place of the source's (a verification
    // capture); the recording ends when they are all recorded. For the
    // recording running only.
    void UsePackets(std::vector<unsigned char> packets);

    // The fill brought up to now, the stream's bytes taken from the model.
    // True once a recording, when a stop-mode buffer has come to be full.
    bool Fill(const ProbeModel& model, const RegisterMap& registers, Clock::time_point now);

    // The bytes the upload can still take.
    uint64_t Ready() const;
    // A wrap-mode recording has overwritten bytes.
    bool Wrapped() const { return wrap_ && produced_ > size_; }
    // Whether an upload now delivers.
    bool Delivers() const { return !(silentUpload_ && started_ && !recording_); }
    // The next block of at most maximum bytes, taken; length 0 when none.
    Block Take(uint32_t maximum);

private:
    // The source offset of the oldest byte the buffer holds.
    uint64_t Oldest() const { return produced_ > size_ ? produced_ - size_ : 0; }

    // The test's bytes: the pattern, and the tile that holds it repeated
    // past one delivery block beyond any offset into it.
    bool testBytes_ = false;
    std::vector<unsigned char> pattern_;
    std::shared_ptr<const std::vector<unsigned char>> tile_;
    uint64_t total_ = 0;
    // The stream's bytes as recorded, at their offset modulo the size.
    std::vector<unsigned char> ring_;
    // The recording's own bytes, when it has them.
    bool packetsSet_ = false;
    std::vector<unsigned char> packets_;

    double rate_ = 0.0;
    bool silentUpload_ = false;
    bool started_ = false;
    bool recording_ = false;
    bool wrap_ = false;
    bool fullTold_ = false;
    uint64_t size_ = UINT64_MAX;
    Clock::time_point startedAt_{};
    // Source bytes recorded, and the source offset the upload goes on from.
    uint64_t produced_ = 0;
    uint64_t next_ = 0;
};

}  // namespace RivoSim
