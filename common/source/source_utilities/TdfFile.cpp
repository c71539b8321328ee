#include "TdfFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "lumenToolsError.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;

static_assert(sizeof(off_t) == 8, "trace data files are read and written with 64-bit positions");

const unsigned char kIdentifier[4] = {'T', 'D', 'F', '2'};
// Size, version and name length.
constexpr std::uint32_t kHeaderSize = 12;
constexpr std::uint32_t kMaxNameLength = 259;
// Positions are 32-bit signed values, so a file ends at 0x7FFFFFFF at the most.
constexpr off_t kMaxFileLength = std::numeric_limits<std::int32_t>::max();
// Reads and writes at the file's own position, moving it.
constexpr off_t kHere = -1;

const char kBadExtension[] = "TDF file extension must be .tdf.";
const char kSaveNameNotValid[] = "File name passed to save file is not valid.";
const char kCouldNotOpen[] = "Could not open TDF file as specified.";
const char kSectionHeaderNotWritten[] = "Write error -  TDF section header size.";
const char kHeaderSizeNotWritten[] = "Write error - size of TDF header.";
const char kSectionLengthUnknown[] = "Write I/O error - unable to determine section length.";
const char kDataNotWritten[] = "Write I/O error - unable to write section data.";
const char kInvalidFormat[] = "Invalid TDF format.";

[[noreturn]] void Fail(const std::string& text)
{
    throw lumenToolsError(text, lumenToolsError::Error);
}

// The file of one operation, closed when the operation ends on any path.
class TdfDescriptor {
public:
    // Non-blocking, so that a FIFO or a device under a ".tdf" name cannot
    // stall the caller; regular files behave as usual.
    TdfDescriptor(const char* path, int flags) : file_(::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666)) {}
    // Takes over an open descriptor, or none (-1).
    explicit TdfDescriptor(int file) : file_(file) {}
    ~TdfDescriptor()
    {
        if (file_ >= 0) {
            ::close(file_);
        }
    }
    TdfDescriptor(const TdfDescriptor&) = delete;
    TdfDescriptor& operator=(const TdfDescriptor&) = delete;
    // The descriptor held before goes to the other object, which closes it.
    TdfDescriptor& operator=(TdfDescriptor&& other) noexcept
    {
        std::swap(file_, other.file_);
        return *this;
    }

    bool IsOpen() const { return file_ >= 0; }
    int Get() const { return file_; }

    // Hands the descriptor over open.
    int Release() { return std::exchange(file_, -1); }

    // Closes the file; false when the system reports that written data did
    // not arrive, so that a writer does not report that as success.
    bool Close()
    {
        const int file = file_;
        file_ = -1;
        return ::close(file) == 0;
    }

private:
    int file_;
};

struct Transferred {
    std::size_t count;
    bool failed;
};

// Repeats a read or write until all bytes have moved, the file ends or an
// error stops it.
template <typename Call>
Transferred Repeat(std::size_t size, Call call)
{
    Transferred moved{0, false};
    while (moved.count < size) {
        const ssize_t count = call(moved.count);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            moved.failed = count < 0;
            break;
        }
        moved.count += static_cast<std::size_t>(count);
    }
    return moved;
}

Transferred ReadAt(int file, void* data, std::size_t size, off_t position)
{
    auto* bytes = static_cast<char*>(data);
    return Repeat(size, [&](std::size_t done) {
        return position == kHere ? ::read(file, bytes + done, size - done)
                                 : ::pread(file, bytes + done, size - done, position + static_cast<off_t>(done));
    });
}

// The count written; short when an error stopped the write.
std::size_t WriteAt(int file, const void* data, std::size_t size, off_t position)
{
    const auto* bytes = static_cast<const char*>(data);
    return Repeat(size, [&](std::size_t done) {
               return position == kHere
                          ? ::write(file, bytes + done, size - done)
                          : ::pwrite(file, bytes + done, size - done, position + static_cast<off_t>(done));
           })
        .count;
}

std::uint32_t GetU32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void PutU32(unsigned char* bytes, std::uint32_t value)
{
    for (int index = 0; index < 4; ++index) {
        bytes[index] = static_cast<unsigned char>(value >> (8 * index));
    }
}

bool WriteU32At(int file, std::uint32_t value, off_t position)
{
    unsigned char bytes[4];
    PutU32(bytes, value);
    return WriteAt(file, bytes, sizeof(bytes), position) == sizeof(bytes);
}

// Writers append to a section in many small calls. Opening and closing the
// file for every one of them costs more than the write itself, so an
// append leaves its descriptor open for the next append to the same file, and
// a few such descriptors are kept, for writers that append to files of their
// own by turns. A kept descriptor stands in for a new open only while the
// path still names the file it was opened on, with the same access. Every
// append's bytes are in the file when it returns; what stays is the
// descriptor alone, which the process's end closes. A descriptor is given up
// when the path turns out to name another file or none, when its append
// fails, or to make room: until then it holds a file removed behind it.
constexpr std::size_t kKeptFiles = 4;

// What tells the file a path names from another, and where the file ends.
struct FileStatus {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    off_t size = 0;
};

// The status of the file at path, taken relative to folder (a descriptor or
// AT_FDCWD) with the statx flags; false when the system does not give it.
// The file's times are not asked for: once they have been looked at, the
// kernel gives the next write a time finer than its clock tick, so that a
// look before every append would make every write update the file's inode.
bool StatusOf(int folder, const char* path, int flags, FileStatus& status)
{
    constexpr unsigned kFields = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_SIZE;
    struct statx found {};
    if (::statx(folder, path, flags, kFields, &found) != 0 || (found.stx_mask & kFields) != kFields) {
        return false;
    }
    status = {makedev(found.stx_dev_major, found.stx_dev_minor), static_cast<ino_t>(found.stx_ino),
              static_cast<mode_t>(found.stx_mode), static_cast<uid_t>(found.stx_uid),
              static_cast<gid_t>(found.stx_gid), static_cast<off_t>(found.stx_size)};
    return true;
}

// What an append that succeeded leaves for the next one: its descriptor, the
// file's identity and access, and the section's offset and size field as the
// append wrote them.
struct AppendState {
    int file = -1;
    FileStatus status;
    std::uint32_t sectionOffset = 0;
    std::uint32_t sectionSize = 0;
};

struct KeptFile {
    std::string path;
    AppendState state;
    std::uint64_t lastUse = 0;
};

struct KeptFiles {
    std::mutex lock;
    std::array<KeptFile, kKeptFiles> files;
    std::uint64_t uses = 0;
};

KeptFiles& Kept()
{
    static KeptFiles& kept = *new KeptFiles;
    return kept;
}

bool IsSameFile(const FileStatus& kept, const FileStatus& now)
{
    return kept.device == now.device && kept.inode == now.inode && kept.mode == now.mode &&
           kept.owner == now.owner && kept.group == now.group;
}

// Takes what the last append to the path left when the path still names the
// file it wrote, with that file's status now; no descriptor otherwise, and one
// kept for a file since replaced or removed is closed. The taken descriptor is
// the caller's until it is kept again, so that appends to other files do not
// wait for this one's writes.
AppendState TakeKeptFile(const char* path, FileStatus& status)
{
    AppendState taken;
    if (path == nullptr) {
        return taken;
    }
    {
        KeptFiles& kept = Kept();
        const std::lock_guard<std::mutex> guard(kept.lock);
        for (KeptFile& entry : kept.files) {
            if (entry.state.file >= 0 && entry.path == path) {
                taken = entry.state;
                entry.state.file = -1;
                break;
            }
        }
    }
    if (taken.file >= 0 && (!StatusOf(AT_FDCWD, path, 0, status) || !IsSameFile(taken.status, status))) {
        ::close(taken.file);
        taken.file = -1;
    }
    return taken;
}

// Keeps what an append that succeeded leaves for the next append to the
// path. The descriptor it displaces is closed: one that another writer of the
// same path kept meanwhile, or the one used longest ago. When there is no
// memory for the path, the append's own descriptor is closed; the append is
// done either way.
void KeepFile(const char* path, const AppendState& state)
{
    int displaced = state.file;
    try {
        KeptFiles& kept = Kept();
        const std::lock_guard<std::mutex> guard(kept.lock);
        KeptFile* entry = &kept.files[0];
        for (KeptFile& candidate : kept.files) {
            if (candidate.path == path) {
                entry = &candidate;
                break;
            }
            if (candidate.lastUse < entry->lastUse) {
                entry = &candidate;
            }
        }
        if (entry->path != path) {
            entry->path = path;
        }
        displaced = std::exchange(entry->state, state).file;
        entry->lastUse = ++kept.uses;
    } catch (const std::bad_alloc&) {
        // Not kept: closed below.
    }
    if (displaced >= 0) {
        ::close(displaced);
    }
}

// True on the local file systems, where closing a file reports nothing that
// its writes did not. A network file system sends written data on when the
// file closes and reports a failure there, so there every append closes its
// file and reports a failed close as its own, as it always did.
bool ClosingReportsNothingMore(int file)
{
    struct statfs system {};
    if (::fstatfs(file, &system) != 0) {
        return false;
    }
    switch (system.f_type) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The size field of the section at sectionOffset, read from the file, when
// data can go to the section's end.
std::uint32_t GrowableSectionSize(int file, std::uint32_t sectionOffset, off_t fileSize)
{
    unsigned char header[kHeaderSize];
    if (ReadAt(file, header, sizeof(header), sectionOffset).count != sizeof(header)) {
        Fail(kSectionLengthUnknown);
    }
    const std::uint32_t size = GetU32(header);
    const std::uint32_t nameLength = GetU32(header + 8);
    const off_t sectionEnd = static_cast<off_t>(sectionOffset) + size;
    // A size that does not cover its own header (0 after an interrupted
    // AddSection) or that runs past the end of the file is no section to grow.
    if (size < static_cast<std::uint64_t>(kHeaderSize) + nameLength || sectionEnd > fileSize) {
        Fail(kSectionLengthUnknown);
    }
    // Data goes to the end of the section: behind any other section it would
    // overwrite the sections that follow.
    if (sectionEnd != fileSize) {
        Fail("Section to write is not the last section of the TDF file.");
    }
    return size;
}

// Reads the identifier, leaving the file at the first section.
void ReadIdentifier(int file)
{
    unsigned char bytes[sizeof(kIdentifier)];
    if (ReadAt(file, bytes, sizeof(bytes), kHere).count != sizeof(bytes) ||
        std::memcmp(bytes, kIdentifier, sizeof(bytes)) != 0) {
        Fail(kInvalidFormat);
    }
}

}  // namespace

void TdfFile::Create(const char* path)
{
    if (path == nullptr) {
        Fail("Null file name to create TDF.");
    }
    if (!HasExtension(path, "tdf")) {
        Fail(kBadExtension);
    }
    TdfDescriptor file(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file.IsOpen()) {
        Fail("Could not create TDF file as specified.");
    }
    if (WriteAt(file.Get(), kIdentifier, sizeof(kIdentifier), 0) != sizeof(kIdentifier) || !file.Close()) {
        Fail("Write error -  TDF file identifier.");
    }
}

void TdfFile::AddSection(const char* path, const char* name, std::uint32_t version, std::uint32_t& sectionOffset)
{
    sectionOffset = 0;
    if (!FileExists(path)) {
        Fail(kSaveNameNotValid);
    }
    TdfDescriptor file(path, O_RDWR);
    if (!file.IsOpen()) {
        Fail(kCouldNotOpen);
    }
    const off_t offset = ::lseek(file.Get(), 0, SEEK_END);
    const std::size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    // The header must end where a 32-bit position still reaches.
    if (offset < 0 || nameLength > static_cast<std::size_t>(kMaxFileLength) ||
        offset + kHeaderSize + static_cast<off_t>(nameLength) > kMaxFileLength) {
        Fail(kSectionHeaderNotWritten);
    }
    sectionOffset = static_cast<std::uint32_t>(offset);
    if (!WriteU32At(file.Get(), 0, kHere)) {
        Fail(kSectionHeaderNotWritten);
    }
    if (!WriteSectionTag(file.Get(), name, version)) {
        Fail("Write error -  TDF section name and version.");
    }
    if (!WriteU32At(file.Get(), static_cast<std::uint32_t>(kHeaderSize + nameLength), offset) || !file.Close()) {
        Fail(kHeaderSizeNotWritten);
    }
}

void TdfFile::WriteSectionData(const char* path, const char* /*name*/, std::uint32_t sectionOffset, const void* data,
                               std::size_t elementSize, std::size_t elementCount, std::uint32_t& sectionSize)
{
    sectionSize = 0;
    FileStatus status;
    // What an earlier append to the file left stands for the checks that the
    // file exists and opens; a failure below closes its descriptor.
    const AppendState kept = TakeKeptFile(path, status);
    TdfDescriptor file(kept.file);
    const bool wasKept = file.IsOpen();
    if (!wasKept && !FileExists(path)) {
        Fail(kSaveNameNotValid);
    }
    if (sectionOffset < sizeof(kIdentifier)) {
        Fail("Section header offset to save data is not valid.");
    }
    if (data == nullptr) {
        Fail("No data to write TDF.");
    }
    if (!wasKept) {
        file = TdfDescriptor(path, O_RDWR);
        if (!file.IsOpen()) {
            Fail(kCouldNotOpen);
        }
        if (!StatusOf(file.Get(), "", AT_EMPTY_PATH, status)) {
            Fail(kSectionLengthUnknown);
        }
    }
    // The size field the last append wrote holds while the file ends where
    // that append left it; otherwise the header is read again.
    const bool sizeKnown = wasKept && kept.sectionOffset == sectionOffset &&
                           status.size == static_cast<off_t>(sectionOffset) + kept.sectionSize;
    const std::uint32_t size =
        sizeKnown ? kept.sectionSize : GrowableSectionSize(file.Get(), sectionOffset, status.size);
    const off_t sectionEnd = static_cast<off_t>(sectionOffset) + size;
    std::size_t byteCount = 0;
    if (__builtin_mul_overflow(elementSize, elementCount, &byteCount) || sectionEnd > kMaxFileLength ||
        byteCount > static_cast<std::uint64_t>(kMaxFileLength - sectionEnd)) {
        Fail(kDataNotWritten);
    }
    const std::size_t written = WriteAt(file.Get(), data, byteCount, sectionEnd);
    if (written != byteCount) {
        // Part of the data is cut off again so that the file stays as it was
        // and the section can take the data later; only when that fails is
        // the section left damaged.
        if (written > 0 && ::ftruncate(file.Get(), sectionEnd) != 0) {
            Fail("Write error - section data corrupted.");
        }
        Fail(kDataNotWritten);
    }
    sectionSize = static_cast<std::uint32_t>(size + byteCount);
    if (!WriteU32At(file.Get(), sectionSize, sectionOffset)) {
        Fail(kHeaderSizeNotWritten);
    }
    if (wasKept || ClosingReportsNothingMore(file.Get())) {
        KeepFile(path, {file.Release(), status, sectionOffset, sectionSize});
    } else if (!file.Close()) {
        Fail(kHeaderSizeNotWritten);
    }
}

void TdfFile::GetSectionSize(const char* path, const char* name, std::uint32_t version, std::uint32_t& dataSize)
{
    dataSize = 0;
    if (!FileExists(path)) {
        Fail("File name passed to load file is not valid.");
    }
    TdfDescriptor file(path, O_RDONLY);
    if (!file.IsOpen()) {
        Fail(kCouldNotOpen);
    }
    ReadIdentifier(file.Get());
    if (!FindSection(file.Get(), name, version, dataSize)) {
        Fail("Section size cannot be located in the file.");
    }
}

namespace {

// The checks every section reader makes before it opens the file.
void CheckReadPath(const char* path)
{
    if (!TdfFile::FileExists(path)) {
        Fail("File name passed to load is not valid.");
    }
    if (!TdfFile::HasExtension(path, "tdf")) {
        Fail(kBadExtension);
    }
}

// Opens the file and finds the section; the file then stands at its data.
std::uint32_t FindSectionOrFail(const TdfDescriptor& file, const char* name, std::uint32_t version)
{
    if (!file.IsOpen()) {
        Fail(kCouldNotOpen);
    }
    ReadIdentifier(file.Get());
    std::uint32_t dataSize = 0;
    if (!TdfFile::FindSection(file.Get(), name, version, dataSize)) {
        Fail(std::string(name != nullptr ? name : "") + " section cannot be located in the file.");
    }
    return dataSize;
}

}  // namespace

void TdfFile::ReadSectionData(const char* path, const char* name, std::uint32_t version, void* buffer,
                              std::uint32_t bufferSize, std::uint32_t& bytesRead)
{
    bytesRead = 0;
    CheckReadPath(path);
    if (buffer == nullptr || bufferSize == 0) {
        Fail("No buffer allocated to load section data.");
    }
    TdfDescriptor file(path, O_RDONLY);
    const std::uint32_t dataSize = FindSectionOrFail(file, name, version);
    const Transferred read = ReadAt(file.Get(), buffer, std::min(dataSize, bufferSize), kHere);
    if (read.failed) {
        Fail("Read I/O error - section data corrupted.");
    }
    bytesRead = static_cast<std::uint32_t>(read.count);
}

void TdfFile::LocateSection(const char* path, const char* name, std::uint32_t version, std::uint64_t& dataOffset,
                            std::uint32_t& dataSize)
{
    dataOffset = 0;
    dataSize = 0;
    CheckReadPath(path);
    TdfDescriptor file(path, O_RDONLY);
    const std::uint32_t size = FindSectionOrFail(file, name, version);
    dataOffset = static_cast<std::uint64_t>(::lseek(file.Get(), 0, SEEK_CUR));
    dataSize = size;
}

bool TdfFile::WriteSectionTag(int file, const char* name, std::uint32_t version)
{
    const std::size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    if (nameLength > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    unsigned char tag[8];
    PutU32(tag, version);
    PutU32(tag + 4, static_cast<std::uint32_t>(nameLength));
    return WriteAt(file, tag, sizeof(tag), kHere) == sizeof(tag) && WriteAt(file, name, nameLength, kHere) == nameLength;
}

bool TdfFile::FindSection(int file, const char* name, std::uint32_t version, std::uint32_t& dataSize)
{
    dataSize = 0;
    const char* wanted = name != nullptr ? name : "";
    const std::size_t wantedLength = std::strlen(wanted);
    struct stat status {};
    off_t sectionStart = ::lseek(file, 0, SEEK_CUR);
    if (sectionStart < 0 || ::fstat(file, &status) != 0) {
        return false;
    }
    unsigned char header[kHeaderSize + kMaxNameLength];
    // Every section that passes the checks is at least a header long, so the
    // walk moves forward and stops at the end of the file.
    while (status.st_size - sectionStart >= kHeaderSize) {
        // The header and as much of the longest name as the file holds.
        const auto available = static_cast<std::size_t>(std::min<off_t>(sizeof(header), status.st_size - sectionStart));
        const Transferred read = ReadAt(file, header, available, sectionStart);
        if (read.count < kHeaderSize) {
            return false;
        }
        const std::uint32_t size = GetU32(header);
        const std::uint32_t sectionVersion = GetU32(header + 4);
        const std::uint32_t nameLength = GetU32(header + 8);
        if (nameLength > kMaxNameLength || size < kHeaderSize + nameLength ||
            size > status.st_size - sectionStart || read.count < kHeaderSize + nameLength) {
            return false;
        }
        if (sectionVersion == version && nameLength == wantedLength &&
            std::memcmp(header + kHeaderSize, wanted, nameLength) == 0) {
            const off_t dataStart = sectionStart + kHeaderSize + nameLength;
            if (::lseek(file, dataStart, SEEK_SET) != dataStart) {
                return false;
            }
            dataSize = size - kHeaderSize - nameLength;
            return true;
        }
        sectionStart += size;
    }
    return false;
}

bool TdfFile::FileExists(const char* path)
{
    if (path == nullptr || *path == '\0') {
        return false;
    }
    return TdfDescriptor(path, O_RDONLY).IsOpen();
}

bool TdfFile::IsTdfFile(const char* path)
{
    if (!HasExtension(path, "tdf")) {
        return false;
    }
    TdfDescriptor file(path, O_RDONLY);
    unsigned char bytes[sizeof(kIdentifier)];
    return file.IsOpen() && ReadAt(file.Get(), bytes, sizeof(bytes), 0).count == sizeof(bytes) &&
           std::memcmp(bytes, kIdentifier, sizeof(bytes)) == 0;
}

bool TdfFile::HasExtension(const char* path, const char* extension)
{
    if (path == nullptr || extension == nullptr) {
        return false;
    }
    const std::size_t pathLength = std::strlen(path);
    const std::size_t extensionLength = std::strlen(extension);
    if (pathLength <= extensionLength) {
        return false;
    }
    const char* tail = path + pathLength - extensionLength;
    return tail[-1] == '.' && ::strcasecmp(tail, extension) == 0;
}
