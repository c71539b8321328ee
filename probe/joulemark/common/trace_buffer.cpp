#include "trace_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <utility>

namespace Joulemark {

namespace {

// The most bytes of the ring the destructor's spill takes at a time.
constexpr uint64_t kFinalSpillChunk = TraceBuffer::kMaxWrite;
// The writer's sleep while the ring has no room.
constexpr unsigned kFullRingSleepMs = 2;

// Repeats a positioned read or write of the bytes after the first done
// until all of them are through or it fails; errno holds the reason when
// fewer come back.
template <typename Transfer>
uint64_t TransferAll(uint64_t length, Transfer transfer)
{
    uint64_t done = 0;
    while (done < length) {
        const ssize_t moved = transfer(done);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            if (moved == 0) {
                errno = EIO;
            }
            break;
        }
        done += static_cast<uint64_t>(moved);
    }
    return done;
}

uint64_t WriteAt(int descriptor, const uint8_t* data, uint64_t length, uint64_t offset)
{
    return TransferAll(length, [&](uint64_t done) {
        return ::pwrite(descriptor, data + done, length - done, static_cast<off_t>(offset + done));
    });
}

uint64_t ReadAt(int descriptor, uint8_t* out, uint64_t length, uint64_t offset)
{
    return TransferAll(length, [&](uint64_t done) {
        return ::pread(descriptor, out + done, length - done, static_cast<off_t>(offset + done));
    });
}

}  // namespace

struct TraceBuffer::SpillFile {
    explicit SpillFile(std::string fileName) : name(std::move(fileName)) {}
    ~SpillFile()
    {
        QX_KEL::uMutexLock hold(lock);
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }

    const std::string name;
    int descriptor = -1;
    uint64_t written = 0;  // bytes stored, all from offset 0
    QX_KEL::uMutex lock;   // orders the spill thread's writes and the reader's reads
};

// The prefixes and extensions of the process's live buffers, each once for
// every buffer that spills under it.
class TraceBuffer::PrefixClaim {
public:
    // The prefix as given, whether another buffer has it or not.
    static std::unique_ptr<PrefixClaim> Exact(const std::string& prefix, const std::string& extension)
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> hold(registry.lock);
        return std::unique_ptr<PrefixClaim>(new PrefixClaim(registry, prefix, extension));
    }

    // The first of prefix, prefix-2, prefix-3, ... that no live buffer has,
    // chosen and claimed under one hold of the lock.
    static std::unique_ptr<PrefixClaim> Unused(const std::string& prefix, const std::string& extension)
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> hold(registry.lock);
        std::string candidate = prefix;
        for (unsigned suffix = 2; registry.claimed.count({candidate, extension}) != 0; ++suffix) {
            candidate = prefix + "-" + std::to_string(suffix);
        }
        return std::unique_ptr<PrefixClaim>(new PrefixClaim(registry, candidate, extension));
    }

    ~PrefixClaim()
    {
        std::lock_guard<std::mutex> hold(registry_.lock);
        registry_.claimed.erase(registry_.claimed.find(key_));
    }
    PrefixClaim(const PrefixClaim&) = delete;
    PrefixClaim& operator=(const PrefixClaim&) = delete;

    const std::string& Prefix() const { return key_.first; }

private:
    using Key = std::pair<std::string, std::string>;
    struct Registry {
        std::mutex lock;
        std::multiset<Key> claimed;
    };

    static Registry& TheRegistry()
    {
        static Registry& registry = *new Registry;
        return registry;
    }

    // Under the registry's lock.
    PrefixClaim(Registry& registry, const std::string& prefix, const std::string& extension)
        : registry_(registry), key_(prefix, extension)
    {
        registry_.claimed.insert(key_);
    }

    Registry& registry_;
    const Key key_;
};

TraceBuffer::TraceBuffer(const std::string& prefix, const std::string& extension)
    : TraceBuffer(prefix, extension, kRingSize, kFileSize)
{
}

TraceBuffer::TraceBuffer(const std::string& prefix, const std::string& extension, uint64_t ringSize,
                         uint64_t fileSize)
    : TraceBuffer(PrefixClaim::Exact(prefix, extension), extension, ringSize, fileSize)
{
}

std::unique_ptr<TraceBuffer> TraceBuffer::WithUnusedPrefix(const std::string& prefix, const std::string& extension)
{
    return std::unique_ptr<TraceBuffer>(
        new TraceBuffer(PrefixClaim::Unused(prefix, extension), extension, kRingSize, kFileSize));
}

TraceBuffer::TraceBuffer(std::unique_ptr<PrefixClaim> claim, const std::string& extension, uint64_t ringSize,
                         uint64_t fileSize)
    : claim_(std::move(claim)),
      prefix_(claim_->Prefix()),
      extension_(extension),
      ringSize_(ringSize),
      fileSize_(fileSize),
      pieceLimit_(std::min(kMaxWrite, ringSize > kSpillThreshold ? (ringSize - kSpillThreshold) / 2 : 0)),
      ring_(ringSize >= 4 * kSpillThreshold && fileSize > 0 ? new uint8_t[ringSize] : nullptr),
      spillThread_(this, 0, 0)
{
    if (!ring_) {
        throw std::invalid_argument("TraceBuffer: the ring must hold at least 16 KiB and a file at least one byte");
    }
    spillThread_.Start();
}

TraceBuffer::~TraceBuffer()
{
    ended_ = true;
    {
        std::lock_guard<std::mutex> hold(wakeLock_);
        spillerWake_.notify_all();
        readerWake_.notify_all();
    }
    spillThread_.Wait();
    while (!spillFailed_ && Spill(kFinalSpillChunk) > 0) {
    }
    std::lock_guard<std::mutex> hold(filesLock_);
    files_.clear();
}

uint64_t TraceBuffer::Write(const void* data, uint64_t length)
{
    if (ended_ || length > kMaxWrite) {
        return 0;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint64_t done = 0; done < length;) {
        const uint64_t piece = std::min(length - done, pieceLimit_);
        MakeRoom(piece);
        CopyIntoRing(bytes + done, piece);
        done += piece;
        // Each piece wakes the reader: after a spill failure only its reads
        // make room for the next.
        WakeAfterWrite();
    }
    return length;
}

void TraceBuffer::MakeRoom(uint64_t length)
{
    while (writePos_ - ringTail_ + length > ringSize_) {
        const uint64_t tail = ringTail_;
        // Bytes below spillPos are in the files; after a spill failure the
        // ring keeps every byte the reader has not had.
        const uint64_t releasable = (spillFailed_ ? std::max<uint64_t>(spillPos_, readPos_) : spillPos_.load()) - tail;
        if (releasable > length) {
            QX_KEL::uMutexLock hold(tailLock_);
            ringTail_ = tail + releasable;
        } else {
            QX_KEL::uThread::Sleep(kFullRingSleepMs);
        }
    }
}

void TraceBuffer::CopyIntoRing(const uint8_t* data, uint64_t length)
{
    const uint64_t position = writePos_;
    const uint64_t offset = position % ringSize_;
    const uint64_t first = std::min(length, ringSize_ - offset);
    std::memcpy(ring_.get() + offset, data, first);
    std::memcpy(ring_.get(), data + first, length - first);
    writePos_ = position + length;
}

void TraceBuffer::WakeAfterWrite()
{
    const bool wakeReader = readerWaiting_;
    const bool wakeSpiller = spillerSuspended_ && !spillFailed_ && writePos_ - spillPos_ > kSpillThreshold;
    if (wakeReader || wakeSpiller) {
        std::lock_guard<std::mutex> hold(wakeLock_);
        if (wakeReader) {
            readerWake_.notify_one();
        }
        if (wakeSpiller) {
            spillerWake_.notify_one();
        }
    }
}

void TraceBuffer::CopyFromRing(uint64_t position, uint8_t* out, uint64_t length) const
{
    const uint64_t offset = position % ringSize_;
    const uint64_t first = std::min(length, ringSize_ - offset);
    std::memcpy(out, ring_.get() + offset, first);
    std::memcpy(out + first, ring_.get(), length - first);
}

uint64_t TraceBuffer::Read(void* buffer, uint64_t length)
{
    if (IsDrained()) {
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    QX_KEL::uMutexLock holdRead(readLock_);
    uint64_t copied = 0;
    while (copied < length) {
        const uint64_t position = readPos_;
        const uint64_t available = writePos_ - position;
        if (available == 0) {
            break;
        }
        const uint64_t wanted = std::min(length - copied, available);
        tailLock_.Lock();
        if (position < ringTail_) {
            tailLock_.Unlock();
            copied += ReadFromFile(position, out + copied, wanted);
        } else {
            CopyFromRing(position, out + copied, wanted);
            tailLock_.Unlock();
            readPos_ = position + wanted;
            copied += wanted;
        }
    }
    return copied;
}

uint64_t TraceBuffer::ReadFromFile(uint64_t position, uint8_t* out, uint64_t length)
{
    // The file is there: the position is below spillPos.
    SpillFile* file = FileForRead(position / fileSize_);
    const uint64_t offset = position % fileSize_;
    QX_KEL::uMutexLock hold(file->lock);
    const uint64_t stored = std::min(length, file->written - offset);
    const uint64_t got = ReadAt(file->descriptor, out, stored, offset);
    if (got < stored && !readFailureReported_.exchange(true)) {
        std::fprintf(stderr, "Failed to read JM trace buffer file %s: %s\n", file->name.c_str(), std::strerror(errno));
    }
    // Bytes the file holds but would not give back are passed over, so that
    // the reader goes on with the rest of the stream instead of asking again.
    readPos_ = position + stored;
    return got;
}

uint64_t TraceBuffer::ReadWait(void* buffer, uint64_t length, QX_KEL::uThread*)
{
    if (length == 0) {
        return 0;
    }
    for (;;) {
        const uint64_t copied = Read(buffer, length);
        if (copied > 0 || IsDrained()) {
            return copied;
        }
        std::unique_lock<std::mutex> hold(wakeLock_);
        readerWaiting_ = true;
        readerWake_.wait(hold, [this] { return readPos_ != writePos_ || ended_; });
        readerWaiting_ = false;
    }
}

void TraceBuffer::MarkEnd()
{
    ended_ = true;
    if (readerWaiting_) {
        std::lock_guard<std::mutex> hold(wakeLock_);
        readerWake_.notify_one();
    }
}

bool TraceBuffer::IsEnded() const
{
    return ended_;
}

bool TraceBuffer::IsDrained() const
{
    return ended_ && readPos_ == writePos_;
}

void TraceBuffer::Run()
{
    while (!ended_) {
        const uint64_t pending = writePos_ - spillPos_;
        if (!spillFailed_ && pending > kSpillThreshold) {
            Spill(pending);
            continue;
        }
        std::unique_lock<std::mutex> hold(wakeLock_);
        spillerSuspended_ = true;
        spillerWake_.wait(hold, [this] {
            return ended_ || (!spillFailed_ && writePos_ - spillPos_ > kSpillThreshold);
        });
        spillerSuspended_ = false;
    }
}

uint64_t TraceBuffer::Spill(uint64_t want)
{
    const uint64_t position = spillPos_;
    want = std::min<uint64_t>(want, writePos_ - position);
    if (want == 0) {
        return 0;
    }
    SpillFile* file = FileForSpill(position / fileSize_);
    if (file == nullptr) {
        return 0;
    }
    const uint64_t offset = position % fileSize_;
    const uint64_t length = std::min(want, fileSize_ - offset);
    const uint64_t ringOffset = position % ringSize_;
    const uint64_t first = std::min(length, ringSize_ - ringOffset);

    QX_KEL::uMutexLock hold(file->lock);
    uint64_t written = WriteAt(file->descriptor, ring_.get() + ringOffset, first, offset);
    if (written == first && length > first) {
        written += WriteAt(file->descriptor, ring_.get(), length - first, offset + first);
    }
    const int error = errno;
    file->written += written;
    spillPos_ = position + written;
    if (written < length) {
        StopSpilling(file->name, error);
    }
    return written;
}

TraceBuffer::SpillFile* TraceBuffer::FileForSpill(uint64_t number)
{
    std::lock_guard<std::mutex> hold(filesLock_);
    if (number < files_.size()) {
        return files_[number].get();
    }
    auto file = std::make_unique<SpillFile>(prefix_ + "_" + std::to_string(number) + "." + extension_);
    file->descriptor = ::open(file->name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file->descriptor < 0) {
        StopSpilling(file->name, errno);
        return nullptr;
    }
    files_.push_back(std::move(file));
    return files_.back().get();
}

TraceBuffer::SpillFile* TraceBuffer::FileForRead(uint64_t number)
{
    std::lock_guard<std::mutex> hold(filesLock_);
    return number < files_.size() ? files_[number].get() : nullptr;
}

void TraceBuffer::StopSpilling(const std::string& name, int error)
{
    // Reported once: spilling does not start again.
    if (!spillFailed_.exchange(true)) {
        std::fprintf(stderr, "Failed to write JM trace buffer file %s: %s\n", name.c_str(), std::strerror(error));
    }
}

}  // namespace Joulemark
