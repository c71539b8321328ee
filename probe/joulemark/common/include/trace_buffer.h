// The byte FIFO between the probe's collector (the one writer) and a decoder
// (the one reader): a ring in memory that a thread of its own copies into
// numbered spill files, so that the writer never waits on the disk and the
// reader may fall behind without loss. Bytes that have left the ring are read
// back from the files, which stay on disk as a record of the stream.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "uMutex.h"
#include "uThread.h"

namespace Joulemark {

class TraceBuffer final : public QX_KEL::uRunnable {
public:
    static constexpr uint64_t kRingSize = 0x80000;
    static constexpr uint64_t kFileSize = 0x10000000;
    // The spill thread sleeps while this many bytes or fewer wait for it.
    static constexpr uint64_t kSpillThreshold = 4096;
    // The largest block one Write accepts.
    static constexpr uint64_t kMaxWrite = 0x20000;

    // Spill files are named <prefix>_<N>.<extension>, N from 0. Starts the
    // spill thread.
    TraceBuffer(const std::string& prefix, const std::string& extension);
    // For tests: a smaller ring (at least 4 * kSpillThreshold bytes) and
    // smaller files; throws std::invalid_argument for sizes it cannot work
    // with.
    TraceBuffer(const std::string& prefix, const std::string& extension, uint64_t ringSize, uint64_t fileSize);
    // As the first constructor, but under the first of prefix, prefix + "-2",
    // prefix + "-3", ... under which no live buffer of the process spills
    // files of that extension, so that two measurements at once keep their
    // streams apart. Throws as the constructors do.
    static std::unique_ptr<TraceBuffer> WithUnusedPrefix(const std::string& prefix, const std::string& extension);
    // Marks the end if the writer did not, ends the spill thread, spills what
    // is left and closes the files; the files stay.
    ~TraceBuffer() override;
    TraceBuffer(const TraceBuffer&) = delete;
    TraceBuffer& operator=(const TraceBuffer&) = delete;

    // The writer's only call: the bytes accepted, all of them or 0 (after the
    // end, or more than kMaxWrite). Waits, in 2 ms sleeps, while the ring has
    // no room.
    uint64_t Write(const void* data, uint64_t length);
    // Up to length bytes from the files, then the ring, in stream order; 0
    // when nothing is there. Never waits for data.
    uint64_t Read(void* buffer, uint64_t length);
    // As Read, but waits while the buffer is empty and the end is not
    // marked; 0 means the end of the stream (or a length of 0). The caller's
    // thread is taken for the interface's sake: the wait is on the buffer's
    // own condition.
    uint64_t ReadWait(void* buffer, uint64_t length, QX_KEL::uThread* thread);
    // No more writes; wakes a waiting reader.
    void MarkEnd();
    bool IsEnded() const;
    // The end is marked and every byte was read.
    bool IsDrained() const;

    // The spill thread.
    void Run() override;

    // What the spill files are named with: <prefix>_<N>.<extension>.
    const std::string& Prefix() const { return prefix_; }

private:
    struct SpillFile;
    class PrefixClaim;

    TraceBuffer(std::unique_ptr<PrefixClaim> claim, const std::string& extension, uint64_t ringSize,
                uint64_t fileSize);

    uint64_t Spill(uint64_t want);
    SpillFile* FileForSpill(uint64_t number);
    SpillFile* FileForRead(uint64_t number);
    void StopSpilling(const std::string& name, int error);
    void MakeRoom(uint64_t length);
    void CopyIntoRing(const uint8_t* data, uint64_t length);
    void CopyFromRing(uint64_t position, uint8_t* out, uint64_t length) const;
    uint64_t ReadFromFile(uint64_t position, uint8_t* out, uint64_t length);
    void WakeAfterWrite();

    // The buffer's place among the prefixes in use, held for its life;
    // before prefix_, which it gives.
    const std::unique_ptr<PrefixClaim> claim_;
    const std::string prefix_;
    const std::string extension_;
    const uint64_t ringSize_;
    const uint64_t fileSize_;
    // Writes go into the ring in pieces no larger than this, so that the
    // spilled bytes ahead of a piece always free room for it (the whole
    // block in one piece with the full-size ring).
    const uint64_t pieceLimit_;
    const std::unique_ptr<uint8_t[]> ring_;

    // Counts of bytes since the stream began: ringTail <= spillPos <=
    // writePos and readPos <= writePos; byte p is in the ring while p >=
    // ringTail, in file p / fileSize once p < spillPos.
    std::atomic<uint64_t> readPos_{0};
    std::atomic<uint64_t> writePos_{0};
    std::atomic<uint64_t> spillPos_{0};
    std::atomic<uint64_t> ringTail_{0};
    std::atomic<bool> ended_{false};
    // A spill file could not be made or written: spilling has stopped and
    // the ring releases only bytes the reader has had.
    std::atomic<bool> spillFailed_{false};

    QX_KEL::uMutex readLock_;
    // Held while the reader decides between ring and files and copies from
    // the ring, and while the writer moves the tail.
    QX_KEL::uMutex tailLock_;
    std::mutex filesLock_;
    std::deque<std::unique_ptr<SpillFile>> files_;

    // The reader and the spill thread wait on these; each flag is set under
    // wakeLock_ before its predicate is checked, and the writer reads it
    // after it has moved the position, so that no wake-up is lost.
    std::mutex wakeLock_;
    std::condition_variable readerWake_;
    std::condition_variable spillerWake_;
    std::atomic<bool> readerWaiting_{false};
    std::atomic<bool> spillerSuspended_{false};
    std::atomic<bool> readFailureReported_{false};

    QX_KEL::uThread spillThread_;
};

}  // namespace Joulemark
